// o_vfx_explotion_13x13: the parent of the explosion family (its children are the 25x25,
// 40x40, 7x7 and small fire explosions, which keep its Create, End Step and Clean Up). An
// explosion plays its animation once where it was made, sounds one step after creation from an
// emitter of its own (so that vfx_create's mute, set after creation, counts) and removes itself
// in the End Step before a frame index at or past its frame count would be drawn.
#include "explosion.h"

#include "member_numbers.h"
#include "qvl.h"

namespace explosion {

void Alarm0(CompiledFrame& f, const Member& m) {
    Local mute, emitter, pitch;
    f.line(1);
    Member_Get(f.self, mv::mute, mute);
    if (mute.Truthy()) return;
    Member_Get(f.self, mv::aud_emit, emitter);
    Script(f, qvl_Script_rand, &pitch.v, m.pitchLow, m.pitchHigh);
    Script(f, qvl_Script_audio_emit_play_sfx, nullptr, emitter, m.sound, m.gain, pitch);
}

void Step(CompiledFrame& f, const Member& m) {
    Local timespd;
    f.line(1);
    Global_Get(gv::TIMESPD, timespd);
    MemberReal_Set(f.self, mv::image_speed, m.animation * timespd.Real());
}

}  // namespace explosion

namespace {

constexpr explosion::Member k13{24, 0.85, 0.95, 1.0, 0.75};
constexpr double kNoEmitter = -1;

// The emitter freed once: the removal at the animation's end marks it gone, so the Clean Up
// that follows (or one after a room change removed the explosion early) frees only a live one.
void FreeEmitter(CompiledFrame& f) {
    Local emitter;
    Member_Get(f.self, mv::aud_emit, emitter);
    if (emitter.Real() < 0) return;
    Builtin(f, bi::audio_emitter_free, nullptr, emitter);
    MemberReal_Set(f.self, mv::aud_emit, kNoEmitter);
}

}  // namespace

RValue* qvl_Object_o_vfx_explotion_13x13_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_13x13_Create_0", self, other, result, argc, args, 0);
    Local emitter, no;
    f.line(1);
    Script(f, qvl_Script_audio_emit_create, &emitter.v, MemberReal(f.self, mv::x), MemberReal(f.self, mv::y), 80.0,
           160.0);
    Member_Set(f.self, mv::aud_emit, emitter);
    f.line(2);
    Value_SetBool(&no.v, false);
    Member_Set(f.self, mv::mute, no);
    f.line(3);
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    return result;
}

RValue* qvl_Object_o_vfx_explotion_13x13_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_13x13_Alarm_0", self, other, result, argc, args, 0);
    explosion::Alarm0(f, k13);
    return result;
}

RValue* qvl_Object_o_vfx_explotion_13x13_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_13x13_Step_0", self, other, result, argc, args, 0);
    explosion::Step(f, k13);
    return result;
}

// Uses the image_speed this step's Step event set: the explosion goes in the first step whose
// next advance would reach the frame count.
RValue* qvl_Object_o_vfx_explotion_13x13_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_13x13_Step_2", self, other, result, argc, args, 0);
    Local next, count, undefined;
    f.line(1);
    Builtin(f, bi::floor, &next.v, MemberReal(f.self, mv::image_index) + MemberReal(f.self, mv::image_speed));
    Member_Get(f.self, mv::image_number, count);
    if (!Value_GreaterEqual(&next.v, &count.v)) return result;
    f.line(2);
    FreeEmitter(f);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

RValue* qvl_Object_o_vfx_explotion_13x13_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_13x13_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    FreeEmitter(f);
    return result;
}
