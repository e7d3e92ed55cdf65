// Script asset _AUTOTILE, the painter's last two passes: one-way platforms get a row of
// platform tiles with end pieces where no block touches them, and every slope paints its own
// tile (or pair of tiles) where it stands. Both take the alternative variant by the rate of
// their cell, and both overwrite what the block pass put there.
#include "autotile.h"

namespace {

using autotile::Cell;
using autotile::Found;
using autotile::kCell;
using autotile::Number;
using autotile::Paint;
using autotile::Truthy;

// Platform tiles: left end, middle and right end (a single piece with both ends free is 1).
constexpr double kPlatformLeft = 23, kPlatformMiddle = 24, kPlatformRight = 25, kPlatformSingle = 1;

// The platform in self, unless it does not want painted tiles.
void PaintPlatform(CompiledFrame& f, const RValue& tilemap) {
    QBObjectBase* me = f.self;
    if (!Truthy(me, mv::DRAW_TILE) || !Truthy(me, mv::create_tile)) return;
    const double x = Number(me, mv::x), y = Number(me, mv::y), cx = Cell(x), cy = Cell(y);
    const double width = Number(me, mv::image_xscale);
    Local rates, written;
    Script(f, qvl_Script_autotile_get_tile_rate, &rates.v, x, y);
    if (width == 1) {
        // One cell: its end pieces face away from the blocks beside it.
        const bool left =
            Found(f, bi::collision_point, Number(me, mv::bbox_left) - 1, y + 1, obj::o_Block, false, true);
        const bool right =
            Found(f, bi::collision_point, Number(me, mv::bbox_right) + 1, y + 1, obj::o_Block, false, true);
        autotile::ChooseVariant(f, left ? kPlatformRight : right ? kPlatformLeft : kPlatformSingle, rates, written);
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, cx, cy, written, true);
        return;
    }
    // One choice for the whole platform; its ends step one tile left or right of the middle.
    autotile::ChooseVariant(f, kPlatformMiddle, rates, written);
    const double middle = written.Real();
    for (double i = 0; i < width; ++i) {
        const double px = x + kCell * i + 8;
        const bool left = Found(f, bi::position_meeting, px - 9, y, obj::o_Block);
        const bool right = Found(f, bi::position_meeting, px + 9, y, obj::o_Block);
        const double tile = i == 0 && !left ? middle - 1 : i == width - 1 && !right ? middle + 1 : middle;
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, cx + i, cy, tile);
    }
}

// The slope's first tile by its cell's rate, and its cell; false for a slope without tiles.
bool SlopeTile(CompiledFrame& f, const RValue& tile, Local& chosen, double& cx, double& cy) {
    Local rates;
    if (!Truthy(f.self, mv::DRAW_TILE)) return false;
    const double x = Number(f.self, mv::x), y = Number(f.self, mv::y);
    Script(f, qvl_Script_autotile_get_tile_rate, &rates.v, x, y);
    autotile::ChooseVariant(f, Value_AsReal(&tile), rates, chosen);
    cx = Cell(x);
    cy = Cell(y);
    return true;
}

// A slope of two cells (arguments tilemap and tile): its first tile in its cell, the tile
// step further on in the cell (dx, dy) from it; the pair moves to the alternative block whole.
void PaintPair(CompiledFrame& f, double dx, double dy, double step) {
    Local t, second;
    double cx = 0, cy = 0;
    f.line(1);
    if (!SlopeTile(f, f.arg(1), t, cx, cy)) return;
    f.line(3);
    Script(f, qvl_Script_autotile_room_set_tile, nullptr, f.arg(0), cx, cy, t, true);
    second = t.Real() + step;
    Script(f, qvl_Script_autotile_room_set_tile, nullptr, f.arg(0), cx + dx, cy + dy, second, true);
}

// The slopes in the order they are painted, each with its tile and the script that paints it.
struct SlopeKind {
    double object, tile;
    CompiledFunction script;
};
const SlopeKind kSlopes[] = {
    {obj::o_Slope45_TL, 8, qvl_Script_autotile_room_paint_slope_short},
    {obj::o_Slope45_TR, 7, qvl_Script_autotile_room_paint_slope_short},
    {obj::o_SlopeLong_CL, 15, qvl_Script_autotile_room_paint_slope_short},
    {obj::o_SlopeLong_CR, 14, qvl_Script_autotile_room_paint_slope_short},
    {obj::o_SlopeLong_TL, 30, qvl_Script_autotile_room_paint_slope_long},
    {obj::o_SlopeLong_TR, 28, qvl_Script_autotile_room_paint_slope_long},
    {obj::o_SlopeLong_BL, 37, qvl_Script_autotile_room_paint_slope_long},
    {obj::o_SlopeLong_BR, 35, qvl_Script_autotile_room_paint_slope_long},
    {obj::o_SlopeVeryLong_L, 33, qvl_Script_autotile_room_paint_slope_v_long},
    {obj::o_SlopeVeryLong_R, 32, qvl_Script_autotile_room_paint_slope_v_long},
};

}  // namespace

void autotile::Paint_Platforms(CompiledFrame& f, const Paint& paint) {
    const Local platforms(obj::o_Platform);
    for (WithScope with(f, platforms); with.Next();) PaintPlatform(f, paint.mainTilemap);
}

void autotile::Paint_Slopes(CompiledFrame& f, const Paint& paint) {
    for (const SlopeKind& kind : kSlopes) {
        const Local slopes(kind.object);
        for (WithScope with(f, slopes); with.Next();)
            Script(f, kind.script, nullptr, paint.mainTilemap, kind.tile);
    }
}

// autotile_room_paint_slope_short(tilemap, tile): the slope in self paints its cell.
RValue* qvl_Script_autotile_room_paint_slope_short(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_room_paint_slope_short", self, other, result, argc, args, 2);
    Local t;
    double cx = 0, cy = 0;
    f.line(1);
    if (!SlopeTile(f, f.arg(1), t, cx, cy)) return result;
    f.line(3);
    Script(f, qvl_Script_autotile_room_set_tile, nullptr, f.arg(0), cx, cy, t, true);
    return result;
}

// autotile_room_paint_slope_long(tilemap, tile): the slope in self paints its cell and the
// next tile into the cell to its right.
RValue* qvl_Script_autotile_room_paint_slope_long(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_room_paint_slope_long", self, other, result, argc, args, 2);
    PaintPair(f, 1, 0, 1);
    return result;
}

// autotile_room_paint_slope_v_long(tilemap, tile): the slope in self paints its cell and the
// tile a row further on in the tile set (seven tiles a row) into the cell below.
RValue* qvl_Script_autotile_room_paint_slope_v_long(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_room_paint_slope_v_long", self, other, result, argc, args, 2);
    PaintPair(f, 0, 1, 7);
    return result;
}
