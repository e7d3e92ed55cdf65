// Drawing a surface's texture as a textured quad. Each looks the surface up and does
// nothing for an unknown one; angles are in degrees, colours 0xBBGGRR, alpha 0..1.
//
// Main thread only.
#pragma once

#include <cstdint>

// The whole surface at (x, y) in white with the draw alpha.
void GR_Draw_Surface(int32_t id, float x, float y);
void GR_Draw_Surface_Ext(int32_t id, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
// Stretched to width x height; nothing when either (or the surface's size) is not positive.
void GR_Draw_Surface_Stretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                               float alpha);
// The pixel rectangle (left, top, width, height); raises "Trying to use non-existing
// surface." itself and returns false for an unknown surface.
bool GR_Draw_Surface_Part_Ext(int32_t id, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, uint32_t colour, float alpha);
void GR_Draw_Surface_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha);
// Repeated over the area from (x, y).
void GR_Draw_Surface_Tiled(int32_t id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                           float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                           float alpha);
