// A sprite frame's 22-byte texture-page entry inside the data image (source rectangle on the
// page, target rectangle inside the frame, frame size, page texture id): its fields for the
// nine-slice meshes, and the frame tiled over the view with the sprites' cap on copies.
// Whole frames and parts are drawn through the texture-page entry primitives
// (sprite/texture_draw.h). The tiler returns false when it can draw nothing.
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

// Copies of the scaled frame every frame width (height) from (x, y) along the axes that
// tile, covering the current view; at most SPRITE_QUAD_MAX_TILES copies.
bool SpriteQuad_DrawTiled(const uint8_t* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                          float yscale, bool tileX, bool tileY, uint32_t colour, float alpha);
constexpr int64_t SPRITE_QUAD_MAX_TILES = 65536;
