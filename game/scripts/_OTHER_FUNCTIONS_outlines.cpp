// Script asset _OTHER_FUNCTIONS, outlines, rectangles and the screen fill: thin layers over
// the runner's drawing. The sprite outlines draw the shape through the one-colour shader,
// whose uniform handles are looked up on every call (a shader may be reloaded in between).
#include <cstdint>
#include <span>

#include "qvl.h"
#include "self_defaults.h"

namespace {

constexpr double kFlatColourShader = 11;
constexpr double kScreenFillSprite = 30;
constexpr double kWhite = 16777215;
constexpr int32_t kLineStrip = 3;
constexpr int32_t kTriangleStrip = 5;

}  // namespace

// draw_sprite_cross(sprite, frame, x, y, xscale, yscale, colour, alpha), defaults from the
// instance: four unrotated copies one pixel right, below, left and above the point; through
// the one-colour shader (set by the caller) they make an outline without diagonal corners.
RValue* qvl_Script_draw_sprite_cross(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_sprite_cross", self, other, result, argc, args, 8);
    Local at_x, at_y;
    f.line(1);
    DefaultFromSelf(f, 4, mv::image_xscale);
    DefaultFromSelf(f, 5, mv::image_yscale);
    DefaultFromSelf(f, 6, mv::image_blend);
    DefaultFromSelf(f, 7, mv::image_alpha);
    f.line(2);
    for (int32_t i = -1; i < 2; i += 2) {
        Sub(at_x, f.arg(2), Local(static_cast<double>(i)));
        Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), at_x, f.arg(3), f.arg(4), f.arg(5), 0.0,
                f.arg(6), f.arg(7));
        Sub(at_y, f.arg(3), Local(static_cast<double>(i)));
        Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), f.arg(2), at_y, f.arg(4), f.arg(5), 0.0,
                f.arg(6), f.arg(7));
    }
    return result;
}

// draw_sprite_outline(sprite, frame, x, y, xscale, yscale, outline colour, alpha, outline
// alpha), defaults from the instance: nine silhouettes in the outline colour, then the sprite
// itself untinted on top. No shader is current afterwards.
RValue* qvl_Script_draw_sprite_outline(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_sprite_outline", self, other, result, argc, args, 9);
    Local colour_handle, alpha_handle, at_x, at_y;
    f.line(1);
    DefaultFromSelf(f, 4, mv::image_xscale);
    DefaultFromSelf(f, 5, mv::image_yscale);
    DefaultFromSelf(f, 6, mv::image_blend);
    DefaultFromSelf(f, 7, mv::image_alpha);
    DefaultFromSelf(f, 8, mv::image_alpha);
    f.line(2);
    Builtin(f, bi::shader_set, nullptr, kFlatColourShader);
    f.line(3);
    Builtin(f, bi::shader_get_uniform, &colour_handle.v, kFlatColourShader, "u_newColour");
    Builtin(f, bi::shader_get_uniform, &alpha_handle.v, kFlatColourShader, "f_newColour_alpha");
    f.line(4);
    const int64_t colour = Value_AsInt64(&f.arg(6));
    constexpr double kByte = 0.00392156862745098;
    Builtin(f, bi::shader_set_uniform_f, nullptr, colour_handle, static_cast<double>(colour & 0xFF) * kByte,
            static_cast<double>((colour >> 8) & 0xFF) * kByte, static_cast<double>((colour >> 16) & 0xFF) * kByte);
    f.line(5);
    Builtin(f, bi::shader_set_uniform_f, nullptr, alpha_handle, f.arg(8));
    f.line(6);
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            Add(at_x, f.arg(2), Local(static_cast<double>(i)));
            Add(at_y, f.arg(3), Local(static_cast<double>(j)));
            Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), at_x, at_y, f.arg(4), f.arg(5), 0.0, kWhite,
                    1.0);
        }
    }
    f.line(7);
    Builtin(f, bi::shader_reset, nullptr);
    f.line(8);
    Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4), f.arg(5), 0.0, -1.0,
            f.arg(7));
    return result;
}

// draw_rectangle_width(x1, y1, x2, y2, width = 1): the four sides as lines of that width:
// top, right, bottom, left.
RValue* qvl_Script_draw_rectangle_width(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_rectangle_width", self, other, result, argc, args, 5);
    f.line(1);
    Default(f, 4, Local(1.0));
    const RValue &x1 = f.arg(0), &y1 = f.arg(1), &x2 = f.arg(2), &y2 = f.arg(3), &width = f.arg(4);
    Builtin(f, bi::draw_line_width, nullptr, x1, y1, x2, y1, width);
    f.line(2);
    Builtin(f, bi::draw_line_width, nullptr, x2, y1, x2, y2, width);
    f.line(3);
    Builtin(f, bi::draw_line_width, nullptr, x1, y2, x2, y2, width);
    f.line(4);
    Builtin(f, bi::draw_line_width, nullptr, x1, y1, x1, y2, width);
    return result;
}

// draw_rectangle_outside_grad(x1, y1, x2, y2, size): size filled rectangles, each a pixel
// larger on every side, at alpha 1 / (size - 1): the overlaps make a band that fades outward.
// The draw alpha is 1 afterwards, whatever it was.
RValue* qvl_Script_draw_rectangle_outside_grad(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_rectangle_outside_grad", self, other, result, argc, args, 5);
    Local one(1.0), layers, alpha, x1, y1, x2, y2;
    f.line(1);
    Sub(layers, f.arg(4), one);
    Div(alpha, one, layers);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    f.line(2);
    for (Local i(0.0); Value_Less(&i.v, &f.arg(4)); Add(i, i, one)) {
        Sub(x1, f.arg(0), i);
        Sub(y1, f.arg(1), i);
        Add(x2, f.arg(2), i);
        Add(y2, f.arg(3), i);
        Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, false);
    }
    f.line(3);
    Builtin(f, bi::draw_set_alpha, nullptr, one);
    return result;
}

// draw_rectangle_rotated(x, y, half width, half height, angle, outline = true): the 2w x 2h
// rectangle about (x, y), turned counter-clockwise on the screen by angle degrees; a line
// strip round its corners, or two triangles filling it.
RValue* qvl_Script_draw_rectangle_rotated(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_rectangle_rotated", self, other, result, argc, args, 6);
    Local c, s;
    f.line(1);
    Default(f, 5, true);
    f.line(2);
    Builtin(f, bi::dcos, &c.v, f.arg(4));
    Builtin(f, bi::dsin, &s.v, f.arg(4));
    const double x = Value_AsReal(&f.arg(0)), y = Value_AsReal(&f.arg(1));
    const double wc = Value_AsReal(&f.arg(2)) * c.Real(), ws = Value_AsReal(&f.arg(2)) * s.Real();
    const double hc = Value_AsReal(&f.arg(3)) * c.Real(), hs = Value_AsReal(&f.arg(3)) * s.Real();
    const double p1[2] = {x - wc + hs, y + ws + hc}, p2[2] = {x + wc + hs, y - ws + hc};
    const double p3[2] = {x + wc - hs, y - ws - hc}, p4[2] = {x - wc - hs, y + ws - hc};
    const bool outline = Value_AsBool(&f.arg(5));
    f.line(outline ? 3 : 4);
    const double* strip[] = {p1, p2, p3, p4, p1};
    const double* triangles[] = {p1, p2, p4, p3};
    Builtin(f, bi::draw_primitive_begin, nullptr, outline ? kLineStrip : kTriangleStrip);
    for (const double* p : outline ? std::span<const double* const>(strip) : std::span<const double* const>(triangles))
        Builtin(f, bi::draw_vertex, nullptr, p[0], p[1]);
    Builtin(f, bi::draw_primitive_end, nullptr);
    return result;
}

// draw_screen_fill(colour, alpha = the draw alpha): the 384 x 216 GUI frame covered by the
// white fill sprite blended with the colour.
RValue* qvl_Script_draw_screen_fill(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_screen_fill", self, other, result, argc, args, 2);
    f.line(1);
    if (IsUndefined(f.arg(1))) Builtin(f, bi::draw_get_alpha, &f.argRef(1));
    f.line(2);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kScreenFillSprite, 0.0, 0.0, 0.0, 384.0, 216.0, f.arg(0),
            f.arg(1));
    return result;
}
