// Script asset _AUTOTILE, the room painter: autotile_room_paint gives every cell of the room's
// solid blocks a tile chosen from its eight neighbours, with random alternative tiles and
// mirroring, and hands top and bottom surfaces to the decoration step
// (_AUTOTILE_decoration.cpp); a full paint then paints the platforms and slopes
// (_AUTOTILE_platforms.cpp). Fake walls go into a layer of their own, which the room cache
// does not hold, so after a cache load the painter runs again for them alone.
//
// Tiles read as parts of a tile set laid out seven to a row: 2, 3, 4 the top-left corner,
// top and top-right corner; 9, 10, 11 the left edge, interior and right edge; 16, 17, 18 the
// bottom row; 19, 20 and 12 or 26, 13 or 27 the inner corners; 21, 22 beside a platform;
// 5, 6, 34 and 41 interior variants.
#include <cmath>

#include "autotile.h"
#include "game_assets.h"

namespace {

using autotile::Cell;
using autotile::Found;
using autotile::Roll;
using autotile::kCell;
using autotile::Number;
using autotile::Paint;
using autotile::Truthy;

// The fake walls' own layer, just in front of the main one.
constexpr double kFakeDepth = -51;

// A cell's eight neighbours (solid or not) and the platforms beside its upper half.
struct Neighbours {
    bool l, r, u, d, ul, ur, dl, dr, pl, pr;
    bool TopRow() const { return ul && u && ur; }
    bool Middle() const { return l && r; }
    bool BottomRow() const { return dl && d && dr; }
    bool LeftColumn() const { return ul && l && dl; }
    bool RightColumn() const { return ur && r && dr; }
    bool UpAndDown() const { return u && d; }
};

// Where a cell's sides lie against the room's border: true when that side is inside.
struct Inside {
    bool left, right, top, bottom;
    bool Edge() const { return !(left && right && top && bottom); }
};

// What the rules decide for a cell.
struct Choice {
    double tile = 10, written = 10;
    bool mirror = false, top = false, bottom = false;
    bool interior = false;  // a fully surrounded cell: its pick is final
};

// The interior pick: 10 most of the time, a variant now and then.
double InteriorPick(CompiledFrame& f, Paint& paint) {
    Local tile;
    Script(f, qvl_Script_autotile_get_tile_index, &tile.v, paint.interiorTiles, paint.interiorRates);
    return tile.Real();
}

// tile := an interior pick, mirrored half of the time.
void Interior(CompiledFrame& f, Paint& paint, Choice& c) {
    c.tile = InteriorPick(f, paint);
    c.mirror = Roll(f, 0.5);
}

// The eight neighbour tests against every block; an ordinary block then takes a fake wall as
// empty space, while a fake wall takes every block as solid.
Neighbours Look(CompiledFrame& f, double px, double py, bool fake) {
    static constexpr double kAround[8][2] = {{-9, 0}, {9, 0},  {0, -9}, {0, 9},
                                             {-9, -9}, {9, -9}, {-9, 9}, {9, 9}};
    bool solid[8];
    for (int k = 0; k < 8; ++k)
        solid[k] = Found(f, bi::collision_point, px + kAround[k][0], py + kAround[k][1], obj::o_Block, false, false);
    if (!fake) {
        for (int k = 0; k < 8; ++k) {
            if (solid[k] && Found(f, bi::collision_point, px + kAround[k][0], py + kAround[k][1], obj::o_Block_Fake,
                                  false, false))
                solid[k] = false;
        }
    }
    Neighbours n{solid[0], solid[1], solid[2], solid[3], solid[4], solid[5], solid[6], solid[7], false, false};
    n.pl = Found(f, bi::collision_point, px - 9, py - 8, obj::o_Platform, false, false);
    n.pr = Found(f, bi::collision_point, px + 9, py - 8, obj::o_Platform, false, false);
    return n;
}

// An edge between a solid and an open side: the left or right edge tile away from the
// room's border, else an interior pick.
void SideEdge(CompiledFrame& f, Paint& paint, const Neighbours& n, const Inside& in, Choice& c) {
    if (in.right && in.left) {
        c.tile = n.l ? 11 : 9;
    } else {
        Interior(f, paint, c);
    }
}

// The side a surface cell opens to: its three neighbours on that side (from left to right),
// the inner corner under an opening diagonal to it on the right and on the left (a pair is
// an even choice), and the surface tile.
struct OpenSide {
    bool left, middle, right;
    double rightCorner[2], leftCorner[2];
    double surface;
    bool top;  // a top surface, else a bottom one
};

double Either(CompiledFrame& f, const double (&tiles)[2]) {
    Local pick;
    if (tiles[1] == 0) return tiles[0];
    return Builtin(f, bi::choose, &pick.v, tiles[0], tiles[1])->real;
}

// A cell open on one side (above or below), solid on the other (or on the room's border
// there): an inner corner, the surface, a side edge or an interior pick.
void SurfaceRules(CompiledFrame& f, Paint& paint, const Neighbours& n, const Inside& in, const OpenSide& s,
                  Choice& c) {
    if (s.left && s.middle && !s.right && n.r && in.right) {
        c.tile = Either(f, s.rightCorner);
    } else if (s.right && s.middle && !s.left && n.l && in.left) {
        c.tile = Either(f, s.leftCorner);
    } else if (!s.middle) {
        c.tile = s.surface;
        (s.top ? c.top : c.bottom) = true;
        c.mirror = Roll(f, 0.33);
    } else if (n.l != n.r) {
        SideEdge(f, paint, n, in, c);
    } else {
        Interior(f, paint, c);
    }
}

// An upper corner away from the room's border; on the border the cell shows the top surface.
void TopCorner(bool inside, double corner, Choice& c) {
    c.tile = inside ? corner : 3;
    c.top = !inside;
}

// Everything else: a left or right edge first, then the corners (or the cells beside a
// platform), which may replace it.
void OtherRules(CompiledFrame& f, Paint& paint, const Neighbours& n, const Inside& in, Choice& c) {
    if (n.LeftColumn() && n.UpAndDown() && !n.RightColumn()) {
        if (in.right) {
            c.tile = 11;
        } else {
            Interior(f, paint, c);
        }
    } else if (!n.LeftColumn() && n.UpAndDown() && n.RightColumn()) {
        if (in.left) {
            c.tile = 9;
        } else {
            Interior(f, paint, c);
        }
    }
    if (!n.pl && !n.pr) {
        if (!n.u && !n.ul && !n.l) {
            TopCorner(in.left && in.top, 2, c);
        } else if (!n.u && !n.ur && !n.r) {
            TopCorner(in.right && in.top, 4, c);
        } else if (!n.d && !n.dl && !n.l) {
            c.tile = in.left && in.bottom ? 16 : 17;
        } else if (!n.d && !n.dr && !n.r) {
            c.tile = in.right && in.bottom ? 18 : 17;
        }
    } else if (n.ul && n.u) {
        c.tile = 19;
    } else {
        c.tile = n.ur && n.u ? 20 : n.pl ? 22 : 21;
    }
}

// The tile rules: the first group whose condition holds decides.
Choice Rules(CompiledFrame& f, Paint& paint, const Neighbours& n, const Inside& in) {
    Choice c;
    if (!in.Edge() && n.TopRow() && n.Middle() && n.BottomRow()) {
        c.interior = true;
        c.written = InteriorPick(f, paint);
        if (!paint.plainSet) c.mirror = Roll(f, 0.5);
    } else if ((!n.TopRow() && n.Middle() && n.BottomRow()) || !in.bottom) {
        if (in.top) SurfaceRules(f, paint, n, in, {n.ul, n.u, n.ur, {19, 0}, {20, 0}, 3, true}, c);
    } else if ((n.TopRow() && n.Middle() && !n.BottomRow()) || !in.top) {
        if (in.bottom) SurfaceRules(f, paint, n, in, {n.dl, n.d, n.dr, {12, 26}, {13, 27}, 17, false}, c);
    } else {
        OtherRules(f, paint, n, in, c);
    }
    return c;
}

// The alternative variant by the cell's rate (certain from a rate of 1), unless the cell is
// interior; the game's default tile set shows every rule's own tile, unmirrored.
void Variant(CompiledFrame& f, Paint& paint, const Local& v, const Local& rates, Choice& c) {
    if (!c.interior) {
        if (c.tile == 0) Interior(f, paint, c);
        const double alternative = c.tile + autotile::kAlternative;
        if (Value_GreaterEqualInt(&v.v, 1)) {
            c.written = alternative;
        } else {
            Local written;
            autotile::ChooseVariant(f, c.tile, rates, written);
            c.written = written.Real();
        }
        paint.alternative = c.written == alternative;
    }
    if (paint.plainSet) {
        c.written = c.tile;
        c.mirror = false;
    }
}

// The block being painted: its corner in pixels, the room's size, and where its cells go.
struct Block {
    double x, y, roomWidth, roomHeight;
    bool fake;
    const RValue& target;
};

// One cell (i, j) of the block, written into its target tilemap.
void PaintCell(CompiledFrame& f, Paint& paint, const Block& b, double i, double j) {
    const double w = b.roomWidth, h = b.roomHeight;
    const double px = b.x + kCell * i + 8, py = b.y + kCell * j + 8;
    const double cx = Cell(b.x) + i, cy = Cell(b.y) + j;
    if (px > w || px < 0 || py > h || py < 0) return;
    const Inside in{px - 8 > 0, px + 8 < w, py - 8 > 0, py + 8 < h};
    Local v, rest, one(1.0), rates;
    Builtin(f, bi::ds_grid_get, &v.v, paint.grid, cx, cy);
    Sub(rest, one, v);
    NewArray(f, &rates.v, rest, v);

    const Neighbours n = Look(f, px, py, b.fake);
    Choice c = Rules(f, paint, n, in);
    Variant(f, paint, v, rates, c);

    Script(f, qvl_Script_autotile_room_set_tile, nullptr, b.target, cx, cy, c.written, false, c.mirror);
    if (b.fake || !(c.top || c.bottom)) return;
    autotile::Paint_Decorate(f, paint, {cx, cy, px, py, v.Real(), c.top, c.bottom});
}

// True when the fake wall in self was broken before: its event flag holds a value.
bool WallBroken(QBObjectBase* wall) {
    Local flag, act, flags, row, value;
    Member_Get(wall, mv::FLAG_ID, flag);
    if (Value_EqualsInt(&flag.v, -1)) return false;
    Member_Get(wall, mv::ACT_ID, act);
    Global_Get(gv::flags_events, flags);
    Element_Get(flags, Value_AsInt32(&act.v), row);
    Element_Get(row, Value_AsInt32(&flag.v), value);
    return !Value_EqualsInt(&value.v, -1);
}

// The block in self: every cell of its area, column by column. Barriers, limits, slopes and
// blocks without tiles are left alone; a fake wall paints one cell further along the sides
// it opens to, into its own layer, unless it was broken before, when it goes.
void PaintBlock(CompiledFrame& f, Paint& paint, bool fakeOnly) {
    QBObjectBase* block = f.self;
    Local objectIndex, name, slope;
    if (!Truthy(block, mv::DRAW_TILE)) return;
    Member_Get(block, mv::object_index, objectIndex);
    Builtin(f, bi::object_get_name, &name.v, objectIndex);
    Script(f, qvl_Script_string_contains, &slope.v, name, "o_Slope");
    const double object = objectIndex.Real();
    if (slope.Truthy() || object == obj::o_Block_Barrier || object == obj::o_Block_Limit) return;

    double i0 = 0, i1 = Number(block, mv::image_xscale), j0 = 0, j1 = Number(block, mv::image_yscale);
    const bool fake = object == obj::o_Block_Fake;
    if (fakeOnly && !fake) return;
    const RValue* target = &paint.mainTilemap.v;
    if (fake) {
        if (WallBroken(block)) {
            Script(f, qvl_Script_del, nullptr);
            return;
        }
        if (Truthy(block, mv::TOP) || Truthy(block, mv::BOTTOM)) --i0, ++i1;
        if (Truthy(block, mv::LEFT) || Truthy(block, mv::RIGHT)) --j0, ++j1;
        target = &paint.fakeTilemap.v;
    }
    const Block b{Number(block, mv::x), Number(block, mv::y), autotile::RoomWidth(), autotile::RoomHeight(), fake,
                  *target};
    for (double i = i0; i < i1; ++i)
        for (double j = j0; j < j1; ++j) PaintCell(f, paint, b, i, j);
}

// The fake walls' layer and its tilemap: the room's own when it has one, else a new one of
// the autotile layers' size.
void FakeLayer(CompiledFrame& f, Paint& paint) {
    Local name("TILES_MAIN_FAKE"), layer, exists;
    Builtin(f, bi::layer_get_id, &layer.v, name);
    Builtin(f, bi::layer_exists, &exists.v, layer);
    if (exists.Truthy()) {
        Script(f, qvl_Script_layer_tilemap_get_id_fixed, &paint.fakeTilemap.v, layer);
        return;
    }
    Builtin(f, bi::layer_create, &layer.v, kFakeDepth, name);
    const double columns = std::ceil(autotile::RoomWidth() / kCell) + 1;
    const double rows = std::ceil(autotile::RoomHeight() / kCell) + 1;
    Builtin(f, bi::layer_tilemap_create, &paint.fakeTilemap.v, layer, 0.0, 0.0, paint.tileset, columns, rows);
}

// What a call reads of the autotile state, once.
void ReadState(CompiledFrame& f, Paint& paint) {
    autotile::Layers_GetElement(mv::tilemap, autotile::kSlotMain, paint.tileset);
    paint.plainSet = Value_EqualsInt(&paint.tileset.v, game_asset::tileset_ts_main);
    autotile::Layers_GetElement(mv::tilemap_layer_id, autotile::kSlotMain, paint.mainTilemap);
    autotile::Layers_GetElement(mv::tilemap_layer_id, autotile::kSlotForeground, paint.foregroundTilemap);
    autotile::Layers_GetElement(mv::tilemap_layer_id, autotile::kSlotBackground, paint.backgroundTilemap);
    autotile::Layers_Get(mv::deco_list, paint.decoList);
    autotile::State_Get(mv::tilemap_alt_grid, paint.grid);
    NewArray(f, &paint.interiorTiles.v, 10.0, 5.0, 6.0, 34.0, 41.0);
    NewArray(f, &paint.interiorRates.v, 0.7, 0.075, 0.075, 0.075, 0.075);
}

}  // namespace

// autotile_room_paint(fake walls only = false): paints the room's blocks into the autotile
// layers the room-start work has just made (a cell already filled keeps its tile), then its
// platforms and slopes; with fake walls only, after a cache load, just the fake walls.
RValue* qvl_Script_autotile_room_paint(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_autotile_room_paint", self, other, result, argc, args, 1);
    Default(f, 0, false);
    const bool fakeOnly = Value_AsBool(&f.arg(0));
    Paint paint;
    f.line(1);
    ReadState(f, paint);
    Local fakes(obj::o_Block_Fake), exists;
    Builtin(f, bi::instance_exists, &exists.v, fakes);
    if (exists.Truthy()) FakeLayer(f, paint);
    f.line(2);
    const Local blocks(obj::o_Block);
    for (WithScope with(f, blocks); with.Next();) PaintBlock(f, paint, fakeOnly);
    f.line(8);
    if (fakeOnly) return result;
    autotile::Paint_Platforms(f, paint);
    autotile::Paint_Slopes(f, paint);
    return result;
}
