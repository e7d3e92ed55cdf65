// Alpha bytes for textured quads, and the corner-id switch under its drawing-side name. The
// corner colours themselves come from the draw state (GR_Get_Vertex_Colours in
// graphics/draw_state.h), which keeps the switch.
//
// Main thread only.
#pragma once

#include <cstdint>

// Alpha 0..1 as a byte: alpha x 255 truncated toward zero, clamped to 0..255 (NaN 0).
uint32_t Colour_AlphaTruncated(float alpha);
// Alpha x 255 clamped to 0..255, then rounded to the nearest integer (NaN 0).
uint32_t Colour_AlphaRounded(float alpha);
// The corner-id switch (off by default).
void GR_SetCornerIds(bool on);
bool GR_GetCornerIds();
