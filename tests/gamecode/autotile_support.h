// Game tests of the autotiler: a room of a chosen size holding the main controller (and so the
// autotile state), its five autotile layers made as the room-start tile work makes them, the
// alternative-tile grid set to one rate everywhere, and the tiles and instances read back.
#pragma once

#include <cmath>
#include <vector>

#include "game_room_support.h"
#include "objects.h"

namespace gametest {

class AutotileRoomTest : public GameRoomTest {
protected:
    static constexpr double kMainTileset = 7, kAltTileset = 10, kBackgroundTileset = 11, kBackTileset = 9;

    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        controller_ = MakeMainController();
        ASSERT_NE(controller_, nullptr);
        (void)LogLines();
    }

    // The room's size, the main slot's tile set, the five layers made afresh with their
    // tilemaps (the background with the background tile set, the back one with its own), and
    // the grid holding v in every cell.
    void MakeRoom(double width, double height, double tileset = kMainTileset, double v = 0) {
        room_->width = static_cast<int32_t>(width);
        room_->height = static_cast<int32_t>(height);
        Local out;
        for (const char* made : {"TILES_MAIN", "TILES_FG_DECORATION", "TILES_BG_DECORATION", "TILES_BG",
                                 "TILES_BG_BACK", "TILES_MAIN_FAKE"}) {
            Local name, layer;
            Value_SetString(&name.v, made);
            CallBuiltin("layer_get_id", layer, name);
            if (layer.Real() != -1) CallBuiltin("layer_destroy", out, layer);
        }
        Call(qvl_Script_autotile_set_tilemap, out, 0.0, tileset);
        Call(qvl_Script_autotile_set_tilemap, out, 3.0, kBackgroundTileset);
        Call(qvl_Script_autotile_set_tilemap, out, 4.0, kBackTileset);
        // Each slot's layer by the name and depth the layer table gives it.
        Local layers, names, depths;
        State("layers", layers);
        RecordMember(layers, {"name"}, names);
        RecordMember(layers, {"depth"}, depths);
        ASSERT_EQ(Value_Kind(&names.v), VALUE_ARRAY);
        for (int32_t i = 0; i < names.v.arr->length; ++i)
            Call(qvl_Script_autotile_set_layer, out, static_cast<double>(i), names.v.arr->elements[i],
                 depths.v.arr->elements[i]);
        SetRate(v);
    }

    // Every cell of the alternative grid := v, the grid sized for the room.
    void SetRate(double v) {
        Local grid, out, value(v);
        State("tilemap_alt_grid", grid);
        CallBuiltin("ds_grid_resize", out, grid, std::floor(room_->width / 16.0) + 1,
                    std::floor(room_->height / 16.0) + 1);
        CallBuiltin("ds_grid_clear", out, grid, value);
    }

    // out := o_Controller_main.room_autotile.<member>.
    Local& State(const char* member, Local& out) {
        Local state;
        Object_GetVar(controller_, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &state.v);
        return RecordMember(state, {member}, out);
    }
    // The tilemap recorded for a layer slot.
    double Tilemap(int32_t slot) {
        Local ids;
        RecordMember(State("layers", ids), {"tilemap_layer_id"}, ids);
        return Value_AsReal(&ids.v.arr->elements[slot]);
    }
    // The tilemap of a room layer by name (-1 when the layer or its tilemap is missing).
    static double TilemapNamed(const char* layerName) {
        Local name, layer, tilemap;
        Value_SetString(&name.v, layerName);
        CallBuiltin("layer_get_id", layer, name);
        Call(qvl_Script_layer_tilemap_get_id_fixed, tilemap, layer);
        return tilemap.Real();
    }

    // The tile data at a cell of a tilemap, its index and its mirror bit.
    static double TileAt(double tilemap, double x, double y) {
        Local tile;
        CallBuiltin("tilemap_get", tile, tilemap, x, y);
        return tile.Real();
    }
    static double Index(double tilemap, double x, double y) {
        Local tile(TileAt(tilemap, x, y)), index;
        CallBuiltin("tile_get_index", index, tile);
        return index.Real();
    }
    static bool Mirrored(double tilemap, double x, double y) {
        Local tile(TileAt(tilemap, x, y)), mirror;
        CallBuiltin("tile_get_mirror", mirror, tile);
        return mirror.Truthy();
    }
    // The indices of cells x0..x1 (both included) of row y.
    static std::vector<double> Row(double tilemap, double y, double x0, double x1) {
        std::vector<double> row;
        for (double x = x0; x <= x1; ++x) row.push_back(Index(tilemap, x, y));
        return row;
    }
    // Cell (x, y) of a tilemap := the tile index (through the runner's tilemap_set).
    static void Put(double tilemap, double x, double y, double index) {
        Local out;
        CallBuiltin("tilemap_set", out, tilemap, index, x, y);
    }
    // The number of cells of the tilemap that hold a tile.
    static int32_t Filled(double tilemap) {
        Local w, h;
        CallBuiltin("tilemap_get_width", w, tilemap);
        CallBuiltin("tilemap_get_height", h, tilemap);
        int32_t filled = 0;
        for (double y = 0; y < h.Real(); ++y)
            for (double x = 0; x < w.Real(); ++x) filled += Index(tilemap, x, y) > 0;
        return filled;
    }

    // A new instance of the object at (x, y), stretched over xs by ys cells.
    static QBObjectBase* Place(double object, double x, double y, double xs = 1, double ys = 1) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        QBObjectBase* o = Instance_Of(made.v);
        Local sx(xs), sy(ys);
        Object_SetVar(o, Variable_FindSlotId("image_xscale"), ARRAY_NO_INDEX, &sx.v);
        Object_SetVar(o, Variable_FindSlotId("image_yscale"), ARRAY_NO_INDEX, &sy.v);
        return o;
    }
    // Every instance of the object gone from the room.
    void Clear(double object) {
        Local out;
        CallBuiltin("instance_destroy", out, Local(object));
        room_->RemoveMarkedInstances(false);
    }
    // The positions of the object's instances.
    static std::vector<std::pair<double, double>> Positions(double object) {
        std::vector<std::pair<double, double>> at;
        for (int32_t k = 0; k < Count(object); ++k) {
            Local found, x, y;
            CallBuiltin("instance_find", found, object, static_cast<double>(k));
            QBObjectBase* o = Instance_Of(found.v);
            Object_GetVar(o, Variable_FindSlotId("x"), ARRAY_NO_INDEX, &x.v);
            Object_GetVar(o, Variable_FindSlotId("y"), ARRAY_NO_INDEX, &y.v);
            at.push_back({x.Real(), y.Real()});
        }
        return at;
    }
    static void Set(QBObjectBase* o, const char* member, const RValue& value) {
        Object_SetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &value);
    }

    // fn called with the main controller as self, as its room-start work calls the painter.
    template <typename... A>
    void AsController(CompiledFunction fn, Local& out, A&&... a) {
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(controller_, controller_, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    void Paint() {
        Local out;
        AsController(qvl_Script_autotile_room_paint, out);
    }

    static void Seed(double seed) {
        Local out, s(seed);
        CallBuiltin("random_set_seed", out, s);
    }

    QBObjectBase* controller_ = nullptr;
};

}  // namespace gametest
