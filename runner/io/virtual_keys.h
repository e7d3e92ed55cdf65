// On-screen virtual keys: rectangles in GUI coordinates (the table of io/input_save.h) that
// press a key, or a mouse button of device 0, while a pointer touches them. Each input step
// tests the active pointers against the keys in use: a key reads as pressed in the step it is
// first touched, held from the next step on, and released in the step it is let go. Only
// the first 32 slots can register a touch. The shown keys are drawn by virtual_keys_draw.h.
//
// Main thread only.
#pragma once

#include <cstdint>

struct InputState;

// The first free slot, -1 when all are in use.
int32_t VirtualKey_FindFree();
// Frees a slot (0..127; others are ignored).
void VirtualKey_Delete(int32_t slot);
// Every slot free (a room ends).
void VirtualKeys_Clear();
// The input step's test of the window's active pointers against the keys in use; sets the
// frame's key (or device 0 button) pressed, held and released flags, never clears one.
void VirtualKeys_Update(InputState& frame);
// Forgets the previous step's touches (start-up and tests).
void VirtualKeys_ResetTouches();
