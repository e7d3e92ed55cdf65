// o_env_Mushrooms: a small cluster of glowing mushrooms, a light point whose light breathes
// between 16 and 20 pixels, whose sprite sways slowly about its origin and is tinted toward
// the light's colour with a pulsing strength. Its Step and Draw replace the light point's.
#include <cmath>

#include "scenery.h"

namespace {

// Index of the shader that Draw binds; it has to be the one declaring u_Color and u_Blend.
constexpr double kColourBlendShader = 6;

}  // namespace

RValue* qvl_Object_o_env_Mushrooms_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Mushrooms_PreCreate_0", self, other, result, argc, args, 0);
    Local colour;
    f.line(1);
    // The parent's defaults go in first, so the radius and colour set below win over them.
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(f.self, mv::light_rad, 40);
    // The value exceeds the signed 32-bit range, hence the 64-bit setter.
    Value_SetInt64(&colour.v, 4294949682);
    Member_Set(f.self, mv::light_col, colour);
    return result;
}

RValue* qvl_Object_o_env_Mushrooms_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Mushrooms_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::depth, scenery::Rand(f, -20, 0));
    MemberReal_Set(me, mv::image_speed, 0);
    const double frame = scenery::IRand(f, MemberReal(me, mv::image_number) - 1);
    MemberReal_Set(me, mv::image_index, frame);
    MemberReal_Set(me, mv::image_xscale, scenery::Choose(f, -1, 1));
    const double y = MemberReal(me, mv::ystart) + scenery::IRand(f, 3);
    MemberReal_Set(me, mv::y, y);
    MemberReal_Set(me, mv::light_t, scenery::Rand(f, 0, 360));
    MemberReal_Set(me, mv::move_spd, scenery::Rand(f, 0, 2));
    // Measured from the shifted y, so the light stays with the sprite: with ystart 100 and a shift
    // of 2, frames 0 to 3 put it at 78, later frames at 88.
    MemberReal_Set(me, mv::light_y, frame < 4 ? y - 24 : y - 14);
    Local colour, blend;
    // Converted once here; Draw reads only the result, so a later change to light_col would not
    // alter the tint.
    scenery::ShaderColour(f, *Member_Get(me, mv::light_col, colour), blend);
    Member_Set(me, mv::blend_colour, blend);
    return result;
}

RValue* qvl_Object_o_env_Mushrooms_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Mushrooms_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double t = MemberReal(me, mv::light_t);
    f.line(1);
    // The absolute value repeats every 360 steps: 16 at t = 0, 20 at t = 180.
    MemberReal_Set(me, mv::light_rad, std::abs(4 * scenery::Trig(f, bi::dsin, t / 2)) + 16);
    f.line(2);
    // At most 6 degrees either way. A move_spd of 2 completes a sway in 180 steps; near 0 the
    // cluster hardly moves.
    MemberReal_Set(me, mv::image_angle, 6 * scenery::Trig(f, bi::dsin, MemberReal(me, mv::move_spd) * t));
    f.line(3);
    // Left unwrapped: going back to 0 at 360 would make the angle jump, as move_spd is fractional.
    MemberReal_Set(me, mv::light_t, t + 1);
    return result;
}

RValue* qvl_Object_o_env_Mushrooms_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Mushrooms_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colourUniform, blendUniform, colour, r, g, b;
    f.line(1);
    Builtin(f, bi::shader_get_uniform, &colourUniform.v, kColourBlendShader, "u_Color");
    Builtin(f, bi::shader_get_uniform, &blendUniform.v, kColourBlendShader, "u_Blend");
    f.line(2);
    // Peaks at 0.66 when light_t is 120 and returns to 0 at 240, so the sprite's own colours never
    // vanish entirely.
    const double share = std::abs(0.66 * scenery::Trig(f, bi::dsin, 0.75 * MemberReal(me, mv::light_t)));
    f.line(3);
    // Must precede the uniform calls, which act on the bound shader.
    Builtin(f, bi::shader_set, nullptr, kColourBlendShader);
    Member_Get(me, mv::blend_colour, colour);
    Element_Get(colour, 0, r);
    Element_Get(colour, 1, g);
    Element_Get(colour, 2, b);
    Builtin(f, bi::shader_set_uniform_f, nullptr, colourUniform, r, g, b);
    Builtin(f, bi::shader_set_uniform_f, nullptr, blendUniform, share);
    f.line(4);
    Builtin(f, bi::draw_self, nullptr);
    f.line(5);
    // Without this, whatever is drawn next would be tinted too.
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}
