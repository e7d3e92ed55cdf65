// Script asset _AUTOTILE, its tile half: the one cell writer every autotile tile goes through,
// the weighted choice among candidate tiles, a cell's rate of alternative tiles, and the
// alternative-tile grid rebuilt for each room (a base rate, more over water, and a few random
// cone-shaped patches).
#include "autotile.h"

namespace {

using autotile::Cell;
using autotile::kCell;
using autotile::Number;

// How much a water body raises the rate of the cells it covers.
constexpr double kWaterRate = 0.16;

// out := tile_get_index(tilemap_get(tilemap, x, y)).
void IndexAt(CompiledFrame& f, const RValue& tilemap, const RValue& x, const RValue& y, Local& tile, Local& out) {
    Builtin(f, bi::tilemap_get, &tile.v, tilemap, x, y);
    Builtin(f, bi::tile_get_index, &out.v, tile);
}

}  // namespace

// autotile_room_set_tile(tilemap, x, y, index, overwrite = true, mirror = false, flip = false):
// writes the index into cell (x, y) when the cell lies inside the room (in 16-pixel cells) and
// is empty or may be overwritten. Only the index bits change; mirror and flip are only ever
// set, never cleared, so a rewritten cell keeps how it was turned.
RValue* qvl_Script_autotile_room_set_tile(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_room_set_tile", self, other, result, argc, args, 7);
    const RValue& tilemap = f.arg(0);
    const RValue& x = f.arg(1);
    const RValue& y = f.arg(2);
    Default(f, 4, true);
    Default(f, 5, false);
    Default(f, 6, false);
    f.line(1);
    const double cx = Value_AsReal(&x), cy = Value_AsReal(&y);
    if (!(cx >= 0 && cx < autotile::RoomWidth() / kCell && cy >= 0 && cy < autotile::RoomHeight() / kCell))
        return result;
    f.line(2);
    Local t, index;
    IndexAt(f, tilemap, x, y, t, index);
    if (Value_GreaterInt(&index.v, 0) && !Value_AsBool(&f.arg(4))) return result;
    f.line(3);
    Builtin(f, bi::tile_set_index, &t.v, t, f.arg(3));
    Builtin(f, bi::tilemap_set, nullptr, tilemap, t, x, y);
    f.line(4);
    Builtin(f, bi::tilemap_get, &t.v, tilemap, x, y);
    if (Value_AsBool(&f.arg(5))) {
        Builtin(f, bi::tile_set_mirror, &t.v, t, f.arg(5));
        Builtin(f, bi::tilemap_set, nullptr, tilemap, t, x, y);
    }
    if (Value_AsBool(&f.arg(6))) {
        Builtin(f, bi::tile_set_flip, &t.v, t, f.arg(6));
        Builtin(f, bi::tilemap_set, nullptr, tilemap, t, x, y);
    }
    return result;
}

// autotile_get_tile_index(tiles, rates): walks the candidates with a running sum of their
// rates; a rate of 1 or more takes its tile at once, else the tile is taken when a fresh draw
// falls below the running sum. 0 when no candidate was taken.
RValue* qvl_Script_autotile_get_tile_index(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_get_tile_index", self, other, result, argc, args, 2);
    Local tiles, rates, count, rateCount, rate, sum(0.0), taken;
    tiles = f.arg(0);
    rates = f.arg(1);
    f.line(1);
    Script(f, qvl_Script_size, &count.v, tiles);
    Script(f, qvl_Script_size, &rateCount.v, rates);
    Builtin(f, bi::min, &count.v, count, rateCount);
    f.line(2);
    for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i) {
        Element_Get(rates, i, rate);
        if (Value_GreaterEqualInt(&rate.v, 1)) return Return(f, *Element_Get(tiles, i, taken));
        Add(sum, sum, rate);
        Script(f, qvl_Script_rng, &taken.v, sum);
        if (taken.Truthy()) return Return(f, *Element_Get(tiles, i, taken));
    }
    f.line(3);
    return Return(f, Local(0.0));
}

// autotile_get_tile_rate(x, y): [1 - v, v] with v the alternative grid's value at the cell of
// the room position; [1, 0] left of or above the room.
RValue* qvl_Script_autotile_get_tile_rate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_get_tile_rate", self, other, result, argc, args, 2);
    Local grid, v, rest, one(1.0), rates;
    f.line(1);
    const double cx = Cell(Value_AsReal(&f.arg(0))), cy = Cell(Value_AsReal(&f.arg(1)));
    f.line(2);
    if (cx >= 0 && cy >= 0) {
        autotile::State_Get(mv::tilemap_alt_grid, grid);
        Builtin(f, bi::ds_grid_get, &v.v, grid, cx, cy);
        Sub(rest, one, v);
        return Return(f, *NewArray(f, &rates.v, rest, v));
    }
    f.line(3);
    return Return(f, *NewArray(f, &rates.v, 1.0, 0.0));
}

// autotile_room_set_alt_grid(rate): the grid takes the room's size in cells (one more each
// way), every cell the main slot's base rate; water bodies add to the cells they cover; then
// 1 to (W + H) div 16 + 2 patches, each a cone of radius 2 to 16 cells whose strength is
// drawn between the rate and 1 (none with a rate of 0), stacked from concentric disks.
RValue* qvl_Script_autotile_room_set_alt_grid(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_room_set_alt_grid", self, other, result, argc, args, 1);
    const RValue& rate = f.arg(0);
    Local grid, base, made, count, cx, cy, radius, strength, step, water(obj::o_Block_Water);
    f.line(1);
    const double w = Cell(autotile::RoomWidth()) + 1, h = Cell(autotile::RoomHeight()) + 1;
    f.line(2);
    autotile::State_Get(mv::tilemap_alt_grid, grid);
    autotile::Layers_GetElement(mv::tilemap_alt_rate, autotile::kSlotMain, base);
    Builtin(f, bi::ds_grid_resize, nullptr, grid, w, h);
    Builtin(f, bi::ds_grid_clear, nullptr, grid, base);
    f.line(3);
    for (WithScope with(f, water); with.Next();) {
        const double x = Cell(Number(f.self, mv::x)), y = Cell(Number(f.self, mv::y));
        Builtin(f, bi::ds_grid_add_region, nullptr, grid, x, y, x + Number(f.self, mv::image_xscale) - 1,
                y + Number(f.self, mv::image_yscale) - 1, kWaterRate);
    }
    f.line(4);
    Script(f, qvl_Script_irand, &count.v, static_cast<double>(static_cast<int64_t>(w + h) / 16 + 1));
    const int32_t patches = 1 + Value_AsInt32(&count.v);
    f.line(5);
    for (int32_t p = 0; p < patches; ++p) {
        Script(f, qvl_Script_irand, &cx.v, w - 1);
        Script(f, qvl_Script_irand, &cy.v, h - 1);
        Script(f, qvl_Script_irand, &radius.v, 2.0, 16.0);
        if (!Value_EqualsInt(&rate, 0)) {
            Script(f, qvl_Script_rand, &strength.v, rate, 1.0);
        } else {
            strength = 0.0;
        }
        Div(step, strength, radius);
        const int32_t r = Value_AsInt32(&radius.v);
        for (int32_t j = 0; j <= r; ++j)
            Builtin(f, bi::ds_grid_add_disk, nullptr, grid, cx, cy, static_cast<double>(r - j), step);
    }
    return result;
}
