// Game tests of the scenery objects: the player's room (main controller, camera controller)
// plus tile layers made by name, instances made with presets set between their Pre-Create and
// Create events (as a room's creation code sets them), and event runners by trace name.
#pragma once

#include <string>

#include "game_assets.h"
#include "player_support.h"

namespace gametest {

class SceneryTest : public PlayerTest {
protected:
    // A tile layer of the name at the depth with a tilemap of columns x rows cells of the tile set.
    static double TileLayer(const char* name, double depth, double columns, double rows, double tileset = 0) {
        Local layer, tilemap, text;
        Value_SetString(&text.v, name);
        CallBuiltin("layer_create", layer, depth, text);
        CallBuiltin("layer_tilemap_create", tilemap, layer, 0.0, 0.0, tileset, columns, rows);
        return tilemap.Real();
    }
    static void SetTile(double tilemap, double cx, double cy, double index, bool mirror = false) {
        Local out, data, flag;
        CallBuiltin("tile_set_index", data, 0.0, index);
        Value_SetBool(&flag.v, mirror);
        CallBuiltin("tile_set_mirror", data, data, flag);
        CallBuiltin("tilemap_set", out, tilemap, data, cx, cy);
    }
    static double TileIndex(double tilemap, double cx, double cy) {
        Local cell, index;
        CallBuiltin("tilemap_get", cell, tilemap, cx, cy);
        CallBuiltin("tile_get_index", index, cell);
        return index.Real();
    }
    // The i-th instance of the object (children included), or null.
    static QBObjectBase* Nth(double object, int32_t i) {
        Local found;
        CallBuiltin("instance_find", found, object, static_cast<double>(i));
        return Value_Kind(&found.v) == VALUE_OBJECT || found.Real() >= 0 ? Instance_Of(found.v) : nullptr;
    }
    // Runs one compiled event as the instance.
    static void Run(CompiledFunction event, QBObjectBase* o) {
        Local out;
        event(o, o, &out.v, 0, nullptr);
    }
    static double Alarm(QBObjectBase* o, int32_t index) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), index, &v.v);
        return v.Real();
    }
    static double Element(QBObjectBase* o, const char* name, int32_t i) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), i, &v.v);
        return v.Real();
    }
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Truthy();
    }
};

}  // namespace gametest
