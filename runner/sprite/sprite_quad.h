// Textured quads of a sprite frame given as a 22-byte texture-page entry inside the data
// image (source rectangle on the page, target rectangle inside the frame, frame size, page
// texture id): placed, scaled and turned; a part of it; or tiled over the view. Each
// returns false when it can draw nothing (no entry, no texture).
//
// Main thread only.
#pragma once

#include <cstdint>

struct TextureEntry;

// The eleven 16-bit fields of an entry, in file order.
struct PageEntryFields {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t frameWidth = 0, frameHeight = 0;
    int16_t texture = -1;
};

// The fields of the entry at bytes (null gives false).
bool PageEntry_Read(const uint8_t* bytes, PageEntryFields* out);
// The texture record of the entry's page, or null when the page has no texture.
const TextureEntry* PageEntry_Texture(const PageEntryFields& entry);

// The frame with its origin at (x, y), scaled and turned by angle radians (counter-clockwise
// on screen, y down).
bool SpriteQuad_Draw(const uint8_t* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha);
// The frame's rectangle (left, top, width, height; frame pixels) with its top-left corner
// at (x, y), scaled.
bool SpriteQuad_DrawPart(const uint8_t* entry, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha);
// Copies of the scaled frame every frame width (height) from (x, y) along the axes that
// tile, covering the current view; at most SPRITE_QUAD_MAX_TILES copies.
bool SpriteQuad_DrawTiled(const uint8_t* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                          float yscale, bool tileX, bool tileY, uint32_t colour, float alpha);
constexpr int64_t SPRITE_QUAD_MAX_TILES = 65536;
