// Script asset lib_draw: drawing helpers over the runner's built-ins: a sprite drawn with the
// instance's own values as defaults, regular polygons, two-colour quads, text at a point
// size, frame-rate read-outs, one-call alignment, shader-backed recolour and blur for sprites
// and surfaces, and a switch for writing the alpha channel. The shader-backed draws leave no
// shader current.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "code/struct.h"

#include "qvl.h"
#include "self_defaults.h"
#include "shader_switches.h"

namespace {

constexpr double kRecolourShader = 4;
constexpr double kSpriteBlurShader = 18;
constexpr double kSurfaceBlurShader = 23;
constexpr int32_t kTriangleList = 4;

// record := { u_float: { name: value, ... } }, a fresh uniform record for shader_set_ext.
void UniformRecord(CompiledFrame& f, Local& record, std::initializer_list<std::pair<const char*, const RValue*>> members) {
    Local floats, key;
    Struct_Create(&floats.v);
    for (const auto& [name, value] : members) {
        Value_SetString(&key.v, name);
        Builtin(f, bi::variable_struct_set, nullptr, floats, key, *value);
    }
    Struct_Create(&record.v);
    Value_SetString(&key.v, "u_float");
    Builtin(f, bi::variable_struct_set, nullptr, record, key, floats);
}

// [red, green, blue] / 255 of a colour number.
void ColourArray(CompiledFrame& f, const RValue& colour, Local& out) {
    const int64_t c = Value_AsInt64(&colour);
    constexpr double kByte = 0.00392156862745098;
    NewArray(f, &out.v, static_cast<double>(c & 0xFF) * kByte, static_cast<double>((c >> 8) & 0xFF) * kByte,
             static_cast<double>((c >> 16) & 0xFF) * kByte);
}

}  // namespace

RValue* qvl_GlobalScript_lib_draw(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_draw", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::draw_self_ext, qvl_Script_draw_self_ext);
    BindMethod(gv::draw_figure, qvl_Script_draw_figure);
    BindMethod(gv::draw_quad, qvl_Script_draw_quad);
    BindMethod(gv::draw_text_size, qvl_Script_draw_text_size);
    BindMethod(gv::draw_fps, qvl_Script_draw_fps);
    BindMethod(gv::draw_fps_real, qvl_Script_draw_fps_real);
    BindMethod(gv::draw_set_align, qvl_Script_draw_set_align);
    BindMethod(gv::draw_sprite_recolor, qvl_Script_draw_sprite_recolor);
    BindMethod(gv::draw_sprite_blur, qvl_Script_draw_sprite_blur);
    BindMethod(gv::draw_surface_blur, qvl_Script_draw_surface_blur);
    BindMethod(gv::draw_surface_recolor, qvl_Script_draw_surface_recolor);
    BindMethod(gv::gpu_set_alpha_overwrite, qvl_Script_gpu_set_alpha_overwrite);
    return result;
}

// draw_self_ext(sprite, subimg, x, y, xscale, yscale, rot, colour, alpha): the sprite drawn
// as the instance's own drawing would, each value left out taken from the instance.
RValue* qvl_Script_draw_self_ext(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_self_ext", self, other, result, argc, args, 9);
    f.line(1);
    const SlotRef* own[] = {&mv::sprite_index, &mv::image_index, &mv::x, &mv::y, &mv::image_xscale,
                            &mv::image_yscale, &mv::image_angle, &mv::image_blend, &mv::image_alpha};
    for (int i = 0; i < 9; ++i) DefaultFromSelf(f, i, *own[i]);
    f.line(2);
    Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4), f.arg(5), f.arg(6),
            f.arg(7), f.arg(8));
    return result;
}

// draw_figure(x, y, sides, radius, angle = 0, width = 1): a regular polygon's outline, the
// first corner at angle; the last pass traces the first edge again. A side count that is not
// a number above 0 draws nothing (a step of 360 / 0 or a negative step never ends the loop).
RValue* qvl_Script_draw_figure(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_figure", self, other, result, argc, args, 6);
    Local step, end, next, dx, dy, x1, y1, x2, y2;
    f.line(1);
    Default(f, 4, Local(0.0));
    Default(f, 5, Local(1.0));
    if (Value_Kind(&f.arg(2)) != VALUE_NUMBER || !(Value_AsReal(&f.arg(2)) > 0)) return result;
    f.line(2);
    Local i;
    i = f.arg(4);
    Add(end, f.arg(4), Local(360.0));
    while (Value_LessEqual(&i.v, &end.v)) {
        Div(step, Local(360.0), f.arg(2));
        Add(next, i, step);
        Builtin(f, bi::lengthdir_x, &dx.v, f.arg(3), i);
        Builtin(f, bi::lengthdir_y, &dy.v, f.arg(3), i);
        Add(x1, f.arg(0), dx);
        Add(y1, f.arg(1), dy);
        Builtin(f, bi::lengthdir_x, &dx.v, f.arg(3), next);
        Builtin(f, bi::lengthdir_y, &dy.v, f.arg(3), next);
        Add(x2, f.arg(0), dx);
        Add(y2, f.arg(1), dy);
        Builtin(f, bi::draw_line_width, nullptr, x1, y1, x2, y2, f.arg(5));
        i = next;
    }
    return result;
}

// draw_quad(p1, p2, p3, p4, colour1, colour2, alpha): two triangles, the p1-p2 side in the
// first colour and the p3-p4 side in the second, blended across.
RValue* qvl_Script_draw_quad(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_quad", self, other, result, argc, args, 7);
    Local px, py;
    f.line(1);
    Builtin(f, bi::draw_primitive_begin, nullptr, kTriangleList);
    const std::pair<int, int> vertices[] = {{0, 4}, {1, 4}, {2, 5}, {1, 4}, {2, 5}, {3, 5}};
    for (auto [point, colour] : vertices) {
        Element_Get(f.argRef(point), 0, px);
        Element_Get(f.argRef(point), 1, py);
        Builtin(f, bi::draw_vertex_colour, nullptr, px, py, f.arg(colour), f.arg(6));
    }
    Builtin(f, bi::draw_primitive_end, nullptr);
    return result;
}

// draw_text_size(x, y, text, size): the text scaled so the current font shows at size points.
RValue* qvl_Script_draw_text_size(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_text_size", self, other, result, argc, args, 4);
    Local font, points, scale;
    f.line(1);
    Builtin(f, bi::draw_get_font, &font.v);
    Builtin(f, bi::font_get_size, &points.v, font);
    Div(scale, f.arg(3), points);
    Builtin(f, bi::draw_text_transformed, nullptr, f.arg(0), f.arg(1), f.arg(2), scale, scale, 0.0);
    return result;
}

// draw_fps(x, y): "fps/target FPS".
RValue* qvl_Script_draw_fps(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_fps", self, other, result, argc, args, 2);
    Local fps, speed, text;
    f.line(1);
    BuiltinGlobal_Get(mv::fps, fps);
    Builtin(f, bi::game_get_speed, &speed.v, 0.0);
    Builtin(f, bi::string, &text.v, "{0}/{1} FPS", fps, speed);
    Builtin(f, bi::draw_text, nullptr, f.arg(0), f.arg(1), text);
    return result;
}

// draw_fps_real(x, y): "unthrottled RFPS".
RValue* qvl_Script_draw_fps_real(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_fps_real", self, other, result, argc, args, 2);
    Local fps, text;
    f.line(1);
    BuiltinGlobal_Get(mv::fps_real, fps);
    Builtin(f, bi::string, &text.v, "{0} RFPS", fps);
    Builtin(f, bi::draw_text, nullptr, f.arg(0), f.arg(1), text);
    return result;
}

// draw_set_align(halign, valign): both text alignments, each truncated toward zero.
RValue* qvl_Script_draw_set_align(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_set_align", self, other, result, argc, args, 2);
    f.line(1);
    Builtin(f, bi::draw_set_halign, nullptr, std::trunc(Value_AsReal(&f.arg(0))));
    Builtin(f, bi::draw_set_valign, nullptr, std::trunc(Value_AsReal(&f.arg(1))));
    return result;
}

// draw_sprite_recolor(sprite, subimg, x, y, colour, blend, xscale, yscale, rot, alpha = 1):
// the sprite through the recolour shader; scales and angle default to the instance's.
RValue* qvl_Script_draw_sprite_recolor(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_sprite_recolor", self, other, result, argc, args, 10);
    Local colour, record;
    f.line(1);
    DefaultFromSelf(f, 6, mv::image_xscale);
    DefaultFromSelf(f, 7, mv::image_yscale);
    DefaultFromSelf(f, 8, mv::image_angle);
    Default(f, 9, Local(1.0));
    f.line(2);
    ColourArray(f, f.arg(4), colour);
    UniformRecord(f, record, {{"u_color", &colour.v}, {"u_blend", &f.arg(5)}});
    f.line(3);
    Script(f, qvl_Script_shader_set_ext, nullptr, kRecolourShader, record);
    f.line(4);
    Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(6), f.arg(7), f.arg(8),
            -1.0, f.arg(9));
    f.line(5);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}

// draw_sprite_blur(sprite, subimg, x, y, blur, xscale = 1, yscale = 1, rot = 0, colour = -1,
// alpha = 1): the sprite through the sprite blur shader, sized by the sprite.
RValue* qvl_Script_draw_sprite_blur(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_sprite_blur", self, other, result, argc, args, 10);
    Local one(1.0), w, h, amount, size, record;
    f.line(1);
    Default(f, 5, one);
    Default(f, 6, one);
    Default(f, 7, Local(0.0));
    Default(f, 8, Local(-1.0));
    Default(f, 9, one);
    f.line(2);
    Builtin(f, bi::sprite_get_width, &w.v, f.arg(0));
    Builtin(f, bi::sprite_get_height, &h.v, f.arg(0));
    Mul(amount, Local(10.0), f.arg(4));
    NewArray(f, &size.v, w, h, amount);
    UniformRecord(f, record, {{"size", &size.v}});
    f.line(3);
    Script(f, qvl_Script_shader_set_ext, nullptr, kSpriteBlurShader, record);
    f.line(4);
    Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(5), f.arg(6), f.arg(7),
            f.arg(8), f.arg(9));
    f.line(5);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}

// draw_surface_blur(surface, width = 384, height = 216, blur = 1): blurs the surface in place
// through a temporary copy, only while the bloom setting is on. A surface that does not exist
// is tested for before the copy is made, so no temporary surface is left behind: nothing is
// drawn. The target found is restored; the draw alpha is 1 afterwards.
RValue* qvl_Script_draw_surface_blur(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_blur", self, other, result, argc, args, 4);
    Local exists, temp, amount, size, record;
    f.line(1);
    Default(f, 1, Local(384.0));
    Default(f, 2, Local(216.0));
    Default(f, 3, Local(1.0));
    if (!Settings_ShaderSwitch(mv::bloom)) return result;
    Builtin(f, bi::surface_exists, &exists.v, f.arg(0));
    if (!Value_AsBool(&exists.v)) return result;
    f.line(2);
    Builtin(f, bi::surface_create, &temp.v, f.arg(1), f.arg(2));
    Builtin(f, bi::surface_copy, nullptr, temp, 0.0, 0.0, f.arg(0));
    f.line(3);
    Builtin(f, bi::surface_set_target, nullptr, f.arg(0));
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(4);
    Mul(amount, Local(15.0), f.arg(3));
    NewArray(f, &size.v, f.arg(1), f.arg(2), amount);
    UniformRecord(f, record, {{"u_size", &size.v}});
    Script(f, qvl_Script_shader_set_ext, nullptr, kSurfaceBlurShader, record);
    f.line(5);
    Builtin(f, bi::draw_surface, nullptr, temp, 0.0, 0.0);
    f.line(6);
    Builtin(f, bi::shader_reset, nullptr);
    Builtin(f, bi::surface_reset_target, nullptr);
    Builtin(f, bi::surface_free, nullptr, temp);
    return result;
}

// draw_surface_recolor(surface, colour, blend, x, y, xscale = 1, yscale = 1, rot = 0,
// colour2 = -1, alpha = 1): the surface through the recolour shader; a surface that does not
// exist draws nothing.
RValue* qvl_Script_draw_surface_recolor(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_recolor", self, other, result, argc, args, 10);
    Local one(1.0), exists, colour, record;
    f.line(1);
    Builtin(f, bi::surface_exists, &exists.v, f.arg(0));
    if (!Value_AsBool(&exists.v)) return result;
    Default(f, 5, one);
    Default(f, 6, one);
    Default(f, 7, Local(0.0));
    Default(f, 8, Local(-1.0));
    Default(f, 9, one);
    f.line(2);
    ColourArray(f, f.arg(1), colour);
    UniformRecord(f, record, {{"u_color", &colour.v}, {"u_blend", &f.arg(2)}});
    f.line(3);
    Script(f, qvl_Script_shader_set_ext, nullptr, kRecolourShader, record);
    f.line(4);
    Builtin(f, bi::draw_surface_ext, nullptr, f.arg(0), f.arg(3), f.arg(4), f.arg(5), f.arg(6), f.arg(7), f.arg(8),
            f.arg(9));
    f.line(5);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}

// gpu_set_alpha_overwrite(enable): later drawing writes the target's alpha only when enabled;
// colour is always written.
RValue* qvl_Script_gpu_set_alpha_overwrite(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_gpu_set_alpha_overwrite", self, other, result, argc, args, 1);
    f.line(1);
    Builtin(f, bi::gpu_set_colorwriteenable, nullptr, true, true, true, f.arg(0));
    return result;
}
