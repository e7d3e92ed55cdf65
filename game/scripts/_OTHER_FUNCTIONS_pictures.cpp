// Script asset _OTHER_FUNCTIONS, small recurring pictures: a dotted line, a light shaft, a
// bar cut from a sprite, item and shield icons, a weapon's experience bar, a boxed icon and
// the world map. Each draws at once into the current target.
#include <cstdint>

#include "qvl.h"
#include "world_map.h"

namespace {

constexpr double kItemSheet = 136;
constexpr double kShieldSheet = 137;
constexpr double kWorldMap = 146;
constexpr double kWhite = 16777215;
constexpr double kPlayerMark = 5275647;  // red 255, green 127, blue 80
constexpr int32_t kTriangleList = 4;

// x and y scale from a scale argument: an array's first two entries, or the number for both.
void ScalesOf(CompiledFrame& f, RValue& scale, Local& sx, Local& sy) {
    Local is_array;
    Builtin(f, bi::is_array, &is_array.v, scale);
    if (Value_AsBool(&is_array.v)) {
        Element_Get(scale, 0, sx);
        Element_Get(scale, 1, sy);
        return;
    }
    sx = scale;
    sy = scale;
}

// A 16 x 16 cell of a sheet, (left, top) read from an origin array, untinted.
void DrawSheetCell(CompiledFrame& f, double sheet, Local& origin, const RValue& x, const RValue& y, RValue& scale,
                   const RValue& alpha) {
    Local left, top, sx, sy;
    Element_Get(origin, 0, left);
    Element_Get(origin, 1, top);
    ScalesOf(f, scale, sx, sy);
    Builtin(f, bi::draw_sprite_part_ext, nullptr, sheet, 0.0, left, top, 16.0, 16.0, x, y, sx, sy, kWhite, alpha);
}

}  // namespace

// draw_line_dot(x1, y1, x2, y2, dots = 10 when only four arguments are passed): dots at
// i / n of the way for i = 0 .. n - 1; the end point itself gets none.
RValue* qvl_Script_draw_line_dot(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_line_dot", self, other, result, argc, args, 5);
    Local one(1.0), share, px, py;
    f.line(1);
    if (argc < 5) Value_SetReal(&f.argRef(4), 10);
    f.line(2);
    for (Local i(0.0); Value_Less(&i.v, &f.arg(4)); Add(i, i, one)) {
        Div(share, i, f.arg(4));
        Builtin(f, bi::lerp, &px.v, f.arg(0), f.arg(2), share);
        Builtin(f, bi::lerp, &py.v, f.arg(1), f.arg(3), share);
        Builtin(f, bi::draw_point, nullptr, px, py);
    }
    return result;
}

// draw_vol_light(p0, p1, p2, p3, colour1, colour2, alpha): a light shaft from the edge p0-p1
// (first colour) to p2-p3 (second colour), with an 8-pixel wing beside each end of the first
// edge. The draw alpha is 1 and the colour white afterwards.
RValue* qvl_Script_draw_vol_light(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_vol_light", self, other, result, argc, args, 7);
    Local px[4], py[4], wing_left, wing_right;
    f.line(1);
    for (int32_t i = 0; i < 4; ++i) {
        Element_Get(f.argRef(i), 0, px[i]);
        Element_Get(f.argRef(i), 1, py[i]);
    }
    Sub(wing_left, px[0], Local(8.0));
    Add(wing_right, px[1], Local(8.0));
    const RValue &first = f.arg(4), &second = f.arg(5), &alpha = f.arg(6);
    struct Vertex {
        const RValue &x, &y, &colour;
    };
    const Vertex vertices[] = {
        {px[0].v, py[0].v, first},      {px[1].v, py[1].v, first},      {px[2].v, py[2].v, second},
        {px[1].v, py[1].v, first},      {px[2].v, py[2].v, second},     {px[3].v, py[3].v, second},
        {px[0].v, py[0].v, first},      {wing_left.v, py[0].v, second}, {px[2].v, py[2].v, second},
        {px[1].v, py[1].v, first},      {wing_right.v, py[1].v, second}, {px[3].v, py[3].v, second},
    };
    Builtin(f, bi::draw_primitive_begin, nullptr, kTriangleList);
    for (const Vertex& v : vertices) Builtin(f, bi::draw_vertex_colour, nullptr, v.x, v.y, v.colour, alpha);
    Builtin(f, bi::draw_primitive_end, nullptr);
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    return result;
}

// draw_bar_fill(sprite, x, y, ratio, colour = white, background = black): the sprite in the
// background colour, then its left ratio part in the colour.
RValue* qvl_Script_draw_bar_fill(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_bar_fill", self, other, result, argc, args, 6);
    Local w, h, part;
    f.line(1);
    Default(f, 4, Local(kWhite));
    Default(f, 5, Local(0.0));
    f.line(2);
    Builtin(f, bi::sprite_get_width, &w.v, f.arg(0));
    Builtin(f, bi::sprite_get_height, &h.v, f.arg(0));
    Builtin(f, bi::draw_sprite_part_ext, nullptr, f.arg(0), 0.0, 0.0, 0.0, w, h, f.arg(1), f.arg(2), 1.0, 1.0,
            f.arg(5), 1.0);
    f.line(3);
    Mul(part, w, f.arg(3));
    Builtin(f, bi::draw_sprite_part_ext, nullptr, f.arg(0), 0.0, 0.0, 0.0, part, h, f.arg(1), f.arg(2), 1.0, 1.0,
            f.arg(4), 1.0);
    return result;
}

// draw_item_sprite(item, x, y, scale = 1, alpha = 1): the item's 16 x 16 icon from the item
// sheet; scale a number or [x scale, y scale].
RValue* qvl_Script_draw_item_sprite(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_item_sprite", self, other, result, argc, args, 5);
    Local one(1.0), origin;
    f.line(1);
    Default(f, 3, one);
    Default(f, 4, one);
    f.line(2);
    Script(f, qvl_Script_item_get_origin, &origin.v, f.arg(0));
    f.line(3);
    DrawSheetCell(f, kItemSheet, origin, f.arg(1), f.arg(2), f.argRef(3), f.arg(4));
    return result;
}

// draw_item_shield(shield, frame, x, y, scale = 1, alpha = 1): the shield's cell for the
// frame from the shield sheet.
RValue* qvl_Script_draw_item_shield(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_item_shield", self, other, result, argc, args, 6);
    Local one(1.0), origin;
    f.line(1);
    Default(f, 4, one);
    Default(f, 5, one);
    f.line(2);
    Script(f, qvl_Script_item_shield_get_origin, &origin.v, f.arg(0), f.arg(1));
    f.line(3);
    DrawSheetCell(f, kShieldSheet, origin, f.arg(2), f.arg(3), f.argRef(4), f.arg(5));
    return result;
}

// draw_item_bar(item, x, y, fill = green when fewer than four arguments, background = dark
// green when fewer than five, length = 16 when fewer than six): four sections, one per level
// step from 1 to 5: full below the weapon's level, filled by its experience share at its level,
// empty above. The draw colour stays the fill colour.
RValue* qvl_Script_draw_item_bar(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_item_bar", self, other, result, argc, args, 6);
    Local levels, xps, level, xp, need, share, off, end, part, from, to, at_end;
    f.line(1);
    if (argc < 4) Value_SetReal(&f.argRef(3), 3466240);
    if (argc < 5) Value_SetReal(&f.argRef(4), 798732);
    if (argc < 6) Value_SetReal(&f.argRef(5), 16);
    const RValue &x = f.arg(1), &y = f.arg(2), &length = f.arg(5);
    for (int32_t i = 0; i < 4; ++i) {
        f.line(2);
        Mul(off, length, Local(static_cast<double>(i)));
        Add(off, off, Local(2.0 * i));
        Add(end, off, length);
        Add(end, end, Local(1.0));
        Add(from, x, off);
        Add(to, x, end);
        Builtin(f, bi::draw_set_colour, nullptr, f.arg(4));
        Builtin(f, bi::draw_line_width, nullptr, from, y, to, y, 1.0);
        f.line(3);
        Builtin(f, bi::draw_set_colour, nullptr, f.arg(3));
        f.line(4);
        Global_Get(gv::WPN_LV, levels);
        Element_Get(levels, Value_AsInt32(&f.arg(0)), level);
        if (Value_GreaterInt(&level.v, i + 1)) {
            Builtin(f, bi::draw_line_width, nullptr, from, y, to, y, 1.0);
        } else if (Value_EqualsInt(&level.v, i + 1)) {
            f.line(5);
            Global_Get(gv::WPN_XP, xps);
            Element_Get(xps, Value_AsInt32(&f.arg(0)), xp);
            Script(f, qvl_Script_item_get_xp_next, &need.v, f.arg(0));
            Div(share, xp, need);
            if (Value_GreaterInt(&share.v, 0)) {
                Mul(part, length, share);
                Add(at_end, from, part);
                Add(at_end, at_end, Local(1.0));
                Builtin(f, bi::draw_line_width, nullptr, from, y, at_end, y, 1.0);
            }
        }
    }
    return result;
}

// draw_item_boxed(item, x, y, size, fill = black, line = white): the icon centred on (x, y)
// in a filled box 4 pixels wider than size, outlined 2 pixels wider. The draw colour stays the
// line colour.
RValue* qvl_Script_draw_item_boxed(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_item_boxed", self, other, result, argc, args, 6);
    Local size, half, x1, y1, x2, y2, at_x, at_y, alpha, nudge(0.5), two(2.0);
    f.line(1);
    Default(f, 4, Local(0.0));
    Default(f, 5, Local(kWhite));
    Builtin(f, bi::draw_set_colour, nullptr, f.arg(4));
    Add(size, f.arg(3), Local(4.0));
    Div(half, size, two);
    Sub(x1, f.arg(1), half);
    Sub(y1, f.arg(2), half);
    Add(x2, f.arg(1), half);
    Add(y2, f.arg(2), half);
    Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, false);
    f.line(2);
    Sub(at_x, f.arg(1), Local(8.0));
    Sub(at_y, f.arg(2), Local(8.0));
    Member_Get(f.self, mv::image_alpha, alpha);
    Script(f, qvl_Script_draw_item_sprite, nullptr, f.arg(0), at_x, at_y, 1.0, alpha);
    f.line(3);
    Builtin(f, bi::draw_set_colour, nullptr, f.arg(5));
    Sub(size, size, two);
    Div(half, size, two);
    Sub(x1, f.arg(1), half);
    Sub(x1, x1, nudge);
    Sub(y1, f.arg(2), half);
    Sub(y1, y1, nudge);
    Add(x2, f.arg(1), half);
    Sub(x2, x2, nudge);
    Add(y2, f.arg(2), half);
    Sub(y2, y2, nudge);
    Script(f, qvl_Script_draw_rectangle_width, nullptr, x1, y1, x2, y2, 1.0);
    return result;
}

// draw_map_surface(cell): every discovered cell of the world map as the map picture's own
// 4 x 4 block at its place, dim (0.66) when only seen, bright (0.9) when visited, and the
// player's mark in the middle of cell [column, row] when that cell is discovered. The grid
// is read Map[column][row]; a cell outside it counts as undiscovered.
RValue* qvl_Script_draw_map_surface(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_map_surface", self, other, result, argc, args, 1);
    Local map, width, height, player_column, player_row;
    f.line(1);
    Global_Get(gv::Map, map);
    Builtin(f, bi::sprite_get_width, &width.v, kWorldMap);
    Builtin(f, bi::sprite_get_height, &height.v, kWorldMap);
    Element_Get(f.argRef(0), 0, player_column);
    Element_Get(f.argRef(0), 1, player_row);
    const int32_t columns = static_cast<int32_t>(width.Real() / 4), rows = static_cast<int32_t>(height.Real() / 4);
    for (int32_t a = 0; a < columns; ++a) {
        for (int32_t b = 0; b < rows; ++b) {
            f.line(2);
            const RValue* v = WorldMapCell(map.v, a, b);
            if (v == nullptr || !Value_GreaterInt(v, -1)) continue;
            f.line(3);
            const bool seen_only = Value_EqualsInt(v, 0);
            Builtin(f, bi::draw_set_alpha, nullptr, seen_only ? 0.66 : 0.9);
            Builtin(f, bi::draw_sprite_part, nullptr, kWorldMap, 0.0, 4.0 * a, 4.0 * b, 4.0, 4.0, 4.0 * a, 4.0 * b);
            f.line(4);
            if (!Value_EqualsInt(&player_column.v, a) || !Value_EqualsInt(&player_row.v, b)) continue;
            Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
            Builtin(f, bi::draw_set_colour, nullptr, kPlayerMark);
            Builtin(f, bi::draw_point, nullptr, 4.0 * a + 2, 4.0 * b + 2);
        }
    }
    return result;
}
