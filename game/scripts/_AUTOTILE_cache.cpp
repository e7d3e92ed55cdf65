// Script asset _AUTOTILE, the room tile cache: the first painting of a room in a run is
// written to the room's cache file (the tile index of every cell of its autotile layers, and
// its environment props with their object, position and look), and every later start of that
// room in the run loads the file instead of painting again, so the room looks the same each
// time. The file is one JSON object (json_stringify) of grid texts (ds_grid_write), in the
// save area only; the game's start deletes "DATA/" with every cache in it.
//
// A cache that does not fit is not half used: a file that does not parse, or a tile grid whose
// size is not the room's, is refused whole with a warning and the tile loader answers false,
// so that the room is painted instead. A stored prop is created only when its name is an
// object derived from the prop object and its eight values are numbers; a layer without a
// tilemap is stored as empty cells.
#include <algorithm>
#include <cstring>
#include <vector>

#include "autotile_cache.h"
#include "objects.h"

namespace {

// Cells of every autotile layer are this many pixels square.
constexpr double kCell = 16;
// The rows of the prop grid after the object's name: eight variables of each prop (their
// names are in PropVariables).
constexpr int32_t kPropVariableCount = 8;
// The prop grid's width before its text is read (the reader gives it the stored width).
constexpr double kPropColumns = 128;
// asset_get_type's answer for an object (asset_object).
constexpr int32_t kAssetObject = 0;

// w, h := the current room's size in cells, ceil(room_width / 16) x ceil(room_height / 16).
void RoomCells(CompiledFrame& f, Local& w, Local& h) {
    Local size, quotient, cell(kCell);
    BuiltinGlobal_Get(mv::room_width, size);
    Builtin(f, bi::ceil, &w.v, Div(quotient, size, cell));
    BuiltinGlobal_Get(mv::room_height, size);
    Builtin(f, bi::ceil, &h.v, Div(quotient, size, cell));
}

// out := o_Controller_main.room_autotile.layers.<member>[slot].
void LayerTable_Element(const SlotRef& member, int32_t slot, Local& out) {
    Local state, layers, array;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    Member_Get(Struct_Of(state), mv::layers, layers);
    Member_Get(Struct_Of(layers), member, array);
    Element_Get(array, slot, out);
}

// out := the names of the eight variables stored for each prop, in row order (both prop
// scripts build this list).
void PropVariables(CompiledFrame& f, Local& out) {
    NewArray(f, &out.v, "depth", "x", "y", "image_index", "image_xscale", "image_yscale", "image_alpha",
             "image_angle");
}

// What the last tile load read of its cache file: the file's text and that text's
// "PROPS_ENV" member (undefined when it has none). The prop loader that follows it at every
// cached room start reads the same file: when the text it reads is this one, it takes the
// member from here instead of parsing the megabytes of tile grids a second time. Only texts
// are kept (no struct outlives a call); the prop loader forgets them once used.
struct LastTileRead {
    Local text, props;
};
LastTileRead& LastRead() {
    static LastTileRead* last = new LastTileRead;  // kept to the end of the process
    return *last;
}
void ForgetLastRead() {
    LastRead().text = Local().v;
    LastRead().props = Local().v;
}

bool SameText(const RValue& a, const RValue& b) {
    if (Value_Kind(&a) != VALUE_STRING || Value_Kind(&b) != VALUE_STRING) return false;
    if (a.str == b.str) return true;
    const size_t length = String_Length(a.str);
    return a.str != nullptr && b.str != nullptr && length == String_Length(b.str) &&
           std::memcmp(a.str->text, b.str->text, length) == 0;
}

// data := the struct that text, the whole text of the open file, holds (json_parse, as
// file_to_json does), and the file is closed. False, with a warning naming the file, when the
// text does not parse as an object.
bool ParseCache(CompiledFrame& f, const RValue& file, const RValue& path, const RValue& text, Local& data) {
    Local closed, why, isStruct;
    bool read = false;
    try {
        ScriptTryScope scope;
        Builtin(f, bi::json_parse, &data.v, text);
        Builtin(f, bi::is_struct, &isStruct.v, data);
        read = isStruct.Truthy();
        if (!read) Value_SetString(&why.v, "it holds no object");
    } catch (QBQVLException& e) {
        Value_SetString(&why.v, e.what());
    }
    Builtin(f, bi::file_text_close, &closed.v, file);
    if (!read) Script(f, qvl_Script_log_warning, nullptr, "Room tile cache", path, "refused:", why);
    return read;
}

// text := the open file's whole text and data := the struct it holds (file_to_json), and the
// file is closed. False as ParseCache.
bool ReadCache(CompiledFrame& f, const RValue& file, const RValue& path, Local& text, Local& data) {
    Script(f, qvl_Script_file_text_read_whole, &text.v, file);
    return ParseCache(f, file, path, text, data);
}

// The first steps of both prop scripts: the room's cache file (path) opened for reading
// (file) and the list of the eight variable names built. False when there is no cache file.
bool OpenPropsCache(CompiledFrame& f, const RValue& room, Local& path, Local& variables, Local& file) {
    f.line(1);
    if (!AutotileCache_Path(f, room, path)) return false;
    Builtin(f, bi::file_text_open_read, &file.v, path);
    PropVariables(f, variables);
    f.line(2);
    return !Value_EqualsInt(&file.v, -1);
}

// The first three steps of both prop scripts: OpenPropsCache, then the file's struct read
// into data (the file closed). False when nothing else is to happen: no cache file, or one
// that does not parse.
bool ReadPropsCache(CompiledFrame& f, const RValue& room, Local& path, Local& variables, Local& data) {
    Local file, text;
    if (!OpenPropsCache(f, room, path, variables, file)) return false;
    f.line(3);
    return ReadCache(f, file, path, text, data);
}

// As ReadPropsCache for the prop loader, which only needs the "PROPS_ENV" member: stored :=
// that member (undefined when the file has none). A file whose text is the one the tile load
// just parsed is not parsed again.
bool ReadStoredProps(CompiledFrame& f, const RValue& room, Local& path, Local& variables, Local& stored) {
    Local file, text, data, closed;
    if (!OpenPropsCache(f, room, path, variables, file)) return false;
    f.line(3);
    LastTileRead& last = LastRead();
    Script(f, qvl_Script_file_text_read_whole, &text.v, file);
    if (SameText(text.v, last.text.v)) {
        Builtin(f, bi::file_text_close, &closed.v, file);
        stored = last.props;
        ForgetLastRead();
        return true;
    }
    ForgetLastRead();
    if (!ParseCache(f, file, path, text, data)) return false;
    f.line(4);
    Builtin(f, bi::variable_struct_get, &stored.v, data, "PROPS_ENV");
    return true;
}

// The text replaces the whole file at path.
void WriteCache(CompiledFrame& f, const RValue& path, const RValue& data) {
    Local text, file;
    Builtin(f, bi::json_stringify, &text.v, data);
    Builtin(f, bi::file_text_open_write, &file.v, path);
    Builtin(f, bi::file_text_write_string, nullptr, file, text);
    Builtin(f, bi::file_text_close, nullptr, file);
}

// A cached tile index goes into the cell through the cell writer with its defaults: only the
// index bits change, so a mirror bit already in the cell stays.
void WriteTile(CompiledFrame& f, const RValue& tilemap, int32_t x, int32_t y, const RValue& index) {
    Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, x, y, index);
}

bool IsNumber(const RValue& v) {
    const uint32_t kind = Value_Kind(&v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// True when the name names the prop object or an object derived from it.
bool IsPropName(CompiledFrame& f, const RValue& name, const RValue& prop, Local& object) {
    if (Value_Kind(&name) != VALUE_STRING) return false;
    Local type, derived;
    Builtin(f, bi::asset_get_type, &type.v, name);
    if (!Value_EqualsInt(&type.v, kAssetObject)) return false;
    Builtin(f, bi::asset_get_index, &object.v, name);
    if (Value_Equals(&object.v, &prop)) return true;
    Builtin(f, bi::object_is_ancestor, &derived.v, object, prop);
    return derived.Truthy();
}

}  // namespace

bool AutotileCache_Path(CompiledFrame& f, const RValue& room, Local& out) {
    Local area, name, folder("DATA/ROOMS/"), extension(".rm"), path;
    BuiltinGlobal_Get(mv::game_save_id, area);
    if (Value_Kind(&area.v) != VALUE_STRING || area.v.str == nullptr || String_Length(area.v.str) == 0)
        return false;
    Builtin(f, bi::room_get_name, &name.v, room);
    Add(path, area, folder);
    Add(path, path, name);
    out = Add(path, path, extension);
    return true;
}

bool AutotileCache_Exists(CompiledFrame& f, const RValue& room) {
    Local path, exists;
    if (!AutotileCache_Path(f, room, path)) return false;
    Builtin(f, bi::file_exists, &exists.v, path);
    return exists.Truthy();
}

// autotile_save_room(room, names): a new cache file for the room with, for each named layer
// the room has, the grid text of its tile indices (W x H cells of the current room, without
// mirror, flip and rotate bits; the tilemap's extra column and row are not kept). Written
// also when no layer was found (an object without members).
RValue* qvl_Script_autotile_save_room(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_save_room", self, other, result, argc, args, 2);
    Local path, w, h, data, names, count, name, layer, tilemap, columns, rows, grid, tile, index, text;
    f.line(1);
    names = f.arg(1);
    if (!AutotileCache_Path(f, f.arg(0), path)) return result;
    RoomCells(f, w, h);
    f.line(2);
    Builtin(f, bi::json_parse, &data.v, "{}");
    for (int32_t i = 0;; ++i) {
        f.line(3);
        Script(f, qvl_Script_size, &count.v, names);
        if (!Value_GreaterInt(&count.v, i)) break;
        Element_Get(names, i, name);
        Builtin(f, bi::layer_get_id, &layer.v, name);
        if (Value_EqualsInt(&layer.v, -1)) continue;
        Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
        Builtin(f, bi::ds_grid_create, &grid.v, w, h);
        // A layer without a tilemap keeps the grid's empty cells; a tilemap smaller than the
        // room is read where it has cells.
        if (!Value_EqualsInt(&tilemap.v, -1)) {
            Builtin(f, bi::tilemap_get_width, &columns.v, tilemap);
            Builtin(f, bi::tilemap_get_height, &rows.v, tilemap);
            const int32_t xs = std::min(Value_AsInt32(&w.v), Value_AsInt32(&columns.v));
            const int32_t ys = std::min(Value_AsInt32(&h.v), Value_AsInt32(&rows.v));
            for (int32_t x = 0; x < xs; ++x) {
                for (int32_t y = 0; y < ys; ++y) {
                    Builtin(f, bi::tilemap_get, &tile.v, tilemap, x, y);
                    Builtin(f, bi::tile_get_index, &index.v, tile);
                    Builtin(f, bi::ds_grid_set, nullptr, grid, x, y, index);
                }
            }
        }
        Builtin(f, bi::ds_grid_write, &text.v, grid);
        Builtin(f, bi::variable_struct_set, nullptr, data, name, text);
        Builtin(f, bi::ds_grid_destroy, nullptr, grid);
    }
    f.line(4);
    WriteCache(f, path, data);
    return result;
}

// autotile_load_room(names, room): the named layers filled from the room's cache file; a
// layer the room lacks is created empty (with a warning). True when the cache was used; false
// when there is none or it was refused (it does not parse, or a tile grid's size is not the
// room's: a warning), with no tile written, so that the caller paints the room.
RValue* qvl_Script_autotile_load_room(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_load_room", self, other, result, argc, args, 2);
    Local names, path, w, h, file, text, data, count, name, stored, isText, columns, rows, layer, tilemap, cell,
        depth, tileset;
    f.line(1);
    names = f.arg(0);
    if (!AutotileCache_Path(f, f.arg(1), path)) return ReturnBool(f, false);
    RoomCells(f, w, h);
    Builtin(f, bi::file_text_open_read, &file.v, path);
    if (Value_EqualsInt(&file.v, -1)) return ReturnBool(f, false);
    ForgetLastRead();
    if (!ReadCache(f, file, path, text, data)) return ReturnBool(f, false);
    LastRead().text = text;
    Builtin(f, bi::variable_struct_get, &LastRead().props.v, data, "PROPS_ENV");
    // Every grid is read and its size checked before any tile is written.
    Script(f, qvl_Script_size, &count.v, names);
    const int32_t n = Value_AsInt32(&count.v);
    std::vector<Local> grids(static_cast<size_t>(n > 0 ? n : 0));
    int32_t made = 0;
    auto destroyGrids = [&] {
        for (int32_t i = 0; i < made; ++i) Builtin(f, bi::ds_grid_destroy, nullptr, grids[i]);
    };
    for (int32_t i = 0; i < n; ++i) {
        f.line(2);
        Element_Get(names, i, name);
        Builtin(f, bi::ds_grid_create, &grids[i].v, w, h);
        made = i + 1;
        Builtin(f, bi::variable_struct_get, &stored.v, data, name);
        Builtin(f, bi::is_string, &isText.v, stored);
        if (!isText.Truthy()) continue;  // nothing stored for the layer: its grid stays empty
        Builtin(f, bi::ds_grid_read, nullptr, grids[i], stored);
        Builtin(f, bi::ds_grid_width, &columns.v, grids[i]);
        Builtin(f, bi::ds_grid_height, &rows.v, grids[i]);
        if (!Value_Equals(&columns.v, &w.v) || !Value_Equals(&rows.v, &h.v)) {
            Script(f, qvl_Script_log_warning, nullptr, "Room tile cache", path, "refused: layer", name,
                   "holds", columns, "x", rows, "cells, the room", w, "x", h);
            ForgetLastRead();
            destroyGrids();
            return ReturnBool(f, false);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        f.line(2);
        Element_Get(names, i, name);
        Builtin(f, bi::layer_get_id, &layer.v, name);
        if (!Value_EqualsInt(&layer.v, -1)) {
            Script(f, qvl_Script_log_write, nullptr, "Layer", name, "loaded from file!");
            Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
            const int32_t xs = Value_AsInt32(&w.v), ys = Value_AsInt32(&h.v);
            for (int32_t x = 0; x < xs; ++x) {
                for (int32_t y = 0; y < ys; ++y) {
                    Builtin(f, bi::ds_grid_get, &cell.v, grids[i], x, y);
                    if (IsNumber(cell.v) && Value_AsReal(&cell.v) > 0) WriteTile(f, tilemap, x, y, cell);
                }
            }
        } else {
            f.line(3);
            Script(f, qvl_Script_log_warning, nullptr, "Cannot find", name,
                   "layer previously created.\nCreating a new one.");
            LayerTable_Element(mv::depth, i, depth);
            LayerTable_Element(mv::tilemap, i, tileset);
            Script(f, qvl_Script_autotile_set_layer, nullptr, static_cast<double>(i), name, depth, tileset);
        }
    }
    destroyGrids();
    return ReturnBool(f, true);
}

// autotile_save_props(room, object): the instances of the prop object (its derived objects
// included) stored in the room's existing cache file as "PROPS_ENV", one grid column each:
// the object's name, then the eight variables. Nothing without a cache file or a prop.
RValue* qvl_Script_autotile_save_props(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_save_props", self, other, result, argc, args, 2);
    const RValue& object = f.arg(1);
    Local path, variables, data, count, grid, inst, kind, name, value, text;
    if (!ReadPropsCache(f, f.arg(0), path, variables, data)) return result;
    f.line(4);
    Builtin(f, bi::instance_number, &count.v, object);
    const int32_t n = Value_AsInt32(&count.v);
    if (n <= 0) return result;
    f.line(5);
    Builtin(f, bi::ds_grid_create, &grid.v, static_cast<double>(n),
            static_cast<double>(kPropVariableCount + 1));
    for (int32_t i = 0; i < n; ++i) {
        Builtin(f, bi::instance_find, &inst.v, object, i);
        Member_Get(Instance_Of(f, inst.v), mv::object_index, kind);
        Builtin(f, bi::object_get_name, &name.v, kind);
        Builtin(f, bi::ds_grid_set, nullptr, grid, i, 0, name);
        for (int32_t j = 0; j < kPropVariableCount; ++j) {
            Element_Get(variables, j, name);
            Builtin(f, bi::variable_instance_get, &value.v, inst, name);
            Builtin(f, bi::ds_grid_set, nullptr, grid, i, j + 1, value);
        }
    }
    f.line(6);
    Builtin(f, bi::ds_grid_write, &text.v, grid);
    Builtin(f, bi::variable_struct_set, nullptr, data, "PROPS_ENV", text);
    WriteCache(f, path, data);
    Builtin(f, bi::ds_grid_destroy, nullptr, grid);
    return result;
}

// autotile_load_props(room, object): the props stored in the room's cache file created again,
// each at (0, 0) and depth 0 (its Create event runs there), then given its eight variables in
// row order. A column is skipped (with a warning) unless its name is the object given or one
// derived from it and its eight values are numbers.
RValue* qvl_Script_autotile_load_props(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_load_props", self, other, result, argc, args, 2);
    const RValue& prop = f.arg(1);
    Local path, variables, stored, isText, grid, undefined, columns, name, object, inst, value;
    if (!ReadStoredProps(f, f.arg(0), path, variables, stored)) return result;
    f.line(4);
    Builtin(f, bi::is_string, &isText.v, stored);
    if (!isText.Truthy()) return result;
    f.line(5);
    Builtin(f, bi::ds_grid_create, &grid.v, kPropColumns, static_cast<double>(kPropVariableCount + 1));
    Value_SetUndefined(&undefined.v);
    Builtin(f, bi::ds_grid_clear, nullptr, grid, undefined);
    Builtin(f, bi::ds_grid_read, nullptr, grid, stored);
    Builtin(f, bi::ds_grid_width, &columns.v, grid);
    const int32_t n = Value_AsInt32(&columns.v);
    for (int32_t i = 0; i < n; ++i) {
        f.line(6);
        Builtin(f, bi::ds_grid_get, &name.v, grid, i, 0);
        if (IsUndefined(name.v)) continue;
        bool numbers = true;
        for (int32_t j = 0; j < kPropVariableCount && numbers; ++j) {
            Builtin(f, bi::ds_grid_get, &value.v, grid, i, j + 1);
            numbers = IsNumber(value.v);
        }
        if (!IsPropName(f, name.v, prop, object) || !numbers) {
            Script(f, qvl_Script_log_warning, nullptr, "Room tile cache: prop", i, "skipped:", name);
            continue;
        }
        Builtin(f, bi::instance_create_depth, &inst.v, 0.0, 0.0, 0.0, object);
        for (int32_t j = 0; j < kPropVariableCount; ++j) {
            Local variable;
            Element_Get(variables, j, variable);
            Builtin(f, bi::ds_grid_get, &value.v, grid, i, j + 1);
            Builtin(f, bi::variable_instance_set, nullptr, inst, variable, value);
        }
    }
    f.line(7);
    Builtin(f, bi::ds_grid_destroy, nullptr, grid);
    return result;
}
