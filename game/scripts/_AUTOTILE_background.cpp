// Script asset _AUTOTILE, the background layers: when a room is tiled afresh, the back layer
// takes the background's layout turned by 180 degrees, and on each background layer the base
// tiles at the edges of filled areas become edge and corner tiles and some inner ones random
// variants.
//
// A background layer is walked in cells of its own tile size, W x H over the room (real
// numbers, not rounded), row by row; a neighbour outside that grid counts as filled.
#include "autotile.h"

namespace {

using autotile::Roll;

// The walked grid of a background tilemap.
struct Grid {
    double w = 0, h = 0;
};

// The grid of a background tilemap. A tilemap without a tile set has no tile size: the layer
// is skipped with a warning, and the room's other tile work goes on. A layer that does not
// exist gives no tilemap and no cells.
bool GridOf(CompiledFrame& f, const RValue& tilemap, const RValue& layerName, Grid& grid) {
    Local tw, th;
    try {
        ScriptTryScope scope;
        Builtin(f, bi::tilemap_get_tile_width, &tw.v, tilemap);
        Builtin(f, bi::tilemap_get_tile_height, &th.v, tilemap);
    } catch (QBQVLException&) {
        Script(f, qvl_Script_log_warning, nullptr, "Background layer", layerName,
               "has no tile set: its tiles are left as they are.");
        return false;
    }
    if (!(tw.Real() > 0 && th.Real() > 0)) return false;
    grid.w = autotile::RoomWidth() / tw.Real();
    grid.h = autotile::RoomHeight() / th.Real();
    return true;
}

// The tile index at cell (x, y) of the tilemap.
double IndexAt(CompiledFrame& f, const RValue& tilemap, double x, double y) {
    Local tile, index;
    Builtin(f, bi::tilemap_get, &tile.v, tilemap, x, y);
    return Builtin(f, bi::tile_get_index, &index.v, tile)->real;
}

// Every cell of the grid, row by row, top row first.
template <typename Visit>
void Walk(const Grid& grid, Visit visit) {
    for (double y = 0; y < grid.h; ++y)
        for (double x = 0; x < grid.w; ++x) visit(x, y);
}

// The tilemap of the named layer (its first tilemap element), -1 when there is none.
void TilemapOf(CompiledFrame& f, const RValue& name, Local& tilemap) {
    Local layer;
    Builtin(f, bi::layer_get_id, &layer.v, name);
    Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
}

// visit(x, y) for every base cell, row by row, of a script whose arguments are a layer name
// and a base tile (default 1): nothing with a base tile of -1, without such a layer, or when
// the layer's tilemap has no tile set.
template <typename Visit>
void WalkBaseCells(CompiledFrame& f, Local& tilemap, Grid& grid, Visit visit) {
    f.line(1);
    Default(f, 1, Local(1.0));
    const double base = Value_AsReal(&f.arg(1));
    if (base == -1) return;
    TilemapOf(f, f.arg(0), tilemap);
    if (!GridOf(f, tilemap, f.arg(0), grid)) return;
    f.line(2);
    Walk(grid, [&](double x, double y) {
        if (IndexAt(f, tilemap, x, y) == base) visit(x, y);
    });
}

// The edge or corner tile of a base cell by which of its four sides are filled (up, down,
// left, right as bits 3 to 0); two tiles are an even choice; 0 leaves the cell as it is.
struct Border {
    double tile, other;
};
constexpr Border kBorders[16] = {
    {14, 0},   // nothing filled
    {27, 0},   // right
    {28, 0},   // left
    {14, 0},   // left and right
    {25, 0},   // down
    {10, 12},  // down and right
    {11, 13},  // down and left
    {5, 0},    // all but up
    {26, 0},   // up
    {15, 17},  // up and right
    {16, 18},  // up and left
    {6, 0},    // all but down
    {19, 0},   // up and down
    {7, 0},    // all but left
    {8, 0},    // all but right
    {0, 0},    // all four: an inner cell
};

}  // namespace

// autotile_layer_background_randomize_borders(layer name, base tile = 1): every base cell of
// the layer that has an empty side becomes the edge or corner tile facing it.
RValue* qvl_Script_autotile_layer_background_randomize_borders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_layer_background_randomize_borders", self, other, result, argc, args, 2);
    Local tilemap, chosen;
    Grid grid;
    WalkBaseCells(f, tilemap, grid, [&](double x, double y) {
        const bool up = !(y > 0) || IndexAt(f, tilemap, x, y - 1) > 0;
        const bool down = !(y < grid.h - 1) || IndexAt(f, tilemap, x, y + 1) > 0;
        const bool left = !(x > 0) || IndexAt(f, tilemap, x - 1, y) > 0;
        const bool right = !(x < grid.w - 1) || IndexAt(f, tilemap, x + 1, y) > 0;
        const Border& b = kBorders[up * 8 + down * 4 + left * 2 + right];
        if (b.tile == 0) return;
        if (b.other == 0) {
            chosen = b.tile;
        } else {
            Builtin(f, bi::choose, &chosen.v, b.tile, b.other);
        }
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, x, y, chosen);
    });
    return result;
}

// autotile_layer_background_randomize(layer name, base tile = 1, variants = [2, 3, 4, 9],
// rates = [0.125, 0.125, 0.0625, 0.0625]): each base cell draws once against the running
// sum of the rates; the variant it falls on is written a third of the time.
RValue* qvl_Script_autotile_layer_background_randomize(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_layer_background_randomize", self, other, result, argc, args, 4);
    Local tilemap, variants, rates, count, draw, sum, rate, variant;
    f.line(1);
    if (IsUndefined(f.arg(2))) NewArray(f, &f.argRef(2), 2.0, 3.0, 4.0, 9.0);
    if (IsUndefined(f.arg(3))) NewArray(f, &f.argRef(3), 0.125, 0.125, 0.0625, 0.0625);
    variants = f.arg(2);
    rates = f.arg(3);
    Grid grid;
    WalkBaseCells(f, tilemap, grid, [&](double x, double y) {
        Script(f, qvl_Script_rand, &draw.v, 1.0);
        sum = 0.0;
        Script(f, qvl_Script_size, &count.v, variants);
        for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i) {
            Add(sum, sum, *Element_Get(rates, i, rate));
            if (!Value_Less(&draw.v, &sum.v)) continue;
            const bool overwrite = Roll(f, 0.33);
            Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, x, y, *Element_Get(variants, i, variant),
                   overwrite, false, false);
            return;
        }
    });
    return result;
}

// autotile_layer_background_create_blur(): the back background slot's tilemap takes every
// filled cell of "TILES_BG" at the cell turned by 180 degrees (indices only: the back layer
// shows them with its own tile set); empty cells leave it as it was.
RValue* qvl_Script_autotile_layer_background_create_blur(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_layer_background_create_blur", self, other, result, argc, args, 0);
    Local name("TILES_BG"), source, back;
    f.line(1);
    Builtin(f, bi::layer_tilemap_get_id, &source.v, name);
    autotile::Layers_GetElement(mv::tilemap_layer_id, autotile::kSlotBack, back);
    Grid grid;
    if (!GridOf(f, source, name, grid)) return result;
    f.line(2);
    for (double y = grid.h - 1; y > -1; --y) {
        for (double x = grid.w - 1; x > -1; --x) {
            const double index = IndexAt(f, source, x, y);
            if (index > 0)
                Script(f, qvl_Script_autotile_room_set_tile, nullptr, back, grid.w - x - 1, grid.h - y - 1, index);
        }
    }
    return result;
}
