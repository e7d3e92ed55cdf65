// The driver's work for the built-in sprite and shape pairs, done in the wait before a frame
// instead of at the frame's first draws with them. A software driver builds its code for a
// program there (llvmpipe: 5 to 13 ms a pair, most of it code the shader disk cache does not keep), and
// the wait before the first frame leaves the main thread idle for most of a frame period.
//
// Main thread only.
#pragma once

#include <cstdint>

// Once per device: prepares the sprite pair when budget (microseconds) is at least 10 ms,
// then the shape pair when what is left is at least what the sprite pair took. Returns the
// budget left, never below 0. Nothing is drawn and no binding changes.
int64_t GR_D3D_PrepareInWait(int64_t budget);
// A new device has nothing prepared.
void GR_D3D_ForgetPrepared();
