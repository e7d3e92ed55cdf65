// o_env_fg_grass: a tuft of grass in front of the player. It picks a frame, a lean, a mirror
// and a small jitter when made, sways slowly about its lean, and is drawn through the palette
// swap shader in the room's tile palette row. Until the post-process overlay hands it that row
// (its Alarm 0), which happens only with shaders on and in a room with a "TILES_MAIN" layer,
// it is not drawn at all.
#include <cmath>

#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kPaletteSwap = 9;  // the palette swap shader: "u_Offset" and "sm_Palette"
constexpr double kColourMap = 107;  // the colour-map sprite; frame 0 is the palette
constexpr double kRows = 64;
constexpr double kSway = 12.5;

double SwayAngle(CompiledFrame& f, double base, double t) {
    return base + kSway * scenery::Trig(f, bi::dsin, t);
}

bool IsNone(const Local& v) {
    return Value_EqualsInt(&v.v, -1);
}

}  // namespace

RValue* qvl_Object_o_env_fg_grass_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_fg_grass_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local uniform;
    f.line(1);
    const double t = scenery::IRand(f, 360);
    MemberReal_Set(me, mv::t, t);
    f.line(2);
    const double base = kSway * scenery::Trig(f, bi::dsin, scenery::IRand(f, -22.5, 22.5));
    MemberReal_Set(me, mv::base_angle, base);
    f.line(3);
    MemberReal_Set(me, mv::depth, -102);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, scenery::IRand(f, 11));
    MemberReal_Set(me, mv::image_angle, SwayAngle(f, base, t));
    f.line(4);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::xstart) + scenery::Rand(f, -4, 4));
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) + scenery::Rand(f, -2, 2));
    Local mirrored;
    Script(f, qvl_Script_rng, &mirrored.v, 0.5);
    MemberReal_Set(me, mv::image_xscale, mirrored.Truthy() ? -1 : 1);
    f.line(5);
    MemberReal_Set(me, mv::cmap_sprite, kColourMap);
    MemberReal_Set(me, mv::cmap_row_index, 0);
    MemberReal_Set(me, mv::cmap_colours, kRows);
    Builtin(f, bi::shader_get_uniform, &uniform.v, kPaletteSwap, "u_Offset");
    Member_Set(me, mv::u_offset, uniform);
    MemberReal_Set(me, mv::u_normal, 0);
    MemberReal_Set(me, mv::SAMPLER, -1);
    MemberReal_Set(me, mv::TEX, -1);
    return result;
}

// Alarm 0 (the overlay sets it with the room's palette row): rows wrap after 64 by the real
// remainder, so a negative row keeps its sign; then the sampler slot and the map's texture.
RValue* qvl_Object_o_env_fg_grass_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_fg_grass_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sampler, texture, sprite;
    f.line(1);
    const double rows = MemberReal(me, mv::cmap_colours);
    const double row = std::fmod(MemberReal(me, mv::cmap_row_index), rows);
    MemberReal_Set(me, mv::cmap_row_index, row);
    f.line(2);
    MemberReal_Set(me, mv::u_normal, row / rows);
    f.line(3);
    Builtin(f, bi::shader_get_sampler_index, &sampler.v, kPaletteSwap, "sm_Palette");
    Member_Set(me, mv::SAMPLER, sampler);
    f.line(4);
    Builtin(f, bi::sprite_get_texture, &texture.v, *Member_Get(me, mv::cmap_sprite, sprite), 0.0);
    Member_Set(me, mv::TEX, texture);
    return result;
}

// Step: a sway of 12.5 degrees each way about the lean, one every 1440 steps.
RValue* qvl_Object_o_env_fg_grass_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_fg_grass_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double t = MemberReal(me, mv::t) + 0.25;
    MemberReal_Set(me, mv::t, t);
    f.line(2);
    MemberReal_Set(me, mv::image_angle, SwayAngle(f, MemberReal(me, mv::base_angle), t));
    return result;
}

// Draw: only with a palette; otherwise nothing (not even the runner's own drawing).
RValue* qvl_Object_o_env_fg_grass_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_fg_grass_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sampler, texture, uniform, row;
    Member_Get(me, mv::SAMPLER, sampler);
    Member_Get(me, mv::TEX, texture);
    if (IsNone(sampler) || IsNone(texture)) return result;
    f.line(1);
    Builtin(f, bi::shader_set, nullptr, kPaletteSwap);
    f.line(2);
    Builtin(f, bi::texture_set_stage, nullptr, sampler, texture);
    f.line(3);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_offset, uniform),
            *Member_Get(me, mv::u_normal, row));
    f.line(4);
    Builtin(f, bi::draw_self, nullptr);
    f.line(5);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}
