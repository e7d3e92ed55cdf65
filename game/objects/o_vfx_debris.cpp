// o_vfx_debris: a piece thrown by an impact or a breaking object. It rises, falls and bounces
// as every falling piece does (keeping 65 % of its horizontal and half its vertical speed at
// a bounce) and fades out at rest. Its bounce sound comes from an audio emitter of its own,
// moved to the piece each time it sounds; a muted piece (vfx_create with the sound off) never
// sounds, and so never lets itself splash in water a second time. The emitter is freed with
// the piece, also when a room change removes it.
#include "falling_piece.h"
#include "member_numbers.h"
#include "qvl.h"

namespace {

constexpr double kBounce = 41;

bool NotMuted(QBObjectBase* piece) {
    Local mute;
    Member_Get(piece, mv::mute, mute);
    return !mute.Truthy();
}

void Knock(CompiledFrame& f) {
    Local emitter, pitch;
    Member_Get(f.self, mv::aud_emit, emitter);
    Builtin(f, bi::audio_emitter_position, nullptr, emitter, MemberReal(f.self, mv::x), MemberReal(f.self, mv::y),
            0.0);
    Script(f, qvl_Script_rand, &pitch.v, 0.7, 0.8);
    Script(f, qvl_Script_audio_emit_play_sfx, nullptr, emitter, kBounce, 0.33, pitch);
}

constexpr falling_piece::Kind kDebris{0.65, -0.5, NotMuted, Knock};

}  // namespace

RValue* qvl_Object_o_vfx_debris_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_debris_Create_0", self, other, result, argc, args, 0);
    Local no, emitter;
    falling_piece::Create(f, -40);
    f.line(2);
    Value_SetBool(&no.v, false);
    Member_Set(f.self, mv::mute, no);
    Script(f, qvl_Script_audio_emit_create, &emitter.v, MemberReal(f.self, mv::x), MemberReal(f.self, mv::y), 128.0,
           384.0);
    Member_Set(f.self, mv::aud_emit, emitter);
    return result;
}

RValue* qvl_Object_o_vfx_debris_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_debris_Step_0", self, other, result, argc, args, 0);
    falling_piece::Step(f, kDebris);
    return result;
}

RValue* qvl_Object_o_vfx_debris_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_debris_CleanUp_0", self, other, result, argc, args, 0);
    Local emitter;
    f.line(1);
    Member_Get(f.self, mv::aud_emit, emitter);
    Builtin(f, bi::audio_emitter_free, nullptr, emitter);
    return result;
}
