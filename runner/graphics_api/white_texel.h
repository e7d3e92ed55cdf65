// Finding an opaque white texel in a texture's pixels, so that untextured fills can sample it
// and join a batch of that texture instead of switching to the white texture.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct DeviceTexture;

// The first opaque white texel (every channel 255) of width x height 8-bit RGBA pixels, rows
// from the top, as texture coordinates of its centre; preferred is one whose eight
// neighbours are opaque white too, so that filtered sampling at its centre stays white
// (filtered). False when no texel is opaque white. Rows marked in zeroRows (when given, one
// entry a row) hold zeros, so no texel of theirs is white: they are not searched, which
// spares a mostly blank texture the reading of all its rows (a neighbour in such a row is
// still read, and is not white).
struct WhiteTexel {
    float u = -1.0f, v = -1.0f;
    bool filtered = false;
};
bool WhiteTexel_Find(const uint32_t* pixels, int32_t width, int32_t height, WhiteTexel* out,
                     const std::vector<bool>* zeroRows = nullptr);

// Records on the texture the white texel of the pixels its device texture was just made from
// (pixels of another format: none). Pixels that are the texture's CPU copy are not searched
// in its blank rows, whose memory is still zero.
void WhiteTexel_Learn(const DeviceTexture* texture, const void* pixels, bool rgba8);
// The rectangle x, y, w, h of the device texture was just written from pixels (its whole
// CPU copy). A known texel whose neighbours the rectangle misses is still what it was, white
// and as safe to filter, and is kept: a glyph added to a font's cache texture then costs no
// scan of the whole texture. Otherwise the texel is found again, as WhiteTexel_Learn does.
void WhiteTexel_LearnAfterChange(const DeviceTexture* texture, const void* pixels, bool rgba8, int32_t x,
                                 int32_t y, int32_t w, int32_t h);
// The texture's device pixels are about to change or go: its white texel is no longer known.
void WhiteTexel_Forget(const DeviceTexture* texture);
