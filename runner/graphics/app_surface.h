// Drawing the application surface into the window: stretched over the target rectangle,
// or, with keep aspect, fitted with its own aspect ratio and centred (letterboxed, the bars
// left as the window was cleared). The rectangle last drawn is kept for the code that maps
// window positions and saves the screen.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/app_surface_rect.h"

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

// The frame's start for the application surface: when it is switched on, makes it (at its
// recorded size, or the window's W x H when none was recorded; at the requested size
// when it was off last frame) and applies a pending resize; when it is off, frees it and
// records W x H as its size. True when the room should draw into it this frame.
bool AppSurface_Prepare(int32_t windowWidth, int32_t windowHeight);
// The size the application surface has (or is made with): W x H while it is off.
void AppSurface_GetSize(int32_t* width, int32_t* height);
// Whether the application surface exists and is switched on.
bool AppSurface_IsOn();
// The per-run state (enabled last frame) back to its start (tests, a restart).
void AppSurface_ResetFrameState();
