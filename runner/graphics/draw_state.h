// The drawing state that immediate drawing reads: the depth new vertices get, the draw
// colour and the draw alpha. The least the drawing code needs until the graphics back end
// exists; it owns these values then.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DrawState {
    float depth = 0.0f;          // z of every vertex drawn
    uint32_t colour = 0xFFFFFF;  // 0xBBGGRR
    float alpha = 1.0f;
};

// The current drawing state (read and written in place).
DrawState& Draw_State();
// The draw colour with the draw alpha in the top byte (alpha x 255 truncated, clamped to
// 0..255), as vertices carry it.
uint32_t Draw_PackedColour();
