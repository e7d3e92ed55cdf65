// Named actions: which layout member each action code reads, PRESS and HOLD from the
// keyboard, the left stick standing for actions in a gamepad layout (with the main
// controller's moved flag), gamepad buttons, and the state names.
#include "game_files_support.h"
#include "io/gamepad.h"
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
        Gamepad_SetCount(4);
        IO_Clear();
    }
    void TearDown() override {
        IO_Clear();
        Gamepad_Shutdown();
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
    static void MovedFlag(bool moved) {
        Local flag;
        Value_SetBool(&flag.v, moved);
        SetGlobal("__gp_axisl_moved", flag.v);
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
    UseLayout(6);  // keyboard_custom reads the keyboard too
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

TEST_F(KeysTest, TheLeftStickStandsForActionsInGamepadLayouts) {
    UseLayout(9);  // gamepad_alt_2: left and right both on the stick's horizontal axis
    CGamepad* pad = Gamepad_Slot(0);
    pad->SetConnected(true);
    pad->deadZone = 0.5f;
    MovedFlag(false);
    std::vector<float> buttons(16, 0.0f), axes = {-0.8f, 0, 0, 0};
    pad->Update(buttons, axes);
    // Held half-way left: the same negative value for both actions, which is not true.
    for (double action : {1.0, 2.0}) {
        const Result v = Press(action, 1.0);
        EXPECT_NEAR(Real(v), -0.6, 1e-5) << action;
        EXPECT_FALSE(v.Truthy());
        EXPECT_FALSE(Press(action).Truthy());
    }
    axes[0] = 0.9f;  // right, beyond the threshold once rescaled (0.8)
    pad->Update(buttons, axes);
    for (double action : {1.0, 2.0}) {
        const Result v = Press(action);
        EXPECT_EQ(v.kind, VALUE_BOOL);
        EXPECT_TRUE(v.Truthy()) << action;
    }
    MovedFlag(true);
    EXPECT_FALSE(Press(2.0).Truthy()) << "no stick press while the controller saw it move";
}

TEST_F(KeysTest, GamepadButtonsAreReadOnPadZero) {
    UseLayout(7);  // gamepad_default: jump is face button 1
    CGamepad* pad = Gamepad_Slot(0);
    pad->SetConnected(true);
    std::vector<float> buttons(16, 0.0f), axes(4, 0.0f);
    pad->Update(buttons, axes);
    buttons[static_cast<size_t>(Gamepad_MapButton(0, 32769))] = 1.0f;
    pad->Update(buttons, axes);
    EXPECT_TRUE(Press(6.0).Truthy());
    EXPECT_TRUE(Press(6.0, 1.0).Truthy());
    pad->Update(buttons, axes);
    EXPECT_FALSE(Press(6.0).Truthy()) << "pressed only in the frame it went down";
    EXPECT_TRUE(Press(6.0, 1.0).Truthy());
    IO_State().keys.pressed[90] = 1;  // the keyboard's jump key is not read in a gamepad layout
    EXPECT_FALSE(Press(6.0).Truthy());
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

}  // namespace

}  // namespace keys_test
