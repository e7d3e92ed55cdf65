// The camera controller of the data file in a room with a camera on view 0: its start values,
// zoom stepping, shake decay, point and player following, limit easing and the view's clamp,
// camera zones and their swing, Room Start, the screenshot set-up and its refusal of a room
// no surface can hold; and the camera scripts that steer and query it.
#include <cmath>

#include "../gpu_fake_support.h"
#include "../png_read_support.h"
#include "game_assets.h"
#include "game_room_support.h"
#include "graphics/app_surface.h"
#include "graphics/surface.h"
#include "io/gamepad.h"
#include "io/input_state.h"
#include "objects.h"
#include "room/camera.h"

namespace camera_test {

namespace {

using gametest::GameRoomTest;

class CameraTest : public GameRoomTest {
protected:
    static constexpr double kConsole = 137;  // __EzConsole__

    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_settings, out);  // GP_ENABLE and the key layout
        Call(qvl_Script_default_set_controls, out);
        IO_Clear();
        room_->width = 1536;
        room_->height = 648;
        room_->viewsEnabled = true;
        CameraManager().DestroyAll();
        CallBuiltin("camera_create", out);
        cameraId_ = out.Real();
        room_->views[0].enabled = true;
        room_->views[0].cameraId = static_cast<int32_t>(cameraId_);
        (void)LogLines();
    }
    void TearDown() override {
        IO_Clear();
        CameraManager().DestroyAll();
        GameRoomTest::TearDown();
    }

    // A new instance of the object at (x, y), its Create run.
    QBObjectBase* Make(double object, double x = 0, double y = 0) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
    QBObjectBase* MakeCamera(double x = 0, double y = 0) {
        return camera_ = Make(obj::o_Controller_camera, x, y);
    }
    // A player figure (a child of the player's base object) standing at (x, y), facing right,
    // in state 0 and not falling.
    // The player's Create reads the main controller's player list and particle systems; the
    // camera controller the main controller makes is not this test's and goes again. An open
    // developer console stops the player's own Step, so the figure stays where the test puts it.
    QBObjectBase* MakePlayer(double x, double y) {
        if (Count(obj::o_Controller_main) == 0) {
            MakeMainController();
            // An open console, sized in pixels since the test has no window for a share of one.
            Local skins, selected;
            CallBuiltin("json_parse", skins, R"({"default-dark": {"width": 800, "height": 400}})");
            Variable_SetGlobalValue(Variable_FindSlotId("__ezConsole_skins"), &skins.v);
            Value_SetString(&selected.v, "default-dark");
            Variable_SetGlobalValue(Variable_FindSlotId("__ezConsole_skins_selected"), &selected.v);
            QBObjectBase* console = Make(kConsole);
            EXPECT_EQ(Count(kConsole), 1) << "the console was made";
            Set(console, "visible", 1);
            Set(console, "console_visible", 1);
            Local found, out;
            for (int32_t i = Count(obj::o_Controller_camera) - 1; i >= 0; --i) {
                CallBuiltin("instance_find", found, obj::o_Controller_camera, static_cast<double>(i));
                if (Instance_Of(found.v) != camera_) CallBuiltin("instance_destroy", out, found);
            }
            room_->RemoveMarkedInstances(false);
        }
        QBObjectBase* player = Make(game_asset::object_o_Player_Rora, x, y);
        Set(player, "image_xscale", 1);
        Set(player, "state", 0);
        Set(player, "yspd", 0);
        return player;
    }

    static RValue* Var(QBObjectBase* o, const char* name, Local& out) {
        Value_SetUndefined(&out.v);
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
        return &out.v;
    }
    static double Real(QBObjectBase* o, const char* name) {
        Local v;
        return Value_AsReal(Var(o, name, v));
    }
    static double Element(QBObjectBase* o, const char* name, int32_t i) {
        Local pair, v;
        Var(o, name, pair);
        Element_Get(pair, i, v);
        return v.Real();
    }
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Var(o, name, v);
        return v.Truthy();
    }
    static void Set(QBObjectBase* o, const char* name, const RValue& value) {
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &value);
    }
    static void Set(QBObjectBase* o, const char* name, double value) { Set(o, name, Local(value).v); }
    static void SetFlag(QBObjectBase* o, const char* name, bool value) {
        Local v;
        Set(o, name, SetBool(v, value).v);
    }
    void SetPair(QBObjectBase* o, const char* name, double a, double b) {
        Local pair;
        MakeArray(pair, {a, b});
        Set(o, name, pair.v);
    }
    // The view rectangle of the camera on view 0. It and the instances' x and y are single
    // precision in the runner, so they are compared within 1e-3.
    double View(const char* what) const {
        Local out;
        CallBuiltin((std::string("camera_get_view_") + what).c_str(), out, cameraId_);
        return out.Real();
    }
    // An object event of the camera run as it.
    void Run(CompiledFunction event) {
        Local out;
        event(camera_, camera_, &out.v, 0, nullptr);
    }

    double cameraId_ = -1;
    QBObjectBase* camera_ = nullptr;
};

TEST_F(CameraTest, CreateTakesViewZeroCameraAndStartsFromTheRoomSize) {
    QBObjectBase* camera = MakeCamera(100, 50);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Real(camera, "camera_id"), cameraId_);
    EXPECT_EQ(Real(camera, "depth"), -2000);
    EXPECT_EQ(Real(camera, "camera_setting_id"), -4);
    EXPECT_EQ(Real(camera, "zoom_spd"), 0.1);
    EXPECT_EQ(Real(camera, "screen_ratio"), 1);
    EXPECT_EQ(Real(camera, "final_screen_ratio"), 1);
    EXPECT_EQ(Real(camera, "vw_spd"), 1);
    Local v;
    EXPECT_TRUE(Flag(camera, "player_lock"));
    EXPECT_FALSE(Flag(camera, "screenshot_mode"));
    for (const char* pair : {"xborder", "xborder_final"}) {
        EXPECT_EQ(Element(camera, pair, 0), 0) << pair;
        EXPECT_EQ(Element(camera, pair, 1), 1536) << pair;
    }
    for (const char* pair : {"yborder", "yborder_final"}) EXPECT_EQ(Element(camera, pair, 1), 648) << pair;
    Local current, target;
    Var(camera, "xborder", current);
    Var(camera, "xborder_final", target);
    EXPECT_NE(current.v.arr, target.v.arr) << "each limit is a pair of its own";

    // camera_reset restores every value but the position.
    Set(camera, "x", 300);
    Set(camera, "screen_ratio", 2);
    Set(camera, "shake", 0.4);
    SetPair(camera, "xborder_final", 10, 20);
    room_->width = 800;
    Local out;
    AsCaller(qvl_Script_camera_reset, out);
    EXPECT_EQ(Real(camera, "x"), 300);
    EXPECT_EQ(Real(camera, "screen_ratio"), 1);
    EXPECT_EQ(Real(camera, "shake"), 0);
    EXPECT_EQ(Element(camera, "xborder_final", 1), 800);
}

TEST_F(CameraTest, ZoomStepsTowardItsTarget) {
    QBObjectBase* camera = MakeCamera();
    Local out;
    AsCaller(qvl_Script_camera_set_zoom, out, 1.5);
    std::vector<double> ratios;
    for (int i = 0; i < 7; ++i) {
        Step();
        ratios.push_back(Real(camera, "screen_ratio"));
    }
    EXPECT_NEAR(ratios[3], 1.4, 1e-9);
    for (int i = 4; i < 7; ++i)
        EXPECT_NEAR(ratios[i], 1.5, 1e-9) << "reached on step 5 and kept, step " << i + 1;
    // The view takes the size of the zoom at the start of each step.
    EXPECT_NEAR(View("width"), 384 * 1.5, 1e-3);
    EXPECT_NEAR(View("height"), 216 * 1.5, 1e-3);

    // A target between two steps is never reached: the zoom goes back and forth around it.
    AsCaller(qvl_Script_camera_set_zoom, out, 1.25);
    Set(camera, "screen_ratio", 1);
    for (int i = 0; i < 2; ++i) Step();
    EXPECT_NEAR(Real(camera, "screen_ratio"), 1.2, 1e-9);
    Step();
    EXPECT_NEAR(Real(camera, "screen_ratio"), 1.3, 1e-9);
    Step();
    EXPECT_NEAR(Real(camera, "screen_ratio"), 1.2, 1e-9);
}

TEST_F(CameraTest, ShakeDecaysToNothingAndStaysInItsBox) {
    QBObjectBase* camera = MakeCamera(768, 324);
    Set(camera, "xTo", 768);
    Set(camera, "yTo", 324);
    Local out;
    AsCaller(qvl_Script_camera_set_shake, out, -30.0);
    EXPECT_DOUBLE_EQ(Real(camera, "shake"), 0.3);
    AsCaller(qvl_Script_camera_set_shake, out, 0.0);
    EXPECT_DOUBLE_EQ(Real(camera, "shake"), 0.3) << "a strength of 0 changes nothing";
    AsCaller(qvl_Script_camera_set_shake, out, 10.0);
    EXPECT_DOUBLE_EQ(Real(camera, "shake"), 0.1) << "a weaker shake replaces a stronger one";

    const struct {
        double shake;
        int zeroOnStep;
    } kCases[] = {{0.5, 45}, {0.1, 30}};
    for (const auto& c : kCases) {
        Set(camera, "shake", c.shake);
        bool moved = false;
        for (int step = 1; step < c.zeroOnStep; ++step) {
            Step();
            const double shake = Real(camera, "shake");
            ASSERT_GT(shake, 0) << c.shake << " at step " << step;
            // The view at rest is centred on (768, 324); each draw moves it by at most 16 x shake.
            EXPECT_LE(std::abs(View("x") - 576), 16 * shake + 1e-9);
            EXPECT_LE(std::abs(View("y") - 216), 16 * shake + 1e-9);
            moved = moved || View("x") != 576 || View("y") != 216;
        }
        Step();
        EXPECT_EQ(Real(camera, "shake"), 0) << c.shake << " at step " << c.zeroOnStep;
        EXPECT_TRUE(moved) << c.shake;
        Step();
        EXPECT_EQ(View("x"), 576);
        EXPECT_EQ(View("y"), 216);
    }
}

TEST_F(CameraTest, TheRumbleFollowsTheShakeWhileGamepadsAreOn) {
    Gamepad_SetCount(4);
    QBObjectBase* camera = MakeCamera(768, 324);
    Set(camera, "shake", 0.5);
    Step();
    EXPECT_EQ(Gamepad_Slot(0)->VibrationLeft(), 0) << "gamepads off: no rumble";
    Local on;
    SetGlobal("GP_ENABLE", SetBool(on, true).v);
    Step();
    EXPECT_FLOAT_EQ(Gamepad_Slot(0)->VibrationLeft(), static_cast<float>(0.5 * 0.9 * 0.9 * 0.75));
    EXPECT_FLOAT_EQ(Gamepad_Slot(0)->VibrationRight(), static_cast<float>(0.5 * 0.9 * 0.9 * 0.75));
    for (int step = 3; step <= 45; ++step) Step();
    EXPECT_EQ(Real(camera, "shake"), 0);
    EXPECT_EQ(Gamepad_Slot(0)->VibrationLeft(), 0) << "stopped on the step the shake ends";
    Gamepad_Shutdown();
}

TEST_F(CameraTest, WithoutAPlayerTheViewGlidesToThePoint) {
    QBObjectBase* camera = MakeCamera(200, 200);
    Local out;
    AsCaller(qvl_Script_camera_move_to, out, 400.0, 300.0, 2.0);
    Local v;
    EXPECT_FALSE(Flag(camera, "player_lock"));
    Step();
    EXPECT_NEAR(Real(camera, "x"), 200 + 200.0 / 100 * 2, 1e-3);
    EXPECT_NEAR(Real(camera, "y"), 200 + 100.0 / 50 * 2, 1e-3);
    EXPECT_NEAR(View("x"), Real(camera, "x") - 192, 1e-3);

    // With the lock on but no player, the point is still followed.
    AsCaller(qvl_Script_camera_set, out, true, 0.0, 0.0, 100.0, 50.0, 1.0);
    EXPECT_EQ(out.Real(), obj::o_Controller_camera);
    Step();
    EXPECT_NEAR(Real(camera, "x"), 1, 1e-3);
    EXPECT_NEAR(Real(camera, "y"), 1, 1e-3);
    // The left and top edges stay inside the limits.
    EXPECT_EQ(View("x"), 0);
    EXPECT_EQ(View("y"), 0);
}

TEST_F(CameraTest, CameraSetNeedsAControllerOnlyForItsDefaults) {
    Local out;
    AsCaller(qvl_Script_camera_set, out, false, 1.0, 2.0, 3.0, 4.0, 5.0);
    EXPECT_EQ(out.Real(), -4) << "all six given and no controller: noone";
    EXPECT_THROW(AsCaller(qvl_Script_camera_set, out, false), QBQVLException)
        << "a default needs the controller";

    QBObjectBase* camera = MakeCamera(10, 20);
    Set(camera, "vw_spd", 3);
    AsCaller(qvl_Script_camera_set, out, false, 70.0);
    EXPECT_EQ(Real(camera, "x"), 70);
    EXPECT_EQ(Real(camera, "y"), 20);
    EXPECT_EQ(Real(camera, "xTo"), 10) << "xTo defaults to the x before the call";
    EXPECT_EQ(Real(camera, "yTo"), 20);
    EXPECT_EQ(Real(camera, "vw_spd"), 3);
}

TEST_F(CameraTest, FollowingThePlayerLooksAheadWithinTheTargetLimits) {
    QBObjectBase* camera = MakeCamera(500, 300);
    QBObjectBase* player = MakePlayer(600, 400);
    Step();
    EXPECT_DOUBLE_EQ(Real(camera, "vw_spd"), 0.66) << "forced while following at zoom 1";
    EXPECT_DOUBLE_EQ(Real(camera, "xTo"), 632);
    EXPECT_DOUBLE_EQ(Real(camera, "yTo"), 376);
    EXPECT_NEAR(Real(camera, "x"), 500 + 132.0 / 35, 1e-3);
    EXPECT_NEAR(Real(camera, "y"), 300 + 76.0 / 10, 1e-3);

    // The look offset: falling wins over up, down counts only in state 4, up looks far above.
    const struct {
        bool up, down;
        double state, yspd, yTo;
    } kLooks[] = {
        {false, false, 0, 0, 376}, {true, false, 0, 0, 336}, {true, false, 0, 5, 432},
        {false, true, 4, 0, 432},  {false, true, 0, 0, 376}, {true, true, 4, 0, 432},
    };
    for (const auto& c : kLooks) {
        IO_State().keys.held[38] = c.up ? 1 : 0;  // up and down of the default keyboard layout
        IO_State().keys.held[40] = c.down ? 1 : 0;
        Set(player, "state", c.state);
        Set(player, "yspd", c.yspd);
        Step();
        EXPECT_DOUBLE_EQ(Real(camera, "yTo"), c.yTo)
            << c.up << c.down << " state " << c.state << " yspd " << c.yspd;
    }
    IO_Clear();

    // Facing left, near the zone's left edge: the point stops 192 inside the target limit.
    Set(player, "state", 0);
    Set(player, "image_xscale", -1);
    Set(player, "x", 100);
    SetPair(camera, "xborder_final", 50, 1536);
    Step();
    EXPECT_DOUBLE_EQ(Real(camera, "xTo"), 242);
    // A zone narrower than a view: the high bound wins.
    SetPair(camera, "xborder_final", 0, 300);
    Step();
    EXPECT_DOUBLE_EQ(Real(camera, "xTo"), 108);

    // States 7 and 8 hold the point where it is.
    for (double state : {7.0, 8.0}) {
        Set(player, "state", state);
        const double x = Real(camera, "x"), y = Real(camera, "y");
        Set(player, "x", 900);
        Step();
        EXPECT_EQ(Real(camera, "x"), x) << state;
        EXPECT_EQ(Real(camera, "y"), y) << state;
    }

    // Zoomed in, the speed is left alone.
    Set(player, "state", 0);
    Set(camera, "vw_spd", 2);
    Set(camera, "screen_ratio", 1.5);
    Set(camera, "final_screen_ratio", 1.5);
    Step();
    EXPECT_EQ(Real(camera, "vw_spd"), 2);
}

TEST_F(CameraTest, LimitsEaseTowardTheirTargetsAndClampTheView) {
    QBObjectBase* camera = MakeCamera(0, 0);
    Local out, pair;
    MakeArray(pair, {100, 900});
    AsCaller(qvl_Script_camera_set_borders, out, pair);
    EXPECT_EQ(Element(camera, "xborder_final", 0), 100);
    EXPECT_EQ(Element(camera, "yborder_final", 1), 648) << "no y pair: the vertical targets stay";
    AsCaller(qvl_Script_camera_get_xborders, out);
    EXPECT_EQ(Value_AsReal(&out.v.arr->elements[1]), 900) << "the target pair, not the easing one";

    Local ys;
    MakeArray(ys, {-4, 400});
    AsCaller(qvl_Script_camera_set_borders, out, pair, ys);
    EXPECT_EQ(Element(camera, "yborder_final", 1), 648) << "a noone in the y pair keeps the vertical targets";
    MakeArray(ys, {216, 432});
    AsCaller(qvl_Script_camera_set_borders, out, pair, ys);
    EXPECT_EQ(Element(camera, "yborder_final", 0), 216);
    EXPECT_EQ(Element(camera, "yborder_final", 1), 432);

    Set(camera, "transition_spd", 2);
    Step();
    EXPECT_DOUBLE_EQ(Element(camera, "xborder", 0), 100 * 0.66);
    EXPECT_DOUBLE_EQ(Element(camera, "xborder", 1), 1536 + (900 - 1536) * 0.66);
    EXPECT_DOUBLE_EQ(Element(camera, "yborder", 0), 216 * 0.32);
    EXPECT_DOUBLE_EQ(Element(camera, "yborder", 1), 648 + (432 - 648) * 0.32);
    // The view's top-left corner is held inside the current limits.
    EXPECT_NEAR(View("x"), 66, 1e-3);
    EXPECT_NEAR(View("y"), 216 * 0.32, 1e-3);

    // A pair narrower than the view: the right and bottom edges win.
    SetPair(camera, "xborder", 500, 700);
    SetPair(camera, "xborder_final", 500, 700);
    SetPair(camera, "yborder", 0, 100);
    SetPair(camera, "yborder_final", 0, 100);
    Step();
    EXPECT_EQ(View("x"), 700 - 384);
    EXPECT_EQ(View("y"), 100 - 216);
}

TEST_F(CameraTest, AZoneGivesItsLimitsAndSwing) {
    QBObjectBase* camera = MakeCamera(0, 0);
    QBObjectBase* zone = Make(obj::o_rm_camera_view);
    ASSERT_NE(zone, nullptr);
    Local v;
    EXPECT_EQ(Real(zone, "camera_id"), 0);
    EXPECT_EQ(Real(zone, "area_song"), -4);
    EXPECT_EQ(Real(zone, "area_darkness"), -1);
    EXPECT_EQ(Real(zone, "camera_swing_amplitude"), 8);
    EXPECT_EQ(Element(zone, "x_limits", 1), 384);
    EXPECT_EQ(Element(zone, "y_limits", 1), 216);
    EXPECT_FALSE(Flag(zone, "active"));

    // The edges as the room's pre-create code gives them, then the zone's Create.
    Set(zone, "camera_id", 1);
    Set(zone, "RIGHT", 1536);
    Set(zone, "TOP", 432);
    Set(zone, "BOTTOM", 648);
    Local out;
    qvl_Object_o_rm_camera_view_Create_0(zone, zone, &out.v, 0, nullptr);
    Set(zone, "RIGHT", 10);
    EXPECT_EQ(Element(zone, "x_limits", 1), 1536) << "later edge changes do not reach the limits";
    EXPECT_EQ(Element(zone, "y_limits", 0), 432);

    // Placing the camera in the zone, as the room set-up does: the limits jump.
    Local xs, ys, id;
    Var(zone, "x_limits", xs);
    Var(zone, "y_limits", ys);
    Set(camera, "xborder", xs.v);
    Set(camera, "yborder", ys.v);
    Var(zone, "id", id);
    Set(camera, "camera_setting_id", id.v);
    AsCaller(qvl_Script_camera_set_borders, out, xs, ys);
    Step();
    EXPECT_EQ(View("y"), 432) << "the view is held inside the zone";
    // The camera eased nothing here, and its own writes never reach the zone's pairs.
    SetPair(camera, "yborder_final", 0, 648);
    Step();
    EXPECT_LT(Element(camera, "yborder", 0), 432);
    EXPECT_EQ(Element(zone, "y_limits", 0), 432);

    // A swinging zone moves the view and its vertical limits by offset + amplitude x sin(phase).
    SetPair(camera, "yborder", 0, 648);
    SetPair(camera, "yborder_final", 0, 648);
    Set(camera, "y", 324);
    Set(camera, "yTo", 324);
    SetFlag(zone, "camera_swing_v", true);
    Set(zone, "camera_swing_yoff", 2);
    for (int i = 1; i <= 90; ++i) Step();
    EXPECT_EQ(Real(camera, "camera_swing_t"), 90);
    EXPECT_NEAR(View("y"), 216 + 2 + 8, 1e-9);

    // Room Start forgets the zone and the phase.
    Run(qvl_Object_o_Controller_camera_Other_4);
    EXPECT_EQ(Real(camera, "camera_setting_id"), -4);
    EXPECT_EQ(Real(camera, "camera_swing_t"), 0);
}

TEST_F(CameraTest, RoomStartPlacesTheViewOnThePlayer) {
    QBObjectBase* camera = MakeCamera(0, 0);
    Set(camera, "vw_spd", 0.66);
    Run(qvl_Object_o_Controller_camera_Other_4);
    EXPECT_EQ(Real(camera, "x"), 0) << "no player: nothing moves";
    MakePlayer(300, 200);
    SetFlag(camera, "player_lock", false);
    Run(qvl_Object_o_Controller_camera_Other_4);
    EXPECT_EQ(Real(camera, "x"), 0) << "not following the player: nothing moves";
    EXPECT_EQ(Real(camera, "vw_spd"), 0.66);
    SetFlag(camera, "player_lock", true);
    Run(qvl_Object_o_Controller_camera_Other_4);
    EXPECT_EQ(Real(camera, "x"), 300);
    EXPECT_EQ(Real(camera, "y"), 200);
    EXPECT_EQ(Real(camera, "xTo"), 348);
    EXPECT_EQ(Real(camera, "yTo"), 200);
    EXPECT_EQ(Real(camera, "vw_spd"), 1);
}

TEST_F(CameraTest, ScreenshotModeShowsTheWholeRoomNextFrame) {
    QBObjectBase* camera = MakeCamera(768, 324);
    QBObjectBase* zone = Make(obj::o_rm_camera_view);
    Local out, zoneId;
    CallBuiltin("instance_deactivate_object", out, *Var(zone, "id", zoneId));
    ASSERT_EQ(Count(obj::o_rm_camera_view), 0);
    SetFlag(camera, "screenshot_mode", true);
    Step();
    EXPECT_EQ(Count(obj::o_rm_camera_view), 1) << "every instance is drawn";
    EXPECT_EQ(View("x"), 0);
    EXPECT_EQ(View("y"), 0);
    EXPECT_EQ(View("width"), 1536);
    EXPECT_EQ(View("height"), 648);
    Local alarm;
    Object_GetVar(camera, Variable_FindSlotId("alarm"), 0, &alarm.v);
    EXPECT_EQ(alarm.Real(), 1);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(CameraTest, AScreenshotOfARoomTooLargeForASurfaceIsRefused) {
    QBObjectBase* camera = MakeCamera(768, 324);
    Step();
    room_->width = 20000;
    SetFlag(camera, "screenshot_mode", true);
    Step();
    Local v;
    EXPECT_FALSE(Flag(camera, "screenshot_mode")) << "the mode ends";
    Object_GetVar(camera, Variable_FindSlotId("alarm"), 0, &v.v);
    EXPECT_LT(v.Real(), 0) << "no capture follows";
    EXPECT_EQ(View("width"), 384) << "the view is left as it was";
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" [!] "), std::string::npos) << lines[0] << " is an error line";
    EXPECT_NE(
        lines[0].find("20000 x 648 refused, the room is larger than the largest surface: Invalid surface"),
        std::string::npos)
        << lines[0];
    // The next step follows again.
    Step();
    EXPECT_EQ(View("width"), 384);
}

TEST_F(CameraTest, TheCaptureSavesTheWholeRoomAndGoesBack) {
    FakeGpuScope gpu(384, 216);
    ASSERT_TRUE(AppSurface_Prepare(384, 216));
    const int32_t roomIndex = g_CurrentRoomIndex;
    g_CurrentRoomIndex = 30;  // the shot is named after the room
    room_->width = 800;
    room_->height = 400;
    QBObjectBase* camera = MakeCamera(400, 200);
    SetFlag(camera, "screenshot_mode", true);
    Step();
    ASSERT_TRUE(AppSurface_Prepare(384, 216));  // the next frame's start applies the resize
    int32_t w = 0, h = 0;
    AppSurface_GetSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 400);
    Step();  // the alarm fires before the Step of the same frame
    EXPECT_FALSE(Flag(camera, "screenshot_mode"));
    EXPECT_EQ(View("width"), 384) << "the Step follows again";
    const PngImage shot = ReadPng(dir_ / "save" / "screenshots" / "r_Rodezere_C_00.png");
    EXPECT_EQ(shot.width, 800u);
    EXPECT_EQ(shot.height, 400u);
    ASSERT_TRUE(AppSurface_Prepare(384, 216));
    AppSurface_GetSize(&w, &h);
    EXPECT_EQ(w, 384);
    EXPECT_EQ(h, 216);
    EXPECT_TRUE(LogLines().empty());

    // A device whose largest surface is below the room's size refuses the capture itself.
    std::filesystem::remove_all(dir_ / "save" / "screenshots");
    gpu.device->maxTextureSize = 512;
    SetFlag(camera, "screenshot_mode", true);
    Step();
    ASSERT_TRUE(AppSurface_Prepare(384, 216));
    Step();
    EXPECT_FALSE(Flag(camera, "screenshot_mode"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "save" / "screenshots" / "r_Rodezere_C_00.png"));
    ASSERT_TRUE(AppSurface_Prepare(384, 216));
    AppSurface_GetSize(&w, &h);
    EXPECT_EQ(w, 384) << "the application surface goes back to the game's picture";
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("larger than the largest surface"), std::string::npos) << lines[0];

    GR_Surface_Reset();
    AppSurface_ResetFrameState();
    g_CurrentRoomIndex = roomIndex;
}

TEST_F(CameraTest, GettersReadTheMainControllersCopies) {
    MakeCamera();
    WriteCommonTexts();
    QBObjectBase* main = Make(obj::o_Controller_main);
    ASSERT_NE(main, nullptr);
    const struct {
        CompiledFunction getter;
        const char* copy;
    } kGetters[] = {{qvl_Script_camera_get_width, "CAMERA_W"},
                    {qvl_Script_camera_get_height, "CAMERA_H"},
                    {qvl_Script_camera_get_x, "VW_X"},
                    {qvl_Script_camera_get_y, "VW_Y"}};
    double value = 11;
    for (const auto& g : kGetters) {
        Set(main, g.copy, ++value);
        Local out;
        AsCaller(g.getter, out);
        EXPECT_EQ(out.Real(), value) << g.copy;
    }
    Set(camera_, "screen_ratio", 1.3);
    Local out;
    AsCaller(qvl_Script_camera_get_zoom, out);
    EXPECT_EQ(out.Real(), 1.3);
}

TEST_F(CameraTest, SetZoomBranchesOnItsArgumentCount) {
    QBObjectBase* camera = MakeCamera();
    QBObjectBase* zone = Make(obj::o_rm_camera_view, 40, 60);
    Local out, undefined, zoneId;
    SetFlag(camera, "player_lock", false);
    AsCaller(qvl_Script_camera_set_zoom, out, 1.5);
    Local v;
    EXPECT_TRUE(Flag(camera, "player_lock")) << "one argument: back to the player";

    AsCaller(qvl_Script_camera_set_zoom, out, 2.0, undefined);
    EXPECT_TRUE(Flag(camera, "player_lock")) << "an undefined target changes nothing";
    EXPECT_EQ(Real(camera, "final_screen_ratio"), 2);

    AsCaller(qvl_Script_camera_set_zoom, out, 1.5, undefined, 0.05);
    EXPECT_EQ(Real(camera, "zoom_spd"), 0.05);
    EXPECT_EQ(Real(camera, "vw_spd"), 10);

    AsCaller(qvl_Script_camera_set_zoom, out, 1.0, *Var(zone, "id", zoneId));
    EXPECT_FALSE(Flag(camera, "player_lock"));
    EXPECT_EQ(Real(camera, "xTo"), 40);
    EXPECT_EQ(Real(camera, "yTo"), 60);
}

}  // namespace

}  // namespace camera_test
