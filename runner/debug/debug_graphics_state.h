// The graphics part of the debugger's held state: the render states with the draw colour,
// and the lists of live textures and surfaces.
//
// Main thread (or the debugger's service thread while the main thread is blocked).
#pragma once

class DebugWriter;

// Values in the graphics-state block: 35 render states, draw colour, draw alpha, a 0.
constexpr int DEBUG_GRAPHICS_STATE_VALUES = 38;

// With enabled: u32 38 and the 38 values; without: u32 0.
void Debug_WriteGraphicsState(DebugWriter& out, bool enabled);
// With enabled: u32 texture count, u32 surface count, s32 every texture slot in use, then
// {s32 surface id, s32 texture id} per surface in id order; without: u32 0 twice.
void Debug_WriteTextureLists(DebugWriter& out, bool enabled);
