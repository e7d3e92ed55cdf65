// The device mouse built-ins of the platform group: buttons, room, window and GUI positions
// of the ten mouse devices (0 the system mouse, 1 to 9 touch or pen pointers).
#pragma once

#include <cstdint>

// Adds the device mouse built-ins, each under its Quib_ name too where it has one.
void DeviceMouse_Register();
// A device's window position for devices 0 to 9, 0 for any other device.
int32_t IO_Device_Mouse_RawX(int32_t device);
int32_t IO_Device_Mouse_RawY(int32_t device);
