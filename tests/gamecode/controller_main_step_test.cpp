// The main controller's Step: the game's volume follows the window's focus, the overlay check
// first runs on the tenth step and never over the pause menu, the activation pass keeps the
// listed kinds to the region around the camera zone (moving platforms everywhere) and runs
// once per request; its End Step records whether the left stick is out.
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
    StepController();
    EXPECT_TRUE(Active(nearBlock));
    EXPECT_FALSE(Active(farBlock));
    EXPECT_FALSE(Active(farAbove));
    EXPECT_TRUE(Active(farPlatform)) << "a moving platform stays active everywhere";
    EXPECT_TRUE(Active(nearEnemy));
    EXPECT_FALSE(Active(farEnemy)) << "an enemy is kept by its position only";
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
