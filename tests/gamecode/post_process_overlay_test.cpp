// The post-process overlay's step logic and the control scripts that drive it: the values it
// starts from, the glitch and aberration decays, the radial-blur pulse, its self-removal, and
// the tile recolouring its Alarm 0 sets up. The drawing itself is checked in the world (the
// overlay probe in room 4).
#include <cmath>
#include <vector>

#include "game_assets.h"
#include "game_room_support.h"

namespace post_process_overlay_test {

namespace {

using gametest::GameRoomTest;

// Each test builds its overlay through the fixture, drives it with control scripts or whole game
// steps, and reads the instance variables back by name. The fixture fills the room globals first
// because Create copies them. The tile tests extend that fixture with real layers and the
// controller's autotile record, then call the overlay's Alarm 0 directly and inspect the
// recolouring instances it leaves. Order matters there: some fields of those instances are checked
// only after one more step has run their own alarm.
constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;
constexpr double kTilemaps = game_asset::object_o_PostProcess_Tilemaps;

// Helpers shared by the overlay tests. They go through the runtime's own variable access, so a
// test sees what a script would see.
class OverlayTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        // An ASSERT that fails inside the base SetUp returns from that function only, so the
        // failure has to be checked here before the controller is made.
        if (HasFatalFailure()) return;
        controller_ = MakeMainController();
        ASSERT_NE(controller_, nullptr);
        // Must be set before any overlay is made. Distinct values show which global lands in which
        // field: ROOM_BLOOM 0.33 comes back in BM_intensity and ROOM_RANGE 0.12 in BM_range.
        const std::pair<const char*, double> room[] = {{"ROOM_BLOOM", 0.33}, {"ROOM_BLUR", 0.13},
                                                       {"ROOM_DARKEN", 0.05}, {"ROOM_SATURATION", 0.5},
                                                       {"ROOM_THRESHOLD", 0.04}, {"ROOM_RANGE", 0.12}};
        for (const auto& [name, value] : room) SetGlobal(name, Local(value).v);
        (void)LogLines();
    }
    // Creates at the origin. The default depth equals the one Create settles on, so only a test
    // that passes another depth can show that Create sets it.
    static QBObjectBase* Make(double object, double depth = -900) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, depth, object);
        return Instance_Of(made.v);
    }
    static Local& Member(QBObjectBase* o, const char* name, Local& out) {
        // Cleared first, so a value left from an earlier read can't pass for this one. The
        // returned reference is the caller's own Local, which must outlive its use.
        Value_SetUndefined(&out.v);
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
        return out;
    }
    static std::vector<double> Numbers(QBObjectBase* o, const char* name) {
        Local v;
        Member(o, name, v);
        std::vector<double> numbers;
        // The kind is tested before the length is touched, so a variable that holds no array gives
        // an empty vector and the comparison fails instead of reading a bad pointer.
        for (int32_t i = 0; Value_Kind(&v.v) == VALUE_ARRAY && i < v.v.arr->length; ++i)
            numbers.push_back(Value_AsReal(&v.v.arr->elements[i]));
        return numbers;
    }
    static void SetArray(QBObjectBase* o, const char* name, const std::vector<double>& numbers) {
        Local array;
        MakeArray(array, numbers);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &array.v);
    }
    // Walks the Settings global down to VISUAL.SHADERS and writes its enable flag. Overlays that
    // already exist aren't touched here; they react during later steps.
    static void ShadersEnabled(bool on) {
        Local shaders, value;
        Path(shaders, "Settings", {"VISUAL", "SHADERS"});
        Value_SetBool(&value.v, on);
        Object_SetVar(shaders.v.obj, Variable_FindSlotId("enable"), ARRAY_NO_INDEX, &value.v);
    }
    // Reads element 0 of the built-in alarm array, hence the index 0 where the other helpers pass
    // ARRAY_NO_INDEX.
    static double Alarm0(QBObjectBase* o) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), 0, &v.v);
        return v.Real();
    }

    QBObjectBase* controller_ = nullptr;
};

TEST_F(OverlayTest, CreateStartsFromTheRoomAndTheSettings) {
    // Depth 0 is passed on purpose: the -900 expected below can then only come from Create.
    QBObjectBase* overlay = Make(kOverlay, 0);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Get(overlay, "depth"), -900);
    EXPECT_EQ(Numbers(overlay, "AC_bright_diff"), (std::vector<double>{1, 1}));
    EXPECT_EQ(Numbers(overlay, "AC_saturation_mix"), (std::vector<double>{1, 1}));
    EXPECT_EQ(Numbers(overlay, "BM_intensity"), (std::vector<double>{0.33, 0.33}));
    EXPECT_EQ(Numbers(overlay, "BM_range"), (std::vector<double>{0.12, 0.12}));
    EXPECT_EQ(Numbers(overlay, "RB_pos_actual"), (std::vector<double>{192, 108}));
    EXPECT_EQ(Numbers(overlay, "RB_pos_final"), (std::vector<double>{192, 108}));
    EXPECT_EQ(Numbers(overlay, "RB_zoom"), (std::vector<double>{1, 1}));
    EXPECT_EQ(Numbers(overlay, "room_overlay_layer_col"), (std::vector<double>{50, 15, 50}));
    EXPECT_EQ(Numbers(overlay, "tile_cmap_index"), (std::vector<double>{0, 0, 0, 0, 0}))
        << "one row per autotile layer";
    EXPECT_EQ(Get(overlay, "G_decay"), 0.9);
    EXPECT_EQ(Get(overlay, "RB_lerp_ratio"), 0.01);
    for (const char* surface : {"surfA", "surfB", "surfFOV"}) EXPECT_EQ(Get(overlay, surface), -1) << surface;
    // The tile set-up is left pending for two steps and doesn't run inside Create, which is why
    // tile_cmap_base may still be undefined at this point.
    EXPECT_EQ(Alarm0(overlay), 2);
    Local base;
    EXPECT_TRUE(IsUndefined(Member(overlay, "tile_cmap_base", base).v)) << "the room's set-up writes it";
}

TEST_F(OverlayTest, GlitchDecaysToItsBase) {
    QBObjectBase* overlay = Make(kOverlay);
    ASSERT_NE(overlay, nullptr);
    Local out;
    AsCaller(qvl_Script_shaders_glitch_set_intensity, out, 1.0);
    int32_t steps = 0;
    // 0.9^109 is about 1.03e-5, still above the limit, and 0.9^110 is about 9.3e-6, below it,
    // which gives the 110 expected. The cap of 1000 ends the loop if the decay stalls.
    while (Get(overlay, "G_intensity") > 0.00001 && steps < 1000) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 110) << "0.9 a step from 1 falls to the runtime's zero on the 110th";

    AsCaller(qvl_Script_shaders_glitch_set, out, 1.0, 0.2);
    // 0.9^300 is about 2e-14, so whatever the decay could leave above the base is far below the
    // 1e-12 tolerance.
    for (int i = 0; i < 300; ++i) Step();
    EXPECT_NEAR(Get(overlay, "G_intensity"), 0.2, 1e-12) << "the base holds it above 0 for good";
}

TEST_F(OverlayTest, AberrationDecaysAndSnapsToItsRestingValue) {
    QBObjectBase* overlay = Make(kOverlay);
    ASSERT_NE(overlay, nullptr);
    Local out;
    AsCaller(qvl_Script_shaders_chroma_set_distance, out, 5.0);
    for (int i = 0; i < 100; ++i) Step();
    // An exact comparison works only because of the snap; repeated proportional decay alone would
    // leave a small remainder.
    EXPECT_EQ(Get(overlay, "CA_dis"), 0) << "exactly 0 once within 0.01 of it";

    AsCaller(qvl_Script_shaders_chroma_set_stable, out, 2.0);
    AsCaller(qvl_Script_shaders_chroma_set_distance, out, 5.0);
    for (int i = 0; i < 100; ++i) Step();
    // With a resting value of 2 the distance is checked against a band, not for equality: it may
    // stop a little short of 2 but must not pass it.
    const double resting = Get(overlay, "CA_dis");
    EXPECT_GT(resting, 1.82);
    EXPECT_LE(resting, 2.0);

    AsCaller(qvl_Script_shaders_chroma_set_distance, out, 1.0);  // below the resting value
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(Get(overlay, "CA_dis"), 1) << "a smaller distance never grows toward it";
    Local undefined;
    // An undefined argument stands for 0, so this clears the resting value of 2 set above.
    AsCaller(qvl_Script_shaders_chroma_set_stable, out, undefined);
    EXPECT_EQ(Get(overlay, "CA_stable"), 0);
}

TEST_F(OverlayTest, RadialBlurHoldsWhileActiveAndCountsDownOnceReleased) {
    QBObjectBase* overlay = Make(kOverlay);
    ASSERT_NE(overlay, nullptr);
    // Moved off the starting 192, 108, so that a centre reset by the activation would show.
    SetArray(overlay, "RB_pos_final", {100, 50});
    Local out;
    AsCaller(qvl_Script_shaders_radial_activate, out, 30.0, 0.5, 1.2);
    // No ratio was passed, so the script's default of 0.125 replaces the 0.01 from Create. The
    // last call of this test passes 0.5 explicitly.
    EXPECT_EQ(Get(overlay, "RB_lerp_ratio"), 0.125);
    EXPECT_EQ(Numbers(overlay, "RB_pos_final"), (std::vector<double>{100, 50})) << "no player: the centre stays";
    // More steps than the pulse's time of 30, so an unchanged RB_time proves that it is held and
    // not merely slow to run out.
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_EQ(Get(overlay, "RB_time"), 30) << "held";
    EXPECT_NEAR(Numbers(overlay, "RB_strong")[0], 0.5, 1e-3);
    AsCaller(qvl_Script_shaders_radial_deactivate, out);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(Get(overlay, "RB_time"), 20);
    // Only 20 remain, so the ten extra steps also check that the count stops at 0 and doesn't go
    // negative.
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(Get(overlay, "RB_time"), 0);
    const double strong = Numbers(overlay, "RB_strong")[0];

    AsCaller(qvl_Script_shaders_radial_activate, out, 0.0, 0.9, 1.5, 0.5);
    EXPECT_EQ(Get(overlay, "RB_lerp_ratio"), 0.5);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(Numbers(overlay, "RB_strong")[0], strong) << "a pulse of time 0 does nothing";
}

TEST_F(OverlayTest, ControlScriptsWriteEveryOverlayAndRespectTheSetting) {
    QBObjectBase* overlay = Make(kOverlay);
    ASSERT_NE(overlay, nullptr);
    Local out, undefined;
    AsCaller(qvl_Script_shaders_glitch_set, out, 1.0, 0.2);
    // No step runs anywhere in this test, so the values read are exactly what the scripts wrote,
    // before any decay.
    EXPECT_EQ(Get(overlay, "G_intensity"), 1);
    EXPECT_EQ(Get(overlay, "G_base"), 0.2);
    EXPECT_EQ(Get(overlay, "G_decay"), 0.9);
    // Changes the decay first, so that the 0.9 after the reset is a restored value and not one
    // that never moved.
    AsCaller(qvl_Script_shaders_glitch_set_decay, out, 0.5);
    AsCaller(qvl_Script_shaders_glitch_reset, out);
    EXPECT_EQ(Get(overlay, "G_intensity"), 0);
    EXPECT_EQ(Get(overlay, "G_base"), 0);
    EXPECT_EQ(Get(overlay, "G_decay"), 0.9);
    AsCaller(qvl_Script_shaders_lut_set_mix, out, 0.3);
    // Mixing 0.3 in first shows that undefined actively writes the default of 1.
    AsCaller(qvl_Script_shaders_lut_set_mix, out, undefined);
    EXPECT_EQ(Get(overlay, "LUT_mix"), 1);
    AsCaller(qvl_Script_shaders_lut_set_index, out, 3.0);
    EXPECT_EQ(Get(overlay, "LUT_index"), 3);

    ShadersEnabled(false);
    AsCaller(qvl_Script_shaders_chroma_set_distance, out, 4.0);
    AsCaller(qvl_Script_shaders_radial_activate, out, 30.0, 0.5, 1.2);
    EXPECT_EQ(Get(overlay, "CA_dis"), 0) << "aberration and blur wait for the setting";
    EXPECT_EQ(Get(overlay, "RB_time"), 0);
    AsCaller(qvl_Script_shaders_glitch_set_intensity, out, 1.0);
    EXPECT_EQ(Get(overlay, "G_intensity"), 1) << "the glitch writes regardless";
}

TEST_F(OverlayTest, OnlyOneOverlayLivesAndNoneWithShadersOff) {
    Make(kOverlay);
    Make(kOverlay);
    // Creating a second overlay removes nothing by itself; the duplicate goes during the steps
    // that follow.
    ASSERT_EQ(Count(kOverlay), 2);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(Count(kOverlay), 1) << "the first to check goes, the other finds itself alone";
    ShadersEnabled(false);
    int32_t steps = 0;
    // The cap ends the loop if the overlay never leaves, and the checks below then fail.
    while (Count(kOverlay) > 0 && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_LE(steps, 30) << "gone within half a second";
    EXPECT_EQ(Count(kOverlay), 0);
}

// A room with the tile layers the recolouring handles; the autotile record names their ids.
class TileRecolouringTest : public OverlayTest {
protected:
    // Creates a layer and, for an index of 0 or more, stores its id in that slot of the
    // controller's autotile record. Pass -1 for a layer the record shouldn't know.
    double Layer(const char* name, double depth, int32_t autotile_index) {
        Local layer, key;
        Value_SetString(&key.v, name);
        CallBuiltin("layer_create", layer, depth, key);
        if (autotile_index >= 0) {
            Local state, layers, ids;
            Member(controller_, "room_autotile", state);
            Object_GetVar(state.v.obj, Variable_FindSlotId("layers"), ARRAY_NO_INDEX, &layers.v);
            Object_GetVar(layers.v.obj, Variable_FindSlotId("layer_id"), ARRAY_NO_INDEX, &ids.v);
            Element_Set(ids.v, autotile_index, layer);
            // The array is written back after the change, so the record holds the new id even if
            // Element_Set worked on a separate copy.
            Object_SetVar(layers.v.obj, Variable_FindSlotId("layer_id"), ARRAY_NO_INDEX, &ids.v);
        }
        return layer.Real();
    }
    void AutotileActive(bool on) {
        Local state, value;
        Member(controller_, "room_autotile", state);
        Value_SetBool(&value.v, on);
        Object_SetVar(state.v.obj, Variable_FindSlotId("active"), ARRAY_NO_INDEX, &value.v);
    }
    // Calls the event function with the overlay as both self and other. It skips the countdown, so
    // the alarm set by Create stays pending.
    static void RunAlarm0(QBObjectBase* overlay) {
        Local out;
        qvl_Object_o_PostProcess_Overlay_Alarm_0(overlay, overlay, &out.v, 0, nullptr);
    }
    // The recolouring instance of the layer (null when none).
    static QBObjectBase* RecolouringOf(double layer) {
        QBObjectBase* found = nullptr;
        Local n, made;
        CallBuiltin("instance_number", n, kTilemaps);
        // Scans every recolouring instance and matches on LAYER_ID. If two shared a layer the last
        // would be returned, so duplicates are caught by the Count checks instead.
        for (int32_t i = 0; i < static_cast<int32_t>(n.Real()); ++i) {
            CallBuiltin("instance_find", made, kTilemaps, static_cast<double>(i));
            QBObjectBase* o = Instance_Of(made.v);
            if (o != nullptr && Get(o, "LAYER_ID") == layer) found = o;
        }
        return found;
    }
    static bool Visible(double layer) {
        Local v;
        CallBuiltin("layer_get_visible", v, layer);
        return v.Truthy();
    }
};

TEST_F(TileRecolouringTest, EachAutotileLayerGetsItsRowAndIsHidden) {
    const double main = Layer("TILES_MAIN", 100, 0);
    const double bg = Layer("TILES_BG", 300, 3);
    const double back = Layer("TILES_BG_BACK", 400, 4);
    // Not in the autotile record, yet it's still recoloured, and it takes its row from index 0 as
    // the main layer does.
    const double fake = Layer("TILES_MAIN_FAKE", 90, -1);
    const double other = Layer("SCENERY", 50, -1);
    AutotileActive(true);
    QBObjectBase* overlay = Make(kOverlay);
    ASSERT_NE(overlay, nullptr);
    // Slots 1 and 2 have no layer and must produce no instance. 70 and -3 test the row range: 70
    // wraps to 6 (70 - 64), while -3 keeps its sign.
    SetArray(overlay, "tile_cmap_index", {70, 1, 2, -3, 5});
    RunAlarm0(overlay);  // no tile_cmap_base written: the base row is 0
    EXPECT_EQ(Count(kTilemaps), 4) << "three autotile layers and the fake one";
    Step();  // the recolouring instances' Alarm 0

    // The offset is the wrapped row over 64: 6 / 64 = 0.09375 and -3 / 64 = -0.046875. Depth is
    // the layer's own, and only the layer in slot 4 gets a blend.
    struct Case {
        double layer, row, offset, base, blend, depth;
    } cases[] = {{main, 6, 0.09375, 0, 0, 100},
                 {bg, -3, -0.046875, 0, 0, 300},
                 {back, 5, 5.0 / 64, 0, 0.25, 400},
                 {fake, 6, 0.09375, 0, 0, 90}};
    for (const Case& c : cases) {
        QBObjectBase* r = RecolouringOf(c.layer);
        ASSERT_NE(r, nullptr) << c.layer;
        EXPECT_EQ(Get(r, "cmap_row_index"), c.row) << c.layer;
        EXPECT_DOUBLE_EQ(Get(r, "u_normal"), c.offset) << c.layer;
        EXPECT_EQ(Get(r, "u_normal_base"), c.base) << c.layer;
        EXPECT_EQ(Get(r, "blend"), c.blend) << c.layer;
        EXPECT_EQ(Get(r, "depth"), c.depth) << c.layer;
        Local draw;
        EXPECT_TRUE(Member(r, "DRAW", draw).Truthy());
        EXPECT_FALSE(Visible(c.layer)) << c.layer;
    }
    EXPECT_TRUE(Visible(other)) << "a layer outside the list is left alone";

    // A second set-up in the same room (shaders off and on again) adds nothing.
    RunAlarm0(overlay);
    EXPECT_EQ(Count(kTilemaps), 4);
}

TEST_F(TileRecolouringTest, WithoutAutotilingOnlyTheFakeLayerIsRecoloured) {
    // Registered in slot 0 although autotiling is off, so the count of 1 below shows that the
    // active flag decides, not the record's contents.
    Layer("TILES_MAIN", 100, 0);
    const double fake = Layer("TILES_MAIN_FAKE", 90, -1);
    AutotileActive(false);
    QBObjectBase* overlay = Make(kOverlay);
    SetArray(overlay, "tile_cmap_index", {3, 0, 0, 0, 0});
    // A base row other than 0, so that the fake layer's 0 is seen to ignore it.
    Local base(9.0);
    Object_SetVar(overlay, Variable_FindSlotId("tile_cmap_base"), ARRAY_NO_INDEX, &base.v);
    RunAlarm0(overlay);
    EXPECT_EQ(Count(kTilemaps), 1);
    QBObjectBase* r = RecolouringOf(fake);
    ASSERT_NE(r, nullptr);
    // No step has run since the alarm, so the row and the base row are already written when it
    // returns.
    EXPECT_EQ(Get(r, "cmap_row_index"), 3);
    EXPECT_EQ(Get(r, "cmap_original"), 0) << "the fake layer keeps base row 0";
}

TEST_F(TileRecolouringTest, ARoomWithoutTheMainLayerIsRetried) {
    QBObjectBase* overlay = Make(kOverlay);
    RunAlarm0(overlay);
    EXPECT_EQ(Count(kTilemaps), 0);
    // Create had left 2 here, so 20 shows that the alarm rearmed itself after finding no main
    // layer.
    EXPECT_EQ(Alarm0(overlay), 20) << "a third of a second at 60 steps";
}

}  // namespace

}  // namespace post_process_overlay_test
