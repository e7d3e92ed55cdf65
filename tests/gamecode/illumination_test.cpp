// The illumination controller of the data file, made by the main controller in a room with a
// camera on view 0 and the recording graphics device: the easing of its darkness, its surface
// kept at the camera's size (never below the game's picture), the GUI pass that multiplies
// only while it is dark, and the play-time clock with the status and boost timers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../gpu_fake_support.h"
#include "game_assets.h"
#include "game_audio_support.h"
#include "game_room_support.h"
#include "graphics/surface.h"
#include "objects.h"
#include "room/camera.h"
#include "sound/sound_chunks.h"

namespace illumination_test {

namespace {

using gametest::GameRoomTest;

class IlluminationTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        gpu_ = std::make_unique<FakeGpuScope>(384, 216);
        Local out;
        Call(qvl_Script_default_set_settings, out);
        room_->width = 1536;
        room_->height = 648;
        room_->viewsEnabled = true;
        CameraManager().DestroyAll();
        CallBuiltin("camera_create", out);
        room_->views[0].enabled = true;
        room_->views[0].cameraId = static_cast<int32_t>(out.Real());
        roomIndex_ = g_CurrentRoomIndex;
        g_CurrentRoomIndex = 30;  // a room that counts play time once a player is in it
        main_ = MakeMainController();
        Local made;
        CallBuiltin("instance_find", made, static_cast<double>(game_asset::object_o_Controller_illumination), 0.0);
        light_ = Instance_Of(made.v);
        (void)LogLines();
    }
    void TearDown() override {
        g_CurrentRoomIndex = roomIndex_;
        CameraManager().DestroyAll();
        GR_Surface_Reset();
        gpu_.reset();
        GameRoomTest::TearDown();
    }

    static void SetGlobal(const char* name, const RValue& value) {
        Variable_SetGlobalValue(Variable_FindSlotId(name), &value);
    }
    static void SetGlobal(const char* name, double value) { SetGlobal(name, Local(value).v); }
    static double Global(const char* name) {
        Local v;
        Variable_GetGlobalValue(Variable_FindSlotId(name), &v.v);
        return v.Real();
    }
    double Surface(const char* what) const {
        Local out;
        Local surf(Get(light_, "surf"));
        CallBuiltin((std::string("surface_get_") + what).c_str(), out, surf);
        return out.Real();
    }
    void Run(CompiledFunction event) {
        Local out;
        event(light_, light_, &out.v, 0, nullptr);
    }
    QBObjectBase* MakePlayer() {
        Local made;
        CallBuiltin("instance_create_depth", made, 100.0, 100.0, 0.0,
                    static_cast<double>(game_asset::object_o_Player_Rora));
        QBObjectBase* player = Instance_Of(made.v);
        Set(player, "light_rad", 64);  // the player's own Create sets its light
        Set(player, "light_rad_mult", 1);
        return player;
    }
    // flags_temporal with boost i's amount and time; every other element -1, as at start.
    static void SetBoost(int i, double amount, double time) {
        std::vector<double> flags(20, -1);
        flags[10 + i] = amount;
        flags[14 + i] = time;
        Local array;
        MakeArray(array, flags);
        SetGlobal("flags_temporal", array.v);
    }
    static double Flag(int i) {
        Local flags, v;
        Variable_GetGlobalValue(Variable_FindSlotId("flags_temporal"), &flags.v);
        Element_Get(flags, i, v);
        return v.Real();
    }
    // The controller's Step alone, n times (the camera's Step is not what is tested).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Run(qvl_Object_o_Controller_illumination_Step_0);
    }

    std::unique_ptr<FakeGpuScope> gpu_;
    QBObjectBase* main_ = nullptr;
    QBObjectBase* light_ = nullptr;
    int32_t roomIndex_ = -1;
};

TEST_F(IlluminationTest, CreateStartsLightWithASurfaceTheCameraSize) {
    ASSERT_NE(light_, nullptr);
    EXPECT_EQ(Get(light_, "depth"), -975);
    EXPECT_EQ(Get(light_, "dark_act"), 0);
    EXPECT_EQ(Surface("width"), 384);
    EXPECT_EQ(Surface("height"), 216);
    Local colours, c;
    Object_GetVar(light_, Variable_FindSlotId("dark_colors"), ARRAY_NO_INDEX, &colours.v);
    EXPECT_EQ(Value_AsReal(Element_Get(colours, 0, c)), 16777215);
    EXPECT_EQ(Value_AsReal(Element_Get(colours, 1, c)), 1967879);
}

TEST_F(IlluminationTest, DarknessEasesByATenthAndSnapsOnTheFortyFifthStep) {
    SetGlobal("ROOM_DARK", 1);
    std::vector<double> seen;
    for (int i = 0; i < 45; ++i) {
        Steps(1);
        seen.push_back(Get(light_, "dark_act"));
    }
    EXPECT_DOUBLE_EQ(seen[0], 0.1);
    EXPECT_DOUBLE_EQ(seen[1], 0.19);
    EXPECT_NEAR(seen[2], 0.271, 1e-12);
    EXPECT_LT(seen[43], 1);
    EXPECT_EQ(seen[44], 1) << "snapped within 0.01";

    // A room start takes the room's darkness at once.
    SetGlobal("ROOM_DARK", 0.25);
    Run(qvl_Object_o_Controller_illumination_Other_4);
    EXPECT_EQ(Get(light_, "dark_act"), 0.25);
    EXPECT_EQ(Global("LAST_CHOICE"), -1);
}

TEST_F(IlluminationTest, TheAlarmKeepsTheSurfaceTheCameraSizeButNeverBelowThePicture) {
    struct Case {
        double w, h, afterAlarmW, afterAlarmH;
    };
    for (const Case& c : {Case{300, 200, 384, 216}, Case{768, 432, 768, 432}, Case{384, 216, 384, 216}}) {
        Set(main_, "CAMERA_W", c.w);
        Set(main_, "CAMERA_H", c.h);
        Local surf(Get(light_, "surf")), out;
        CallBuiltin("surface_free", out, surf);
        Steps(1);  // a lost surface is made again, at the camera's own size
        EXPECT_EQ(Surface("width"), c.w);
        EXPECT_EQ(Surface("height"), c.h);
        Run(qvl_Object_o_Controller_illumination_Alarm_0);
        EXPECT_EQ(Surface("width"), c.afterAlarmW) << c.w;
        EXPECT_EQ(Surface("height"), c.afterAlarmH) << c.h;
    }
}

// The GUI pass multiplies the picture only while there is darkness: nothing is drawn at 0;
// at 1 one quad covers the GUI layer whatever the surface's size (a 768 x 432 camera's
// surface is drawn stretched, so the darkness lines up with the view).
TEST_F(IlluminationTest, TheGuiPassDrawsTheSurfaceStretchedOverTheGuiLayerOnlyWhenDark) {
    gpu_->Clear();
    Run(qvl_Object_o_Controller_illumination_Draw_64);
    EXPECT_TRUE(gpu_->Batches().empty());

    Set(main_, "CAMERA_W", 768);
    Set(main_, "CAMERA_H", 432);
    Run(qvl_Object_o_Controller_illumination_Alarm_0);
    ASSERT_EQ(Surface("width"), 768);
    Set(light_, "dark_act", 1);
    gpu_->Clear();
    Run(qvl_Object_o_Controller_illumination_Draw_64);
    const std::vector<RecordedBatch> batches = gpu_->Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].count, 6);
    ASSERT_EQ(batches[0].format, static_cast<int32_t>(sizeof(VertexTextured)));
    float maxX = 0, maxY = 0;
    for (int i = 0; i < batches[0].count; ++i) {
        VertexTextured v;
        std::memcpy(&v, batches[0].bytes.data() + i * sizeof v, sizeof v);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_EQ(maxX, 384);
    EXPECT_EQ(maxY, 216);
}

// The lights go onto the surface as filled circles of 12 segments: a light point gives two
// (its light_x -1 or its own); one whose light_rad floors to 0 gives none, and an instance
// whose light variables are undefined gives none either.
TEST_F(IlluminationTest, LightPointsAddTwoCirclesAtTheirPlace) {
    struct Case {
        double rad, lightX;
        bool withVariables;
        int32_t circles;
    };
    for (const Case& c : {Case{40, -1, true, 2}, Case{40, 150, true, 2}, Case{0.9, -1, true, 0},
                          Case{40, -1, false, 0}}) {
        Local made;
        CallBuiltin("instance_create_depth", made, 100.0, 60.0, 0.0,
                    static_cast<double>(game_asset::object_o_env_Mushrooms));
        QBObjectBase* lamp = Instance_Of(made.v);
        if (c.withVariables) {
            for (const char* name : {"light_col", "light_col_draw"}) Set(lamp, name, 16777215);
            Set(lamp, "light_rad", c.rad);
            Set(lamp, "light_x", c.lightX);
            Set(lamp, "light_y", -1);
        } else {
            Local none;
            for (const char* name : {"light_col", "light_col_draw", "light_rad", "light_x", "light_y"})
                Object_SetVar(lamp, Variable_FindSlotId(name), ARRAY_NO_INDEX, &none.v);
        }
        gpu_->Clear();
        Steps(1);
        int32_t vertices = 0;
        for (const RecordedBatch& b : gpu_->Batches()) {
            if (b.format != static_cast<int32_t>(sizeof(VertexColoured))) continue;
            vertices += b.count;
        }
        EXPECT_EQ(vertices, c.circles * 12 * 3) << c.rad << " " << c.lightX;
        CallBuiltin("instance_destroy", made, made);
        room_->RemoveMarkedInstances(false);
    }
}

// A light shaft adds its band (two triangles and two wings) in its first colour at two thirds,
// half of a = 8 + 4 x alpha_offset beyond its top corners and a beyond its bottom ones,
// whatever the shaft's own opacity.
TEST_F(IlluminationTest, LightShaftsAddTheirWidenedBand) {
    Local made, xs, ys, colours;
    CallBuiltin("instance_create_depth", made, 100.0, 0.0, 0.0,
                static_cast<double>(game_asset::object_o_rm_light_volumetric));
    QBObjectBase* shaft = Instance_Of(made.v);
    const auto band = [this]() {
        gpu_->Clear();
        Steps(1);
        // Primitives arrive as textured vertices (on the white texture).
        std::vector<VertexTextured> out;
        for (const RecordedBatch& b : gpu_->Batches()) {
            if (b.format != static_cast<int32_t>(sizeof(VertexTextured))) continue;
            for (int32_t i = 0; i < b.count; ++i) {
                VertexTextured v;
                std::memcpy(&v, b.bytes.data() + i * sizeof v, sizeof v);
                out.push_back(v);
            }
        }
        return out;
    };
    // As made: corners 92, 108, 76, 124 from its presets and no breath yet (a = 8).
    Set(shaft, "alpha", 0);
    const std::vector<VertexTextured> fresh = band();
    ASSERT_EQ(fresh.size(), 12u);
    EXPECT_FLOAT_EQ(fresh[0].x, 88);
    EXPECT_FLOAT_EQ(fresh[2].x, 68);
    EXPECT_FLOAT_EQ(fresh[2].y, 216);
    MakeArray(xs, {90, 110, 80, 120});
    MakeArray(ys, {0, 0, 100, 100});
    MakeArray(colours, {255, 0});
    Object_SetVar(shaft, Variable_FindSlotId("xx"), ARRAY_NO_INDEX, &xs.v);
    Object_SetVar(shaft, Variable_FindSlotId("qb"), ARRAY_NO_INDEX, &ys.v);
    Object_SetVar(shaft, Variable_FindSlotId("color"), ARRAY_NO_INDEX, &colours.v);
    Set(shaft, "alpha_offset", 0.5);  // a = 10
    const std::vector<VertexTextured> v = band();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, 85);   // top left, less a / 2
    EXPECT_FLOAT_EQ(v[1].x, 115);  // top right, plus a / 2
    EXPECT_FLOAT_EQ(v[2].x, 70);   // bottom left, less a
    EXPECT_FLOAT_EQ(v[5].x, 130);  // bottom right, plus a
    EXPECT_FLOAT_EQ(v[2].y, 100);
    EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(v[0].colour >> 24, 170u);
    EXPECT_EQ(v[2].colour & 0xFFFFFF, 0u);
}

TEST_F(IlluminationTest, PlayTimeCountsASecondOfGameTimeOnlyWithAPlayer) {
    SetGlobal("TIME_PLAYED", 0);
    SetGlobal("TIMESPD", 1);
    Steps(120);
    EXPECT_EQ(Global("TIME_PLAYED"), 0) << "no player: the room does not count";
    EXPECT_EQ(Get(light_, "world_check_time"), 0);

    MakePlayer();
    SetBoost(0, 0, 0);
    Steps(59);
    EXPECT_EQ(Global("TIME_PLAYED"), 0);
    Steps(1);
    EXPECT_EQ(Global("TIME_PLAYED"), 1);
    SetGlobal("TIMESPD", 0.5);
    Steps(119);
    EXPECT_EQ(Global("TIME_PLAYED"), 1);
    Steps(1);
    EXPECT_EQ(Global("TIME_PLAYED"), 2);

    // A speed of 0 or less stops the clock instead of dividing by it.
    for (double speed : {0.0, -1.0}) {
        SetGlobal("TIMESPD", speed);
        Steps(200);
        EXPECT_EQ(Global("TIME_PLAYED"), 2) << speed;
    }

    // The first room does not count, even with a player; the counter is kept.
    SetGlobal("TIMESPD", 1);
    Steps(30);
    g_CurrentRoomIndex = 0;
    Steps(100);
    EXPECT_EQ(Get(light_, "world_check_time"), 30);
    g_CurrentRoomIndex = 30;
    Steps(30);
    EXPECT_EQ(Global("TIME_PLAYED"), 3);
}

TEST_F(IlluminationTest, BoostsRunOutOnTheirTimersAndMinusOneNeverDoes) {
    MakePlayer();
    SetGlobal("TIMESPD", 1);
    struct Case {
        double amount, time;
        std::vector<double> timeAfter;  // after each counted second
        std::vector<double> amountAfter;
    };
    const Case cases[] = {
        {3, 2, {1, 0, 0}, {3, 3, 0}},
        {3, -1, {-1, -1, -1}, {3, 3, 3}},
        {0, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            SetBoost(i, c.amount, c.time);
            Set(light_, "world_check_time", 0);
            for (size_t s = 0; s < c.timeAfter.size(); ++s) {
                Steps(60);
                EXPECT_EQ(Flag(14 + i), c.timeAfter[s]) << "boost " << i << " second " << s;
                EXPECT_EQ(Flag(10 + i), c.amountAfter[s]) << "boost " << i << " second " << s;
            }
        }
    }
}

TEST_F(IlluminationTest, StatusTimeCountsDownThenTheStatusDisplayIsToldItIsOver) {
    MakePlayer();
    SetGlobal("TIMESPD", 1);
    SetBoost(0, 0, 0);
    Local list, id, record, other;
    Object_GetVar(main_, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v);
    Variable_GetGlobalValue(Variable_FindSlotId("Player_id"), &id.v);
    CallBuiltin("ds_list_find_value", record, list, id);
    gametest::RecordMember(record, {"OTHER"}, other);
    ASSERT_EQ(Value_Kind(&other.v), VALUE_OBJECT);
    const int32_t status = Variable_FindSlotId("STATUS"), time = Variable_FindSlotId("STATUS_TIME");
    auto statusTime = [&] {
        Local v;
        Object_GetVar(other.v.obj, time, ARRAY_NO_INDEX, &v.v);
        return v.Real();
    };
    Local zero(0.0), two(2.0), one(1.0);
    Object_SetVar(other.v.obj, status, ARRAY_NO_INDEX, &zero.v);
    Object_SetVar(other.v.obj, time, ARRAY_NO_INDEX, &two.v);
    Steps(60);
    EXPECT_EQ(statusTime(), 2) << "no status: its time stays";

    Object_SetVar(other.v.obj, status, ARRAY_NO_INDEX, &one.v);
    Steps(60);
    EXPECT_EQ(statusTime(), 1);
    Steps(60);
    EXPECT_EQ(statusTime(), 0);
    Steps(60);  // over, and no display to tell: nothing fails
    EXPECT_EQ(statusTime(), 0);

    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, static_cast<double>(game_asset::object_o_vfx_status));
    QBObjectBase* display = Instance_Of(made.v);
    Steps(60);
    Local out;
    Object_GetVar(display, Variable_FindSlotId("out"), ARRAY_NO_INDEX, &out.v);
    EXPECT_TRUE(out.Truthy());
    Local statusNow;
    Object_GetVar(other.v.obj, status, ARRAY_NO_INDEX, &statusNow.v);
    EXPECT_EQ(statusNow.Real(), 1) << "the status itself stays";
}

// A boost that runs out has the player's stats recomputed, but only while the HUD is up, and
// plays the boost-end sound once: two boosts ending in the same second make one sound.
TEST_F(IlluminationTest, ABoostRunningOutRecomputesTheStatsWithTheHudAndSoundsOnce) {
    gametest::StartManualAudio();
    struct AudioScope {
        ~AudioScope() { gametest::StopManualAudio(); }
    } audio;
    Audio_Prepare();  // the sounds' buffers, as the runner's start makes them
    MakePlayer();
    SetGlobal("TIMESPD", 1);
    Local list, id, record, total, str, stale(999.0), playing, sound(47.0);
    Object_GetVar(main_, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v);
    Variable_GetGlobalValue(Variable_FindSlotId("Player_id"), &id.v);
    CallBuiltin("ds_list_find_value", record, list, id);
    gametest::RecordMember(record, {"TOTAL"}, total);
    ASSERT_EQ(Value_Kind(&total.v), VALUE_OBJECT);
    const int32_t strSlot = Variable_FindSlotId("STR");
    auto totalStr = [&] {
        Object_GetVar(total.v.obj, strSlot, ARRAY_NO_INDEX, &str.v);
        return str.Real();
    };

    // No HUD (the player's Create made one): the boost ends, nothing is recomputed, the sound
    // plays.
    Local gone;
    CallBuiltin("instance_destroy", gone, obj::o_GUI_HUD);
    room_->RemoveMarkedInstances(false);
    ASSERT_EQ(Count(obj::o_GUI_HUD), 0);
    Object_SetVar(total.v.obj, strSlot, ARRAY_NO_INDEX, &stale.v);
    SetBoost(0, 3, 0);
    Set(light_, "world_check_time", 0);
    Steps(60);
    EXPECT_EQ(Flag(10), 0);
    EXPECT_EQ(totalStr(), 999) << "without the HUD the stats stay";
    CallBuiltin("audio_is_playing", playing, sound);
    EXPECT_TRUE(playing.Truthy());
    Local stop;
    CallBuiltin("audio_stop_sound", stop, sound);

    // With the HUD: recomputed from the base stats and the items.
    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_GUI_HUD);
    std::vector<double> flags(20, -1);
    flags[10] = flags[11] = 2;  // two boosts ending together
    flags[14] = flags[15] = 0;
    Local array;
    MakeArray(array, flags);
    SetGlobal("flags_temporal", array.v);
    // Voices are numbered in the order they start: a sound played before and one after
    // tell how many started in between.
    Local before, after, pitch, probe(2.0);
    Call(qvl_Script_sfx_play, before, probe);
    Steps(60);
    Call(qvl_Script_sfx_play, after, probe);
    EXPECT_EQ(Flag(10), 0);
    EXPECT_EQ(Flag(11), 0);
    EXPECT_NE(totalStr(), 999);
    EXPECT_EQ(after.Real(), before.Real() + 2) << "one boost-end sound for both";
    CallBuiltin("audio_sound_get_pitch", pitch, Local(before.Real() + 1));
    EXPECT_NEAR(pitch.Real(), 0.85, 1e-6);
}

}  // namespace

}  // namespace illumination_test
