// Where the room's picture lands in the window: the application surface (aw x ah) drawn
// into the back buffer (W x H), stretched over it, or with its aspect kept and centred
// between bars. Mouse conversion undoes the same placement.
#pragma once

#include <cstdint>

struct AppSurfaceLayout {
    float surfaceWidth = 0, surfaceHeight = 0;  // aw, ah
    float windowWidth = 0, windowHeight = 0;    // W, H
    bool keepAspect = false;
    bool surfaceEnabled = false;
};

struct AppSurfaceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle of the window the surface is drawn into: the whole window unless both the
// aspect is kept and the surface is on; then bars above and below or left and right.
AppSurfaceRect AppSurface_GetDrawRect(const AppSurfaceLayout& layout);
// The top-left corner of the picture inside the window (the bars' size), (0, 0) unless
// both the aspect is kept and the surface is on.
void AppSurface_LetterboxOffset(const AppSurfaceLayout& layout, float* ox, float* oy);
