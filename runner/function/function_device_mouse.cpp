/*
 * Gives scripts the buttons and positions of the mouse devices. Each handler decodes its
 * arguments, asks the input layer or the raw readers at the end, and writes one value to result;
 * DeviceMouse_Register hands the table of script names to the function registry. Raw positions
 * come from the shared input state behind a range check, and the GUI handlers pass that same pair
 * through the window-to-GUI mapping.
 */
#include "function/function_device_mouse.h"

#include <cmath>

#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "io/input_state.h"

namespace {

// Guards the indexing of the devices array: the last valid index is kMouseDeviceCount - 1, so the
// count itself is refused.
bool ValidDevice(int32_t device) {
    return device >= 0 && device < kMouseDeviceCount;
}

FUNCTION_HANDLER(F_DeviceMouseCheckButton) {
    // Scripts pass the device first and the button second, while the input call takes the button
    // first, so the two swap places.
    const int32_t device = Builtin_Int32(argc, args, 0);
    Value_SetBool(result, IO_MouseButtonDown(Builtin_Int32(argc, args, 1), device) ? 1 : 0);
}
FUNCTION_HANDLER(F_DeviceMouseCheckButtonPressed) {
    const int32_t device = Builtin_Int32(argc, args, 0);
    Value_SetBool(result, IO_MouseButtonPressed(Builtin_Int32(argc, args, 1), device) ? 1 : 0);
}
FUNCTION_HANDLER(F_DeviceMouseCheckButtonReleased) {
    const int32_t device = Builtin_Int32(argc, args, 0);
    Value_SetBool(result, IO_MouseButtonReleased(Builtin_Int32(argc, args, 1), device) ? 1 : 0);
}
FUNCTION_HANDLER(F_DeviceMouseX) {
    Value_SetReal(result, IO_Device_Mouse_X(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_DeviceMouseY) {
    Value_SetReal(result, IO_Device_Mouse_Y(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_DeviceMouseRawX) {
    Value_SetReal(result, IO_Device_Mouse_RawX(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_DeviceMouseRawY) {
    Value_SetReal(result, IO_Device_Mouse_RawY(Builtin_Int32(argc, args, 0)));
}

// The device's window position through the window-to-GUI matrix; undefined for a device
// outside 0 to 9.
template <bool X>
void MouseToGui(RValue* result, int argc, RValue* args) {
    const int32_t device = Builtin_Int32(argc, args, 0);
    // The raw readers would turn a bad device into 0, 0, which maps to a believable GUI point;
    // returning here leaves result unwritten instead.
    if (!ValidDevice(device)) return;
    float gx = 0.0f;
    float gy = 0.0f;
    IO_WindowToGui(static_cast<float>(IO_Device_Mouse_RawX(device)),
                   static_cast<float>(IO_Device_Mouse_RawY(device)), &gx, &gy);
    // Rounds towards minus infinity, so a position just before the GUI's origin, say -0.5, gives
    // -1 and not 0.
    Value_SetReal(result, std::floor(X ? gx : gy));
}
FUNCTION_HANDLER(F_DeviceMouseXToGui) {
    MouseToGui<true>(result, argc, args);
}
FUNCTION_HANDLER(F_DeviceMouseYToGui) {
    MouseToGui<false>(result, argc, args);
}

// Script name, handler and argument count; two names may share one handler.
constexpr BuiltinRow kRows[] = {
    {"Quib_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"Quib_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Quib_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"Quib_MouseX", F_DeviceMouseX, 1},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"Quib_MouseY", F_DeviceMouseY, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"Quib_MouseXRaw", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"Quib_MouseYRaw", F_DeviceMouseRawY, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
};

}  // namespace

void DeviceMouse_Register() {
    Function_AddRows(kRows);
}

// The check runs before the indexing. A refused device reads as 0, which a caller can't tell from
// a pointer at the window's left edge.
int32_t IO_Device_Mouse_RawX(int32_t device) {
    return ValidDevice(device) ? IO_State().devices[static_cast<size_t>(device)].x : 0;
}

int32_t IO_Device_Mouse_RawY(int32_t device) {
    return ValidDevice(device) ? IO_State().devices[static_cast<size_t>(device)].y : 0;
}
