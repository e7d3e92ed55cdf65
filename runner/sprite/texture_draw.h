// Textured quads: how sprites, text, tiles, particles and surfaces are drawn. Each
// primitive appends vertices to the vertex batch (graphics_api/vertex_builder.h) and never
// talks to the device. Angles are in radians, turning counter-clockwise on screen about
// the drawing point; a colour is 0xBBGGRR; alpha is 0..1. Every primitive returns true
// when it could use the texture (a primitive with nothing to draw may still return true)
// and false, writing nothing, when it could not.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;
struct TexturePageEntry;

// One quad: corners (x, y pairs) top-left, top-right, bottom-right, bottom-left; texture
// coordinates u0, v0 to u1, v1; colours in the same corner order.
bool Texture_WriteQuad(const DeviceTexture* texture, const float* corners, float u0, float v0, float u1,
                       float v1, const uint32_t* colours);

// The whole texture, its origin (xo, yo) at (x, y).
bool Texture_Draw(int32_t id, float xo, float yo, float x, float y, float xscale, float yscale, float angle,
                  uint32_t colour, float alpha);
// The entry's stored rectangle at its place inside its frame, the frame's origin at (x, y).
// An entry of target width or height 0 is repaired to 1 in place.
bool TPE_Draw(TexturePageEntry* entry, float xo, float yo, float x, float y, float xscale, float yscale,
              float angle, uint32_t colour, float alpha);
// A pixel rectangle of the texture with its top-left corner at (x, y).
bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angle, uint32_t colour, float alpha);
// A rectangle of the entry's full frame, clipped to the stored crop.
bool TPE_DrawPart(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                  float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
// Texture_DrawPart with a colour per corner (top-left, top-right, bottom-right, bottom-left).
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha);
// TPE_DrawPart with a colour per corner, corner ids when switched on, and no source-to-
// target ratio; an empty rectangle is still written.
bool TPE_DrawGeneral(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float alpha);
// The entry's stored rectangle on the quadrilateral of the four corners (top-left,
// top-right, bottom-right, bottom-left).
bool TPE_DrawPos(const TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, uint32_t colour, float alpha);
// Unscaled in white at the current draw alpha.
bool Texture_DrawSimple(int32_t id, float x, float y);
bool TPE_DrawSimple(TexturePageEntry* entry, float x, float y);
// The whole texture repeated over the region, one fan per tile; false when a tile step
// is below one pixel.
bool Texture_DrawTiled(int32_t id, float xo, float yo, float x, float y, float xscale, float yscale,
                       bool tileX, bool tileY, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha);
// The entry repeated over the current view rectangle in cells of its full frame.
bool TPE_DrawTiled(TexturePageEntry* entry, float xo, float yo, float x, float y, float xscale, float yscale,
                   bool tileX, bool tileY, uint32_t colour, float alpha);
