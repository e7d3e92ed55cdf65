// The pointer as the system sees it, apart from the window's mouse events: where it is on
// the screen.
#pragma once

#include <cstdint>

// The pointer's position in screen pixels; false (x and y left alone) when no display is
// open to ask.
bool HostPointer_ScreenPosition(int32_t* x, int32_t* y);
