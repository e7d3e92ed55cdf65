// o_vfx_save_particle: one of the ring of sparks a save point's book throws out when the game
// is saved. It spirals out from where it was made while fading in, then orbits slowly, its
// hue cycling every step, and leaves a trail of particles in its own colour, at a rate set by
// the particle setting (but never less than one every 100 steps). Event 4 sets its state to
// 28: it shrinks, spirals back and sinks a little, then waits 2.5 seconds so that the last
// trail particles can die before it goes. Its Clean Up frees its emitter.
#include <algorithm>

#include "member_numbers.h"
#include "player.h"
#include "qvl.h"

namespace {

constexpr int kOrbiting = 3, kEnding = 22, kAppearing = 27, kVanishing = 28;
constexpr double kTrailParticle = 22;   // the save-point trail in the game's particle table
constexpr double kMiddleSystem = 0;     // particles_get_system's middle band
constexpr double kRectangle = 0, kLinear = 0;
constexpr double kFewestPerStep = 0.01;  // one trail particle every 100 steps

double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}

void Appear(CompiledFrame& f, QBObjectBase* me) {
    Local push;
    Script(f, qvl_Script_rand, &push.v, 1.0, 2.0);
    const double alpha = MemberReal(me, mv::image_alpha);
    MemberReal_Set(me, mv::len, MemberReal(me, mv::len) + (1 - alpha / 2) * push.Real());
    MemberReal_Set(me, mv::dir, MemberReal(me, mv::dir) + 1);
    const double next = std::clamp(alpha + 0.025, 0.0, 1.0);
    MemberReal_Set(me, mv::image_alpha, next);
    if (next >= 1) player::SetInt(me, mv::state, kOrbiting);
}

void Vanish(QBObjectBase* me) {
    const double alpha = MemberReal(me, mv::image_alpha);
    MemberReal_Set(me, mv::len, MemberReal(me, mv::len) - alpha * 2.75);
    MemberReal_Set(me, mv::dir, MemberReal(me, mv::dir) - 3);
    MemberReal_Set(me, mv::image_alpha, alpha - 0.0125);
    const double scale = std::max(MemberReal(me, mv::scale) - 0.005, 0.0);
    MemberReal_Set(me, mv::scale, scale);
    MemberReal_Set(me, mv::yoff, std::clamp(MemberReal(me, mv::yoff) + 0.25, 0.0, 10.0));
    if (scale <= 0 || MemberReal(me, mv::image_alpha) <= 0) {
        MemberReal_Set(me, mv::t, 0);
        player::SetInt(me, mv::state, kEnding);
    }
}

void End(CompiledFrame& f, QBObjectBase* me) {
    Local undefined;
    const double t = MemberReal(me, mv::t) + 1;
    MemberReal_Set(me, mv::t, t);
    MemberReal_Set(me, mv::part_t, 0);
    if (t >= RoomSpeed() * 2.5) Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

void Orbit(QBObjectBase* me) {
    MemberReal_Set(me, mv::t, MemberReal(me, mv::t) + 1);
    MemberReal_Set(me, mv::dir, MemberReal(me, mv::dir) + 1);
    MemberReal_Set(me, mv::len, MemberReal(me, mv::len) + 0.175);
}

// One trail particle at the spark, in its colour and at its scale.
void Emit(CompiledFrame& f, QBObjectBase* me, const Local& blend) {
    Local system, emitter, particle;
    Member_Get(me, mv::part_system, system);
    Member_Get(me, mv::part_emitter, emitter);
    Member_Get(me, mv::part_particle, particle);
    const double scale = MemberReal(me, mv::scale), x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    Builtin(f, bi::part_type_color1, nullptr, particle, blend);
    Builtin(f, bi::part_type_scale, nullptr, particle, scale, scale);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x, x, y, y, kRectangle, kLinear);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, 1.0);
    MemberReal_Set(me, mv::part_t, 0);
}

}  // namespace

RValue* qvl_Object_o_vfx_save_particle_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_save_particle_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, particles, system, emitter, particle;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    Script(f, qvl_Script_irand, &v.v, 0.0, 3.0);
    Member_Set(me, mv::image_index, v);
    MemberReal_Set(me, mv::image_alpha, 0);
    player::SetInt(me, mv::state, kAppearing);
    Script(f, qvl_Script_rand, &v.v, 0.75, 1.25);
    Member_Set(me, mv::scale, v);
    Script(f, qvl_Script_irand, &v.v, 0.0, 255.0);
    Member_Set(me, mv::hue, v);
    for (const SlotRef* zero : {&mv::part_t, &mv::t, &mv::len, &mv::dir, &mv::yoff}) MemberReal_Set(me, *zero, 0);
    f.line(2);
    Script(f, qvl_Script_game_get_settings, &particles.v, "VISUAL", "particles");
    MemberReal_Set(me, mv::part_rate, std::max(particles.Real(), kFewestPerStep));
    Script(f, qvl_Script_particles_get_system, &system.v, kMiddleSystem);
    Member_Set(me, mv::part_system, system);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::part_emitter, emitter);
    Script(f, qvl_Script_particles_get_particle, &particle.v, kTrailParticle);
    Member_Set(me, mv::part_particle, particle);
    return result;
}

RValue* qvl_Object_o_vfx_save_particle_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_save_particle_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local blend, dx, dy, state;
    f.line(1);
    MemberReal_Set(me, mv::part_t, MemberReal(me, mv::part_t) + 1);
    const double hue = static_cast<double>((static_cast<int64_t>(MemberReal(me, mv::hue)) + 1) % 256);
    MemberReal_Set(me, mv::hue, hue);
    Builtin(f, bi::make_colour_hsv, &blend.v, hue, 255.0, 255.0);
    Member_Set(me, mv::image_blend, blend);
    f.line(2);
    const double len = MemberReal(me, mv::len), dir = MemberReal(me, mv::dir);
    Builtin(f, bi::lengthdir_x, &dx.v, len, dir);
    Builtin(f, bi::lengthdir_y, &dy.v, len, dir);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::xstart) + dx.Real());
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) + MemberReal(me, mv::yoff) + dy.Real());
    f.line(3);
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, kAppearing)) Appear(f, me);
    else if (Value_EqualsInt(&state.v, kVanishing)) Vanish(me);
    else if (Value_EqualsInt(&state.v, kEnding)) End(f, me);
    else Orbit(me);
    f.line(4);
    if (MemberReal(me, mv::part_t) >= 1 / MemberReal(me, mv::part_rate)) Emit(f, me, blend);
    return result;
}

RValue* qvl_Object_o_vfx_save_particle_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_save_particle_CleanUp_0", self, other, result, argc, args, 0);
    Local system, emitter;
    f.line(1);
    Member_Get(f.self, mv::part_system, system);
    Member_Get(f.self, mv::part_emitter, emitter);
    Builtin(f, bi::part_emitter_destroy, nullptr, system, emitter);
    return result;
}
