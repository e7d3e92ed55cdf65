// The runner's keyboard and mouse state. The window procedure's hooks write key, character,
// button, wheel and pointer reports into a window-side copy; once per tick the input step
// (IO_Update) turns it into the frame's snapshot, which every query, built-in variable and
// input event of the step reads. Edge flags (pressed, released) collect in the window-side
// copy until the next input step, so a key pressed and released between two steps shows both
// in that step with held clear.
//
// Keys are virtual-key codes 0..255; mouse buttons 1 left, 2 right, 3 middle, 4 and 5 the
// extra buttons; mouse devices 0..9 (0 the system mouse, 1..9 touch or pen pointers).
// Out-of-range keys, buttons and devices are ignored by writers and read as false by queries.
//
// Main thread only: the window procedure runs between frames, never while the step reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct WindowProcHooks;
struct TickServices;
struct StepServices;

constexpr int32_t kInputKeyCount = 256;
constexpr int32_t kMouseButtonCount = 5;    // buttons 1..5
constexpr int32_t kMouseDeviceCount = 10;   // devices 0..9
constexpr int32_t kKeyboardTextMax = 1024;  // characters of keyboard_string

// Mouse button numbers.
constexpr int32_t kMouseLeft = 1;
constexpr int32_t kMouseRight = 2;
constexpr int32_t kMouseMiddle = 3;

// The keyboard part common to both copies.
struct KeyboardState {
    std::array<uint8_t, kInputKeyCount> held{};
    std::array<uint8_t, kInputKeyCount> pressed{};
    std::array<uint8_t, kInputKeyCount> released{};
    int32_t currentKey = 0;  // keyboard_key
    int32_t lastKey = 0;     // keyboard_lastkey
    int32_t lastChar = 0;    // keyboard_lastchar (a code point)
    // keyboard_string as code points, zero-terminated at the shared character count.
    std::array<uint32_t, kKeyboardTextMax + 1> text{};
};

// One mouse device's buttons and wheel.
struct MouseDeviceState {
    int32_t x = 0;  // window client pixels
    int32_t y = 0;
    int32_t button = 0;      // mouse_button: the button held now, 0 none
    int32_t lastButton = 0;  // mouse_lastbutton: the last button pressed
    std::array<uint8_t, kMouseButtonCount> held{};
    std::array<uint8_t, kMouseButtonCount> pressed{};
    std::array<uint8_t, kMouseButtonCount> released{};
    uint8_t wheelUp = 0;
    uint8_t wheelDown = 0;
};

// Written only by the window procedure's hooks and the clearing operations.
struct WindowInputState {
    KeyboardState keys;
    int32_t previousKey = 0;  // the current key before the latest key-down
    MouseDeviceState mouse;   // device 0
    int32_t mouseX = 0;       // window client pixels
    int32_t mouseY = 0;
    // Devices 1..9: bit 0 button 1 held, bit 1 button 2 held (index 0 unused).
    std::array<uint32_t, kMouseDeviceCount> deviceWord{};
    std::array<uint32_t, kMouseDeviceCount> previousDeviceWord{};
    bool takeBack = true;  // until the first input step: variable writes reach this side too
};

// The frame's snapshot, read by everything during the step.
struct InputState {
    KeyboardState keys;
    std::array<MouseDeviceState, kMouseDeviceCount> devices{};
    int32_t mouseX = 0;  // a second copy of device 0's position
    int32_t mouseY = 0;
    int32_t cursorX = 0;  // the cursor in screen pixels, read each step (kept in recordings)
    int32_t cursorY = 0;
    // Any-key flags: zero except while a platform input playback replays them.
    uint8_t anyKeyPressed = 0;
    uint8_t anyKeyReleased = 0;
    uint8_t anyKeyHeld = 0;
    std::array<int32_t, kInputKeyCount> keyMap{};  // entry k: the code a report of key k is stored as
};

// The shared character count of keyboard_string (both copies).
int32_t IO_KeyboardTextCount();
// The window-side copy (tests and the hooks).
WindowInputState& IO_WindowState();
// The frame's snapshot.
InputState& IO_State();

// ---- Hooks of the window procedure -------------------------------------------------------
// A key went down (repeat: an auto-repeat report); modifiers are not used.
void IO_OnKeyDown(int32_t key, int32_t modifiers, bool repeat);
// A key went up.
void IO_OnKeyUp(int32_t key, int32_t modifiers);
// A character was typed (a code point; backspace removes the last character).
void IO_OnChar(uint32_t character);
// A mouse button of device 0 went down or up at window position (x, y).
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
// The system mouse moved to window position (x, y).
void IO_OnMouseMove(int32_t x, int32_t y);
// The wheel of device 0 turned up or down.
void IO_OnWheelUp();
void IO_OnWheelDown();
// A touch pointer of device 1..9 moved or went down (down) or up, at window position (x, y).
void IO_OnPointer(int32_t device, int32_t x, int32_t y, bool down);
// The application's activation changed: keys of both copies forgotten (the text and the
// previous key stay).
void IO_ClearKeys();

// Where the input step learns which Shift key is down (the window reports only the shared
// one): true when that side (left true) is down. The runner asks the system keyboard; tests
// answer in its place, since the real keyboard's state is not theirs to set. Null restores
// the system keyboard's answer.
using ShiftSideQuery = bool (*)(bool left);
void IO_SetShiftSideQueryForTest(ShiftSideQuery query);
// Where the input step reads the cursor's screen position: true with (x, y) filled, false
// when there is none to read (the last position stays). Tests only, like the Shift query:
// the real cursor belongs to the desktop. Null restores the system's answer.
using CursorQuery = bool (*)(int32_t* x, int32_t* y);
void IO_SetCursorQueryForTest(CursorQuery query);

// ---- Module operations -------------------------------------------------------------------
// Start-up: both copies cleared, the key map identity, the take-back flag set, and the
// "-record" or "-playback" file of the command line opened (io/input_file.h).
void IO_Init();
// The input step, once per tick before the step's events: the next recorded record when a
// playback file was opened, else the window state (then written to a recording file).
void IO_Update();
// Shutdown: the recording or playback file closed, the gamepad slots and back end gone.
void IO_Shutdown();
// io_clear and before every modal dialog: keyboard text, keys and device 0's buttons and
// wheel in both copies.
void IO_Clear();
// keyboard_clear: one key 0..255 in both copies.
void IO_ClearKey(int32_t key);
// mouse_clear: one button 1..5 of one device 0..9 (device 0 also window-side).
void IO_Mouse_Clear(int32_t button, int32_t device);
// Current and last button, all buttons and the wheel of one device (device 0 also window-side).
void IO_Mouse_ClearDevice(int32_t device);

// ---- Queries on the snapshot -------------------------------------------------------------
// One key's state this frame (false outside 0..255).
bool IO_Key_Down(int32_t key);
bool IO_Key_Pressed(int32_t key);
bool IO_Key_Released(int32_t key);
// keyboard_check and its twins: 0 none of 0..255 in the state, 1 any of them, 2..255 that
// key, anything else false.
bool IO_KeyboardCheck(int32_t key);
bool IO_KeyboardCheckPressed(int32_t key);
bool IO_KeyboardCheckReleased(int32_t key);
// One button 1..5 of one device 0..9 this frame (false outside).
bool IO_Mouse_Button_Down(int32_t button, int32_t device);
bool IO_Mouse_Button_Pressed(int32_t button, int32_t device);
bool IO_Mouse_Button_Released(int32_t button, int32_t device);
// The mouse_check_button cores: -1 any of 1..5, 0 none of 1..5, 1..5 that button, else false.
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
// The wheel of one device this frame.
bool IO_Mouse_Wheel_Up(int32_t device);
bool IO_Mouse_Wheel_Down(int32_t device);

// ---- Key map -----------------------------------------------------------------------------
// The key map's entry for 0..255; other values unchanged.
int32_t IO_MapKey(int32_t key);
// keyboard_set_map: one entry for keys 0..255.
void IO_SetKeyMap(int32_t key, int32_t value);
// keyboard_unset_map: every key maps to itself.
void IO_ResetKeyMap();

// ---- Keyboard text and the built-in variables' writers -----------------------------------
// keyboard_string as UTF-8.
std::string IO_KeyboardString_Get();
// Sets keyboard_string in both copies from UTF-8 text (at most 1024 characters; null or
// empty empties it).
void IO_KeyboardString_Set(const char* text);
// keyboard_lastchar as UTF-8 (empty for 0).
std::string IO_LastChar_Get();
// keyboard_key: a value 0..255 replaces it; others leave it.
void IO_SetKeyboardKey(int32_t key);
// keyboard_lastkey: sets the last key in both copies and the window-side current key to 0.
void IO_SetLastKey(int32_t key);
// keyboard_lastchar: the character in both copies.
void IO_SetLastChar(int32_t character);
// mouse_button / mouse_lastbutton of device 0: stored when 1..5, ignored otherwise.
void IO_SetMouseButton(int32_t button);
void IO_SetMouseLastButton(int32_t button);

// ---- Room coordinates --------------------------------------------------------------------
// The window client size the mouse position is measured in (0: the size of what the window
// shows, so window pixels are port pixels).
void IO_SetClientSize(int32_t width, int32_t height);
// Device 0..9's position in room coordinates (its window position without a room, 0 for
// other devices): through the topmost visible view that contains it, else by scaling the
// window to the room.
int32_t IO_Device_Mouse_X(int32_t device);
int32_t IO_Device_Mouse_Y(int32_t device);
// A window point in room coordinates, converted as the mouse is (the window position
// itself without a room).
void View_WindowToRoom(int32_t wx, int32_t wy, int32_t* roomX, int32_t* roomY);
// A window point in room coordinates through view 0..7 of the current room alone; the
// outputs stay untouched when that view cannot convert (no room, off, drawing into a
// surface of its own, or a port without size).
void View_WindowToView(int32_t view, int32_t wx, int32_t wy, int32_t* roomX, int32_t* roomY);
// The topmost view the window point falls in, -1 when none does (or without a room).
int32_t View_FromWindowPoint(int32_t wx, int32_t wy);
// A window point in GUI coordinates.
void IO_WindowToGui(float wx, float wy, float* guiX, float* guiY);

// ---- The input events of the step --------------------------------------------------------
// Keyboard, Key Press and Key Release events from the snapshot.
void IO_DispatchKeyEvents();
// The gesture step (io/gesture.h), then the Mouse events: button, pressed, released,
// enter/leave and wheel (nothing at all while the window is hidden).
void HandleMouse();
// The legacy joystick events of the two first mapped gamepad slots (4 and 5). Nothing runs
// when no object has a joystick event (counted at the first poll of a run); which joysticks
// answer is tested at the first poll and again after Joystick_Probe.
void Joystick_Poll();
// A device came or went: the next poll re-tests which joysticks answer.
void Joystick_Probe();
// A new run: the event count and the probe are taken again.
void Joystick_ResetForRun();
// Perform one event on every instance of every object listed for it, without a position test.
void IO_PerformKeyboardEvent(int32_t key);
void IO_PerformKeyPressEvent(int32_t key);
void IO_PerformKeyReleaseEvent(int32_t key);
void IO_PerformMouseEvent(int32_t subtype);
// Perform a Mouse event on the instances under the room mouse position.
void IO_PerformInstanceMouseEvent(int32_t subtype);
// Mouse Enter and Mouse Leave from a fresh test of the room mouse position.
void IO_UpdateMouseEnterLeave();
// Whether the window is shown (mouse events need it); starts shown.
void IO_SetWindowVisible(bool visible);
// Every instance counts as outside again for Mouse Enter and Leave (start-up).
void IO_ResetMouseOver();

// ---- Installation ------------------------------------------------------------------------
// Fills the input hooks of the window procedure (other hooks untouched).
void Input_FillWindowHooks(WindowProcHooks& hooks);
// Fills the input update of the tick services (other services untouched).
void Input_FillTickServices(TickServices& services);
// Fills the keyboard, joystick and mouse events of the step services (other services untouched).
void Input_FillStepServices(StepServices& services);
// Start-up: IO_Init, then the input entries of the window procedure's hooks and the tick's
// and step's services filled in; the other entries installed there stay as they are.
void Input_InstallServices();
