// Named actions: which layout member each action code reads, PRESS and HOLD from the
// keyboard, and the state names; then pad 0 as the runner's poll fills it from a scripted
// Xbox-style pad: buttons and the d-pad, and the left stick read in each action's own
// direction (with the main controller's moved flag).
#include <algorithm>
#include <iterator>
#include <utility>

#include "game_files_support.h"
#include "host/joystick.h"
#include "io/gamepad.h"
#include "io/gamepad_mapping.h"
#include "io/gamepad_mapping_table.h"
#include "io/gamepad_poll.h"
#include "io/input_state.h"

namespace keys_test {

namespace {

using gametest::GameFilesTest;

class KeysTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        Local out;
        Call(qvl_Script_default_set_settings, out);
        Call(qvl_Script_default_set_controls, out);
        IO_Clear();
    }
    void TearDown() override {
        IO_Clear();
        GameFilesTest::TearDown();
    }
    static void UseLayout(double index) {
        Local device, value(index);
        Path(device, "Settings", {"DEVICE"});
        Object_SetVar(device.v.obj, Variable_FindSlotId("keymapping"), ARRAY_NO_INDEX, &value.v);
    }
    // What key_press gave.
    struct Result {
        int32_t kind;
        double real;
        bool truthy;
        bool Truthy() const { return truthy; }
    };
    template <typename... A>
    static Result Press(A&&... a) {
        Local out;
        Call(qvl_Script_key_press, out, std::forward<A>(a)...);
        const int32_t kind = Value_Kind(&out.v);
        return Result{kind, kind == VALUE_UNDEFINED ? 0.0 : Value_AsReal(&out.v), out.Truthy()};
    }
    static double Real(const Result& r) { return r.real; }
    // What key_press raised (empty when it raised nothing).
    static std::string ErrorOf(double action, double state) {
        try {
            Local out;
            Call(qvl_Script_key_press, out, action, state);
        } catch (const QBQVLException& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(KeysTest, ActionCodesReadTheirLayoutMembers) {
    UseLayout(0);  // keyboard_qwerty_arrows: left 37, up 38, confirm 90, cancel 88
    IO_State().keys.pressed[37] = 1;
    struct Case {
        double action;
        double pressed;
    } cases[] = {{1, 1}, {0, 1}, {11, 1}, {12, 1}, {18, 1}, {2, 0}, {17, 0}};
    for (const Case& c : cases) EXPECT_EQ(Real(Press(c.action)), c.pressed) << "action " << c.action;
    IO_State().keys.pressed[37] = 0;
    IO_State().keys.pressed[88] = 1;
    EXPECT_EQ(Real(Press(17.0)), 1) << "17 reads cancel";
    // An integer code names the same action as a real one.
    IO_State().keys.pressed[38] = 1;
    Local up;
    Value_SetInt64(&up.v, 3);
    EXPECT_EQ(Real(Press(up)), 1);
}

TEST_F(KeysTest, PressAndHoldOnTheKeyboard) {
    UseLayout(6);                  // keyboard_custom reads the keyboard too
    IO_State().keys.held[90] = 1;  // confirm held, not pressed this frame
    const Result held = Press(16.0, 1.0);
    EXPECT_EQ(held.kind, VALUE_BOOL);
    EXPECT_TRUE(held.Truthy());
    const Result pressed = Press(16.0);
    EXPECT_EQ(pressed.kind, VALUE_NUMBER);
    EXPECT_EQ(Real(pressed), 0);
    IO_State().keys.pressed[90] = 1;
    Local same;
    Call(qvl_Script_key_get_pressed, same, 16.0);
    EXPECT_EQ(same.Real(), 1);
    Call(qvl_Script_key_get_hold, same, 16.0);
    EXPECT_TRUE(same.Truthy());
    for (double state : {2.0, 3.0}) EXPECT_EQ(Press(6.0, state).kind, VALUE_UNDEFINED) << state;
}

TEST_F(KeysTest, ALayoutItCannotReadIsAScriptError) {
    for (double layout : {12.0, -1.0}) {
        UseLayout(layout);
        EXPECT_NE(ErrorOf(6, 0).find("index out of bounds"), std::string::npos) << layout;
    }
    // A layout whose action member holds nothing gives the device query no code to read.
    UseLayout(0);
    Local layout, nothing;
    Path(layout, "Controls", {"keyboard_qwerty_arrows"});
    Object_SetVar(layout.v.obj, Variable_FindSlotId("jump"), ARRAY_NO_INDEX, &nothing.v);
    for (double state : {0.0, 1.0})
        EXPECT_NE(ErrorOf(6, state).find("incorrect type (undefined)"), std::string::npos) << state;
    EXPECT_EQ(ErrorOf(6, 2), "") << "RELEASE reads no device";
}

TEST_F(KeysTest, StateNames) {
    const struct {
        double state;
        const char* name;
    } cases[] = {{0, "PRESS"}, {1, "HOLD"}, {2, "RELEASE"}, {3, "MASH"}, {4, ""}, {-1, ""}};
    for (const auto& c : cases) {
        Local out;
        Call(qvl_Script_key_get_state_name, out, c.state);
        EXPECT_EQ(Text(out.v), c.name) << c.state;
    }
}

TEST_F(KeysTest, TheGlobalBodyBindsTheFourScripts) {
    Local out, bound;
    Call(qvl_GlobalScript__KEYS, out);
    for (const char* name : {"key_press", "key_get_pressed", "key_get_hold", "key_get_state_name"})
        EXPECT_EQ(Value_Kind(GetGlobal(name, bound)), VALUE_OBJECT) << name;
}

// Pad 0 as the game sees it: an Xbox 360 pad on USB behind the runner's own gamepad poll,
// so its raw state goes through the fixed slot's layout and the standard codes as a
// plugged-in pad's does. Raw axes [left x, left y, left trigger, right x, right y, right
// trigger], y down; buttons [a, b, x, y, lb, rb, back, start, guide, ls, rs]; hat bits
// 1 up, 2 right, 4 down, 8 left.
class PadKeysTest : public KeysTest {
protected:
    static constexpr uint8_t kPadGuid[16] = {0x03, 0,    0, 0, 0x5e, 0x04, 0, 0,
                                             0x8e, 0x02, 0, 0, 0x14, 0x01, 0, 0};

    void SetUp() override {
        KeysTest::SetUp();
        // The runner's start-up loads its own mapping table; a test process may not have.
        if (GamepadMapping_FindByGUID(GamepadMapping_GUIDText(kPadGuid)) == nullptr)
            GamepadMapping_ParseDatabase(kGamepadMappingTable);
        ASSERT_NE(GamepadMapping_FindByGUID(GamepadMapping_GUIDText(kPadGuid)), nullptr);
        Gamepad_SetEventPosterForTest([](const char*, int32_t) {});
        Gamepad_StartWithBackend(&pads_);
        Stick(0, 0);
        ASSERT_TRUE(Gamepad_Slot(0)->Connected());
        Local out;
        Call(qvl_Script_device_check_gamepad_count, out);  // sets the game's dead zone, 0.5
        MovedFlag(false);
    }
    void TearDown() override {
        Gamepad_Stop();
        Gamepad_SetEventPosterForTest(nullptr);
        KeysTest::TearDown();
    }
    // One input step with the pad in this state: left stick x and y (raw), buttons, d-pad.
    void Step(float x, float y, std::vector<float> buttons, uint32_t hat) {
        HostJoystickState state;
        state.id = 1;
        std::copy(std::begin(kPadGuid), std::end(kPadGuid), state.guid);
        state.name = "Scripted pad";
        state.axes = {x, y, 0, 0, 0, 0};
        buttons.resize(11, 0.0f);
        state.buttons = std::move(buttons);
        state.hats = {hat};
        state.xboxStyle = true;
        pads_.Set(state);
        Gamepad_Update();
    }
    void Stick(float x, float y) { Step(x, y, {}, 0); }
    // The stick out at the end of the step before, as the main controller records it.
    static void MovedFlag(bool moved) {
        Local flag;
        Value_SetBool(&flag.v, moved);
        SetGlobal("__gp_axisl_moved", flag.v);
    }

    HostScriptedPads pads_;
};

constexpr double kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kHold = 1;

TEST_F(PadKeysTest, TheStickIsReadInEachActionsOwnDirection) {
    // Layouts 9 and 10 put left and right on the stick's horizontal axis, up and down on its
    // vertical one.
    const struct {
        float x, y;     // raw: y grows downward
        double toward;  // the action the stick points to
    } pushes[] = {{-1, 0, kLeft}, {1, 0, kRight}, {0, -1, kUp}, {0, 1, kDown}};
    for (double layout : {9.0, 10.0}) {
        UseLayout(layout);
        for (const auto& p : pushes) {
            Stick(p.x, p.y);
            for (double action : {kLeft, kRight, kUp, kDown}) {
                const bool toward = action == p.toward;
                const Result held = Press(action, kHold);
                const Result pressed = Press(action);
                EXPECT_EQ(held.kind, VALUE_NUMBER);
                EXPECT_EQ(Real(held), toward ? 1 : 0)
                    << "layout " << layout << ", stick " << p.x << "," << p.y << ", action " << action;
                EXPECT_EQ(pressed.kind, VALUE_BOOL);
                EXPECT_EQ(pressed.Truthy(), toward)
                    << "layout " << layout << ", stick " << p.x << "," << p.y << ", action " << action;
            }
        }
        // Codes that stand for "left" read it the same way.
        Stick(-1, 0);
        for (double code : {0.0, 11.0, 12.0}) EXPECT_EQ(Real(Press(code, kHold)), 1) << code;
    }
}

TEST_F(PadKeysTest, AStickPushPressesUntilTheControllerSawItOut) {
    UseLayout(9);
    Local never;  // before the main controller's first step the flag holds nothing
    SetGlobal("__gp_axisl_moved", never.v);
    Stick(-1, 0);
    EXPECT_TRUE(Press(kLeft).Truthy()) << "first step out";
    MovedFlag(true);
    Stick(-1, 0);
    EXPECT_FALSE(Press(kLeft).Truthy()) << "still out: no second press";
    EXPECT_EQ(Real(Press(kLeft, kHold)), 1) << "but held";
    Stick(0, 0);
    MovedFlag(false);
    Stick(-1, 0);
    EXPECT_TRUE(Press(kLeft).Truthy()) << "a new push presses again";
}

TEST_F(PadKeysTest, HoldIsTheDeflectionPastTheDeadZoneAndPressNeedsMoreThanHalf) {
    UseLayout(10);
    // The game's dead zone is 0.5: a raw deflection d reads (|d| - 0.5) / 0.5.
    const struct {
        float x;
        double left, right;
        bool leftPressed;
    } cases[] = {
        {-0.4f, 0, 0, false},     // inside the dead zone
        {-0.75f, 0.5, 0, false},  // exactly half-way is not beyond it
        {-0.8f, 0.6, 0, true},
        {0.8f, 0, 0.6, false},
    };
    for (const auto& c : cases) {
        Stick(c.x, 0);
        EXPECT_NEAR(Real(Press(kLeft, kHold)), c.left, 1e-6) << c.x;
        EXPECT_NEAR(Real(Press(kRight, kHold)), c.right, 1e-6) << c.x;
        EXPECT_EQ(Press(kLeft).Truthy(), c.leftPressed) << c.x;
    }
}

TEST_F(PadKeysTest, TheDefaultLayoutReadsButtonsAndTheDpad) {
    UseLayout(7);  // gamepad_default: jump on face button 1 (a), left on the d-pad's left
    Step(0, 0, {1}, 0);
    EXPECT_TRUE(Press(6.0).Truthy());
    EXPECT_TRUE(Press(6.0, kHold).Truthy());
    Step(0, 0, {1}, 0);
    EXPECT_FALSE(Press(6.0).Truthy()) << "pressed only in the step it went down";
    EXPECT_TRUE(Press(6.0, kHold).Truthy());
    IO_State().keys.pressed[90] = 1;  // the keyboard's jump key is not read in a gamepad layout
    EXPECT_FALSE(Press(6.0).Truthy());
    Step(0, 0, {}, 8);
    EXPECT_TRUE(Press(kLeft).Truthy());
    EXPECT_TRUE(Press(kLeft, kHold).Truthy());
    EXPECT_FALSE(Press(kRight, kHold).Truthy());
    // Its directions are the d-pad's; the stick is not one of its inputs.
    Stick(-1, 0);
    EXPECT_FALSE(Press(kLeft, kHold).Truthy());
}

}  // namespace

}  // namespace keys_test
