// Script asset _AUTOTILE: the autotiling state that the main controller keeps in
// `room_autotile` (its two records, AutotileRoom and AutotileLayerTable) and the scripts that
// configure it for a room: the on/off switch, each layer slot's tile set, the decoration lists
// and their presets, the base rate of alternative tiles, the lookup or creation of a slot's
// layer and tilemap, and the platforms' tile-set offset.
//
// Every script reaches the state through the controller instance and writes array elements
// in place (array_set), so all readers share the same arrays (autotile.h).
//
// The asset's other files: _AUTOTILE_tiles.cpp (the cell writer, tile choice and the
// alternative-tile grid), _AUTOTILE_paint.cpp with _AUTOTILE_decoration.cpp and
// _AUTOTILE_platforms.cpp (the room painter), _AUTOTILE_background.cpp (the background layers),
// _AUTOTILE_cache.cpp (the room tile cache).
#include "autotile.h"
#include "game_assets.h"

namespace {

using autotile::kCell;
using autotile::Layers_Get;
using autotile::Layers_SetElement;

// The tile set whose platform offset uses the second row.
constexpr double kTilesetSecondRow = 10;

// out := a new array of the whole numbers first..last (the math library's range).
void Range(CompiledFrame& f, double first, double last, Local& out) {
    Script(f, qvl_Script_range, &out.v, first, last);
}

}  // namespace

RValue* qvl_GlobalScript__AUTOTILE(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__AUTOTILE", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::autotile_set_active, qvl_Script_autotile_set_active);
    BindMethod(gv::autotile_set_tilemap, qvl_Script_autotile_set_tilemap);
    BindMethod(gv::autotile_set_deco_list, qvl_Script_autotile_set_deco_list);
    BindMethod(gv::autotile_get_deco_list_preset_index, qvl_Script_autotile_get_deco_list_preset_index);
    BindMethod(gv::autotile_set_deco_list_from_preset, qvl_Script_autotile_set_deco_list_from_preset);
    BindMethod(gv::autotile_set_layer, qvl_Script_autotile_set_layer);
    BindMethod(gv::autotile_set_tilemap_alt_grid_rate, qvl_Script_autotile_set_tilemap_alt_grid_rate);
    BindMethod(gv::autotile_layer_get_tilemap_sprite, qvl_Script_autotile_layer_get_tilemap_sprite);
    BindMethod(gv::autotile_room_set_tile, qvl_Script_autotile_room_set_tile);
    BindMethod(gv::autotile_get_tile_index, qvl_Script_autotile_get_tile_index);
    BindMethod(gv::autotile_get_tile_rate, qvl_Script_autotile_get_tile_rate);
    BindMethod(gv::autotile_room_set_alt_grid, qvl_Script_autotile_room_set_alt_grid);
    BindMethod(gv::autotile_room_paint, qvl_Script_autotile_room_paint);
    BindMethod(gv::autotile_room_paint_slope_short, qvl_Script_autotile_room_paint_slope_short);
    BindMethod(gv::autotile_room_paint_slope_long, qvl_Script_autotile_room_paint_slope_long);
    BindMethod(gv::autotile_room_paint_slope_v_long, qvl_Script_autotile_room_paint_slope_v_long);
    BindMethod(gv::autotile_layer_background_randomize_borders,
               qvl_Script_autotile_layer_background_randomize_borders);
    BindMethod(gv::autotile_layer_background_randomize, qvl_Script_autotile_layer_background_randomize);
    BindMethod(gv::autotile_layer_background_create_blur, qvl_Script_autotile_layer_background_create_blur);
    BindMethod(gv::autotile_save_room, qvl_Script_autotile_save_room);
    BindMethod(gv::autotile_load_room, qvl_Script_autotile_load_room);
    BindMethod(gv::autotile_save_props, qvl_Script_autotile_save_props);
    BindMethod(gv::autotile_load_props, qvl_Script_autotile_load_props);
    return result;
}

// autotile_set_active(value): room_autotile.active := value.
RValue* qvl_Script_autotile_set_active(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_set_active", self, other, result, argc, args, 1);
    Local state;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    Member_Set(Struct_Of(state), mv::active, f.arg(0));
    return result;
}

// autotile_set_tilemap(slot, tile set): the slot's tile set; with two arrays, slot list[i]
// gets tile sets[i] for every slot listed, and an error on the way (a shorter tile-set list)
// is logged, keeping what was written. A tile set of -1 changes nothing.
RValue* qvl_Script_autotile_set_tilemap(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_set_tilemap", self, other, result, argc, args, 2);
    const RValue& slot = f.arg(0);
    const RValue& tileset = f.arg(1);
    f.line(1);
    if (Value_EqualsInt(&tileset, -1)) return result;
    f.line(2);
    Local slotsAreArray, setsAreArray;
    Builtin(f, bi::is_array, &slotsAreArray.v, slot);
    Builtin(f, bi::is_array, &setsAreArray.v, tileset);
    if (slotsAreArray.Truthy() && setsAreArray.Truthy()) {
        Local slots, sets, count, index, value, message;
        slots = slot;
        sets = tileset;
        try {
            ScriptTryScope scope;
            for (int32_t i = 0;; ++i) {
                Script(f, qvl_Script_size, &count.v, slots);
                if (!Value_GreaterInt(&count.v, i)) break;  // i < size(slots)
                Element_Get(slots, i, index);
                Element_Get(sets, i, value);
                Layers_SetElement(f, mv::tilemap, index, value);
            }
        } catch (QBQVLException& e) {
            f.line(3);
            Object_GetVar(e.value().obj, mv::longMessage.id, ARRAY_NO_INDEX, &message.v);
            Script(f, qvl_Script_log_error, nullptr, message);
        }
        return result;
    }
    f.line(4);
    Layers_SetElement(f, mv::tilemap, slot, tileset);
    return result;
}

// autotile_set_deco_list(entry, first list, second list): deco_list[entry] := [first, second].
RValue* qvl_Script_autotile_set_deco_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_set_deco_list", self, other, result, argc, args, 3);
    Local pair;
    f.line(1);
    NewArray(f, &pair.v, f.arg(1), f.arg(2));
    Layers_SetElement(f, mv::deco_list, f.arg(0), pair);
    return result;
}

// autotile_get_deco_list_preset_index(preset): presets 0, 1 and 2 are known; 3, 4 and any
// other value are not (-1).
RValue* qvl_Script_autotile_get_deco_list_preset_index(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_get_deco_list_preset_index", self, other, result, argc, args, 1);
    struct Case {
        int32_t preset;
        double index;
    };
    static constexpr Case kCases[] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {4, -1}};
    f.line(1);
    for (const Case& c : kCases) {
        if (Value_EqualsInt(&f.arg(0), c.preset)) return Return(f, Local(c.index));
    }
    return Return(f, Local(-1.0));
}

// autotile_set_deco_list_from_preset(entry, preset): the entry's two lists from the preset,
// and a grass generator at the caller's depth; an unknown preset is logged and changes
// nothing.
RValue* qvl_Script_autotile_set_deco_list_from_preset(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_set_deco_list_from_preset", self, other, result, argc, args, 2);
    Local first, second, index, depth, made;
    f.line(1);
    NewArray(f, &first.v, 0.0);
    NewArray(f, &second.v, 0.0);
    f.line(2);
    Script(f, qvl_Script_autotile_get_deco_list_preset_index, &index.v, f.arg(1));
    f.line(3);
    if (Value_EqualsInt(&index.v, -1)) {
        Script(f, qvl_Script_log_error, nullptr, "Cannot find preset named", f.arg(1));
        return result;
    }
    f.line(4);
    if (Value_EqualsInt(&index.v, 0)) {
        Range(f, 1, 31, first);
        Range(f, 1, 31, second);
    } else if (Value_EqualsInt(&index.v, 1)) {
        Range(f, 1, 7, second);
    }
    f.line(5);
    Member_Get(f.self, mv::depth, depth);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, depth,
            static_cast<double>(game_asset::object_o_rm_generator_grass));
    f.line(6);
    Script(f, qvl_Script_autotile_set_deco_list, nullptr, f.arg(0), first, second);
    return result;
}

// autotile_set_layer(slot, name, depth, tile set = the slot's tile set): the room's layer of
// that name moved to the depth with its first tilemap, or a new layer with a new empty
// tilemap one cell wider and taller than the room; the slot records layer, tilemap and tile
// set.
RValue* qvl_Script_autotile_set_layer(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_set_layer", self, other, result, argc, args, 4);
    const RValue& slot = f.arg(0);
    const RValue& name = f.arg(1);
    const RValue& depth = f.arg(2);
    Local tileset, layer, tilemap, size, quotient, cells, columns, rows, cell(kCell), one(1.0);
    f.line(1);
    if (argc < 4) {
        Local sets;
        Layers_Get(mv::tilemap, sets);
        Element_Get(sets, Value_AsInt32(&slot), tileset);
    } else {
        tileset = f.arg(3);
    }
    f.line(2);
    Builtin(f, bi::layer_get_id, &layer.v, name);
    if (!Value_EqualsInt(&layer.v, -1)) {
        Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
        Builtin(f, bi::layer_depth, nullptr, layer, depth);
    } else {
        f.line(3);
        Builtin(f, bi::layer_create, &layer.v, depth, name);
        BuiltinGlobal_Get(mv::room_width, size);
        Builtin(f, bi::ceil, &cells.v, Div(quotient, size, cell));
        Add(columns, cells, one);
        BuiltinGlobal_Get(mv::room_height, size);
        Builtin(f, bi::ceil, &cells.v, Div(quotient, size, cell));
        Add(rows, cells, one);
        Builtin(f, bi::layer_tilemap_create, &tilemap.v, layer, 0.0, 0.0, tileset, columns, rows);
    }
    f.line(4);
    Layers_SetElement(f, mv::layer_id, slot, layer);
    Layers_SetElement(f, mv::tilemap_layer_id, slot, tilemap);
    Layers_SetElement(f, mv::tilemap, slot, tileset);
    return result;
}

// autotile_set_tilemap_alt_grid_rate(slot, rate): the slot's base rate of alternative tiles.
RValue* qvl_Script_autotile_set_tilemap_alt_grid_rate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_set_tilemap_alt_grid_rate", self, other, result, argc, args, 2);
    f.line(1);
    Layers_SetElement(f, mv::tilemap_alt_rate, f.arg(0), f.arg(1));
    return result;
}

// autotile_layer_get_tilemap_sprite(tile set): [variant offset, row]: the offset is 4 unless
// a draw of random(1) is above 0.6 (by more than the comparison epsilon), when it is 0; the
// row is 1 for tile set 10, else 0.
RValue* qvl_Script_autotile_layer_get_tilemap_sprite(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_layer_get_tilemap_sprite", self, other, result, argc, args, 1);
    Local draw, threshold(0.6), offset, sprite;
    f.line(1);
    Builtin(f, bi::random, &draw.v, 1.0);
    offset = Value_Greater(&draw.v, &threshold.v) ? 0.0 : 4.0;
    f.line(2);
    NewArray(f, &sprite.v, offset, 0.0);
    Element_Set(sprite, 1,
                Local(Value_EqualsInt(&f.arg(0), static_cast<int32_t>(kTilesetSecondRow)) ? 1.0 : 0.0));
    return Return(f, sprite);
}

// AutotileLayerTable() constructor: the five layer slots as parallel arrays, then the two
// decoration entries.
RValue* qvl_Script_AutotileLayerTable(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_AutotileLayerTable", self, other, result, argc, args, 0,
                    sr::qvl_Script_AutotileLayerTable.id);
    Local array, empty, entry0, entry1;
    f.line(1);
    NewArray(f, &array.v, "TILES_MAIN", "TILES_FG_DECORATION", "TILES_BG_DECORATION", "TILES_BG",
             "TILES_BG_BACK");
    Member_Set(f.self, mv::name, array);
    NewArray(f, &array.v, -50.0, -100.0, 0.0, 50.0, 75.0);
    Member_Set(f.self, mv::depth, array);
    NewArray(f, &array.v, -1.0, -1.0, -1.0, -1.0, -1.0);
    Member_Set(f.self, mv::layer_id, array);
    NewArray(f, &array.v, -1.0, -1.0, -1.0, -1.0, -1.0);
    Member_Set(f.self, mv::tilemap_layer_id, array);
    NewArray(f, &array.v, static_cast<double>(game_asset::tileset_ts_main), -1.0, -1.0, -1.0, -1.0);
    Member_Set(f.self, mv::tilemap, array);
    NewArray(f, &array.v, 0.2, 0.0, 0.0, 0.0, 0.0);
    Member_Set(f.self, mv::tilemap_alt_rate, array);
    f.line(2);
    // Each entry is its own pair of its own lists: [[0], [0]].
    Local first, second;
    NewArray(f, &first.v, 0.0);
    NewArray(f, &second.v, 0.0);
    NewArray(f, &entry0.v, first, second);
    NewArray(f, &first.v, 0.0);
    NewArray(f, &second.v, 0.0);
    NewArray(f, &entry1.v, first, second);
    NewArray(f, &array.v, entry0, entry1);
    Member_Set(f.self, mv::deco_list, array);
    return result;
}

// AutotileRoom() constructor: autotiling on, a 24 x 13 grid of alternative-tile rates, the
// layer table, and no tile work started (timer -1).
RValue* qvl_Script_AutotileRoom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_AutotileRoom", self, other, result, argc, args, 0,
                    sr::qvl_Script_AutotileRoom.id);
    Local yes, grid, layers;
    f.line(1);
    Value_SetBool(&yes.v, true);
    Member_Set(f.self, mv::active, yes);
    Builtin(f, bi::ds_grid_create, &grid.v, 24.0, 13.0);
    Member_Set(f.self, mv::tilemap_alt_grid, grid);
    NewStruct(f, &layers.v, sr::qvl_Script_AutotileLayerTable);
    Member_Set(f.self, mv::layers, layers);
    Member_Set(f.self, mv::timer, Local(-1.0));
    return result;
}
