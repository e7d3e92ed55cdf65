// Asset lookup by name and by index and type: asset_get_index and asset_get_type, and the
// name of an asset for the tag built-ins. Main thread only.
#pragma once

#include <cstdint>

#include "code/object.h"

struct RValue;

// Asset type numbers.
enum AssetType : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,  // backgrounds and tile sets of an older game
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_TILESET = 9,  // backgrounds and tile sets of a newer game
    ASSET_SHADER = 10,
    ASSET_SEQUENCE = 11,
    ASSET_ANIMCURVE = 12,
    ASSET_PARTICLE_SYSTEM = 13,
};

// The index of the asset named name (exact bytes) and its type in *type, asked in the
// fixed order objects, sprites, sounds (last match), backgrounds, paths, fonts, timelines,
// scripts (100000 + index, last match), rooms, shaders, sequences, curves; -1 (type left
// alone) when no asset has the name.
int32_t Asset_FindByName(const char* name, int32_t* type);
// The name of the asset of that type and index; null for a missing asset, type 13 or a
// type above 12.
const char* Asset_GetName(int32_t index, int32_t type);

void F_AssetGetIndex(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_AssetGetType(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
