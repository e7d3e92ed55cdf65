// The whole screen of the X display named by DISPLAY as the display shows it, read back from
// the X server: what a person looking at the screen sees, whatever drew it. Kept apart from the
// tests that use it, since the X headers define names (None, Bool, Status) that clash with ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether the test executable was built with the X client library.
bool XScreen_Available();
// The root window's pixels as RGBA rows, top row first; false with *error when there is no
// display to read.
bool XScreen_Capture(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height, std::string* error);
