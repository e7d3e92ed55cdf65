// The tilemap and tile built-ins (registered by Layer_Register after the element rows).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "background/background.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_layer.h"
#include "function/function_layer_support.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_tilemap.h"
#include "graphics_api/view.h"
#include "object/instance.h"
#include "room/layer.h"
#include "room/layer_target.h"
#include "room/room_state.h"

namespace {

// The tilemap of argument 0 after the count test; null (after the not-found warning when
// warn) when the handler has nothing more to do. onLayer: a tilemap on no layer is missing.
CLayerElement* TilemapOf(const char* name, int32_t expected, RValue* result, int argc, RValue* args,
                         bool warn, bool onLayer = false) {
    // A wrong count ends here, before the lookup, so it never produces the not-found warning as
    // well.
    if (!LayerArgs_Begin(name, expected, result, argc)) return nullptr;
    CLayer* layer = nullptr;
    CLayerElement* tilemap =
        LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, LAYER_ELEMENT_TILEMAP, &layer);
    if (tilemap != nullptr && onLayer && layer == nullptr) tilemap = nullptr;
    if (tilemap == nullptr && warn) DebugConsole_Printf("%s() - couldn't find specified tilemap\n", name);
    return tilemap;
}

// All three tests are needed before a cell is indexed: a map created with a zero or negative size
// has no cells pointer set, and the sizes are used as array bounds.
bool HasCells(const CLayerElement* t) {
    return t->cells != nullptr && t->width > 0 && t->height > 0;
}

// True when the tile index (through both masks) lies inside the tile set's count; a missing
// tile set passes.
bool TileIndexFits(const CLayerElement* t, uint32_t tile) {
    // Only index bits that survive the map's mask and the global mask are compared. With 16 tiles,
    // index 15 passes and 16 fails, but if a mask clears the bit worth 16, that same value becomes
    // 0 and passes.
    const CBackground* set = Background_Get(t->tileSet);
    if (set == nullptr) return true;
    const uint32_t index = tile & t->tileMask & Tilemap_GetGlobalMask() & TILE_INDEX_MASK;
    return index < static_cast<uint32_t>(set->tileCount);
}

// The arguments are layer, x, y, tile set, width and height. The layer is resolved first, and a
// failure there has already been reported.
FUNCTION_HANDLER(F_LayerTilemapCreate) {
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    if (!LayerArgs_CreatorLayer("layer_tilemap_create", 6, result, argc, args,
                                "layer_tilemap_create() - could not find specified layer in current room\n",
                                MissingLayerReport::Error, &room, &layer))
        return;
    const int32_t width = Builtin_Int32(argc, args, 4);
    const int32_t height = Builtin_Int32(argc, args, 5);
    // A script can ask for any size: negative sizes make an empty map and a size beyond the
    // cell cap is refused rather than allocated.
    const int64_t cells = int64_t{std::max(width, 0)} * std::max(height, 0);
    // The product is computed in 64 bits so that the cap can catch it: 70000 by 70000 is
    // 4,900,000,000 cells, which would overflow an int32_t before the comparison.
    if (cells > TILEMAP_MAX_CELLS) {
        Runtime_Error("layer_tilemap_create() - tilemap too large (%d by %d)", width, height);
        return;
    }
    // The element is made only after the size has been accepted, so the refusal above leaves
    // nothing to free.
    CLayerElement* t = LayerElement_New(LAYER_ELEMENT_TILEMAP);
    t->tileSet = Builtin_Int32(argc, args, 3);
    t->x = Builtin_Float(argc, args, 1);
    t->y = Builtin_Float(argc, args, 2);
    t->width = std::max(width, 0);
    t->height = std::max(height, 0);
    if (cells > 0) {
        // The cells start as 0, which is the empty tile. The pointer is taken after assign because
        // assign can move the storage; anything that resizes cellStorage later must set cells
        // again.
        t->cellStorage.assign(static_cast<size_t>(cells), 0);
        t->cells = t->cellStorage.data();
    }
    // The element is complete before it joins the layer. The last argument tells whether the room
    // is the one now running, since a script can target another room.
    Value_SetReal(result, Layer_AddElement(room, layer, t, room == g_CurrentRoom));
}

FUNCTION_HANDLER(F_LayerTilemapDestroy) {
    if (!LayerArgs_Begin("layer_tilemap_destroy", 1, result, argc)) return;
    // With no target room there is nothing to delete from, and the call ends silently.
    if (CRoom* room = Layer_GetTargetRoom())
        Layer_DeleteElement(room, Builtin_Int32(argc, args, 0), true, false);
}

FUNCTION_HANDLER(F_LayerTilemapExists) {
    if (!LayerArgs_Begin("layer_tilemap_exists", 2, result, argc)) return;
    // Stored before the layer lookup so that a missing layer answers false as well as logging.
    Value_SetReal(result, 0.0);
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    if (layer == nullptr)
        return DebugConsole_Printf("layer_tilemap_exists() - specified tilemap not found\n");
    LayerResult_FirstElementIsKind(result, layer, Builtin_Int32(argc, args, 1), LAYER_ELEMENT_TILEMAP);
}

// Finds the tilemap through its name: the layer's first element that has the same name as the
// layer, ignoring case.
FUNCTION_HANDLER(F_LayerTilemapGetId) {
    if (!LayerArgs_Begin("layer_tilemap_get_id", 1, result, argc)) return;
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    if (layer == nullptr)
        return DebugConsole_Printf("layer_tilemap_get_id() - specified tilemap not found\n");
    // A layer without a name can't match anything, and strcasecmp must not be given null.
    if (layer->name == nullptr) return;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
        if (e->name == nullptr || strcasecmp(e->name, layer->name) != 0) continue;
        if (e->kind == LAYER_ELEMENT_TILEMAP) Value_SetReal(result, e->id);
        // The search ends at the first name match even when that element is of another kind; a
        // tilemap further down the list with the same name is not reported.
        return;
    }
}

// Changes only the stored tile set index. The cells keep their data, and a missing tilemap is
// ignored without a warning, as in the position setters.
FUNCTION_HANDLER(F_TilemapTileset) {
    if (CLayerElement* t = TilemapOf("tilemap_tileset", 2, result, argc, args, false))
        t->tileSet = Builtin_Int32(argc, args, 1);
}
// The position is relative to the layer: the pixel lookups add the layer's own x to it.
FUNCTION_HANDLER(F_TilemapX) {
    if (CLayerElement* t = TilemapOf("tilemap_x", 2, result, argc, args, false))
        t->x = Builtin_Float(argc, args, 1);
}
FUNCTION_HANDLER(F_TilemapY) {
    if (CLayerElement* t = TilemapOf("tilemap_y", 2, result, argc, args, false))
        t->y = Builtin_Float(argc, args, 1);
}
FUNCTION_HANDLER(F_TilemapGetTileset) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_tileset", 1, result, argc, args, false))
        Value_SetReal(result, t->tileSet);
}
// Returns the offset within the layer, so on a layer at x 100 a map at x 20 reports 20, not 120.
FUNCTION_HANDLER(F_TilemapGetX) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_x", 1, result, argc, args, false))
        Value_SetReal(result, t->x);
}
FUNCTION_HANDLER(F_TilemapGetY) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_y", 1, result, argc, args, false))
        Value_SetReal(result, t->y);
}
// The width is in cells. The width in pixels is this times the tile width: 40 cells of 16 pixels
// span 640.
FUNCTION_HANDLER(F_TilemapGetWidth) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_width", 1, result, argc, args, false))
        Value_SetReal(result, t->width);
}
FUNCTION_HANDLER(F_TilemapGetHeight) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_height", 1, result, argc, args, false))
        Value_SetReal(result, t->height);
}

// Shared by the width and height queries. A missing tilemap is silent here, but a tilemap whose
// tile set can't be found raises a script error.
void TileSize(const char* name, bool height, RValue* result, int argc, RValue* args) {
    const CLayerElement* t = TilemapOf(name, 1, result, argc, args, false);
    if (t == nullptr) return;
    const CBackground* set = Background_Get(t->tileSet);
    if (set == nullptr) return Runtime_Error("%s() - could not find tileset for this map", name);
    Value_SetReal(result, height ? set->tileHeight : set->tileWidth);
}
FUNCTION_HANDLER(F_TilemapGetTileWidth) {
    TileSize("tilemap_get_tile_width", false, result, argc, args);
}
FUNCTION_HANDLER(F_TilemapGetTileHeight) {
    TileSize("tilemap_get_tile_height", true, result, argc, args);
}
FUNCTION_HANDLER(F_TilemapGetFrame) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_frame", 1, result, argc, args, true))
        Value_SetReal(result, t->animationFrame);
}
// Goes through Tilemap_Resize rather than writing the field, because the cell storage has to match
// width times height. The other dimension is passed unchanged.
FUNCTION_HANDLER(F_TilemapSetWidth) {
    if (CLayerElement* t = TilemapOf("tilemap_set_width", 2, result, argc, args, false))
        Tilemap_Resize(t, Builtin_Int32(argc, args, 1), t->height);
}
FUNCTION_HANDLER(F_TilemapSetHeight) {
    if (CLayerElement* t = TilemapOf("tilemap_set_height", 2, result, argc, args, false))
        Tilemap_Resize(t, t->width, Builtin_Int32(argc, args, 1));
}
// The mask is not applied to the stored cells; it takes part when a tile is checked, so changing
// it loses no tile data.
FUNCTION_HANDLER(F_TilemapSetMask) {
    if (CLayerElement* t = TilemapOf("tilemap_set_mask", 2, result, argc, args, true))
        t->tileMask = Builtin_UInt32(argc, args, 1);
}
FUNCTION_HANDLER(F_TilemapGetMask) {
    if (const CLayerElement* t = TilemapOf("tilemap_get_mask", 1, result, argc, args, true))
        Result_SetUInt32(result, t->tileMask);
}
// This mask belongs to no single tilemap: it is combined with each map's own mask in
// TileIndexFits.
FUNCTION_HANDLER(F_TilemapSetGlobalMask) {
    if (LayerArgs_Begin("tilemap_set_global_mask", 1, result, argc))
        Tilemap_SetGlobalMask(Builtin_UInt32(argc, args, 0));
}
// Takes no arguments and makes no count test, so the result is written on every call.
FUNCTION_HANDLER(F_TilemapGetGlobalMask) {
    Result_SetUInt32(result, Tilemap_GetGlobalMask());
}

FUNCTION_HANDLER(F_TilemapGet) {
    const CLayerElement* t = TilemapOf("tilemap_get", 3, result, argc, args, true);
    if (t == nullptr) return;
    if (!HasCells(t)) return Runtime_Error("tilemap_get() - tilemap element corrupted");
    const int32_t cx = Builtin_Int32(argc, args, 1);
    const int32_t cy = Builtin_Int32(argc, args, 2);
    // A cell outside the map is not an error: the call ends without a message and the result stays
    // as the count test left it.
    if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
    // Cells are stored row by row: in a map 10 wide, cell (3, 2) is at 2 * 10 + 3 = 23. The value
    // is returned as stored, with no mask applied.
    Result_SetUInt32(result, t->cells[static_cast<size_t>(cy) * t->width + cx]);
}

FUNCTION_HANDLER(F_TilemapSet) {
    // This handler makes its own count test instead of using LayerArgs_Begin, so false is stored
    // first to cover each early return.
    Value_SetBool(result, false);
    if (argc != 4) return Runtime_ErrorText("tilemap_set() - wrong number of arguments\n");
    CLayerElement* t = LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, LAYER_ELEMENT_TILEMAP);
    if (t == nullptr) return DebugConsole_Printf("tilemap_set() - couldn't find specified tilemap\n");
    // An empty map is only logged here, while tilemap_get raises an error for it.
    if (!HasCells(t)) return DebugConsole_Printf("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    // The tile comes before the cell position in the arguments. The cast keeps the bit pattern, so
    // a negative number from a script still carries its flag bits.
    const uint32_t tile = static_cast<uint32_t>(Builtin_Int32(argc, args, 1));
    // Null means there is no such cell to write, and the call ends with false and no message.
    TileData* cell = Tilemap_CellForWrite(t, Builtin_Int32(argc, args, 2), Builtin_Int32(argc, args, 3));
    if (cell == nullptr) return;
    // The check looks at the masked index, but the tile is stored whole, so bits hidden by a mask
    // come back if the mask is widened later.
    if (!TileIndexFits(t, tile))
        return DebugConsole_Printf("tilemap_set() - tile index outside tile set size\n");
    *cell = tile;
    Value_SetBool(result, true);
}

// The cell under room point (x, y) of a tilemap on a layer with a tile set; false when the
// point is outside it (or after the errors of a map without cells or tile set).
bool CellAtPixel(const char* name, const CLayerElement* t, const CLayer* layer, float x, float y,
                 bool newline, int32_t* cx, int32_t* cy) {
    const char* end = newline ? "\n" : "";
    // This test also protects the clamps below, which need width - 1 and height - 1 to be at least
    // 0.
    if (!HasCells(t)) {
        Runtime_Error("%s() - tilemap element corrupted%s", name, end);
        return false;
    }
    const CBackground* set = Background_Get(t->tileSet);
    // The tile sizes must be positive because their reciprocals are taken below.
    if (set == nullptr || set->tileWidth <= 0 || set->tileHeight <= 0) {
        Runtime_Error("%s() - could not find tileset for this map%s", name, end);
        return false;
    }
    // The map's origin in the room is its own position plus the layer's. With x 100, map x 20 and
    // layer x 16, dx is 64, which in tiles 32 wide is column 2.
    const float dx = x - (t->x + layer->x);
    const float dy = y - (t->y + layer->y);
    // Multiplied as floats, so a large map can't overflow an integer here.
    const float pixelWidth = static_cast<float>(set->tileWidth) * static_cast<float>(t->width);
    const float pixelHeight = static_cast<float>(set->tileHeight) * static_cast<float>(t->height);
    // Written as a negated range test so that a NaN coordinate is rejected too, as each comparison
    // with NaN is false. It has to come before the conversions to int32_t, which are undefined for
    // values out of range. The clamps then catch rounding: a dx just below the right edge can
    // reach width after the multiplication.
    if (!(dx >= 0 && dx < pixelWidth && dy >= 0 && dy < pixelHeight)) return false;
    *cx = std::clamp(static_cast<int32_t>(std::floor(dx * (1.0f / set->tileWidth))), 0, t->width - 1);
    *cy = std::clamp(static_cast<int32_t>(std::floor(dy * (1.0f / set->tileHeight))), 0, t->height - 1);
    return true;
}

// The shared start of the pixel functions: the tilemap on a layer and its cell under the
// point of arguments (first, first + 1).
CLayerElement* TilemapAtPixel(const char* name, int32_t expected, RValue* result, int argc, RValue* args,
                              int first, bool setter, int32_t* cx, int32_t* cy) {
    if (!LayerArgs_Begin(name, expected, result, argc)) return nullptr;
    // Stored after the count test and before the lookup, so a missing map or a point outside it
    // gives the setter false. The getters keep what the count test left.
    if (setter) Value_SetBool(result, false);  // the setter's default
    CLayer* layer = nullptr;
    CLayerElement* t = LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, LAYER_ELEMENT_TILEMAP, &layer);
    // A tilemap on no layer counts as missing, because the layer's position is needed to place it.
    if (t == nullptr || layer == nullptr) {
        DebugConsole_Printf("%s() - couldn't find specified tilemap\n", name);
        return nullptr;
    }
    // first is 1 for the getters and 2 for the setter, whose argument 1 is the tile.
    const float x = Builtin_Float(argc, args, first);
    const float y = Builtin_Float(argc, args, first + 1);
    // The setter's error texts end in a line feed.
    return CellAtPixel(name, t, layer, x, y, setter, cx, cy) ? t : nullptr;
}

// The cell can be read without another range test, since a non-null map comes with cx and cy
// already clamped inside it.
FUNCTION_HANDLER(F_TilemapGetAtPixel) {
    int32_t cx = 0, cy = 0;
    if (const CLayerElement* t =
            TilemapAtPixel("tilemap_get_at_pixel", 3, result, argc, args, 1, false, &cx, &cy))
        Result_SetUInt32(result, t->cells[static_cast<size_t>(cy) * t->width + cx]);
}

FUNCTION_HANDLER(F_TilemapSetAtPixel) {
    int32_t cx = 0, cy = 0;
    CLayerElement* t = TilemapAtPixel("tilemap_set_at_pixel", 4, result, argc, args, 2, true, &cx, &cy);
    if (t == nullptr) return;
    const uint32_t tile = static_cast<uint32_t>(Builtin_Int32(argc, args, 1));
    if (!TileIndexFits(t, tile))
        return DebugConsole_Printf("tilemap_set_at_pixel() - tile index outside tile set count\n");
    // The position is known to be inside, but the write still asks Tilemap_CellForWrite, as the
    // other writers do, and reports true only if it gets a cell.
    if (TileData* cell = Tilemap_CellForWrite(t, cx, cy)) {
        *cell = tile;
        Value_SetBool(result, true);
    }
}

// A point outside the map gives no column, and the result stays as the count test left it.
FUNCTION_HANDLER(F_TilemapGetCellXAtPixel) {
    int32_t cx = 0, cy = 0;
    if (TilemapAtPixel("tilemap_get_cell_x_at_pixel", 3, result, argc, args, 1, false, &cx, &cy))
        Value_SetReal(result, cx);
}

FUNCTION_HANDLER(F_TilemapGetCellYAtPixel) {
    int32_t cx = 0, cy = 0;
    if (TilemapAtPixel("tilemap_get_cell_y_at_pixel", 3, result, argc, args, 1, false, &cx, &cy))
        Value_SetReal(result, cy);
}

FUNCTION_HANDLER(F_TilemapClear) {
    if (!LayerArgs_Begin("tilemap_clear", 2, result, argc)) return;
    CLayer* layer = nullptr;
    CLayerElement* t = LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, LAYER_ELEMENT_TILEMAP, &layer);
    // A missing tilemap, or one on no layer, is ignored without a message, unlike in tilemap_set.
    if (t == nullptr || layer == nullptr) return;
    if (!HasCells(t)) return Runtime_Error("tilemap_clear() - tilemap element corrupted");
    const TileData tile = static_cast<uint32_t>(Builtin_Int32(argc, args, 1));
    // The rows lie one after another, so the address of cell (0, 0) is the start of the whole
    // block and one fill covers width * height cells. The product is taken in size_t.
    if (TileData* first = Tilemap_CellForWrite(t, 0, 0))
        std::fill(first, first + static_cast<size_t>(t->width) * t->height, tile);
}

// ---- Tile data ---------------------------------------------------------------------------

// The tile data of argument 0 after the count test with the given wrong-count name.
bool TileArg(const char* countName, int32_t expected, RValue* result, int argc, RValue* args,
             uint32_t* tile) {
    // countName serves only the count test; the tile_get functions pass a name that differs from
    // the one in their row. tile is written only when the count is right.
    if (!LayerArgs_Begin(countName, expected, result, argc)) return false;
    *tile = static_cast<uint32_t>(Builtin_Int32(argc, args, 0));
    return true;
}
// Tiles go back to scripts as signed numbers, matching how they are read: a tile with just the top
// bit set returns as -2147483648 and reads back to the same bits.
void ReturnTile(RValue* result, uint32_t tile) {
    Value_SetReal(result, static_cast<int32_t>(tile));
}

FUNCTION_HANDLER(F_TileSetEmpty) {
    uint32_t tile = 0;
    // Clears the index and keeps the other bits, so an emptied tile still has its mirror, flip and
    // rotate flags.
    if (TileArg("tile_set_empty", 1, result, argc, args, &tile)) ReturnTile(result, tile & ~TILE_INDEX_MASK);
}
FUNCTION_HANDLER(F_TileSetIndex) {
    uint32_t tile = 0;
    // The old index has to be cleared first: merging index 2 into index 5 without that would give
    // 7.
    if (TileArg("tile_set_index", 2, result, argc, args, &tile))
        ReturnTile(result, (tile & ~TILE_INDEX_MASK) | static_cast<uint32_t>(Builtin_Int32(argc, args, 1)));
}
// Shared by the mirror, flip and rotate setters; only the given bit changes. The switch is above
// 0.5, so 1 sets the bit, while 0.5 and 0 clear it.
void SetTileBit(const char* name, uint32_t bit, RValue* result, int argc, RValue* args) {
    uint32_t tile = 0;
    if (!TileArg(name, 2, result, argc, args, &tile)) return;
    ReturnTile(result, Builtin_Float(argc, args, 1) > 0.5f ? tile | bit : tile & ~bit);
}
FUNCTION_HANDLER(F_TileSetMirror) {
    SetTileBit("tile_set_mirror", TILE_MIRROR, result, argc, args);
}
FUNCTION_HANDLER(F_TileSetFlip) {
    SetTileBit("tile_set_flip", TILE_FLIP, result, argc, args);
}
FUNCTION_HANDLER(F_TileSetRotate) {
    SetTileBit("tile_set_rotate", TILE_ROTATE, result, argc, args);
}
FUNCTION_HANDLER(F_TileGetEmpty) {
    uint32_t tile = 0;
    // Only the index decides: a tile with index 0 is empty even when its mirror or flip bit is
    // set.
    if (TileArg("tilemap_tile_get_empty", 1, result, argc, args, &tile))
        Value_SetReal(result, (tile & TILE_INDEX_MASK) == 0 ? 1.0 : 0.0);
}
FUNCTION_HANDLER(F_TileGetIndex) {
    uint32_t tile = 0;
    if (TileArg("tilemap_tile_get_index", 1, result, argc, args, &tile))
        Value_SetReal(result, tile & TILE_INDEX_MASK);
}
// The bit is turned into 1 or 0, so scripts never see its raw value.
void GetTileBit(const char* countName, uint32_t bit, RValue* result, int argc, RValue* args) {
    uint32_t tile = 0;
    if (TileArg(countName, 1, result, argc, args, &tile))
        Value_SetReal(result, (tile & bit) != 0 ? 1.0 : 0.0);
}
FUNCTION_HANDLER(F_TileGetMirror) {
    GetTileBit("tilemap_tile_get_mirror", TILE_MIRROR, result, argc, args);
}
FUNCTION_HANDLER(F_TileGetFlip) {
    GetTileBit("tilemap_tile_get_flip", TILE_FLIP, result, argc, args);
}
FUNCTION_HANDLER(F_TileGetRotate) {
    GetTileBit("tilemap_tile_get_rotate", TILE_ROTATE, result, argc, args);
}

// ---- Immediate drawing ---------------------------------------------------------------------

// The depth draw_tile and draw_tilemap draw at: the forced one, else the caller's.
float ImmediateDepth(QBObjectBase* self) {
    // The forced depth is used as it is. Only the object's own depth is limited, so 20000 draws at
    // 16000.
    if (Layer_IsDrawDepthForced()) return Layer_GetForcedDrawDepth();
    return std::clamp(Object_GetDepth(self), -16000.0f, 16000.0f);
}

// Argument 0 is a tile set, not a tilemap, so there are no map or global masks to apply to the
// index.
FUNCTION_HANDLER(F_DrawTile) {
    if (!LayerArgs_Begin("draw_tile", 5, result, argc)) return;
    const CBackground* set = Background_Get(Builtin_Int32(argc, args, 0));
    if (set == nullptr) return DebugConsole_Printf("draw_tile() - couldn't find specified tilemap\n");
    const uint32_t tile = static_cast<uint32_t>(Builtin_Int32(argc, args, 1));
    // A negative count is raised to 0 before the cast, since it would otherwise turn into a huge
    // unsigned number and let any index through. A set with no tiles refuses every tile.
    if ((tile & TILE_INDEX_MASK) >= static_cast<uint32_t>(std::max(set->tileCount, 0)))
        return DebugConsole_Printf("draw_tile() - tile index outside tile set count\n");
    const float frame = static_cast<float>(Builtin_Int32(argc, args, 2));
    Tile_Draw(Builtin_Int32(argc, args, 0), tile, frame, Builtin_Float(argc, args, 3),
              Builtin_Float(argc, args, 4), ImmediateDepth(self));
}

FUNCTION_HANDLER(F_DrawTilemap) {
    const CLayerElement* t = TilemapOf("draw_tilemap", 3, result, argc, args, true);
    if (t == nullptr) return;
    if (!HasCells(t)) return Runtime_Error("draw_tilemap() - tilemap element corrupted");
    // The map is drawn at the position given in the arguments, against the current view rectangle.
    // The same depth rule as draw_tile applies.
    Layer_DrawTilemap(GR_Get_View_Rect(), nullptr, *t, Builtin_Float(argc, args, 1),
                      Builtin_Float(argc, args, 2), ImmediateDepth(self));
}

// The number in each row is the argument count and repeats the count tested in the handler; change
// both together.
constexpr BuiltinRow kRows[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tilemap_clear", F_TilemapClear, 2},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 2},
    {"tilemap_set_height", F_TilemapSetHeight, 2},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},
    {"draw_tile", F_DrawTile, 5},
    {"draw_tilemap", F_DrawTilemap, 3},
};

}  // namespace

// The rows have static storage, so they stay valid after this call returns.
void TilemapFunctions_Register() {
    Function_AddRows(kRows);
}
