// The room tile cache's file, shared by the cache scripts of _AUTOTILE and the room-start tile
// work that decides between loading a room and painting it.
#pragma once

#include "qvl.h"

// out := the room's cache file: "DATA/ROOMS/" + the room's name + ".rm" in the game's save
// area, as a full path there, so it is written, tested and read there only (a file of that
// name in the game's own folder is never taken for a cache). False, out untouched, when the
// game has no save area: no room is cached then.
bool AutotileCache_Path(CompiledFrame& f, const RValue& room, Local& out);

// True when the room's cache file exists in the save area.
bool AutotileCache_Exists(CompiledFrame& f, const RValue& room);
