// The main controller's Step: the world map marks the player's cell, the game's volume
// follows the window's focus, the overlay check first runs on the tenth step and never over
// the pause menu, the activation pass keeps the listed kinds to the region around the camera
// zone (moving platforms everywhere) and runs once per request; its End Step records whether
// the left stick is out.
#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"
#include "../sound/audio_engine_fixture.h"
#include "run/window_proc.h"

namespace controller_main_step_test {

namespace {

using gametest::GameRoomTest;

class ControllerMainStepTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Window_State().focus = true;
        controller_ = MakeMainController();
    }
    void TearDown() override {
        Window_ResetState();
        Audio_Shutdown();  // nothing when no test started the engine
        HostAudio_UseManualOutput(false, HostAudioFormat{});
        GameRoomTest::TearDown();
    }
    static QBObjectBase* Make(double object, double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
    void StepController() {
        Local out;
        qvl_Object_o_Controller_main_Step_0(controller_, controller_, &out.v, 0, nullptr);
    }
    // Settings.<group>.<member> := value.
    static void SetSetting(std::initializer_list<const char*> path, const RValue& value) {
        Local node;
        Variable_GetGlobalValue(gv::Settings.id, &node.v);
        const char* last = nullptr;
        for (const char* name : path) {
            if (last != nullptr) {
                Local next;
                Object_GetVar(node.v.obj, Variable_FindSlotId(last), ARRAY_NO_INDEX, &next.v);
                node = next;
            }
            last = name;
        }
        Object_SetVar(node.v.obj, Variable_FindSlotId(last), ARRAY_NO_INDEX, &value);
    }
    static double MasterGain() {
        Local gain;
        CallBuiltin("audio_get_master_gain", gain, 0.0);
        return gain.Real();
    }
    static bool Active(QBObjectBase* inst) {
        Local id, active;
        Object_GetVar(inst, Variable_FindSlotId("id"), ARRAY_NO_INDEX, &id.v);
        CallBuiltin("instance_exists", active, id);
        return active.Truthy();
    }

    QBObjectBase* controller_ = nullptr;
};

TEST_F(ControllerMainStepTest, FocusLostPlaysAtAQuarterOfTheMusicVolume) {
    ASSERT_NE(controller_, nullptr);
    SoundTest_UseManualOutput();
    Audio_Start();  // the master gain lives on the running engine
    ASSERT_TRUE(Audio_IsRunning());
    SetSetting({"GAME", "music_vol"}, Local(0.8));
    Window_State().focus = false;
    StepController();  // the first step runs the check
    EXPECT_NEAR(MasterGain(), 0.2, 1e-6);  // the engine keeps a float
    Window_State().focus = true;
    int steps = 0;
    while (MasterGain() != 1 && steps < 60) {
        StepController();
        ++steps;
    }
    EXPECT_EQ(MasterGain(), 1);
    EXPECT_LE(steps, 30) << "within half a second at 60 steps a second";
    EXPECT_GE(steps, 29) << "not before the check's period";
}

TEST_F(ControllerMainStepTest, TheOverlayCheckRunsOnTheTenthStepAndWaitsForThePauseMenu) {
    ASSERT_NE(controller_, nullptr);
    Local yes;
    SetSetting({"VISUAL", "SHADERS", "enable"}, SetBool(yes, true));
    Local no;  // the menu's blurred backdrop needs a graphics device, which this test has not
    SetSetting({"VISUAL", "SHADERS", "bloom"}, SetBool(no, false));
    AudioAsAtGameStart();  // the menu lowers the music channel that plays
    const double overlay = game_asset::object_o_PostProcess_Overlay;
    QBObjectBase* menu = Make(game_asset::object_o_GUI_menu_pause, 0, 0);
    for (int step = 1; step <= 10; ++step) StepController();
    EXPECT_EQ(Count(overlay), 0) << "never over the pause menu";
    Local id, out;
    Object_GetVar(menu, Variable_FindSlotId("id"), ARRAY_NO_INDEX, &id.v);
    CallBuiltin("instance_destroy", out, id);
    room_->RemoveMarkedInstances(false);
    for (int step = 1; step <= 9; ++step) StepController();
    EXPECT_EQ(Count(overlay), 0) << "the next check, a sixth of a second later";
    StepController();
    EXPECT_EQ(Count(overlay), 1);
    for (int step = 1; step <= 10; ++step) StepController();
    EXPECT_EQ(Count(overlay), 1) << "one overlay";
}

TEST_F(ControllerMainStepTest, TheActivationPassKeepsTheKindsToTheRegion) {
    ASSERT_NE(controller_, nullptr);
    // A zone of one view (384 x 216 at zoom 1): the region runs from -96 to 384 + 480 across
    // and from -54 to 216 + 270 down.
    Local xb, yb;
    MakeArray(xb, {0, 384});
    MakeArray(yb, {0, 216});
    Target_Set(game_asset::object_o_Controller_camera, mv::xborder_final, xb);
    Target_Set(game_asset::object_o_Controller_camera, mv::yborder_final, yb);
    Make(game_asset::object_o_Player_Rora, 100, 100);
    QBObjectBase* nearBlock = Make(game_asset::object_o_Block, 800, 100);
    QBObjectBase* farBlock = Make(game_asset::object_o_Block, 2000, 100);
    QBObjectBase* farAbove = Make(game_asset::object_o_Block, 100, -400);
    QBObjectBase* farPlatform = Make(game_asset::object_o_Platform_Moving, 3000, 100);
    QBObjectBase* nearEnemy = Make(game_asset::object_o_enm_Bat, 860, 480);
    QBObjectBase* farEnemy = Make(game_asset::object_o_enm_Bat, 870, 100);
    QBObjectBase* nearProp = Make(game_asset::object_parent_Prop, 300, 100);
    QBObjectBase* farProp = Make(game_asset::object_parent_Prop, 2000, 100);
    // Light shafts go by their corners (x of corners 2 and 3, y of corners 0 and 2); one that
    // keeps none has no shape to leave the region.
    const auto shaft = [this](const std::vector<double>& xs, const std::vector<double>& ys) {
        QBObjectBase* s = Make(game_asset::object_o_rm_light_volumetric, 0, 0);
        Local x, y;
        MakeArray(x, xs);
        MakeArray(y, ys);
        Object_SetVar(s, Variable_FindSlotId("xx"), ARRAY_NO_INDEX, &x.v);
        Object_SetVar(s, Variable_FindSlotId("qb"), ARRAY_NO_INDEX, &y.v);
        return s;
    };
    QBObjectBase* nearShaft = shaft({800, 840, 790, 850}, {400, 400, 480, 480});
    QBObjectBase* farShaft = shaft({860, 900, 870, 910}, {0, 0, 100, 100});
    QBObjectBase* lowShaft = shaft({100, 140, 90, 150}, {400, 400, 500, 500});
    QBObjectBase* bareShaft = Make(game_asset::object_o_rm_light_volumetric, 5000, 5000);
    Local none(0.0);
    Object_SetVar(bareShaft, Variable_FindSlotId("xx"), ARRAY_NO_INDEX, &none.v);  // its corners lost
    StepController();
    EXPECT_TRUE(Active(nearShaft));
    EXPECT_FALSE(Active(farShaft)) << "its bottom-left corner lies right of the region";
    EXPECT_FALSE(Active(lowShaft)) << "its bottom edge lies below the region";
    EXPECT_TRUE(Active(bareShaft));
    EXPECT_TRUE(Active(nearBlock));
    EXPECT_FALSE(Active(farBlock));
    EXPECT_FALSE(Active(farAbove));
    EXPECT_TRUE(Active(farPlatform)) << "a moving platform stays active everywhere";
    EXPECT_TRUE(Active(nearEnemy));
    EXPECT_FALSE(Active(farEnemy)) << "an enemy is kept by its position only";
    EXPECT_TRUE(Active(nearProp));
    EXPECT_FALSE(Active(farProp)) << "the room's props are kept to the region";
    Local request;
    Object_GetVar(controller_, Variable_FindSlotId("varcheck_deactivate"), ARRAY_NO_INDEX, &request.v);
    EXPECT_FALSE(request.Truthy());

    // Without a new request nothing moves; with one, a zone that now holds the far block
    // brings it back.
    MakeArray(xb, {1800, 2184});
    Target_Set(game_asset::object_o_Controller_camera, mv::xborder_final, xb);
    StepController();
    EXPECT_FALSE(Active(farBlock));
    Local yes;
    Object_SetVar(controller_, Variable_FindSlotId("varcheck_deactivate"), ARRAY_NO_INDEX, &SetBool(yes, true).v);
    StepController();
    EXPECT_TRUE(Active(farBlock));
    EXPECT_FALSE(Active(nearBlock));
}

TEST_F(ControllerMainStepTest, ARequestDuringACutsceneIsDropped) {
    ASSERT_NE(controller_, nullptr);
    QBObjectBase* farBlock = Make(game_asset::object_o_Block, 5000, 100);  // no player: a cutscene
    StepController();
    EXPECT_TRUE(Active(farBlock));
    Local request;
    Object_GetVar(controller_, Variable_FindSlotId("varcheck_deactivate"), ARRAY_NO_INDEX, &request.v);
    EXPECT_FALSE(request.Truthy());
}

// The world map: the first check runs on the sixth step and then every 21st; the player's
// cell is marked once and adds one cell's share to Map_discover; a locked position, a player
// carried between rooms (states 7 and 8) and a cell outside the map add nothing.
TEST_F(ControllerMainStepTest, TheMapCheckMarksThePlayersCellOnce) {
    ASSERT_NE(controller_, nullptr);
    QBObjectBase* player = Make(game_asset::object_o_Player_Rora, 100, 100);
    auto setPlayerState = [&](double state) {
        Local v(state);
        Object_SetVar(player, Variable_FindSlotId("state"), ARRAY_NO_INDEX, &v.v);
    };
    setPlayerState(0);
    auto global = [](const char* name, Local& out) { Variable_GetGlobalValue(Variable_FindSlotId(name), &out.v); };
    auto cell = [&](int32_t column, int32_t row) {
        Local map, line, v;
        global("Map", map);
        Element_Get(map.v, column, line.v);
        Element_Get(line.v, row, v.v);
        return v.Real();
    };
    auto discovered = [&] {
        Local v;
        global("Map_discover", v);
        return v.Real();
    };
    Local w, h;
    CallBuiltin("sprite_get_width", w, 146.0);
    CallBuiltin("sprite_get_height", h, 146.0);
    const double share = 1 / ((w.Real() / 4) * (h.Real() / 4));
    ASSERT_EQ(cell(0, 0), -1);
    for (int step = 1; step <= 5; ++step) StepController();
    EXPECT_EQ(cell(0, 0), -1) << "not before the sixth step";
    StepController();
    EXPECT_EQ(cell(0, 0), 1);
    EXPECT_DOUBLE_EQ(discovered(), share);
    for (int step = 1; step <= 21; ++step) StepController();
    EXPECT_DOUBLE_EQ(discovered(), share) << "a visited cell counts once";

    // One screen to the right is the next column, found 21 steps later unless held back.
    Local x(100.0 + 384);
    Object_SetVar(player, Variable_FindSlotId("x"), ARRAY_NO_INDEX, &x.v);
    struct Case {
        double state;
        bool locked;
        bool found;
    };
    for (const Case& c :
         {Case{7, false, false}, Case{8, false, false}, Case{0, true, false}, Case{0, false, true}}) {
        setPlayerState(c.state);
        Local lock;
        Object_SetVar(controller_, Variable_FindSlotId("map_lock_position"), ARRAY_NO_INDEX,
                      &SetBool(lock, c.locked).v);
        for (int step = 1; step <= 21; ++step) StepController();
        EXPECT_EQ(cell(1, 0) == 1, c.found) << c.state << " " << c.locked;
    }
    EXPECT_DOUBLE_EQ(discovered(), 2 * share);

    // A map smaller than the player's cell: the cell is skipped, the step goes on.
    Local small;
    MakeArray(small, {-1});
    Local map;
    CallBuiltin("array_create", map, 1.0, small);
    Variable_SetGlobalValue(Variable_FindSlotId("Map"), &map.v);
    for (int step = 1; step <= 21; ++step) StepController();
    EXPECT_DOUBLE_EQ(discovered(), 2 * share);
}

TEST_F(ControllerMainStepTest, TheBackLayerFollowsTheViewSlowly) {
    ASSERT_NE(controller_, nullptr);
    Local layer, camera, out, x, y, state, layers, ids;
    CallBuiltin("layer_create", layer, 75.0, "TILES_BG_BACK");
    CallBuiltin("layer_x", out, layer, 5.0);
    StepController();  // slot 4 empty (-1): the layer is left alone
    CallBuiltin("layer_get_x", x, layer);
    EXPECT_EQ(x.Real(), 5);

    Object_GetVar(controller_, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &state.v);
    Object_GetVar(state.v.obj, Variable_FindSlotId("layers"), ARRAY_NO_INDEX, &layers.v);
    Object_GetVar(layers.v.obj, Variable_FindSlotId("layer_id"), ARRAY_NO_INDEX, &ids.v);
    Element_Set(ids.v, 4, layer);
    Object_SetVar(layers.v.obj, Variable_FindSlotId("layer_id"), ARRAY_NO_INDEX, &ids.v);
    // The camera controller's camera, looking at (1000, 400).
    CallBuiltin("camera_create_view", camera, 1000.0, 400.0, 384.0, 216.0);
    Target_Set(game_asset::object_o_Controller_camera, mv::camera_id, camera);
    StepController();
    CallBuiltin("layer_get_x", x, layer);
    CallBuiltin("layer_get_y", y, layer);
    EXPECT_NEAR(x.Real(), -16, 1e-9);
    EXPECT_NEAR(y.Real(), -18, 1e-9);
}

TEST_F(ControllerMainStepTest, EndStepRecordsAStickAtRest) {
    ASSERT_NE(controller_, nullptr);
    Local yes, out, moved;
    Variable_SetGlobalValue(gv::__gp_axisl_moved.id, &SetBool(yes, true).v);
    qvl_Object_o_Controller_main_Step_2(controller_, controller_, &out.v, 0, nullptr);
    Variable_GetGlobalValue(gv::__gp_axisl_moved.id, &moved.v);
    EXPECT_EQ(Value_Kind(&moved.v), VALUE_BOOL);
    EXPECT_FALSE(moved.Truthy()) << "no gamepad: the stick is at rest";
}

}  // namespace

}  // namespace controller_main_step_test
