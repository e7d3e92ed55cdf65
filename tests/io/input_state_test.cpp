// The keyboard and mouse state as the step sees it: reports enter at the window procedure's
// event sink, each IO_Update is one step, and the queries read the step's snapshot. Also the
// clears, the key map, the keyboard text, touch devices, the input variables and the mouse
// position in room coordinates.
#include "io/input_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_gui_size.h"
#include "graphics/app_surface.h"
#include "graphics/draw_room.h"
#include "graphics/surface.h"
#include "gpu_fake_support.h"
#include "header_test_support.h"
#include "host/key_table.h"
#include "host/window.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/window_proc.h"
#include "variable/builtin_variable.h"

namespace input_state_test {

namespace {

constexpr int32_t kA = 'A';
constexpr int32_t kB = 'B';

// Tests report through the same sink as window messages, so what they see depends on the hooks
// that SetUp installs.
HostEventSink& Sink() {
    return WindowProc_Sink();
}

// The second argument of onKeyDown tells the right-hand key from the left, as the sided Control
// test shows, and the third marks an auto-repeat. Letters have no side, so it stays false here.
void Down(int32_t key, bool repeat = false) {
    Sink().onKeyDown(key, false, repeat, false);
}
void Up(int32_t key) {
    Sink().onKeyUp(key, false, false);
}
// Sends characters only, one report per code point and no key reports, so a test that needs a held
// key as well calls Down itself.
void Type(const std::u32string& text) {
    for (char32_t c : text) Sink().onChar(static_cast<uint32_t>(c));
}

class InputStateTest : public ::testing::Test {
protected:
    // The input, window and room state is global, so each test starts by resetting it. The hooks
    // go in before IO_Init and before the first report. A client size of 0 x 0 and no current room
    // mean that mouse positions come back as plain window coordinates until a test sets either.
    void SetUp() override {
        Window_ResetState();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
        IO_SetClientSize(0, 0);
        g_CurrentRoom = nullptr;
    }
    // Puts the globals back for whatever test runs next in the process: the shift query returns to
    // its default and the sink is left with empty hooks.
    void TearDown() override {
        IO_SetShiftSideQueryForTest(nullptr);
        g_CurrentRoom = nullptr;
        IO_SetClientSize(0, 0);
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_Init();
    }
};

// (down, pressed, released) of one key in the current snapshot.
std::string KeyState(int32_t key) {
    return std::string(IO_Key_Down(key) ? "D" : "-") + (IO_Key_Pressed(key) ? "P" : "-") +
           (IO_Key_Released(key) ? "R" : "-");
}
// Device 0 is the system mouse and touch pointers are the devices from 1 up. The string reads like
// KeyState's, for example "DP-" in the step of the press and "D--" while the button stays held.
std::string ButtonState(int32_t button, int32_t device = 0) {
    return std::string(IO_Mouse_Button_Down(button, device) ? "D" : "-") +
           (IO_Mouse_Button_Pressed(button, device) ? "P" : "-") +
           (IO_Mouse_Button_Released(button, device) ? "R" : "-");
}

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(InputStateTest, KeySeenDownPressedOnlyFirstStepReleasedInStepAfterUp) {
    // The report lands in the window side's copy only. IO_Update carries it to the snapshot and
    // uses up the edges, so pressed and released last one step while down stays until the key goes
    // up.
    Down(kA);
    EXPECT_EQ(KeyState(kA), "---") << "nothing reaches the snapshot before the input step";
    IO_Update();
    EXPECT_EQ(KeyState(kA), "DP-");
    Down(kA, true);  // auto-repeat while held
    IO_Update();
    EXPECT_EQ(KeyState(kA), "D--");
    Up(kA);
    IO_Update();
    EXPECT_EQ(KeyState(kA), "--R");
    IO_Update();
    EXPECT_EQ(KeyState(kA), "---");
}

// Keys keep both edges of a tap between two steps. Mouse buttons differ: there the release cancels
// the press, as ButtonPressedAndReleasedBetweenStepsShowsOnlyReleased checks.
TEST_F(InputStateTest, KeyPressedAndReleasedBetweenStepsShowsBothEdgesWithoutHeld) {
    Down(kA);
    Up(kA);
    IO_Update();
    EXPECT_EQ(KeyState(kA), "-PR");
    // currentKey names a key that is held now, so it is 0 after the tap, while lastKey remembers
    // the latest press even though the key is up again.
    EXPECT_EQ(IO_State().keys.currentKey, 0);
    EXPECT_EQ(IO_State().keys.lastKey, kA);
}

// A repeat marks the key as down but gives no press edge, even when no first press was seen.
TEST_F(InputStateTest, RepeatOfAKeyNotHeldDoesNotCountAsPress) {
    Down(kA, true);
    IO_Update();
    EXPECT_EQ(KeyState(kA), "D--");
}

TEST_F(InputStateTest, CurrentKeyFallsBackToTheKeyHeldBefore) {
    Down(kA);
    Down(kB);
    IO_Update();
    EXPECT_EQ(IO_State().keys.currentKey, kB);
    Up(kB);
    IO_Update();
    EXPECT_EQ(IO_State().keys.currentKey, kA);
    Up(kA);
    IO_Update();
    EXPECT_EQ(IO_State().keys.currentKey, 0);
    // Falling back to A made it the current key again but was not a new press, so lastKey still
    // names B, the key pressed last.
    EXPECT_EQ(IO_State().keys.lastKey, kB);
}

// In these checks key 1 stands for any key and key 0 for no key, so the two give opposite answers.
// Codes 256 and -1 lie just outside the table and answer false whether or not a key is held.
TEST_F(InputStateTest, KeyboardCheckZeroOneAndRange) {
    struct Case {
        int32_t key;
        bool idle;   // nothing held
        bool aHeld;  // A held and pressed
    };
    const Case cases[] = {{0, true, false},   {1, false, true},    {kA, false, true},
                          {kB, false, false}, {256, false, false}, {-1, false, false}};
    for (const Case& c : cases) EXPECT_EQ(IO_KeyboardCheck(c.key), c.idle) << "idle, key " << c.key;
    Down(kA);
    IO_Update();
    for (const Case& c : cases) {
        EXPECT_EQ(IO_KeyboardCheck(c.key), c.aHeld) << "held, key " << c.key;
        EXPECT_EQ(IO_KeyboardCheckPressed(c.key), c.aHeld) << "pressed, key " << c.key;
        // Nothing has been released yet, so "no key released" (0) is the one released check that
        // holds.
        EXPECT_EQ(IO_KeyboardCheckReleased(c.key), c.key == 0) << "released, key " << c.key;
    }
    // A is still held in this second step, yet its press edge is gone: the pressed check for any
    // key turns false and the one for no key turns true.
    IO_Update();
    EXPECT_FALSE(IO_KeyboardCheckPressed(1)) << "the press lasts one step";
    EXPECT_TRUE(IO_KeyboardCheckPressed(0));
}

// One report sets two keys, the shared code and the code of its side. The flag true gives right
// Control and false gives left Alt, and the other side must stay up. The release with the same
// flag ends the right side.
TEST_F(InputStateTest, SidedControlAndAltArriveAsTheirOwnKeys) {
    Sink().onKeyDown(VK_KEY_CONTROL, true, false, false);
    Sink().onKeyDown(VK_KEY_MENU, false, false, false);
    IO_Update();
    EXPECT_TRUE(IO_Key_Down(VK_KEY_CONTROL));
    EXPECT_TRUE(IO_Key_Down(VK_KEY_RCONTROL));
    EXPECT_FALSE(IO_Key_Down(VK_KEY_LCONTROL));
    EXPECT_TRUE(IO_Key_Down(VK_KEY_MENU));
    EXPECT_TRUE(IO_Key_Down(VK_KEY_LMENU));
    Sink().onKeyUp(VK_KEY_CONTROL, true, false);
    IO_Update();
    EXPECT_TRUE(IO_Key_Released(VK_KEY_RCONTROL));
    EXPECT_FALSE(IO_Key_Down(VK_KEY_RCONTROL));
}

// Which Shift side the system keyboard has down, as the test says.
bool g_LeftShiftDown = false;
bool g_RightShiftDown = false;
// Installed once through IO_SetShiftSideQueryForTest. The test then changes the two globals
// between steps to play the system keyboard.
bool ShiftSide(bool left) {
    return left ? g_LeftShiftDown : g_RightShiftDown;
}

// Shift sides come from no report of their own. Each IO_Update asks the query, and a side counts
// as down only while the shared Shift is held too. Its edges come from comparing with the step
// before, so the right side shows "DP-" in the step where its answer turns true, while the left,
// already down, shows "D--".
TEST_F(InputStateTest, ShiftSidesFollowTheSystemWhileTheSharedShiftIsHeld) {
    IO_SetShiftSideQueryForTest(ShiftSide);
    g_RightShiftDown = false;
    g_LeftShiftDown = true;
    IO_Update();
    EXPECT_EQ(KeyState(VK_KEY_LSHIFT), "---") << "the side alone is not enough";
    Down(VK_KEY_SHIFT);
    IO_Update();
    EXPECT_EQ(KeyState(VK_KEY_LSHIFT), "DP-");
    EXPECT_EQ(KeyState(VK_KEY_RSHIFT), "---");
    g_RightShiftDown = true;
    IO_Update();
    EXPECT_EQ(KeyState(VK_KEY_LSHIFT), "D--");
    EXPECT_EQ(KeyState(VK_KEY_RSHIFT), "DP-");
    g_LeftShiftDown = false;
    IO_Update();
    EXPECT_EQ(KeyState(VK_KEY_LSHIFT), "--R");
    EXPECT_EQ(KeyState(VK_KEY_RSHIFT), "D--");
    // The query still answers true for the right side here, so the release seen next comes from
    // the shared key alone.
    Up(VK_KEY_SHIFT);  // the shared key let go ends the other side too
    IO_Update();
    EXPECT_EQ(KeyState(VK_KEY_RSHIFT), "--R");
    IO_Update();
    EXPECT_EQ(KeyState(VK_KEY_RSHIFT), "---");
    // The globals outlast the test, so the right side is put back by hand; the left was already
    // set to false above.
    g_RightShiftDown = false;
}

TEST_F(InputStateTest, KeyMapRedirectsReportsAndResets) {
    IO_SetKeyMap(kA, kB);
    EXPECT_EQ(IO_MapKey(kA), kB);
    EXPECT_EQ(IO_MapKey(300), 300);
    IO_SetKeyMap(300, kA);  // outside the map: ignored
    EXPECT_EQ(IO_MapKey(300), 300);
    Down(kA);
    IO_Update();
    EXPECT_TRUE(IO_Key_Down(kB));
    EXPECT_FALSE(IO_Key_Down(kA));
    // The map is applied when a report arrives, not when a query reads. This release must
    // therefore come before IO_ResetKeyMap: after the reset it would count for A, and B would stay
    // down.
    Up(kA);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_MapKey(kA), kA);
    IO_Update();
    EXPECT_TRUE(IO_Key_Released(kB));
}

TEST_F(InputStateTest, KeysOutsideTheTableAreIgnored) {
    // Codes past the table are refused as the source of a mapping but accepted as its target, so
    // the report for A turns into 300 and is then dropped. Asking for key 1 afterwards proves that
    // no key at all went down.
    IO_SetKeyMap(kA, 300);  // a key mapped beyond the table is dropped
    Down(kA);
    Down(-5);
    IO_Update();
    EXPECT_FALSE(IO_KeyboardCheck(1));
    EXPECT_EQ(IO_State().keys.currentKey, 0);
}

// ---- Clears --------------------------------------------------------------------------------

TEST_F(InputStateTest, FocusChangeForgetsKeysAndButtonsButKeepsText) {
    Down(kA);
    Type(U"hi");
    Sink().onMouseButton(kMouseLeft, true, 1, 1);
    IO_Update();
    // Losing focus clears without a release edge: the states below read "---", not "--R". Nothing
    // has to wait for the next step, as the snapshot is cleared along with the window side.
    Sink().onFocus(false);
    EXPECT_FALSE(IO_Key_Down(kA)) << "both copies are cleared at once";
    IO_Update();
    EXPECT_EQ(KeyState(kA), "---");
    EXPECT_EQ(ButtonState(kMouseLeft), "---");
    EXPECT_EQ(IO_State().devices[0].lastButton, 0);
    EXPECT_EQ(IO_State().keys.lastChar, 0);
    EXPECT_EQ(IO_KeyboardString_Get(), "hi");
    Sink().onMouseButton(kMouseLeft, false, 1, 1);
}

TEST_F(InputStateTest, IoClearEmptiesKeysTextAndSystemMouse) {
    Down(kA);
    Type(U"abc");
    Sink().onMouseButton(kMouseRight, true, 1, 1);
    Sink().onMouseWheel(0, 0, 1);
    IO_Update();
    // Unlike the focus change, IO_Clear empties the typed text too. The IO_Update further down
    // matters, because a window side left uncleared would bring the old state back into the
    // snapshot.
    IO_Clear();
    EXPECT_EQ(KeyState(kA), "---");
    EXPECT_EQ(IO_KeyboardString_Get(), "");
    EXPECT_EQ(IO_State().devices[0].button, 0);
    EXPECT_FALSE(IO_Mouse_Wheel_Up(0));
    IO_Update();
    EXPECT_EQ(KeyState(kA), "---") << "the window side was cleared too";
    EXPECT_EQ(ButtonState(kMouseRight), "---");
    Type(U"x");
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), "x");
    Up(kA);
    Sink().onMouseButton(kMouseRight, false, 1, 1);
}

TEST_F(InputStateTest, ClearOneKeyAndOneButton) {
    Down(kA);
    Down(kB);
    Sink().onMouseButton(kMouseLeft, true, 0, 0);
    Sink().onMouseButton(kMouseRight, true, 0, 0);
    IO_Update();
    // Clearing works on the snapshot at once, so B and the right button still show the press edge
    // of the current step. The calls with 999, button 9 and device 10 are out of range and must
    // change nothing.
    IO_ClearKey(kA);
    IO_ClearKey(999);
    IO_Mouse_Clear(kMouseLeft, 0);
    IO_Mouse_Clear(9, 0);
    IO_Mouse_Clear(kMouseLeft, 10);
    EXPECT_EQ(KeyState(kA), "---");
    EXPECT_EQ(KeyState(kB), "DP-");
    EXPECT_EQ(ButtonState(kMouseLeft), "---");
    EXPECT_EQ(ButtonState(kMouseRight), "DP-");
    IO_Update();
    EXPECT_EQ(KeyState(kA), "---") << "cleared in the window copy as well";
    EXPECT_EQ(ButtonState(kMouseLeft), "---");
    Sink().onMouseButton(kMouseLeft, false, 0, 0);
    Sink().onMouseButton(kMouseRight, false, 0, 0);
}

// ---- Keyboard text -------------------------------------------------------------------------

TEST_F(InputStateTest, TypedTextAndLastCharacterInUtf8) {
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8, so each length of the encoding is
    // covered.
    Type(U"a\u00e9\u20ac\U0001F600");
    EXPECT_EQ(IO_KeyboardString_Get(), "") << "the text reaches the snapshot at the input step";
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(IO_LastChar_Get(), "\xF0\x9F\x98\x80");
    // A backspace removes one whole character, not one byte. Two of them take off 4 + 3 bytes and
    // leave "a" and the two-byte character, which count as 2.
    Type(U"\b\b");
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), "a\xC3\xA9");
    EXPECT_EQ(IO_KeyboardTextCount(), 2);
}

TEST_F(InputStateTest, ControlCharactersAndBackspaceOnEmptyText) {
    // A backspace with nothing to remove must leave the count at 0 rather than take it below.
    Type(U"\b");
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), "");
    EXPECT_EQ(IO_KeyboardTextCount(), 0);
    Type(U"x\r");
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), "x") << "control characters are not stored";
    EXPECT_EQ(IO_State().keys.lastChar, '\r') << "but they are the last character";
}

// The limit counts characters, not bytes. Of the 2000 characters kKeyboardTextMax stay, at two
// bytes each, hence the substr of 2 * kKeyboardTextMax. A limit in bytes would keep only half as
// many.
TEST_F(InputStateTest, SetTextKeepsItsFirst1024Characters) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "\xC3\xA9";  // two bytes per character
    IO_KeyboardString_Set(text.c_str());
    EXPECT_EQ(IO_KeyboardTextCount(), kKeyboardTextMax);
    EXPECT_EQ(IO_KeyboardString_Get(), text.substr(0, 2 * kKeyboardTextMax));
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), text.substr(0, 2 * kKeyboardTextMax)) << "both copies";
    // Null is taken as empty text.
    IO_KeyboardString_Set(nullptr);
    EXPECT_EQ(IO_KeyboardString_Get(), "");
    IO_KeyboardString_Set("\xE2\x82");  // cut short: decodes from what is there, never past it
    EXPECT_EQ(IO_KeyboardTextCount(), 1);
}

TEST_F(InputStateTest, TypingIntoAFullTextRestartsFromItsLastCharacter) {
    // One character short of the maximum is as full as typing can make the text. The last one is
    // 'z' so that the character carried over can be told from the others.
    std::u32string many(kKeyboardTextMax - 1, U'a');
    many.back() = U'z';
    Type(many);
    // This reads the count with no IO_Update since the typing, so it counts the window side's
    // text, while IO_KeyboardString_Get reads the snapshot.
    EXPECT_EQ(IO_KeyboardTextCount(), kKeyboardTextMax - 1);
    Type(U"q");
    IO_Update();
    EXPECT_EQ(IO_KeyboardString_Get(), "zq");
    for (int i = 0; i < 5000; ++i) Type(U"w");  // far beyond the buffer: stays within it
    EXPECT_LT(IO_KeyboardTextCount(), kKeyboardTextMax);
}

// ---- Mouse ---------------------------------------------------------------------------------

TEST_F(InputStateTest, ButtonFramesAndButtonNumbers) {
    Sink().onMouseButton(kMouseRight, true, 5, 6);
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseRight), "DP-");
    EXPECT_EQ(IO_State().devices[0].button, kMouseRight);
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseRight), "D--");
    Sink().onMouseButton(kMouseRight, false, 5, 6);
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseRight), "--R");
    // On release button falls back to 0, while lastButton goes on naming the button.
    EXPECT_EQ(IO_State().devices[0].button, 0);
    EXPECT_EQ(IO_State().devices[0].lastButton, kMouseRight);
}

TEST_F(InputStateTest, ButtonPressedAndReleasedBetweenStepsShowsOnlyReleased) {
    Sink().onMouseButton(kMouseLeft, true, 5, 6);
    EXPECT_EQ(Window_State().pointers[0].state, kPointerJustPressed);
    // The release wipes the just-pressed state on the window side and also moves the pointer to
    // its own position, so x is 7 and no longer 5.
    Sink().onMouseButton(kMouseLeft, false, 7, 8);
    EXPECT_EQ(Window_State().pointers[0].state, 0u);
    EXPECT_EQ(Window_State().pointers[0].x, 7);
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseLeft), "--R");
}

TEST_F(InputStateTest, CheckCoresAnyNoneAndRanges) {
    struct Case {
        int32_t button;
        int32_t device;
        bool idle;
        bool middleHeld;
    };
    // Buttons use -1 for any and 0 for none, unlike keys, where 1 means any. An invalid device
    // answers false even to "none", as the last row shows, so 0 is not simply the negation of the
    // other checks.
    const Case cases[] = {{-1, 0, false, true},
                          {0, 0, true, false},
                          {kMouseMiddle, 0, false, true},
                          {kMouseLeft, 0, false, false},
                          {6, 0, false, false},
                          {-2, 0, false, false},
                          {kMouseMiddle, 10, false, false},
                          {0, -1, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IO_MouseButtonDown(c.button, c.device), c.idle) << c.button << "@" << c.device;
    Sink().onMouseButton(kMouseMiddle, true, 0, 0);
    IO_Update();
    for (const Case& c : cases) {
        EXPECT_EQ(IO_MouseButtonDown(c.button, c.device), c.middleHeld) << c.button << "@" << c.device;
        EXPECT_EQ(IO_MouseButtonPressed(c.button, c.device), c.middleHeld) << c.button << "@" << c.device;
    }
    // No button has gone up yet, so "none released" is true although the middle one is held.
    EXPECT_TRUE(IO_MouseButtonReleased(0, 0));
    Sink().onMouseButton(kMouseMiddle, false, 0, 0);
}

TEST_F(InputStateTest, WheelLastsOneStepAndPositionFollowsTheMouse) {
    Sink().onMouseMove(40, 30);
    // The sign gives the direction: -120 turns the wheel down. The turn belongs to one step, so
    // the second IO_Update below ends it.
    Sink().onMouseWheel(40, 30, -120);
    IO_Update();
    EXPECT_TRUE(IO_Mouse_Wheel_Down(0));
    EXPECT_FALSE(IO_Mouse_Wheel_Up(0));
    EXPECT_FALSE(IO_Mouse_Wheel_Down(10));
    EXPECT_EQ(IO_State().devices[0].x, 40);
    EXPECT_EQ(IO_State().mouseY, 30);
    EXPECT_EQ(Window_State().pointers[0].x, 40);
    IO_Update();
    EXPECT_FALSE(IO_Mouse_Wheel_Down(0));
}

TEST_F(InputStateTest, TouchPointersAreDevicesOneToNine) {
    // Pointer ids are arbitrary numbers; slots are given in order of arrival. The first contact
    // takes slot 0, so a second one is needed to reach device 1, where a touch reads as the left
    // button. The release finds its slot again by the id 78.
    Sink().onPointer(HOST_POINTER_DOWN, 77, 10, 20);  // slot 0 (device 0's own table slot)
    Sink().onPointer(HOST_POINTER_DOWN, 78, 30, 40);  // slot 1: device 1
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseLeft, 1), "DP-");
    EXPECT_EQ(IO_State().devices[1].x, 30);
    EXPECT_EQ(IO_State().devices[1].y, 40);
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseLeft, 1), "D--");
    Sink().onPointer(HOST_POINTER_UP, 78, 31, 41);
    IO_Update();
    EXPECT_EQ(ButtonState(kMouseLeft, 1), "--R");
    EXPECT_EQ(ButtonState(kMouseRight, 1), "---");
}

// ---- The input variables -------------------------------------------------------------------

class InputVariablesTest : public InputStateTest {
protected:
    // The built-in variables are registered on top of the reset input state, and TearDown frees
    // them before the base class resets that state.
    void SetUp() override {
        InputStateTest::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        Error_ResetStateForTest();
        Variable_FreeBuiltins();
        InputStateTest::TearDown();
    }
    // The caller owns the returned value and frees it, as Number and Text do. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value; after a failure the
    // caller gets the zeroed RValue.
    static RValue Read(const char* name) {
        RValue out{};
        EXPECT_TRUE(Variable_GetBuiltin(nullptr, Variable_FindBuiltinId(name), ARRAY_NO_INDEX, &out)) << name;
        return out;
    }
    static double Number(const char* name) {
        RValue out = Read(name);
        // A value of another kind becomes -12345, which no test expects, so a wrong type fails the
        // comparison instead of passing as 0.
        const double d = out.kind == VALUE_NUMBER ? out.real : -12345.0;
        Value_Free(&out);
        return d;
    }
    static std::string Text(const char* name) {
        RValue out = Read(name);
        // Copied into a std::string before Value_Free, since the characters belong to the value.
        std::string text = out.kind == VALUE_STRING && out.str != nullptr ? out.str->text : "<not a string>";
        Value_Free(&out);
        return text;
    }
    static void WriteNumber(const char* name, double d) {
        RValue v{};
        Value_InitReal(&v, d);
        EXPECT_TRUE(Variable_SetBuiltin(nullptr, Variable_FindBuiltinId(name), ARRAY_NO_INDEX, &v)) << name;
        // Setting a variable does not take over the value passed in, so it is freed here.
        Value_Free(&v);
    }
    static void WriteText(const char* name, const char* text) {
        RValue v{};
        Value_InitString(&v, text);
        EXPECT_TRUE(Variable_SetBuiltin(nullptr, Variable_FindBuiltinId(name), ARRAY_NO_INDEX, &v)) << name;
        Value_Free(&v);
    }
};

TEST_F(InputVariablesTest, RegisteredInOrderBetweenTheViewsAndTheCursor) {
    const char* names[] = {"view_camera",      "mouse_x",      "mouse_y",          "mouse_button",
                           "mouse_lastbutton", "keyboard_key", "keyboard_lastkey", "keyboard_lastchar",
                           "keyboard_string",  "cursor_sprite"};
    // The ids must be consecutive from view_camera on. A negative id means that name was not
    // found, and the comparisons below would then mean nothing, so the test stops.
    const int32_t first = Variable_FindBuiltinId(names[0]);
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(names)); ++i)
        EXPECT_EQ(Variable_FindBuiltinId(names[i]), first + i) << names[i];
    RValue v{};
    Value_InitReal(&v, 3);
    EXPECT_FALSE(Variable_SetBuiltin(nullptr, Variable_FindBuiltinId("mouse_x"), ARRAY_NO_INDEX, &v))
        << "mouse_x is read-only";
}

TEST_F(InputVariablesTest, ReadsFollowTheSnapshot) {
    Down(kA);
    Type(U"\u00e9!");
    Sink().onMouseMove(12, 34);
    Sink().onMouseButton(kMouseRight, true, 12, 34);
    IO_Update();
    EXPECT_EQ(Number("keyboard_key"), kA);
    EXPECT_EQ(Number("keyboard_lastkey"), kA);
    EXPECT_EQ(Text("keyboard_lastchar"), "!");
    EXPECT_EQ(Text("keyboard_string"), "\xC3\xA9!");
    // No room is current in this fixture, so mouse_x and mouse_y give the window position
    // unchanged.
    EXPECT_EQ(Number("mouse_x"), 12);
    EXPECT_EQ(Number("mouse_y"), 34);
    EXPECT_EQ(Number("mouse_button"), kMouseRight);
    EXPECT_EQ(Number("mouse_lastbutton"), kMouseRight);
    Sink().onMouseButton(kMouseRight, false, 12, 34);
    Up(kA);
}

TEST_F(InputVariablesTest, WritesKeepTheirRanges) {
    // Numbers are rounded to the nearest integer, not cut off: 65.4 becomes 65 here, and 2.6
    // becomes button 3 below.
    WriteNumber("keyboard_key", 65.4);
    EXPECT_EQ(Number("keyboard_key"), 65);
    WriteNumber("keyboard_key", 300);
    EXPECT_EQ(Number("keyboard_key"), 65) << "codes of 256 and more change nothing";
    WriteNumber("mouse_button", 2.6);
    EXPECT_EQ(Number("mouse_button"), 3);
    WriteNumber("mouse_button", 0);
    EXPECT_EQ(Number("mouse_button"), 3) << "0 is not a button";
    WriteNumber("mouse_lastbutton", 6);
    EXPECT_EQ(Number("mouse_lastbutton"), 0);
    WriteNumber("keyboard_lastkey", 90);
    IO_Update();
    EXPECT_EQ(Number("keyboard_lastkey"), 90) << "written in both copies";
}

TEST_F(InputVariablesTest, ValuesSetBeforeTheFirstStepAndEarlyReportsBothSurvive) {
    WriteNumber("keyboard_key", 70);
    WriteText("keyboard_string", "ab");
    // The script's "ab" and the "c" typed after it must join in that order at the first step, so
    // neither the written text nor the early report may replace the other.
    Type(U"c");  // typed before the first input step
    IO_Update();
    EXPECT_EQ(Number("keyboard_key"), 70);
    EXPECT_EQ(Text("keyboard_string"), "abc");
    Type(U"d");
    IO_Update();
    EXPECT_EQ(Number("keyboard_key"), 70) << "carried to the window side at the first step";
    EXPECT_EQ(Text("keyboard_string"), "abcd");
}

TEST_F(InputVariablesTest, TextWrites) {
    WriteText("keyboard_string", "h\xC3\xA9llo");
    EXPECT_EQ(Text("keyboard_string"), "h\xC3\xA9llo");
    Type(U"!");
    IO_Update();
    EXPECT_EQ(Text("keyboard_string"), "h\xC3\xA9llo!") << "typing continues the written text";
    WriteNumber("keyboard_string", 7);
    EXPECT_EQ(Text("keyboard_string"), "") << "a value that is not a string empties it";
    WriteText("keyboard_lastchar", "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text("keyboard_lastchar"), "\xC3\xA9") << "the first character, whole";
    // The two text variables treat a number differently: keyboard_string is emptied by it,
    // keyboard_lastchar keeps what it had.
    WriteNumber("keyboard_lastchar", 66);
    EXPECT_EQ(Text("keyboard_lastchar"), "\xC3\xA9") << "other kinds change nothing";
    IO_Update();
    EXPECT_EQ(Text("keyboard_lastchar"), "\xC3\xA9") << "written in both copies";
}

// ---- Room coordinates ----------------------------------------------------------------------

class MouseRoomTest : public InputStateTest {
protected:
    void SetUp() override {
        InputStateTest::SetUp();
        // The room is built but not made current, so each test chooses when g_CurrentRoom points
        // to it.
        room_ = std::make_unique<CRoom>();
        room_->width = 1000;
        room_->height = 800;
    }
    void TearDown() override {
        // g_CurrentRoom is a raw pointer into room_, so it is cleared before the room is
        // destroyed.
        g_CurrentRoom = nullptr;
        room_.reset();
        InputStateTest::TearDown();
    }
    void MouseAt(int32_t x, int32_t y) {
        // The conversions read the snapshot, so the move has to be followed by a step.
        Sink().onMouseMove(x, y);
        IO_Update();
    }
    // View i shows (vx, vy, vw, vh) of the room in port (px, py, pw, ph).
    RoomView& View(int32_t i, float vx, float vy, float vw, float vh, int32_t px, int32_t py, int32_t pw,
                   int32_t ph) {
        RoomView& v = room_->views[static_cast<size_t>(i)];
        // Starting from a fresh RoomView drops an angle or surface id left by an earlier call. The
        // reference is returned so that a test can set such fields afterwards.
        v = RoomView{};
        v.enabled = true;
        v.viewX = vx, v.viewY = vy, v.viewWidth = vw, v.viewHeight = vh;
        v.portX = px, v.portY = py, v.portWidth = pw, v.portHeight = ph;
        room_->viewsEnabled = true;
        return v;
    }
    std::unique_ptr<CRoom> room_;
};

TEST_F(MouseRoomTest, WithoutRoomTheWindowPositionAndDevicesOutOfRange) {
    MouseAt(123, 45);
    EXPECT_EQ(IO_Device_Mouse_X(0), 123);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 45);
    EXPECT_EQ(IO_Device_Mouse_X(10), 0);
    EXPECT_EQ(IO_Device_Mouse_Y(-1), 0);
}

TEST_F(MouseRoomTest, WithoutViewsTheWindowScalesOntoTheRoom) {
    g_CurrentRoom = room_.get();
    MouseAt(100, 50);
    EXPECT_EQ(IO_Device_Mouse_X(0), 100) << "a window of the room's size";
    // The window is half the 1000 x 800 room each way, so 100 * 1000 / 500 = 200 and 50 * 800 /
    // 400 = 100. The new size counts at once, without another step.
    IO_SetClientSize(500, 400);
    EXPECT_EQ(IO_Device_Mouse_X(0), 200);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 100);
}

TEST_F(MouseRoomTest, ViewsConvertThroughTheTopmostViewHoldingThePoint) {
    g_CurrentRoom = room_.get();
    // Through this view the point (200, 300) becomes 100 + 200 * 320 / 640 = 200 and 200 + 300 *
    // 240 / 480 = 350. View 1 maps its port one to one, so (50, 60) becomes (550, 560).
    View(0, 100, 200, 320, 240, 0, 0, 640, 480);  // half scale
    View(1, 500, 500, 100, 100, 0, 0, 100, 100);  // overlapping in the top-left corner
    MouseAt(50, 60);
    EXPECT_EQ(IO_Device_Mouse_X(0), 550) << "the higher-numbered view wins";
    EXPECT_EQ(IO_Device_Mouse_Y(0), 560);
    MouseAt(200, 300);
    EXPECT_EQ(IO_Device_Mouse_X(0), 200);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 350);
    // View 0's scale simply goes on past its port: 100 + 1000 / 2 = 600 and 200 + 1000 / 2 = 700.
    MouseAt(1000, 1000);  // outside every port: still through view 0
    EXPECT_EQ(IO_Device_Mouse_X(0), 600);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 700);
    // With view 1 passed over, view 0 takes the same point: 100 + 50 / 2 = 125.
    room_->views[1].surfaceId = 3;  // a view drawing into its own surface is never used
    MouseAt(50, 60);
    EXPECT_EQ(IO_Device_Mouse_X(0), 125);
    room_->viewsEnabled = false;
    EXPECT_EQ(IO_Device_Mouse_X(0), 50) << "views off: scaled onto the room";
}

TEST_F(MouseRoomTest, WindowPointsThroughOneViewAndTheViewTheyFallIn) {
    // -7 is a result none of these conversions give, so finding it again proves that the outputs
    // were left alone.
    int32_t x = -7, y = -7;
    EXPECT_EQ(View_FromWindowPoint(50, 60), -1) << "no room";
    View_WindowToView(0, 50, 60, &x, &y);
    EXPECT_EQ(x, -7) << "no room: nothing written";
    g_CurrentRoom = room_.get();
    View(0, 100, 200, 320, 240, 0, 0, 640, 480);
    View(1, 500, 500, 100, 100, 0, 0, 100, 100);
    EXPECT_EQ(View_FromWindowPoint(50, 60), 1);
    EXPECT_EQ(View_FromWindowPoint(200, 300), 0);
    EXPECT_EQ(View_FromWindowPoint(1000, 1000), -1) << "in no port";
    View_WindowToView(0, 50, 60, &x, &y);  // through view 0 although view 1 is on top
    EXPECT_EQ(x, 125);
    EXPECT_EQ(y, 230);
    // View_WindowToRoom picks the view itself, the topmost one holding the point, so it gives view
    // 1's (550, 560) where the call above gave view 0's (125, 230).
    View_WindowToRoom(50, 60, &x, &y);
    EXPECT_EQ(x, 550);
    EXPECT_EQ(y, 560);
    x = y = -7;
    for (int32_t bad : {-1, 2, 8}) View_WindowToView(bad, 50, 60, &x, &y);
    EXPECT_EQ(x, -7) << "views out of range or off write nothing";
    room_->viewsEnabled = false;
    EXPECT_EQ(View_FromWindowPoint(50, 60), -1);
}

TEST_F(MouseRoomTest, TurnedViewAndClientScaling) {
    g_CurrentRoom = room_.get();
    View(0, 0, 0, 200, 100, 0, 0, 200, 100).angle = 180.0f;
    // From the centre (100, 50) the point lies at (-90, -30). Half a turn makes that (90, 30),
    // which is (190, 80) in the room.
    MouseAt(10, 20);
    // Turned half a turn about the view's centre (100, 50).
    EXPECT_EQ(IO_Device_Mouse_X(0), 190);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 80);
    room_->views[0].angle = 0.0f;
    IO_SetClientSize(400, 200);  // the window shows the port at twice its size
    EXPECT_EQ(IO_Device_Mouse_X(0), 5);
    EXPECT_EQ(IO_Device_Mouse_Y(0), 10);
}

// With the aspect kept the room's picture sits between bars: the bar is taken off and the
// drawn area scaled back onto the room. The bars are left and right or above and below;
// a position on a bar lies outside the room.
TEST_F(MouseRoomTest, LetterboxBarsAreTakenOffBeforeTheConversion) {
    // Example: a 400 x 400 window shows the 200 x 100 room at scale 2 as 400 x 200, leaving bars
    // of 100 above and below. Window y 50 gives (50 - 100) / 2 = -25, and the far corner (399,
    // 299) gives 199.5 and 99.5, cut to 199 and 99. In the 64 x 48 case the scale is 0.32 and the
    // bars are 8, so y is (24 - 8) / 0.32 = 50.
    struct Case {
        const char* what;
        bool keepAspect, views;
        int32_t clientW, clientH, wx, wy, rx, ry;
    };
    // A 200 x 100 room (or one view of it at the same size).
    const Case cases[] = {
        {"bars above and below: picture corner", true, false, 400, 400, 0, 100, 0, 0},
        {"bars above and below: middle", true, false, 400, 400, 200, 200, 100, 50},
        {"bars above and below: far corner", true, true, 400, 400, 399, 299, 199, 99},
        {"on the top bar", true, false, 400, 400, 200, 50, 100, -25},
        {"bars left and right: picture corner", true, false, 600, 200, 100, 0, 0, 0},
        {"bars left and right: middle, through the view", true, true, 600, 200, 300, 100, 100, 50},
        {"on the left bar", true, false, 600, 200, 50, 100, -25, 50},
        {"aspect not kept: stretched", false, false, 400, 400, 200, 200, 100, 50},
        {"no client size: the game's 64 x 48, bars above and below", true, false, 0, 0, 32, 24, 100, 50},
    };
    // Declared before any surface is made, so it is still there when the surfaces are freed at the
    // end. Its size is the one the case without a client size falls back on.
    FakeGpuScope gpu(64, 48);
    room_->width = 200;
    room_->height = 100;
    g_CurrentRoom = room_.get();
    for (const Case& c : cases) {
        datafile::Gen8Chunk header;
        header.windowFlags = c.keepAspect ? 0x12u : 0x2u;
        TestHeader_Use(header);
        // View() switches the views on and nothing in the loop switches them off again, so every
        // case starts by doing it.
        room_->viewsEnabled = false;
        if (c.views) View(0, 0, 0, 200, 100, 0, 0, 200, 100);
        Room_UpdateScreenSize(room_.get(), 0, 0);
        // An ASSERT, because without the application surface no bars are taken off and the
        // expected numbers would not apply.
        ASSERT_TRUE(AppSurface_Prepare(64, 48)) << c.what;
        IO_SetClientSize(c.clientW, c.clientH);
        MouseAt(c.wx, c.wy);
        EXPECT_EQ(IO_Device_Mouse_X(0), c.rx) << c.what;
        EXPECT_EQ(IO_Device_Mouse_Y(0), c.ry) << c.what;
        int32_t x = 0, y = 0;
        View_WindowToRoom(c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.rx) << c.what;
    }
    // Without the surface the room draws straight over the whole window.
    GR_Surface_Free(AppSurface_GetId(), true);
    IO_SetClientSize(400, 400);
    MouseAt(200, 120);
    // The whole window height now maps onto the room: 120 * 100 / 400 = 30. With the bars still
    // taken off it would be (120 - 100) / 2 = 10.
    EXPECT_EQ(IO_Device_Mouse_Y(0), 30);
    // The surfaces, the application surface's state and the header are global too, and the
    // fixture's TearDown does not reset them, so the test does it here.
    GR_Surface_Reset();
    AppSurface_ResetSwitches();
    AppSurface_ResetFrameState();
    Header_Reset();
}

}  // namespace

}  // namespace input_state_test
