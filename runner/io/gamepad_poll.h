// The gamepad back end and the per-step poll. Every device of the host's joystick back end
// takes one of the eight mapped slots (4..11) and keeps it while it stays attached; a slot
// given up goes back on top of a free stack, so a device plugged in next takes the slot
// freed last. Slots 0..3 keep the fixed Xbox-style layout and have no back end here, so
// they stay disconnected.
#pragma once

#include <memory>

#include "host/joystick.h"

constexpr int32_t kGamepadMappedSlots = 8;

// Makes the slot table (4 fixed slots, plus the 8 mapped ones when a back end is given)
// and takes the back end (null: no mapped slots).
void Gamepad_Start(std::unique_ptr<HostJoystickBackend> backend);
// The same with a back end the caller keeps (tests).
void Gamepad_StartWithBackend(HostJoystickBackend* backend);
// Once per live input step: devices that left are disconnected and give their slot back,
// new devices take a slot (GUID, mapping and description set), every device's raw state
// goes into its slot, and each slot's vibration is sent to its device.
void Gamepad_Update();
// Connection events again for every connected slot (game restart).
void Gamepad_PostDiscovered();
// Deletes the slots and the owned back end.
void Gamepad_Stop();
