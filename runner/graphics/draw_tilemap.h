// Tilemaps and single tiles drawn from their tile set (a background record cut into equal
// tiles). A cell's tile index picks an image through the tile set's frame table (image 0
// is blank); the mirror, flip and rotate bits act on the image in that order, rotate
// turning it 90 degrees clockwise.
//
// Two methods: when the tile set's page entry is not cropped, one triangle list of six
// vertices per visible cell, culled to the view rectangle and reserved in blocks of at
// most TILEMAP_TILES_PER_RESERVE tiles; a cropped entry is drawn cell by cell through the
// page-entry primitives (no culling), which places each cell exactly as the batch would.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics_api/view.h"
#include "room/layer.h"

// Tiles one reservation of the vertex batch takes (16384 vertices / 6).
constexpr int32_t TILEMAP_TILES_PER_RESERVE = 2730;

// The tilemap at the element's position plus the layer's offset at the current drawing
// depth; with a null layer (draw_tilemap) at (x, y) and depth. Nothing when the tile set
// does not exist or its page is not loaded.
void Layer_DrawTilemap(const ViewRect& view, const CLayer* layer, const CLayerElement& tilemap, float x,
                       float y, float depth);
// One cell value of tileSet at (x, y), animation frame (int) frame modulo the frames per
// tile, in the current draw colour and alpha; never culled.
void Tile_Draw(int32_t tileSet, TileData tile, float frame, float x, float y, float depth);

// The mask every tilemap cell is and-ed with besides the tilemap's own (0x7FFFFFFF at start).
void Tilemap_SetGlobalMask(uint32_t mask);
uint32_t Tilemap_GetGlobalMask();

// How many vertex reservations tilemap drawing has made (for tests and the benchmark).
int64_t Tilemap_ReservationCount();
