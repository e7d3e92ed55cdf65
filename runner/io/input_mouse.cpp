// The mouse half of the input state: the button, wheel and pointer hooks, the button
// queries and clears, and the writers of the mouse variables.
#include "io/input_state.h"
#include "run/window_proc.h"

namespace {

bool ValidButton(int32_t button) {
    return button >= 1 && button <= kMouseButtonCount;
}

bool ValidDevice(int32_t device) {
    return device >= 0 && device < kMouseDeviceCount;
}

// Buttons count from 1 but the flag arrays from 0, so button 1 is index 0. Check ValidButton
// first: button 0 would wrap to a huge index.
size_t Slot(int32_t button) {
    return static_cast<size_t>(button - 1);
}

// Looks at the step's snapshot, not the window side that the hooks write. Null stands for a device
// out of range, and the queries turn it into false.
const MouseDeviceState* Device(int32_t device) {
    if (!ValidDevice(device)) return nullptr;
    return &IO_State().devices[static_cast<size_t>(device)];
}

// The left button also stands as pointer 0 of the window's pointer table.
void SetPointerZero(uint32_t state, int32_t x, int32_t y) {
    PointerSlot& slot = Window_State().pointers[0];
    slot.state = state;
    slot.x = x;
    slot.y = y;
    slot.id = 0;
}

// Touches only the three flags of this button; the device's button and lastButton keep their
// values.
void ClearButton(MouseDeviceState& device, int32_t button) {
    device.held[Slot(button)] = 0;
    device.pressed[Slot(button)] = 0;
    device.released[Slot(button)] = 0;
}

// Resets field by field so that the device's x and y survive the clear.
void ClearDevice(MouseDeviceState& device) {
    device.button = 0;
    device.lastButton = 0;
    device.held = {};
    device.pressed = {};
    device.released = {};
    device.wheelUp = 0;
    device.wheelDown = 0;
}

// The check cores: -1 any of 1..5 in the state, 0 none of them, 1..5 that button.
bool CheckButtons(const std::array<uint8_t, kMouseButtonCount>* flags, int32_t button) {
    // A bad device answers false even for button 0, so it never passes as a device with no button
    // down.
    if (flags == nullptr) return false;
    if (button == -1 || button == 0) {
        bool any = false;
        for (uint8_t f : *flags) any = any || f != 0;
        // With only button 2 set, -1 gives true, 0 gives false, 2 gives true and 1 gives false.
        return button == -1 ? any : !any;
    }
    return ValidButton(button) && (*flags)[Slot(button)] != 0;
}

}  // namespace

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    MouseDeviceState& mouse = IO_WindowState().mouse;
    mouse.button = button;
    mouse.lastButton = button;
    // Must run before held is set below: only the change from up to down counts as a press, so a
    // repeated down message for a held button adds none.
    if (mouse.held[Slot(button)] == 0) mouse.pressed[Slot(button)] = 1;
    mouse.held[Slot(button)] = 1;
    if (button == kMouseLeft) SetPointerZero(kPointerJustPressed, x, y);
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    MouseDeviceState& mouse = IO_WindowState().mouse;
    // Goes to 0 whichever button was released, even while another is still held; lastButton keeps
    // the latest press.
    mouse.button = 0;
    mouse.held[Slot(button)] = 0;
    mouse.pressed[Slot(button)] = 0;
    mouse.released[Slot(button)] = 1;
    if (button == kMouseLeft) SetPointerZero(0, x, y);
}

void IO_OnMouseMove(int32_t x, int32_t y) {
    // Stored as window coordinates; the conversion to room coordinates happens when a position is
    // asked for.
    IO_WindowState().mouseX = x;
    IO_WindowState().mouseY = y;
}

void IO_OnWheelUp() {
    // A flag, not a count: several notches before the flag is next cleared read as one.
    IO_WindowState().mouse.wheelUp = 1;
}

void IO_OnWheelDown() {
    IO_WindowState().mouse.wheelDown = 1;
}

void IO_OnPointer(int32_t device, int32_t x, int32_t y, bool down) {
    if (!ValidDevice(device)) return;
    // The position goes straight into the snapshot, while the down state is left in the window
    // side's word for the device; no button flag changes here.
    MouseDeviceState& frame = IO_State().devices[static_cast<size_t>(device)];
    frame.x = x;
    frame.y = y;
    IO_WindowState().deviceWord[static_cast<size_t>(device)] = down ? 1u : 0u;
}

void IO_Mouse_Clear(int32_t button, int32_t device) {
    if (!ValidButton(button) || !ValidDevice(device)) return;
    ClearButton(IO_State().devices[static_cast<size_t>(device)], button);
    // The window side holds a single mouse, the counterpart of device 0. Clearing its held flag
    // too means that another down message for the button counts as a fresh press.
    if (device == 0) ClearButton(IO_WindowState().mouse, button);
}

void IO_Mouse_ClearDevice(int32_t device) {
    if (!ValidDevice(device)) return;
    ClearDevice(IO_State().devices[static_cast<size_t>(device)]);
    if (device == 0) ClearDevice(IO_WindowState().mouse);
}

// This query and the two below take real button numbers only: -1 and 0 give false here, whereas
// IO_MouseButtonDown and its siblings read them as "any" and "none".
bool IO_Mouse_Button_Down(int32_t button, int32_t device) {
    const MouseDeviceState* d = Device(device);
    return d != nullptr && ValidButton(button) && d->held[Slot(button)] != 0;
}

bool IO_Mouse_Button_Pressed(int32_t button, int32_t device) {
    const MouseDeviceState* d = Device(device);
    return d != nullptr && ValidButton(button) && d->pressed[Slot(button)] != 0;
}

bool IO_Mouse_Button_Released(int32_t button, int32_t device) {
    const MouseDeviceState* d = Device(device);
    return d != nullptr && ValidButton(button) && d->released[Slot(button)] != 0;
}

bool IO_MouseButtonDown(int32_t button, int32_t device) {
    const MouseDeviceState* d = Device(device);
    // The null test comes first because &d->held may not be formed from a null device.
    return CheckButtons(d != nullptr ? &d->held : nullptr, button);
}

bool IO_MouseButtonPressed(int32_t button, int32_t device) {
    const MouseDeviceState* d = Device(device);
    return CheckButtons(d != nullptr ? &d->pressed : nullptr, button);
}

bool IO_MouseButtonReleased(int32_t button, int32_t device) {
    const MouseDeviceState* d = Device(device);
    return CheckButtons(d != nullptr ? &d->released : nullptr, button);
}

bool IO_Mouse_Wheel_Up(int32_t device) {
    const MouseDeviceState* d = Device(device);
    return d != nullptr && d->wheelUp != 0;
}

bool IO_Mouse_Wheel_Down(int32_t device) {
    const MouseDeviceState* d = Device(device);
    return d != nullptr && d->wheelDown != 0;
}

// Before the first input step also the window side, as for keyboard_key.
void IO_SetMouseButton(int32_t button) {
    if (!ValidButton(button)) return;
    // Sets the variable alone; held, pressed and released stay as they are, so the button queries
    // do not see the change.
    IO_State().devices[0].button = button;
    if (IO_WindowState().takeBack) IO_WindowState().mouse.button = button;
}

void IO_SetMouseLastButton(int32_t button) {
    if (!ValidButton(button)) return;
    IO_State().devices[0].lastButton = button;
    // Once takeBack is off, the value goes to the snapshot only and the window side keeps its own
    // last button.
    if (IO_WindowState().takeBack) IO_WindowState().mouse.lastButton = button;
}
