// Script asset _OTHER_FUNCTIONS, the post-process passes: each runs one full-screen shader
// effect over a surface and leaves the result in that surface, using a scratch surface of
// the same size (the field-of-view pass a third one). The overlay chains them once a frame.
// Each pass is switched by the settings read at every call, and a pass whose shader did not
// compile is skipped, so a driver that refuses one shader leaves the picture unfiltered
// instead of stopping the game. Uniform handles are looked up at every call.
//
// Bloom needs the scene beside the two surfaces its blur ping-pongs between, so it works
// through a temporary surface of the same size, freed before it returns: with only the two
// surfaces the blur would overwrite the scene and the pass would leave the glow alone.
#include <initializer_list>
#include <tuple>

#include "objects.h"
#include "qvl.h"
#include "shader_switches.h"

namespace {

constexpr double kRadialBlur = 0;
constexpr double kBloomComposite = 1;
constexpr double kBlur = 2;
constexpr double kBloomBright = 3;
constexpr double kChroma = 5;
constexpr double kRecolour = 6;
constexpr double kBrightSat = 16;
constexpr double kLut = 17;
constexpr double kFovLight = 22;
constexpr double kFovBlur = 23;

constexpr double kScreenWidth = 384;
constexpr double kScreenHeight = 216;
constexpr double kBlurSigma = 0.13;
constexpr double kFovRadius = 0.16;
constexpr double kFovBlurAmount = 1.25;

// True when every one of the shaders compiled.
bool Compiled(CompiledFrame& f, std::initializer_list<double> shaders) {
    Local ok;
    for (double shader : shaders) {
        Builtin(f, bi::shader_is_compiled, &ok.v, shader);
        if (!ok.Truthy()) return false;
    }
    return true;
}

// The shader's uniform name := values (one to four floats); the shader is current.
template <typename... V>
void SetUniform(CompiledFrame& f, double shader, const char* name, const V&... values) {
    Local handle, key;
    Value_SetString(&key.v, name);
    Builtin(f, bi::shader_get_uniform, &handle.v, shader, key);
    Builtin(f, bi::shader_set_uniform_f, nullptr, handle, values...);
}

// target := source drawn unscaled at (0, 0) through the shader, selected once the target
// is set (set() then gives its uniforms); no shader is selected afterwards.
template <typename Set>
void DrawThrough(CompiledFrame& f, const RValue& target, const RValue& source, double shader, Set set) {
    Builtin(f, bi::surface_set_target, nullptr, target);
    Builtin(f, bi::shader_set, nullptr, shader);
    set();
    Builtin(f, bi::draw_surface, nullptr, source, 0.0, 0.0);
    Builtin(f, bi::shader_reset, nullptr);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// target := source drawn back over it with no shader, blended like every other draw of the
// passes (with the blend mode and draw alpha in force). A copy would not do: a copy into
// surface 0 replaces its pixels where one into any other surface blends, so a picture in
// surface 0 would come out other than the same picture anywhere else.
void DrawBack(CompiledFrame& f, const RValue& target, const RValue& source) {
    Builtin(f, bi::surface_set_target, nullptr, target);
    Builtin(f, bi::draw_surface, nullptr, source, 0.0, 0.0);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// Filter in place: T := S, S drawn through the shader over T, then T drawn back into S.
template <typename Set>
void FilterInPlace(CompiledFrame& f, const RValue& s, const RValue& t, double shader, Set set) {
    f.line(1);
    Builtin(f, bi::surface_copy, nullptr, t, 0.0, 0.0, s);
    f.line(2);
    DrawThrough(f, t, s, shader, set);
    f.line(6);
    DrawBack(f, s, t);
}

// True when the blur's texel size is the surface's own texel, as at window scale 1 on a
// surface of the base size: every tap then lands on a texel centre, where interpolated
// sampling gives each neighbour a weight of 0 and returns the texel itself. Point sampling
// reads the same values for a fraction of the cost (interpolation is most of the blur's).
bool TapsOnTexelCentres(const Local& width, const Local& height, const Local& scale) {
    const double s = scale.Real();
    return width.Real() == kScreenWidth * s && height.Real() == kScreenHeight * s;
}

// out := the main controller's ROOM_IS_MENU, false without a controller.
bool RoomIsMenu(CompiledFrame& f) {
    Local exists, menu;
    Builtin(f, bi::instance_exists, &exists.v, obj::o_Controller_main);
    if (!exists.Truthy()) return false;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::ROOM_IS_MENU, menu);
    return menu.Truthy();
}

// (x, y) := the position of the instance an instance_find result names.
void PositionOf(CompiledFrame& f, const RValue& instance, Local& x, Local& y) {
    QBObjectBase* found = Instance_Of(f, instance);
    Member_Get(found, mv::x, x);
    Member_Get(found, mv::y, y);
}

}  // namespace

bool Settings_ShaderSwitch(const SlotRef& name) {
    Local settings, visual, shaders, value;
    Global_Get(gv::Settings, settings);
    if (Struct_Of(settings.v) == nullptr) return false;
    Member_Get(Struct_Of(settings.v), mv::VISUAL, visual);
    if (Struct_Of(visual.v) == nullptr) return false;
    Member_Get(Struct_Of(visual.v), mv::SHADERS, shaders);
    if (Struct_Of(shaders.v) == nullptr) return false;
    // A settings record without the switch (one a script replaced) reads it as off.
    Object_GetVar(Struct_Of(shaders.v), name.id, ARRAY_NO_INDEX, &value.v);
    return !IsUndefined(value.v) && value.Truthy();
}

// draw_surface_recolorize(surface, scratch, [red, green, blue]): the picture moved towards
// the colour, by a quarter per darkness iteration of the room (0.16 without any).
RValue* qvl_Script_draw_surface_recolorize(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_recolorize", self, other, result, argc, args, 3);
    if (!Settings_ShaderSwitch(mv::recolor) || !Compiled(f, {kRecolour})) return result;
    Local iters, blend, channel[3], byte(255.0);
    Global_Get(gv::ROOM_DARK_ITERS, iters);
    if (Value_GreaterInt(&iters.v, 0))
        Mul(blend, iters, Local(0.25));
    else
        blend = 0.16;
    for (int32_t i = 0; i < 3; ++i) Div(channel[i], *Element_Get(f.argRef(2), i, channel[i]), byte);
    FilterInPlace(f, f.arg(0), f.arg(1), kRecolour, [&] {
        SetUniform(f, kRecolour, "u_Color", channel[0], channel[1], channel[2]);
        SetUniform(f, kRecolour, "u_Blend", blend);
    });
    return result;
}

// draw_surface_recolorize_LUT(surface, scratch, strength = 1, lookup texture = -1): the
// picture graded through the lookup texture; the draw alpha is 1 afterwards.
RValue* qvl_Script_draw_surface_recolorize_LUT(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_recolorize_LUT", self, other, result, argc, args, 4);
    Default(f, 2, Local(1.0));
    Default(f, 3, Local(-1.0));
    if (!Settings_ShaderSwitch(mv::recolor) || !Compiled(f, {kLut})) return result;
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    FilterInPlace(f, f.arg(0), f.arg(1), kLut, [&] {
        Local sampler, key("lut_tex");
        SetUniform(f, kLut, "strength", f.arg(2));
        Builtin(f, bi::shader_get_sampler_index, &sampler.v, kLut, key);
        Builtin(f, bi::texture_set_stage, nullptr, sampler, f.arg(3));
    });
    return result;
}

// draw_surface_bright_sat(surface, scratch, brightness, saturation): whatever the settings.
RValue* qvl_Script_draw_surface_bright_sat(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_bright_sat", self, other, result, argc, args, 4);
    if (!Compiled(f, {kBrightSat})) return result;
    FilterInPlace(f, f.arg(0), f.arg(1), kBrightSat, [&] {
        SetUniform(f, kBrightSat, "u_brightness", f.arg(2));
        SetUniform(f, kBrightSat, "u_saturation", f.arg(3));
    });
    return result;
}

// draw_surface_chroma_aberration(surface, scratch, distance): red and blue pulled apart.
RValue* qvl_Script_draw_surface_chroma_aberration(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_chroma_aberration", self, other, result, argc, args, 3);
    if (!Settings_ShaderSwitch(mv::chroma) || !Compiled(f, {kChroma})) return result;
    FilterInPlace(f, f.arg(0), f.arg(1), kChroma, [&] { SetUniform(f, kChroma, "u_Distance", f.arg(2)); });
    return result;
}

// draw_surface_radial_blur(surface, scratch, [x, y] in screen units, strength, zoom): runs
// with the bloom switch, which radial blur shares.
RValue* qvl_Script_draw_surface_radial_blur(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_radial_blur", self, other, result, argc, args, 5);
    if (!Settings_ShaderSwitch(mv::bloom) || !Compiled(f, {kRadialBlur})) return result;
    Local cx, cy;
    Div(cx, *Element_Get(f.argRef(2), 0, cx), Local(kScreenWidth));
    Div(cy, *Element_Get(f.argRef(2), 1, cy), Local(kScreenHeight));
    FilterInPlace(f, f.arg(0), f.arg(1), kRadialBlur, [&] {
        SetUniform(f, kRadialBlur, "u_pos", cx, cy);
        SetUniform(f, kRadialBlur, "u_strong", f.arg(3));
        SetUniform(f, kRadialBlur, "u_zoom", f.arg(4));
    });
    return result;
}

// draw_surface_bloom(surface, scratch, threshold = 0.05, range = 0.025, intensity =
// ROOM_BLOOM, blur = 0.1, darken = 0, saturation = 0.5): the bright parts, blurred, added
// back to the picture. Interpolated sampling is off afterwards.
RValue* qvl_Script_draw_surface_bloom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_bloom", self, other, result, argc, args, 8);
    Local bloom, scale, texel_x, texel_y, steps, sampler, texture, key, width, height, spare;
    f.line(1);
    Default(f, 2, Local(0.05));
    Default(f, 3, Local(0.025));
    Global_Get(gv::ROOM_BLOOM, bloom);
    Default(f, 4, bloom);
    Default(f, 5, Local(0.1));
    Default(f, 6, Local(0.0));
    Default(f, 7, Local(0.5));
    if (!Settings_ShaderSwitch(mv::bloom) || !Compiled(f, {kBloomBright, kBlur, kBloomComposite})) return result;
    const RValue& s = f.arg(0);
    const RValue& t = f.arg(1);
    Builtin(f, bi::surface_get_width, &width.v, s);
    Builtin(f, bi::surface_get_height, &height.v, s);
    Builtin(f, bi::surface_create, &spare.v, width, height);
    // A new surface's pixels are undefined, and the blur draws translucent pixels over them.
    Builtin(f, bi::surface_set_target, nullptr, spare);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::surface_reset_target, nullptr);
    Builtin(f, bi::surface_copy, nullptr, t, 0.0, 0.0, s);
    f.line(2);
    DrawThrough(f, t, s, kBloomBright, [&] {
        SetUniform(f, kBloomBright, "bloom_threshold", f.arg(2));
        SetUniform(f, kBloomBright, "bloom_range", f.arg(3));
    });
    f.line(3);
    Local visual;
    Global_Get(gv::Settings, visual);
    Member_Get(Struct_Of(visual.v), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual.v), mv::screen_size, scale);
    Div(texel_x, Local(1.0), Mul(texel_x, Local(kScreenWidth), scale));
    Div(texel_y, Local(1.0), Mul(texel_y, Local(kScreenHeight), scale));
    Builtin(f, bi::round, &steps.v, Mul(steps, f.arg(5), Local(15.0)));
    Add(steps, steps, Local(1.0));
    Builtin(f, bi::gpu_set_tex_filter, nullptr, !TapsOnTexelCentres(width, height, scale));
    // Plain names, not a structured binding: some compilers still refuse to capture those.
    for (const auto& pass : {std::tuple<const RValue*, const RValue*, double>{&t, &spare.v, 1.0},
                             std::tuple<const RValue*, const RValue*, double>{&spare.v, &t, 0.0}}) {
        const double x = std::get<2>(pass);
        DrawThrough(f, *std::get<1>(pass), *std::get<0>(pass), kBlur, [&] {
            SetUniform(f, kBlur, "blur_steps", steps);
            SetUniform(f, kBlur, "texel_size", texel_x, texel_y);
            SetUniform(f, kBlur, "sigma", Local(kBlurSigma));
            SetUniform(f, kBlur, "blur_vector", x, 1.0 - x);
        });
    }
    Builtin(f, bi::gpu_set_tex_filter, nullptr, false);
    f.line(4);
    DrawThrough(f, spare, s, kBloomComposite, [&] {
        SetUniform(f, kBloomComposite, "bloom_intensity", f.arg(4));
        SetUniform(f, kBloomComposite, "bloom_darken", f.arg(6));
        SetUniform(f, kBloomComposite, "bloom_saturation", f.arg(7));
        Value_SetString(&key.v, "bloom_texture");
        Builtin(f, bi::shader_get_sampler_index, &sampler.v, kBloomComposite, key);
        Builtin(f, bi::surface_get_texture, &texture.v, t);
        Builtin(f, bi::texture_set_stage, nullptr, sampler, texture);
    });
    DrawBack(f, s, spare);
    Builtin(f, bi::surface_free, nullptr, spare);
    return result;
}

// draw_surface_fov(surface, scratch, auxiliary): outside a light circle round the player
// (or what stands in for it) the picture is aberrated, blurred and dimmed.
RValue* qvl_Script_draw_surface_fov(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_surface_fov", self, other, result, argc, args, 3);
    Local player, marked, intro, camera, dark, distance, x(kScreenWidth / 2), y(kScreenHeight / 2);
    f.line(1);
    Builtin(f, bi::instance_find, &player.v, obj::parent_Player, 0.0);
    Builtin(f, bi::instance_exists, &marked.v, obj::parent_NPC);
    Builtin(f, bi::instance_find, &intro.v, obj::o_vfx_player_intro, 0.0);
    Builtin(f, bi::instance_find, &camera.v, obj::o_Controller_camera, 0.0);
    f.line(2);
    if (!Settings_ShaderSwitch(mv::fov) || RoomIsMenu(f) || !Compiled(f, {kFovBlur, kFovLight})) return result;
    const RValue& s = f.arg(0);
    const RValue& t = f.arg(1);
    const RValue& a = f.arg(2);
    f.line(3);
    Global_Get(gv::ROOM_DARK, dark);
    Builtin(f, bi::max, &distance.v, 3.0, Mul(distance, dark, Local(4.0)));
    f.line(4);
    Builtin(f, bi::surface_copy, nullptr, a, 0.0, 0.0, s);
    Script(f, qvl_Script_draw_surface_chroma_aberration, nullptr, a, t, distance);
    f.line(5);
    Builtin(f, bi::surface_copy, nullptr, t, 0.0, 0.0, s);
    f.line(6);
    const auto noone = [](const Local& v) { return Value_EqualsInt(&v.v, -4); };
    if (!noone(player)) {
        PositionOf(f, player.v, x, y);
    } else if (marked.Truthy()) {
        Local is_player;
        for (WithScope w(f, Local(obj::parent_NPC)); w.Next();) {
            // An NPC that never played the player has no is_player at all.
            Builtin(f, bi::variable_struct_get, &is_player.v, -1.0, "is_player");
            if (is_player.Truthy()) {
                Member_Get(f.self, mv::x, x);
                Member_Get(f.self, mv::y, y);
            }
        }
    } else if (!noone(intro)) {
        PositionOf(f, intro.v, x, y);
    } else if (!noone(camera)) {
        PositionOf(f, camera.v, x, y);
    }
    f.line(7);
    if (!noone(camera)) {
        Local view, zoom, offset;
        Script(f, qvl_Script_camera_get_zoom, &zoom.v);
        Script(f, qvl_Script_camera_get_x, &view.v);
        Sub(x, x, Mul(offset, view, zoom));
        Script(f, qvl_Script_camera_get_y, &view.v);
        Sub(y, y, Mul(offset, view, zoom));
    }
    f.line(8);
    DrawThrough(f, t, a, kFovBlur, [&] {
        Local size, key, handle;
        NewArray(f, &size.v, kScreenWidth, kScreenHeight, kFovBlurAmount);
        Value_SetString(&key.v, "u_size");
        Builtin(f, bi::shader_get_uniform, &handle.v, kFovBlur, key);
        Builtin(f, bi::shader_set_uniform_f_array, nullptr, handle, size);
    });
    f.line(9);
    DrawThrough(f, s, t, kFovLight, [&] {
        SetUniform(f, kFovLight, "u_posX", x);
        SetUniform(f, kFovLight, "u_posY", y);
        SetUniform(f, kFovLight, "u_rad", Local(kFovRadius));
    });
    return result;
}
