// The driver's work for the built-in sprite and shape pairs and the game's shaders, done in
// the wait before a frame instead of at the frame's first draws with them. A software driver
// builds its code for a program there (llvmpipe: 4 to 13 ms a program, most of it code the
// shader disk cache does not keep), and the wait before the first frame leaves the main
// thread idle for most of a frame period.
//
// Main thread only.
#pragma once

#include <cstdint>

// The first wait of a device whose budget (microseconds) is at least 10 ms prepares the
// sprite pair, then the shape pair and the game's shaders in index order, each started while
// any of the budget is left (so the last may outlast the wait by its own length). Each later
// wait prepares the game's shaders not prepared yet, one at a time while what is left is at
// least the longest preparation so far. A shader is prepared as a sprite draws with it; one
// whose vertex stage reads more than a sprite's vertex gives is passed over. Returns the
// budget left, never below 0. Nothing is drawn and no binding changes.
int64_t GR_D3D_PrepareInWait(int64_t budget);
// A new device has nothing prepared.
void GR_D3D_ForgetPrepared();
