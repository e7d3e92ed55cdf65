// The room set-up object: its presets become the room's set-up at Room Start (zone, floors'
// footsteps, darkness and post-process globals, the autotile set-up with the main
// controller's menu flag and alternative-tile grid, the tile colour map, map cell, autosave
// and the log summary), and in the room's first step it applies the camera zones numbered
// first_camera to the camera controller and goes.
#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"

namespace rm_init_test {

namespace {

using gametest::GameRoomTest;

// Makes a main controller and one set-up object, writes presets onto that object, runs its room
// start handler by a direct call and reads the outcome back from the controller, the globals, the
// instance counts and the log. Presets have to be written before RoomStart, which reads them as it
// runs; several tests change a few and run it again on the same instance. Step is needed only
// where the camera zones matter, because they wait for alarm 0. The derived fixture adds a new
// game's file state for the tests that reach zone flags and the other room globals.
constexpr double kRmInit = 59;

class RmInitTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failure in the base's
        // set-up has to be asked for here, or the rest would run on a half-built fixture.
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_settings, out);
        WriteCommonTexts();
        controller_ = Create(obj::o_Controller_main);
        ASSERT_NE(controller_, nullptr);
        setup_ = Create(kRmInit);
        ASSERT_NE(setup_, nullptr);
        AudioAsAtGameStart();
        (void)LogLines();
    }
    static QBObjectBase* Create(double object) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, object);
        return Instance_Of(made.v);
    }
    // ARRAY_NO_INDEX addresses the variable as a whole; a real index, such as the 0 used for the
    // alarm further down, addresses one element of it.
    static void Set(QBObjectBase* o, const char* name, const RValue& v) {
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v);
    }
    // The out value is cleared first, so a Local used for several reads cannot show an earlier
    // result. The returned reference is the caller's own Local: a second Get into it replaces the
    // first value.
    static Local& Get(QBObjectBase* o, const char* name, Local& out) {
        Value_SetUndefined(&out.v);
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
        return out;
    }
    // The numbers of o_Controller_main.room_autotile.layers.<member>.
    std::vector<double> Layers(const char* member) {
        Local state, v;
        Get(controller_, "room_autotile", state);
        gametest::RecordMember(state, {"layers", member}, v);
        std::vector<double> numbers;
        // The kind is tested in the loop condition, so anything but an array gives an empty
        // vector, which then differs from the five numbers a test expects.
        for (int32_t i = 0; Value_Kind(&v.v) == VALUE_ARRAY && i < v.v.arr->length; ++i)
            numbers.push_back(Value_AsReal(&v.v.arr->elements[i]));
        return numbers;
    }
    // Calls the handler with the set-up object as both self and other. Nothing else in the room
    // gets a room start event from this, so what changes afterwards comes from this one handler.
    void RoomStart() {
        Local out;
        qvl_Object_o_rm_init_Other_4(setup_, setup_, &out.v, 0, nullptr);
    }
    // A zone numbered id whose limits are [left, right] and [top, bottom].
    QBObjectBase* Zone(double id, double left, double right, double top, double bottom) {
        // The fields are written once the instance exists, so they replace whatever its Create
        // event put there.
        QBObjectBase* zone = Create(obj::o_rm_camera_view);
        Local xs, ys;
        NewArrayOf(xs, left, right);
        NewArrayOf(ys, top, bottom);
        Set(zone, "camera_id", Local(id).v);
        Set(zone, "x_limits", xs.v);
        Set(zone, "y_limits", ys.v);
        return zone;
    }
    // Each call creates an array of its own, two zeros that are then overwritten, so a zone's x
    // and y limits never share storage.
    static void NewArrayOf(Local& out, double a, double b) {
        CallBuiltin("array_create", out, 2.0, 0.0);
        Element_Set(out.v, 0, Local(a).v);
        Element_Set(out.v, 1, Local(b).v);
    }
    // Anything but an array of exactly two elements comes back empty, so a missing or misshapen
    // border cannot match an expected pair.
    static std::vector<double> Pair(const RValue& v) {
        if (Value_Kind(&v) != VALUE_ARRAY || v.arr->length != 2) return {};
        return {Value_AsReal(&v.arr->elements[0]), Value_AsReal(&v.arr->elements[1])};
    }

    QBObjectBase* controller_ = nullptr;
    // Once a test has stepped the room after RoomStart, the set-up object has gone, and this
    // pointer must not be used again.
    QBObjectBase* setup_ = nullptr;
};

TEST_F(RmInitTest, RoomStartTurnsThePresetsIntoTheAutotileSetUp) {
    // Defaults: the main tile set 7, no decoration sets, the back layer's 9, rate 0.2.
    room_->width = 400;
    room_->height = 216;
    RoomStart();
    EXPECT_EQ(Layers("tilemap"), (std::vector<double>{7, -4, -4, -1, 9}));
    EXPECT_EQ(Layers("tilemap_alt_rate")[0], 0.2);
    // The alternative-tile grid is rebuilt for the room: a cell per 16 pixels and one more
    // each way, none below the base rate.
    Local state, grid, w, h, least;
    Get(controller_, "room_autotile", state);
    gametest::RecordMember(state, {"tilemap_alt_grid"}, grid);
    CallBuiltin("ds_grid_width", w, grid);
    CallBuiltin("ds_grid_height", h, grid);
    // 400 / 16 = 25, and one more makes 26 columns. The height does not divide evenly: 216 / 16 =
    // 13.5 counts as 13 whole cells, and one more makes 14 rows.
    EXPECT_EQ(w.Real(), 26);
    EXPECT_EQ(h.Real(), 14);
    // The region's corners are inclusive, so 25 and 13 are the last column and row of the 26 by 14
    // grid, and one minimum covers every cell.
    CallBuiltin("ds_grid_get_min", least, grid, 0.0, 0.0, 25.0, 13.0);
    EXPECT_GE(least.Real(), 0.2);
    Local v;
    EXPECT_FALSE(Get(controller_, "ROOM_IS_MENU", v).Truthy());
    Local alarm;
    Object_GetVar(setup_, Variable_FindSlotId("alarm"), 0, &alarm.v);
    EXPECT_EQ(alarm.Real(), 1) << "the first camera waits for the room's first step";

    // A room's own presets (as its creation code sets them), an unknown decoration preset
    // among them: logged, the rest still applied.
    Set(setup_, "tl_main", Local(10.0).v);
    Set(setup_, "tl_fg_decor", Local(8.0).v);
    Set(setup_, "tl_main_alt_rate", Local(0.5).v);
    Set(setup_, "tl_decor_fg_preset", Local(3.0).v);
    Local yes;
    Set(setup_, "room_is_menu", SetBool(yes, true).v);
    RoomStart();
    // Against the first run, 7 has become 10 and the first -4 has become 8: tl_main feeds element
    // 0 and tl_fg_decor element 1. The unknown preset 3 leaves the other three elements as they
    // were.
    EXPECT_EQ(Layers("tilemap"), (std::vector<double>{10, 8, -4, -1, 9}));
    EXPECT_EQ(Layers("tilemap_alt_rate")[0], 0.5);
    EXPECT_TRUE(Get(controller_, "ROOM_IS_MENU", v).Truthy());
    bool logged = false;
    for (const std::string& line : LogLines())
        logged |= line.find("Cannot find preset named 3") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(RmInitTest, TheFirstStepAppliesEveryZoneOfTheFirstCameraAndEnds) {
    // A zone with another number, whose limits differ from both pairs expected below, shows that
    // zones are picked by their number.
    Zone(2, 0, 384, 0, 216);
    Local idA, idB;
    // The instance id is kept, not the camera number: both zones are numbered 1, and only the id
    // tells which of them the camera took.
    const double a = Get(Zone(1, 100, 900, 432, 648), "id", idA).Real();
    const double b = Get(Zone(1, 200, 1000, 0, 432), "id", idB).Real();
    QBObjectBase* camera = Instance_Of(Local(obj::o_Controller_camera).v);
    ASSERT_NE(camera, nullptr);
    Set(setup_, "first_camera", Local(1.0).v);
    RoomStart();
    Step();  // alarm 0 fires
    // Both zones numbered 1 are applied in turn; the one applied last holds the camera: its
    // limits at once, its targets the same, its id as the camera's setting.
    Local v;
    const double setting = Get(camera, "camera_setting_id", v).Real();
    // The test does not fix which zone comes last. If the setting is neither id, winner falls to
    // b, and the assertion that follows fails.
    const double winner = setting == a ? a : b;
    ASSERT_EQ(setting, winner) << "a zone numbered 1 holds the camera";
    const std::vector<double> xs =
        winner == a ? std::vector<double>{100, 900} : std::vector<double>{200, 1000};
    const std::vector<double> ys = winner == a ? std::vector<double>{432, 648} : std::vector<double>{0, 432};
    EXPECT_EQ(Pair(Get(camera, "xborder", v).v), xs);
    EXPECT_EQ(Pair(Get(camera, "yborder", v).v), ys);
    EXPECT_EQ(Pair(Get(camera, "xborder_final", v).v), xs);
    EXPECT_EQ(Pair(Get(camera, "yborder_final", v).v), ys);
    EXPECT_EQ(Count(kRmInit), 0) << "the set-up object goes after its first step";
}

TEST_F(RmInitTest, NoZoneOfTheFirstCameraLeavesTheCameraAlone) {
    Zone(2, 100, 900, 432, 648);
    QBObjectBase* camera = Instance_Of(Local(obj::o_Controller_camera).v);
    ASSERT_NE(camera, nullptr);
    Local before, after;
    // Read before the room start, so a change made by either the handler or the step would show.
    Get(camera, "xborder", before);
    Set(setup_, "first_camera", Local(1.0).v);
    RoomStart();
    Step();
    EXPECT_EQ(Pair(Get(camera, "xborder", after).v), Pair(before.v));
    EXPECT_EQ(Count(kRmInit), 0);
}

class RmInitRoomTest : public RmInitTest {
protected:
    void SetUp() override {
        RmInitTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);  // a new game's zone flags and tracks
    }
    static double GlobalReal(const char* name) {
        Local v;
        Variable_GetGlobalValue(Variable_FindSlotId(name), &v.v);
        return v.Real();
    }
    static void SetText(QBObjectBase* o, const char* name, const char* text) {
        Local v;
        Value_SetString(&v.v, text);
        Set(o, name, v.v);
    }
};

TEST_F(RmInitRoomTest, AZoneNeedsBothItsZoneAndItsArea) {
    const double banner = game_asset::object_o_vfx_new_area;
    Set(setup_, "zone_id", Local(1.0).v);  // the area left at -1
    RoomStart();
    EXPECT_EQ(GlobalReal("ROOM_ZONE"), 0);
    EXPECT_EQ(Count(banner), 0);
    Set(setup_, "zone_id", Local(-1.0).v);
    Set(setup_, "area_id", Local(1.0).v);
    RoomStart();
    EXPECT_EQ(Count(banner), 0);
    // Zone 0 is a real zone, so only -1 can mean unset. Of the three runs, 1 with -1 and -1 with 1
    // do nothing, while 0 with 1 sets the area and makes the banner.
    Set(setup_, "zone_id", Local(0.0).v);
    RoomStart();
    EXPECT_EQ(GlobalReal("ROOM_AREA"), 1);
    EXPECT_EQ(Count(banner), 1) << "the zone's first entry shows its banner";
}

TEST_F(RmInitRoomTest, AnAreaWordOtherThanGravelIsEveryFloorsFootstepWord) {
    QBObjectBase* block = Create(obj::o_Block);
    QBObjectBase* platform = Create(obj::o_Platform);
    SetText(platform, "FOOTSTEP_SOUND", "tiles");  // as a room's creation code sets it
    RoomStart();
    Local v;
    EXPECT_EQ(Text(Get(block, "FOOTSTEP_SOUND", v)), "gravel");
    EXPECT_EQ(Text(Get(platform, "FOOTSTEP_SOUND", v)), "tiles") << "gravel keeps each floor's word";
    // Unlike gravel, this word replaces even the "tiles" that the platform was given for itself.
    SetText(setup_, "area_footstep_snd", "wood");
    RoomStart();
    EXPECT_EQ(Text(Get(block, "FOOTSTEP_SOUND", v)), "wood");
    EXPECT_EQ(Text(Get(platform, "FOOTSTEP_SOUND", v)), "wood");
}

TEST_F(RmInitRoomTest, RoomGlobalsTileColoursMapCellAndAutosave) {
    Set(setup_, "area_darkness", Local(50.0).v);
    Set(setup_, "area_saturation", Local(0.75).v);
    Set(setup_, "area_depth", Local(3.0).v);
    Set(setup_, "map_cell_x", Local(4.0).v);
    Set(setup_, "map_cell_y", Local(7.0).v);
    Local three, yes;
    // The index is given as a 64-bit integer, and as a single number rather than an array, so the
    // handler has to spread it over the layers itself.
    Value_SetInt64(&three.v, 3);
    Set(setup_, "tl_colormap_index", three.v);
    Set(setup_, "auto_save", SetBool(yes, true).v);
    RoomStart();
    // Darkness is given in hundredths: 50 / 100 = 0.5. The bloom, blur, threshold and range
    // expected below come from presets this test leaves alone.
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_DARK"), 0.5);
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_BLOOM"), 0.33);
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_BLUR"), 0.13);
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_DARKEN"), 0);
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_SATURATION"), 0.75) << "taken as it is";
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_THRESHOLD"), 0.04);
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_RANGE"), 0.12);
    EXPECT_DOUBLE_EQ(GlobalReal("ROOM_DARK_ITERS"), 3);
    Local map;
    Variable_GetGlobalValue(Variable_FindSlotId("Map_position"), &map.v);
    EXPECT_EQ(Pair(map.v), (std::vector<double>{4, 7}));
    EXPECT_EQ(Count(game_asset::object_o_sp_autosave), 1);

    // The overlay is made (once) and takes one colour row per autotile layer.
    const double overlay = game_asset::object_o_PostProcess_Overlay;
    // The test makes no overlay itself, so the one counted here comes from the room start. The
    // count is asserted because the lines below use the instance.
    ASSERT_EQ(Count(overlay), 1);
    QBObjectBase* post = Instance_Of(Local(overlay).v);
    Local rows;
    Get(post, "tile_cmap_index", rows);
    ASSERT_EQ(Value_Kind(&rows.v), VALUE_ARRAY);
    std::vector<double> numbers;
    for (int32_t i = 0; i < rows.v.arr->length; ++i)
        numbers.push_back(Value_AsReal(&rows.v.arr->elements[i]));
    EXPECT_EQ(numbers, (std::vector<double>{3, 3, 3, 3, 3}));
    // An array is handed on as it is.
    Local given;
    MakeArray(given, {1, 2, 2, 0, 0});
    Set(setup_, "tl_colormap_index", given.v);
    RoomStart();
    EXPECT_EQ(Count(overlay), 1);
    Get(post, "tile_cmap_index", rows);
    // Compares the array pointers, so a copy with equal numbers would fail.
    EXPECT_EQ(rows.v.arr, given.v.arr);
}

TEST_F(RmInitRoomTest, ARoomThatIsNotAutotiledSchedulesNoTileWork) {
    Local no;
    Set(setup_, "tl_autotile", SetBool(no, false).v);
    RoomStart();
    // Scheduled tile work shows as an instance of o_setter_alarm, so counting those tells whether
    // any was asked for.
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
    EXPECT_EQ(Layers("tilemap")[0], 7) << "its autotile set-up is stored all the same";
    // The Local named no is used again here, now holding true.
    Set(setup_, "tl_autotile", SetBool(no, true).v);
    RoomStart();
    EXPECT_EQ(Count(obj::o_setter_alarm), 1);
}

TEST_F(RmInitRoomTest, TheLogSummaryAlignsItsValuesAtColumnThirteen) {
    RoomStart();
    Local room, name;
    CallBuiltin("room_get_name", name, *BuiltinGlobal_Get(mv::room, room.v));
    // Labels are padded to 13 characters: "Room name:" has 10 and gets 3 spaces, "Darkness:" has 9
    // and gets 4.
    const std::vector<std::string> expected = {"*** ROOM INITIALIZATION ***",
                                               "Room name:   " + Text(name.v),
                                               "Darkness:    0.23",
                                               "Bloom:       0.33",
                                               "Depth:       1",
                                               "*** *** ***"};
    // Reading the log also empties it, so the lines are taken once and searched for every expected
    // text.
    std::vector<std::string> lines = LogLines();
    for (const std::string& want : expected) {
        bool found = false;
        // Compares the end of each line, which allows text in front of the message but none after
        // it. The size test comes first because the unsigned subtraction would wrap on a shorter
        // line.
        for (const std::string& line : lines)
            found |=
                line.size() >= want.size() && line.compare(line.size() - want.size(), want.size(), want) == 0;
        EXPECT_TRUE(found) << want;
    }
    // Only the label and its padding are checked for the music, not the value that follows.
    bool music = false;
    for (const std::string& line : lines) music |= line.find("Music:       ") != std::string::npos;
    EXPECT_TRUE(music);
}

}  // namespace

}  // namespace rm_init_test
