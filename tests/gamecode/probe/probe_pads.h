// The probe's gamepads: scripted devices standing in for real ones behind the runner's own
// gamepad poll, so a scripted pad reaches the game as a plugged-in pad does.
//
// Each pad is an Xbox 360 pad (a device the runner's built-in mapping table knows), so it
// takes one of the four fixed slots; fixed slots are handed out lowest first, so pad N is
// only attached after pads 0 to N-1. Its arrays follow that pad's raw layout:
//   axes    [left x, left y, left trigger, right x, right y, right trigger], -1 to 1, y down
//   buttons [a, b, x, y, left shoulder, right shoulder, back, start, guide, left stick,
//            right stick], 0 or 1
//   hats    [d-pad], bits 1 up, 2 right, 4 down, 8 left
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Puts the scripted devices behind the gamepad poll in place of the system's joysticks.
// False with *error when the mapping table does not know the scripted pad.
bool ProbePads_Install(std::string* error);
// Sets the state of the pad in slot (attaching it the first time). False with *error when a
// lower slot has no pad yet.
bool ProbePads_Set(int32_t slot, const std::vector<float>& axes, const std::vector<float>& buttons,
                   const std::vector<uint32_t>& hats, std::string* error);
