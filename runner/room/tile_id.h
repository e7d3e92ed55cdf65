// The old-style tile id counter: the last tile id handed out. The data file's header sets
// it and every new old-style tile takes the next id.
//
// Main thread only.
#pragma once

#include <cstdint>

// Sets the counter to the last tile id handed out (the header's last tile id).
void Tile_SetNextId(int32_t lastId);
// Moves the counter on and returns the new id (counter + 1).
int32_t Tile_NextId();
// The last tile id handed out.
int32_t Tile_LastId();
