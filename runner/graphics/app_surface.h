// Drawing the application surface into the window: stretched over the target rectangle,
// or, with keep aspect, fitted with its own aspect ratio and centred (letterboxed, the bars
// left as the window was cleared). The rectangle last drawn is kept for the code that maps
// window positions and saves the screen.
//
// Main thread only.
#pragma once

#include <cstdint>

struct AppSurfaceRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Where a surface of sw x sh goes in the target (x, y, w, h).
AppSurfaceRect AppSurface_FitRect(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h,
                                  bool keepAspect);
// Draws the surface into the target in white at full alpha; with resetStates the draw
// runs with culling, depth, fog, blending and alpha testing off and the rectangle drawn is
// recorded. Nothing for a surface without a device texture.
void AppSurface_DrawToWindow(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect,
                             bool resetStates);
// The rectangle the application surface was last drawn into (all 0 before any draw).
AppSurfaceRect AppSurface_GetDrawRect();
// Forgets the rectangle (a fresh start).
void AppSurface_ResetDrawRect();
