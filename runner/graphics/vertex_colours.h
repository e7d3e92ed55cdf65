// The four corner colours of a quad (top-left, top-right, bottom-right, bottom-left) for a
// colour and an alpha, with the corner number coded in the low bits of red and blue while
// corner ids are switched on (shaders then know which corner a vertex is).
//
// Main thread only.
#pragma once

#include <cstdint>

// Alpha 0..1 as a byte: alpha x 255 truncated toward zero, clamped to 0..255 (NaN 0).
uint32_t Colour_AlphaTruncated(float alpha);
// Alpha x 255 clamped to 0..255, then rounded to the nearest integer (NaN 0).
uint32_t Colour_AlphaRounded(float alpha);
// Corner colours for colour (red in the low byte) and alpha. The block is shared: the next
// call overwrites it.
const uint32_t* GR_Get_Vertex_Colours(uint32_t colour, float alpha);
// The corner-id switch (off by default).
void GR_SetCornerIds(bool on);
bool GR_GetCornerIds();
