// The desktop's displays over SDL: how many there are and where each lies on the desktop
// (the rectangles windows are kept on). Without video (before the window) there are none.
//
// Main thread only.
#pragma once

#include <cstdint>

struct HostRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Displays SDL knows (0 without video).
int32_t HostDisplay_Count();
// The display's rectangle on the desktop; false for an index outside the list.
bool HostDisplay_Bounds(int32_t index, HostRect* out);
