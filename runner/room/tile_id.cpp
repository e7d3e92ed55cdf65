/*
 * Keeps one counter that is raised before use: after Tile_SetNextId(100), Tile_NextId returns 101.
 */
#include "room/tile_id.h"

static int32_t s_lastTileId = 0;

void Tile_SetNextId(int32_t lastId) {
    s_lastTileId = lastId;
}

int32_t Tile_NextId() {
    return ++s_lastTileId;
}

int32_t Tile_LastId() {
    return s_lastTileId;
}
