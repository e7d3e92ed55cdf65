// The gamepad back end and the per-step poll. An Xbox-style device that the mapping
// database knows takes the lowest free of the four fixed slots (0..3), laid out as those
// keep their inputs; every other device (and a fifth Xbox-style one) takes one of the eight
// mapped slots (4..11). A device keeps its slot while it stays attached; a mapped slot
// given up goes back on top of a free stack, so a device plugged in next takes the slot
// freed last.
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
