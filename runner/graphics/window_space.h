// Drawing straight in window pixels over the finished frame (on-screen keys, overlays):
// culling, depth testing and writing and fog off, world and view the identity and an
// orthographic projection of the window with y downwards; everything put back at the end.
//
// Main thread only.
#pragma once

#include <cstdint>

// Begins window-space drawing for a window of width x height; pairs with the end call.
void Draw_BeginWindowSpace(int32_t width, int32_t height);
// Flushes what was drawn and restores the states and matrices the begin call saved.
void Draw_EndWindowSpace();
