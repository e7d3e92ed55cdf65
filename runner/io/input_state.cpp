#include "io/input_state.h"

#include "host/keyboard_state.h"
#include "host/pointer_state.h"
#include "io/gamepad_poll.h"
#include "io/gesture.h"
#include "io/input_file.h"
#include "io/input_playback.h"
#include "io/input_save.h"
#include "io/virtual_keys.h"
#include "platform/installed_services.h"
#include "run/command_line.h"
#include "run/tick.h"
#include "run/window_proc.h"

namespace {

constexpr size_t kShiftKey = 0x10;
constexpr size_t kLeftShiftKey = 0xA0;
constexpr size_t kRightShiftKey = 0xA1;

WindowInputState g_window;
InputState g_state;
ShiftSideQuery g_shiftSide = nullptr;
CursorQuery g_cursor = nullptr;

void ClearKeyEdges(KeyboardState& keys) {
    keys.pressed = {};
    keys.released = {};
}

void ClearKeyTable(KeyboardState& keys) {
    keys.held = {};
    ClearKeyEdges(keys);
    keys.currentKey = 0;
    keys.lastKey = 0;
    keys.lastChar = 0;
}

template <size_t N>
void OrInto(std::array<uint8_t, N>& to, const std::array<uint8_t, N>& from) {
    for (size_t i = 0; i < N; ++i) to[i] = static_cast<uint8_t>(to[i] | from[i]);
}

// Step 1 of the input step: the edges of the last frame are gone; held flags, positions and
// the buttons stay.
void ClearFrameEdges() {
    ClearKeyEdges(g_state.keys);
    for (MouseDeviceState& device : g_state.devices) {
        device.pressed = {};
        device.released = {};
        device.wheelUp = 0;
        device.wheelDown = 0;
    }
}

void TakeKeyboard() {
    KeyboardState& frame = g_state.keys;
    const KeyboardState& window = g_window.keys;
    frame.lastChar = window.lastChar;
    frame.text = window.text;
    frame.lastKey = window.lastKey;
    frame.currentKey = window.currentKey;
    frame.held = window.held;
    OrInto(frame.pressed, window.pressed);
    OrInto(frame.released, window.released);
}

void TakeSystemMouse() {
    MouseDeviceState& frame = g_state.devices[0];
    const MouseDeviceState& window = g_window.mouse;
    frame.x = g_window.mouseX;
    frame.y = g_window.mouseY;
    g_state.mouseX = g_window.mouseX;
    g_state.mouseY = g_window.mouseY;
    PointerSlot& slot0 = Window_State().pointers[0];
    slot0.x = g_window.mouseX;
    slot0.y = g_window.mouseY;
    frame.lastButton = window.lastButton;
    frame.button = window.button;
    frame.held = window.held;
    frame.wheelUp = window.wheelUp;
    frame.wheelDown = window.wheelDown;
    OrInto(frame.pressed, window.pressed);
    OrInto(frame.released, window.released);
}

// Touch devices report only whether they are down: buttons 1 and 2 from bits 0 and 1, with
// the edges found against the previous step's word.
void TakePointerDevices() {
    for (size_t d = 1; d < static_cast<size_t>(kMouseDeviceCount); ++d) {
        MouseDeviceState& device = g_state.devices[d];
        const uint32_t word = g_window.deviceWord[d];
        const uint32_t changed = word ^ g_window.previousDeviceWord[d];
        for (size_t b = 0; b < 2; ++b) {
            const bool on = (word >> b & 1u) != 0;
            device.held[b] = on ? 1 : 0;
            if ((changed >> b & 1u) == 0) continue;
            if (on) device.pressed[b] = 1;
            if (!on) device.released[b] = 1;
        }
        g_window.previousDeviceWord[d] = word;
    }
}

// The window reports both Shift keys as the shared one; each side counts as held while the
// system has that side down and the shared key is held, with its edges against the last step.
void TakeShiftSides() {
    for (const size_t key : {kLeftShiftKey, kRightShiftKey}) {
        const bool down = g_shiftSide != nullptr ? g_shiftSide(key == kLeftShiftKey)
                                                 : HostKeyboard_ShiftDown(key == kLeftShiftKey);
        const bool held = down && g_window.keys.held[kShiftKey] != 0;
        const bool before = g_state.keys.held[key] != 0;
        g_window.keys.held[key] = held ? 1 : 0;
        if (held && !before) g_window.keys.pressed[key] = 1;
        if (!held && before) g_window.keys.released[key] = 1;
    }
}

void TakeWindowState() {
    // Before this the variable writers wrote the window side too (see IO_SetKeyboardKey).
    g_window.takeBack = false;
    // The cursor's screen position goes into the snapshot (and so into recordings).
    int32_t x = g_state.cursorX, y = g_state.cursorY;
    if (g_cursor != nullptr ? g_cursor(&x, &y) : HostPointer_ScreenPosition(&x, &y)) {
        g_state.cursorX = x;
        g_state.cursorY = y;
    }
    TakeSystemMouse();
    TakeShiftSides();
    TakeKeyboard();
    TakePointerDevices();
    ClearKeyEdges(g_window.keys);
    g_window.mouse.pressed = {};
    g_window.mouse.released = {};
    g_window.mouse.wheelUp = 0;
    g_window.mouse.wheelDown = 0;
}

void ResetKeyMap() {
    for (int32_t k = 0; k < kInputKeyCount; ++k) g_state.keyMap[static_cast<size_t>(k)] = k;
}

bool OnWheel(int32_t, int32_t, int32_t, int32_t direction) {
    if (direction > 0) IO_OnWheelUp();
    if (direction < 0) IO_OnWheelDown();
    return true;
}

void ClearActivation() {
    IO_ClearKeys();
    IO_Mouse_ClearDevice(0);
}

}  // namespace

WindowInputState& IO_WindowState() {
    return g_window;
}

InputState& IO_State() {
    return g_state;
}

void IO_Init() {
    g_window = WindowInputState{};
    g_state = InputState{};
    IO_KeyboardString_Set(nullptr);
    ResetKeyMap();
    IO_ResetMouseOver();
    Joystick_ResetForRun();
    Gesture_Reset();
    const CommandLineOptions& options = g_CommandLineOptions;
    if (options.inputFile && (options.inputPlayback || options.inputRecording))
        InputFile_Open(options.inputFile->c_str(), options.inputPlayback);
    else
        InputFile_Close();
    IO_ResetVirtualKeys();
    VirtualKeys_ResetTouches();
}

void IO_Update() {
    ClearFrameEdges();
    if (InputFile_IsPlayback()) {
        // Recorded input replaces live input entirely, also after the file ended.
        InputFile_Play(g_state);
        return;
    }
    TakeWindowState();
    Gamepad_Update();
    VirtualKeys_Update(g_state);
    InputPlayback_Step(g_state);
    InputFile_Record(g_state);
}

void IO_Shutdown() {
    // The gestures' pending maps go before the data structures are freed.
    Gesture_Reset();
    InputFile_Close();
    InputPlayback_Reset();
    Gamepad_Stop();
    // No virtual key table is held.
}

void IO_SetShiftSideQueryForTest(ShiftSideQuery query) {
    g_shiftSide = query;
}

void IO_SetCursorQueryForTest(CursorQuery query) {
    g_cursor = query;
}

void IO_ClearKeys() {
    ClearKeyTable(g_window.keys);
    ClearKeyTable(g_state.keys);
    g_state.anyKeyPressed = g_state.anyKeyReleased = g_state.anyKeyHeld = 0;
}

void IO_Clear() {
    IO_KeyboardString_Set(nullptr);
    IO_ClearKeys();
    IO_Mouse_ClearDevice(0);
}

int32_t IO_MapKey(int32_t key) {
    if (key < 0 || key >= kInputKeyCount) return key;
    return g_state.keyMap[static_cast<size_t>(key)];
}

void IO_SetKeyMap(int32_t key, int32_t value) {
    if (key >= 0 && key < kInputKeyCount) g_state.keyMap[static_cast<size_t>(key)] = value;
}

void IO_ResetKeyMap() {
    ResetKeyMap();
}

void Input_FillWindowHooks(WindowProcHooks& hooks) {
    hooks.keyDown = IO_OnKeyDown;
    hooks.keyUp = IO_OnKeyUp;
    hooks.character = IO_OnChar;
    hooks.buttonDown = IO_OnMouseDown;
    hooks.buttonUp = IO_OnMouseUp;
    hooks.wheel = OnWheel;
    hooks.clearInputState = ClearActivation;
    hooks.pointerMirror = IO_OnPointer;
    hooks.deviceChange = Joystick_Probe;  // gamepads find new devices at every update
}

void Input_FillTickServices(TickServices& services) {
    // The pause event that shares this service belongs to the frame code, not to input.
    services.inputUpdate = IO_Update;
}

void Input_FillStepServices(StepServices& services) {
    services.keyboardEvents = IO_DispatchKeyEvents;
    services.joystickEvents = Joystick_Poll;
    services.mouseEvents = HandleMouse;
}

void Input_InstallServices() {
    InstalledServices_Note(__func__);
    IO_Init();
    // "-nodirectinput" leaves only the fixed slots, which have no back end here.
    Gamepad_Start(g_CommandLineOptions.directInput ? HostJoystick_OpenSdl() : nullptr);
    // Only the input entries change: whatever else is installed stays.
    WindowProcHooks hooks = WindowProc_GetHooks();
    Input_FillWindowHooks(hooks);
    WindowProc_SetHooks(hooks);
    TickServices tick = Run_GetTickServices();
    Input_FillTickServices(tick);
    Run_SetTickServices(tick);
    StepServices step = Run_GetStepServices();
    Input_FillStepServices(step);
    Run_SetStepServices(step);
}
