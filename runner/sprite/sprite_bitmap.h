// Frames to and from bitmaps outside the sprite: PNG files written from a frame or from
// every frame side by side (sprite_save, sprite_save_strip).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"
#include "sprite/sprite_mask.h"

class CSprite;

// The frame bitmaps as the mask builders read them (one per bitmap, in order).
std::vector<SpriteBitmap> MaskSources(const std::vector<CBitmap32>& frames);

// Writes frame's bitmap as a PNG of the sprite's size to name in the save area. False
// (with "sprite_save() failed - no bitmap data available\n") when the frame has no bitmap.
bool Sprite_SaveFrame(const CSprite& sprite, int32_t frame, const char* name);
// Writes every frame side by side (width x frame count, opaque black behind) as a PNG.
// False without frames; false (with "sprite_save_strip() failed - Missing bitmap data\n")
// when a frame has no bitmap; nothing is written then.
bool Sprite_SaveStrip(const CSprite& sprite, const char* name);
