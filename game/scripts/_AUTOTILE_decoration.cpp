// Script asset _AUTOTILE, the painter's decoration step: a top surface gets a decoration tile
// in the cell above (from the room's decoration lists, never the same tile twice in a row)
// and foreground grass; the bottom surface of an overgrown cell may get hanging vines.
#include <algorithm>

#include "autotile.h"
#include "game_assets.h"

namespace {

using autotile::Found;
using autotile::Roll;
using autotile::Paint;
using autotile::SurfaceCell;

// Decoration lists that cannot give two different tiles would make the no-repeat draw go on
// forever: the draw stops after this many attempts and keeps its last pick.
constexpr int kMostAttempts = 16;

// out := one tile of the list: n + 1 equal rates of 1 / n for a list of n + 1 tiles, so the
// running sum reaches 1 at the second-to-last tile (and a single tile is always taken).
void Pick(CompiledFrame& f, const RValue& list, Local& out) {
    Local length, n, one(1.0), rate, rates;
    Builtin(f, bi::array_length, &length.v, list);
    Sub(n, length, one);
    Div(rate, one, n);
    Builtin(f, bi::array_create, &rates.v, length, rate);
    Script(f, qvl_Script_autotile_get_tile_index, &out.v, list, rates);
}

bool Repeats(const Local& tile, const Local& previous) {
    return Value_Equals(&tile.v, &previous.v) && !Value_EqualsInt(&tile.v, 0);
}

// A decoration above the cell: both layers' tiles drawn (from the lists for the cell's base
// or alternative tile), then one of them placed, mirrored half of the time: on the background
// layer a third of the time or always under water, else on the foreground layer.
void Decoration(CompiledFrame& f, Paint& paint, const SurfaceCell& cell) {
    Local background, foreground, backgroundList, foregroundList, backgroundTile, foregroundTile;
    Element_Get(paint.decoList, 0, background);
    Element_Get(paint.decoList, 1, foreground);
    const int32_t list = paint.alternative ? 1 : 0;
    Element_Get(background, list, backgroundList);
    Element_Get(foreground, list, foregroundList);
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        Pick(f, backgroundList, backgroundTile);
        Pick(f, foregroundList, foregroundTile);
        if (!Repeats(backgroundTile, paint.previousBackground) && !Repeats(foregroundTile, paint.previousForeground))
            break;
    }
    paint.previousForeground = foregroundTile;
    paint.previousBackground = backgroundTile;
    const bool mirror = Roll(f, 0.5);
    bool back = Roll(f, 0.33);
    if (!back) back = Found(f, bi::collision_point, cell.px, cell.py - 9, obj::o_Block_Water, false, true);
    if (back) {
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, paint.backgroundTilemap, cell.cx, cell.cy - 1,
               backgroundTile, false, mirror);
    } else {
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, paint.foregroundTilemap, cell.cx, cell.cy - 1,
               foregroundTile, true, mirror);
    }
}

// A top surface: nothing under a fake wall; else a decoration a quarter of the time (three
// quarters on an alternative tile), and grass unless the room has the default tile set, less
// often the more overgrown the cell.
void Top(CompiledFrame& f, Paint& paint, const SurfaceCell& cell) {
    if (Found(f, bi::instance_position, cell.px, cell.py - 10, obj::o_Block_Fake)) return;
    Local roll, alternative, decorate, made;
    SetBool(roll, Roll(f, 0.5));
    SetBool(alternative, paint.alternative);
    Builtin(f, bi::choose, &decorate.v, roll, alternative);
    if (decorate.Truthy()) Decoration(f, paint, cell);
    if (!paint.plainSet && Roll(f, 1 - cell.v / 2))
        Builtin(f, bi::instance_create_depth, &made.v, cell.px + 8, cell.py + 8, -102.0,
                static_cast<double>(game_asset::object_o_env_fg_grass));
}

// A bottom surface with the alternative tile: vines with the cell's rate, at most 0.66.
void Bottom(CompiledFrame& f, const Paint& paint, const SurfaceCell& cell) {
    if (!paint.alternative || !Roll(f, std::min(cell.v, 0.66))) return;
    Local drop, made;
    Script(f, qvl_Script_rand, &drop.v, 6.0, 9.0);
    Builtin(f, bi::instance_create_depth, &made.v, cell.px + 8, cell.py + drop.Real(), -100.0, obj::o_env_Vines);
}

}  // namespace

void autotile::Paint_Decorate(CompiledFrame& f, Paint& paint, const SurfaceCell& cell) {
    if (cell.top) Top(f, paint, cell);
    if (cell.bottom) Bottom(f, paint, cell);
}
