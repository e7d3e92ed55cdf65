// o_vfx_glyph: the rune above a skill shrine that carries the skill to the player. It hovers,
// bobs, spins and pulses (a sound and a blue-violet after-image every 2.66 s); when the shrine
// switches it to charging it spins faster, then flies to the player while shrinking and
// throwing cyan silhouettes of the player; once shrunk away it opens the skill card for its
// skill, lets the radial blur go and removes itself.
#include "objects/member_numbers.h"
#include "objects/post_process.h"
#include "game_assets.h"
#include "objects.h"

namespace {

using post_process::Greater;
using post_process::Less;

constexpr double kDepth = -20;
constexpr int64_t kHovering = 3, kCharging = 27, kAbsorbing = 28;
constexpr double kPulseColour = 0xD66C60, kPlayerColour = 0xF8FB11, kWhite = 0xFFFFFF;
constexpr double kSndPulse = 85, kSndCharge = 4, kCore = 51;

int64_t State(QBObjectBase* me) {
    return static_cast<int64_t>(MemberReal(me, mv::state));
}
void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

double Sine(CompiledFrame& f, double degrees) {
    Local out;
    Builtin(f, bi::dsin, &out.v, degrees);
    return out.Real();
}

// A silhouette of every player, made as that player.
void PlayerSilhouettes(CompiledFrame& f, double grow) {
    Local players(obj::parent_Player), undefined;
    for (WithScope w(f, players.v); w.Next();)
        Script(f, qvl_Script_vfx_create_silhouette, nullptr, kPlayerColour, grow, undefined);
}

// Hovering: every 2.66 s the glyph shrinks a little (and eases back), a sound plays on its
// emitter and a blue-violet copy of it fades out where it is drawn.
void Hover(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(11);
    if (Less(MemberReal(me, mv::t_vfx_growth), post_process::RoomSpeed() * 2.66)) return;
    MemberReal_Set(me, mv::scale, 0.8);
    MemberReal_Set(me, mv::t_vfx_growth, 0);
    Local emitter, made, undefined;
    Script(f, qvl_Script_audio_emit_play_sfx, nullptr, *Member_Get(me, mv::audio_emit, emitter), kSndPulse, 0.85,
           0.85);
    Script(f, qvl_Script_vfx_create_silhouette, &made.v, kPulseColour, 1.005, undefined);
    QBObjectBase* copy = Instance_Of(f, made.v);
    if (copy != nullptr) MemberReal_Set(copy, mv::y, MemberReal(copy, mv::y) + MemberReal(me, mv::yoff));
}

// Charging: a faster spin until the count reaches 1.66 s (carried over from hovering).
void Charge(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(21);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 1.5);
    if (Less(MemberReal(me, mv::t_vfx_growth), post_process::RoomSpeed() * 1.66)) return;
    Script(f, qvl_Script_sfx_play, nullptr, kSndCharge, 0.95);
    SetState(me, kAbsorbing);
}

// Absorbing: toward the player at 5 % of the distance a step, shrinking by 2 % a step, with a
// silhouette of the player every 0.16 s while still above 0.16 of its size; once under 0.05 the
// skill card opens for this skill and the glyph goes.
void Absorb(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(31);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 1.5);
    f.line(32);
    // With no player in the room the glyph shrinks where it is.
    Local px, py, player;
    Builtin(f, bi::instance_exists, &player.v, obj::parent_Player);
    if (player.Truthy()) {
        Target_Get(static_cast<int32_t>(obj::parent_Player), mv::x, px.v);
        Target_Get(static_cast<int32_t>(obj::parent_Player), mv::y, py.v);
        MemberReal_Set(me, mv::x, Lerp(MemberReal(me, mv::x), px.Real(), 0.05));
        MemberReal_Set(me, mv::y, Lerp(MemberReal(me, mv::y), py.Real(), 0.05));
    }
    f.line(33);
    const double scale = MemberReal(me, mv::image_xscale) * 0.98;
    MemberReal_Set(me, mv::image_xscale, scale);
    MemberReal_Set(me, mv::image_yscale, scale);
    f.line(34);
    if (!Less(MemberReal(me, mv::t_vfx_growth), post_process::RoomSpeed() * 0.16) && Greater(scale, 0.16)) {
        PlayerSilhouettes(f, 1.025);
        MemberReal_Set(me, mv::t_vfx_growth, 0);
    }
    f.line(35);
    if (Greater(scale, 0.05)) return;
    PlayerSilhouettes(f, 1.04);
    Local card, id;
    Script(f, qvl_Script_instance_create_unique, &card.v, 0.0, 0.0,
           static_cast<double>(game_asset::object_o_GUI_info_skill));
    QBObjectBase* popup = Instance_Of(f, card.v);
    if (popup != nullptr) Member_Set(popup, mv::SKILL_ID, *Member_Get(me, mv::SKILL_ID, id));
    Script(f, qvl_Script_shaders_radial_deactivate, nullptr);
    Script(f, qvl_Script_del, nullptr);
}

}  // namespace

// Create: hovering at full size, still (its frame is 1), the counters at 0 and an emitter where
// it was made.
RValue* qvl_Object_o_vfx_glyph_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_glyph_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local emitter;
    f.line(1);
    MemberReal_Set(me, mv::depth, kDepth);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 1);
    SetState(me, kHovering);
    MemberReal_Set(me, mv::alpha, 1);
    MemberReal_Set(me, mv::scale, 1);
    MemberReal_Set(me, mv::scale_to, 1);
    MemberReal_Set(me, mv::yoff, 0);
    Script(f, qvl_Script_audio_emit_create, &emitter.v, MemberReal(me, mv::x), MemberReal(me, mv::y), 128.0, 208.0);
    Member_Set(me, mv::audio_emit, emitter);
    MemberReal_Set(me, mv::t_vfx_growth, 0);
    MemberReal_Set(me, mv::t_alpha, 0);
    MemberReal_Set(me, mv::t_yoff, 0);
    return result;
}

// Step: the spin, the counters, the eased size, the opacity wave and the bob in every state,
// then the state's own part.
RValue* qvl_Object_o_vfx_glyph_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_glyph_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 0.5);
    f.line(2);
    for (const SlotRef* t : {&mv::t_vfx_growth, &mv::t_alpha, &mv::t_yoff}) MemberReal_Set(me, *t, MemberReal(me, *t) + 1);
    f.line(3);
    MemberReal_Set(me, mv::scale, Lerp(MemberReal(me, mv::scale), MemberReal(me, mv::scale_to), 0.05));
    f.line(4);
    MemberReal_Set(me, mv::alpha, 0.66 + 0.33 * Sine(f, MemberReal(me, mv::t_alpha)));
    f.line(5);
    MemberReal_Set(me, mv::yoff, 4 * Sine(f, MemberReal(me, mv::t_yoff) * 1.25));
    switch (State(me)) {
    case kHovering: Hover(f); break;
    case kCharging: Charge(f); break;
    case kAbsorbing: Absorb(f); break;
    default: break;
    }
    return result;
}

// Draw: five after-images lagging behind the spin, whiter and more opaque toward the glyph,
// then the still core over them, all shifted down by the bob.
RValue* qvl_Object_o_vfx_glyph_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_glyph_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colour, undefined;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y) + MemberReal(me, mv::yoff);
    const double xscale = MemberReal(me, mv::image_xscale), scale = MemberReal(me, mv::scale);
    const double sx = xscale * scale, sy = MemberReal(me, mv::image_yscale) * scale;
    const double angle = MemberReal(me, mv::image_angle), alpha = MemberReal(me, mv::alpha);
    f.line(1);
    for (int i = 5; i >= 1; --i) {
        Builtin(f, bi::merge_colour, &colour.v, kWhite, kPulseColour, i / 5.0);
        Script(f, qvl_Script_draw_self_ext, nullptr, undefined, undefined, x, y, sx, sy, angle - i * 5 * xscale, colour,
               alpha / i);
    }
    f.line(2);
    Builtin(f, bi::draw_sprite_ext, nullptr, kCore, 4.0, x, y, sx, sy, 0.0, kWhite, alpha / 0.66);
    return result;
}

// Clean Up: the emitter goes with the glyph.
RValue* qvl_Object_o_vfx_glyph_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_glyph_CleanUp_0", self, other, result, argc, args, 0);
    Local emitter;
    f.line(1);
    Builtin(f, bi::audio_emitter_free, nullptr, *Member_Get(f.self, mv::audio_emit, emitter));
    return result;
}
