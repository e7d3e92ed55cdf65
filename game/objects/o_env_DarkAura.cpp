// o_env_DarkAura: a glow rising from the ground, purple at its foot and fading to nothing
// upward, 12 pixels wider than its sprite on each side, its height flickering and its strength
// pulsing. The sprite gives only the size (its origin at the bottom centre); it is never drawn.
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kTriangleStrip = 5;
constexpr double kRed = 255, kPurple = 8388736;

}  // namespace

RValue* qvl_Object_o_env_DarkAura_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_DarkAura_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::t, scenery::IRand(f, 360));
    MemberReal_Set(f.self, mv::depth, -46);
    return result;
}

RValue* qvl_Object_o_env_DarkAura_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_DarkAura_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::t, MemberReal(f.self, mv::t) + 1);
    return result;
}

// Draw: one rectangle as a strip of two triangles, transparent red at the top and purple at
// the pulsing strength at the foot, in whatever blend mode is current.
RValue* qvl_Object_o_env_DarkAura_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_DarkAura_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double t = MemberReal(me, mv::t);
    f.line(1);
    const double flicker = 4 * scenery::Trig(f, bi::dsin, 1.33 * t);
    f.line(2);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    const double half = MemberReal(me, mv::sprite_width) / 2;
    const double left = x - half - 12, right = x + half + 12;
    f.line(3);
    const double top = y - MemberReal(me, mv::sprite_height) - flicker, bottom = y + 1;
    f.line(4);
    const double strength = 0.33 + 0.16 * scenery::Trig(f, bi::dsin, t);
    f.line(5);
    Builtin(f, bi::draw_primitive_begin, nullptr, kTriangleStrip);
    Builtin(f, bi::draw_vertex_colour, nullptr, left, top, kRed, 0.0);
    Builtin(f, bi::draw_vertex_colour, nullptr, left, bottom, kPurple, strength);
    Builtin(f, bi::draw_vertex_colour, nullptr, right, top, kRed, 0.0);
    Builtin(f, bi::draw_vertex_colour, nullptr, right, bottom, kPurple, strength);
    Builtin(f, bi::draw_primitive_end, nullptr);
    return result;
}
