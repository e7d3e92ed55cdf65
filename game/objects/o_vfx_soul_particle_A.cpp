// o_vfx_soul_particle_A: a decorative soul mote that a room particle source scatters over the
// view. It rises along a heading that wanders while it fades in, drifts with the source's
// wind (xspd_offset, yspd_offset), leaves a glowing additive trail whose copies are the
// particle setting times 2 steps apart, then shrinks and fades out in 15 steps. The runner
// draws it.
#include <algorithm>

#include "member_numbers.h"
#include "objects.h"
#include "player.h"
#include "qvl.h"

namespace {

// A mote goes from kRising to kVanishing and never back: Rise hands over once the opacity reaches
// 0.75, and Vanish ends by deleting the instance.
constexpr double kRising = 27, kVanishing = 28;

// Runs once per mote, on its first step in Rise. Both ends of the trail get the same colour, so
// the copies lose opacity, from 0.66 to 0, but keep their tint.
void AddTrail(CompiledFrame& f, QBObjectBase* me) {
    Local id, blend, colours, alphas, interval, yes;
    Member_Get(me, mv::image_blend, blend);
    NewArray(f, &colours.v, blend, blend);
    NewArray(f, &alphas.v, 0.66, 0.0);
    Script(f, qvl_Script_particles_set_value, &interval.v, 2.0);
    Script(f, qvl_Script_trail_add, nullptr, *Member_Get(me, mv::id, id), colours, alphas, 0.9, interval,
           SetBool(yes, true));
    Member_Set(me, mv::trail_created, yes);
}

// From opacity 0 at 0.01 a step, the climb to 0.75 takes about 75 steps. Each of those steps also
// turns the heading by up to 4 degrees either way, so the path wanders further from vertical the
// longer it rises.
void Rise(CompiledFrame& f, QBObjectBase* me) {
    Local made, alpha, limit(0.75), turn;
    f.line(4);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 2);
    if (!Value_AsBool(Member_Get(me, mv::trail_created, made))) AddTrail(f, me);
    f.line(5);
    Member_Get(me, mv::image_alpha, alpha);
    if (Value_Less(&alpha.v, &limit.v)) {
        Script(f, qvl_Script_rand, &turn.v, -4.0, 4.0);
        MemberReal_Set(me, mv::dir, MemberReal(me, mv::dir) + turn.Real());
        MemberReal_Set(me, mv::image_alpha, alpha.Real() + 0.01);
        return;
    }
    MemberReal_Set(me, mv::image_alpha, std::clamp(alpha.Real(), 0.0, 1.0));
    player::SetInt(me, mv::state, static_cast<int64_t>(kVanishing));
}

void Vanish(CompiledFrame& f, QBObjectBase* me) {
    Local alpha, scale, none(0.0), undefined;
    f.line(6);
    // The spin uses the opacity from before this step's fade, so it slows as the mote disappears:
    // 3 degrees at 0.75, 1 degree at 0.25.
    const double a = MemberReal(me, mv::image_alpha);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 4 * a);
    MemberReal_Set(me, mv::image_alpha, a - 0.05);
    const double s = MemberReal(me, mv::image_xscale) - 0.01;
    MemberReal_Set(me, mv::image_xscale, s);
    MemberReal_Set(me, mv::image_yscale, s);
    f.line(7);
    Member_Get(me, mv::image_alpha, alpha);
    Member_Get(me, mv::image_xscale, scale);
    // Opacity normally ends it: 0.75 / 0.05 is 15 steps, in which even the smallest scale from
    // Create, 0.33, only drops to 0.18.
    if (Value_LessEqual(&alpha.v, &none.v) || Value_LessEqual(&scale.v, &none.v))
        Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

RValue* qvl_Object_o_vfx_soul_particle_A_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_soul_particle_A_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, no, col;
    f.line(1);
    Script(f, qvl_Script_rand, &v.v, 0.33, 1.0);
    // One random scale also sets depth, speed and tint, which makes small motes look further away:
    // below 0.5 they are drawn behind the larger ones, they move slower, and their colour stays
    // nearer the first of the two merged below.
    const double scale = v.Real();
    MemberReal_Set(me, mv::image_xscale, scale);
    MemberReal_Set(me, mv::image_yscale, scale);
    MemberReal_Set(me, mv::image_alpha, 0);
    MemberReal_Set(me, mv::image_speed, 0);
    Script(f, qvl_Script_irand, &v.v, 0.0, 2.0);
    Member_Set(me, mv::image_index, v);
    Script(f, qvl_Script_rand, &v.v, 0.0, 360.0);
    Member_Set(me, mv::image_angle, v);
    MemberReal_Set(me, mv::depth, scale < 0.5 ? -40 : -60);
    Script(f, qvl_Script_rand, &v.v, 0.16, 0.66);
    MemberReal_Set(me, mv::spd, v.Real() * scale);
    MemberReal_Set(me, mv::xspd_offset, 0);
    MemberReal_Set(me, mv::yspd_offset, 0);
    // 90 degrees is straight up: with spd 0.4, Step gets 0 across and -0.4 down.
    MemberReal_Set(me, mv::dir, 90);
    player::SetInt(me, mv::state, static_cast<int64_t>(kRising));
    Builtin(f, bi::merge_colour, &col.v, 14052448.0, 15719879.0, scale);
    Member_Set(me, mv::col, col);
    Member_Set(me, mv::trail_created, SetBool(no, false));
    return result;
}

RValue* qvl_Object_o_vfx_soul_particle_A_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_soul_particle_A_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local col, dx, dy, state;
    f.line(1);
    // Must come before Rise, whose AddTrail reads image_blend for the trail's colours.
    Member_Set(me, mv::image_blend, *Member_Get(me, mv::col, col));
    f.line(2);
    // This movement runs in both states, but only Rise changes dir, so a vanishing mote keeps its
    // last heading.
    const double spd = MemberReal(me, mv::spd), dir = MemberReal(me, mv::dir);
    Builtin(f, bi::lengthdir_x, &dx.v, spd, dir);
    Builtin(f, bi::lengthdir_y, &dy.v, spd, dir);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + dx.Real() + MemberReal(me, mv::xspd_offset));
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + dy.Real() + MemberReal(me, mv::yspd_offset));
    f.line(3);
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, static_cast<int>(kRising))) Rise(f, me);
    else if (Value_EqualsInt(&state.v, static_cast<int>(kVanishing))) Vanish(f, me);
    return result;
}
