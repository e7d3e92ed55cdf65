// o_vfx_debris_back: a chunk of rubble thrown into the background. It flies up, falls,
// bounces on the floors the player stands on (with a sound at most every half second, none
// into water), comes to rest and fades out in 40 steps, or drops 32 pixels below the room
// and goes. With can_collide false it never bounces. Its audio emitter is freed in Clean Up,
// however it ends.
#include <cmath>

#include "member_numbers.h"
#include "objects.h"
#include "player.h"
#include "qvl.h"

namespace {

// Step moves the chunk by the speeds left from the step before, then hands it to Rise, Fall or
// Rest according to state. State runs one way, from rising to falling to resting: a bounce only
// reverses yspd and leaves the chunk falling. Create must run first, since it makes the emitter
// that bounces play from and Clean Up frees. The speeds start at 0, so a chunk flies up only if
// yspd is made negative after Create.
constexpr int kResting = 22, kRising = 23, kFalling = 5;
constexpr double kGrey = 8421504;  // red, green and blue 128
constexpr double kBounceSound = 41;
constexpr double kWater = 117;     // o_Block_Water
constexpr double kNearAudible = 128, kFarAudible = 384;

double BuiltinReal(const SlotRef& var) {
    Local v;
    BuiltinGlobal_Get(var, v);
    return v.Real();
}

// place_meeting tries the chunk's own collision mask at x, y without moving the chunk.
bool Meets(CompiledFrame& f, double x, double y, double object) {
    Local hit;
    Builtin(f, bi::place_meeting, &hit.v, x, y, object);
    return hit.Truthy();
}

// A bounce's sound, unless the chunk is about to enter water; either way the splash is
// re-armed and the sound's clock restarts.
void BounceSound(CompiledFrame& f, QBObjectBase* me) {
    Local emitter, pitch, yes;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y), yspd = MemberReal(me, mv::yspd);
    // Fall has already reversed yspd by now, so the probe is not below y + 1: after a landing at
    // speed 2, yspd is -1 and the test is made at y itself.
    if (!Meets(f, x, y + 1 + yspd, kWater)) {
        Member_Get(me, mv::aud_emit, emitter);
        // The emitter does not follow the chunk, so it has to be moved before the sound is played.
        Builtin(f, bi::audio_emitter_position, nullptr, emitter, x, y, 0.0);
        Builtin(f, bi::random_range, &pitch.v, 0.7, 0.8);
        Script(f, qvl_Script_audio_emit_play_sfx, nullptr, emitter, kBounceSound, 0.33, pitch);
    }
    Member_Set(me, mv::can_splash, SetBool(yes, true));
    MemberReal_Set(me, mv::sound_t, 0);
}

void Fall(CompiledFrame& f, QBObjectBase* me) {
    Local collide, mute, undefined;
    f.line(3);
    MemberReal_Set(me, mv::sound_t, MemberReal(me, mv::sound_t) + 1);
    const double yspd = MemberReal(me, mv::yspd) + MemberReal(me, mv::grav);
    MemberReal_Set(me, mv::yspd, yspd);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 4 * MemberReal(me, mv::xspd));
    f.line(4);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    // The test for downward speed keeps a chunk that has just bounced, and may still overlap the
    // floor, from bouncing again on its way up.
    if (yspd > 0 && Value_AsBool(Member_Get(me, mv::can_collide, collide)) &&
        (Meets(f, x, y, obj::o_Block) || Meets(f, x, y, obj::o_Platform))) {
        // Landing with xspd 1 and yspd 0.8 leaves 0.65 and -0.4.
        const double xs = MemberReal(me, mv::xspd) * 0.65, ys = yspd * -0.5;
        MemberReal_Set(me, mv::xspd, xs);
        MemberReal_Set(me, mv::yspd, ys);
        // Both speeds must be small: an xspd of 1 needs seven bounces to get under 0.05, however
        // low the chunk hops by then.
        if (std::fabs(xs) <= 0.05 && std::fabs(ys) <= 0.05) {
            // Step goes on applying both speeds while the chunk rests, so they must be 0 or it
            // would slide and turn as it fades.
            MemberReal_Set(me, mv::xspd, 0);
            MemberReal_Set(me, mv::yspd, 0);
            player::SetInt(me, mv::state, kResting);
        }
        f.line(5);
        // sound_t counts only falling steps from 0, so the first half second of falling is silent
        // too. A rebound of 0.25 means a landing at 0.5 or faster; a chunk just put to rest has
        // speed 0 and stays quiet.
        if (!Value_AsBool(Member_Get(me, mv::mute, mute)) &&
            MemberReal(me, mv::sound_t) >= BuiltinReal(mv::room_speed) / 2 &&
            std::fabs(MemberReal(me, mv::yspd)) >= 0.25)
            BounceSound(f, me);
    }
    f.line(6);
    if (MemberReal(me, mv::y) > BuiltinReal(mv::room_height) + 32)
        Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

void Rest(CompiledFrame& f, QBObjectBase* me) {
    Local undefined;
    f.line(7);
    const double alpha = MemberReal(me, mv::image_alpha) - 0.025;
    MemberReal_Set(me, mv::image_alpha, alpha);
    if (alpha <= 0) Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

void Rise(CompiledFrame& f, QBObjectBase* me) {
    f.line(8);
    const double yspd = MemberReal(me, mv::yspd) + MemberReal(me, mv::grav);
    MemberReal_Set(me, mv::yspd, yspd);
    if (yspd >= 0) player::SetInt(me, mv::state, kFalling);
}

}  // namespace

RValue* qvl_Object_o_vfx_debris_back_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_debris_back_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, no, yes, emitter;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 0);
    Builtin(f, bi::irandom, &v.v, 360.0);
    Member_Set(me, mv::image_angle, v);
    MemberReal_Set(me, mv::image_blend, kGrey);
    MemberReal_Set(me, mv::depth, 10);
    player::SetInt(me, mv::state, kRising);
    MemberReal_Set(me, mv::xspd, 0);
    MemberReal_Set(me, mv::yspd, 0);
    MemberReal_Set(me, mv::grav, 0.05);
    Member_Set(me, mv::mute, SetBool(no, false));
    f.line(2);
    Script(f, qvl_Script_audio_emit_create, &emitter.v, MemberReal(me, mv::x), MemberReal(me, mv::y), kNearAudible,
           kFarAudible);
    Member_Set(me, mv::aud_emit, emitter);
    MemberReal_Set(me, mv::sound_t, 0);
    // One draw decides both flags, so a chunk that cannot bounce also starts with can_splash
    // false. The two Locals are separate because both values are needed in the same call.
    Builtin(f, bi::choose, &v.v, SetBool(no, false), SetBool(yes, true));
    Member_Set(me, mv::can_collide, v);
    Member_Set(me, mv::can_splash, v);
    return result;
}

RValue* qvl_Object_o_vfx_debris_back_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_debris_back_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state;
    f.line(1);
    const double yspd = MemberReal(me, mv::yspd);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + MemberReal(me, mv::xspd));
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + yspd);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + yspd);
    f.line(2);
    Member_Get(me, mv::state, state);
    // Any state other than falling or resting is handled as rising.
    if (Value_EqualsInt(&state.v, kFalling)) Fall(f, me);
    else if (Value_EqualsInt(&state.v, kResting)) Rest(f, me);
    else Rise(f, me);
    return result;
}

// Neither removal in Fall or Rest frees the emitter itself; they leave it to this event.
RValue* qvl_Object_o_vfx_debris_back_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_debris_back_CleanUp_0", self, other, result, argc, args, 0);
    Local emitter;
    f.line(1);
    Member_Get(f.self, mv::aud_emit, emitter);
    Builtin(f, bi::audio_emitter_free, nullptr, emitter);
    return result;
}
