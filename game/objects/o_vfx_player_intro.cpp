// o_vfx_player_intro: the player's entrance at a start point. It eases down from 216 pixels
// above while a white disc pulses behind it (full every 30 steps) and the figure wobbles and
// squashes with the pulse; each full pulse shows the next frame. On the last frame it
// settles and fades into a white flash, then plays its sound, makes the player (or, with
// to_npc, the NPC figure in to_npc_state), pulses the glitch and goes: 30 x (frames - 1) +
// 59 steps in all.
#include <algorithm>
#include <cmath>

#include "member_numbers.h"
#include "player.h"
#include "qvl.h"

namespace {

// Plays an entrance in two phases, both driven from Step. While frames remain, the cosine of
// t_anim sets rad_act, and rad_act in turn sets the scale and triggers the next frame. Once the
// last frame shows, Step hands over to Settle, which damps the same fields and finally creates the
// successor and deletes this instance. Draw only reads what Step left behind.
constexpr double kDisc = 12;
constexpr double kPlayer = 53, kNpcFigure = 164;
constexpr double kFlashSprite = 171, kArriveSound = 84, kHandOverSound = 13;

void Settle(CompiledFrame& f, QBObjectBase* me) {
    Local made, npc, undefined, yes;
    f.line(5);
    // Shrinking the radius also holds the animation: it drops from 12 to 10.8 at once, so Step's
    // full-disc test fails and the index stays on the last frame, which Step needs to keep calling
    // Settle.
    MemberReal_Set(me, mv::rad_act, MemberReal(me, mv::rad_act) * 0.9);
    MemberReal_Set(me, mv::x_off, MemberReal(me, mv::x_off) * 0.9);
    const double alpha = MemberReal(me, mv::image_alpha) * 0.95;
    MemberReal_Set(me, mv::image_alpha, alpha);
    const double s = MemberReal(me, mv::image_xscale);
    // Closes a tenth of the gap to full size each step. After a full pulse the scale is 0.1, so it
    // goes on to 0.19 and then 0.271.
    MemberReal_Set(me, mv::image_xscale, s + (1 - s) * 0.1);
    MemberReal_Set(me, mv::image_yscale, s + (1 - s) * 0.1);
    // Opacity falls by 5% a step from 1: after 58 steps it is about 0.051, after 59 about 0.049,
    // and only then does the hand-over below run, once.
    if (alpha > 0.05) return;
    f.line(6);
    Script(f, qvl_Script_sfx_play, nullptr, kHandOverSound, 0.66);
    const bool toNpc = Value_AsBool(Member_Get(me, mv::to_npc, npc));
    // The successor appears at the y reached so far, which the easing may leave slightly short of
    // ystart; x_off is left out, having decayed to almost nothing.
    Script(f, qvl_Script_instance_create, &made.v, MemberReal(me, mv::x), MemberReal(me, mv::y),
           toNpc ? kNpcFigure : kPlayer, MemberReal(me, mv::depth), undefined);
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, 0.16);
    if (toNpc) {
        QBObjectBase* figure = Instance_Of(f, made);
        Local state;
        // Written after the create call, so these values replace whatever creation gave the
        // figure.
        Member_Set(figure, mv::state, *Member_Get(me, mv::to_npc_state, state));
        Member_Set(figure, mv::is_player, SetBool(yes, true));
    }
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

RValue* qvl_Object_o_vfx_player_intro_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_player_intro_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    // These are defaults that creation variables may replace, which is why they are set before
    // Create and Create leaves them alone.
    Member_Set(f.self, mv::to_npc, SetBool(no, false));
    player::SetInt(f.self, mv::to_npc_state, 3);
    return result;
}

RValue* qvl_Object_o_vfx_player_intro_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_player_intro_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 0);
    MemberReal_Set(me, mv::image_alpha, 1);
    MemberReal_Set(me, mv::depth, -51);
    MemberReal_Set(me, mv::rad_act, 0);
    MemberReal_Set(me, mv::t_anim, 0);
    MemberReal_Set(me, mv::x_off, 0);
    // Only y moves up; ystart keeps the landing point that Step eases towards.
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) - 216);
    f.line(2);
    Script(f, qvl_Script_sfx_play, nullptr, kArriveSound, 0.66);
    return result;
}

RValue* qvl_Object_o_vfx_player_intro_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_player_intro_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local c, s, now;
    f.line(1);
    const double t = MemberReal(me, mv::t_anim) + 1;
    MemberReal_Set(me, mv::t_anim, t);
    f.line(2);
    const double y = MemberReal(me, mv::y);
    // Covers 3.3% of the remaining gap, so the first step drops about 7.1 of the 216 pixels and
    // later ones less.
    MemberReal_Set(me, mv::y, y + (MemberReal(me, mv::ystart) - y) * 0.033);
    f.line(3);
    const double frames = MemberReal(me, mv::image_number);
    // Tests the radius left by the previous step, so a pulse that fills at step 30 changes the
    // frame at step 31. The radius starts at 0, so the first step cannot advance it.
    if (MemberReal(me, mv::rad_act) >= kDisc && MemberReal(me, mv::image_index) < frames)
        MemberReal_Set(me, mv::image_index, MemberReal(me, mv::image_index) + 1);
    f.line(4);
    if (MemberReal(me, mv::image_index) == frames - 1) {
        Settle(f, me);
        return result;
    }
    // Six degrees a step makes 180 in 30 steps, and the absolute value turns each half turn into
    // one full pulse.
    Builtin(f, bi::dcos, &c.v, t * 6);
    const double rad = kDisc * std::fabs(c.Real());
    MemberReal_Set(me, mv::rad_act, rad);
    BuiltinGlobal_Get(mv::current_time, now);
    // current_time is in milliseconds, so the wobble takes 360 * 5 = 1800 ms whatever the step
    // rate, within 12 pixels either side.
    Builtin(f, bi::dsin, &s.v, now.Real() / 5);
    MemberReal_Set(me, mv::x_off, kDisc * s.Real());
    // Scale runs against the disc: 0.1 when the radius is 12, and 1 when it is 0, where the sum of
    // 1.1 is clamped.
    const double scale = std::clamp(0.1 + (1 - rad / kDisc), 0.0, 1.0);
    MemberReal_Set(me, mv::image_xscale, scale);
    MemberReal_Set(me, mv::image_yscale, scale);
    return result;
}

RValue* qvl_Object_o_vfx_player_intro_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_player_intro_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sprite, frame, angle, blend;
    f.line(1);
    Builtin(f, bi::draw_set_colour, nullptr, 16777215.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    const double x = MemberReal(me, mv::x) + MemberReal(me, mv::x_off), y = MemberReal(me, mv::y);
    const double xs = MemberReal(me, mv::image_xscale), ys = MemberReal(me, mv::image_yscale);
    const double alpha = MemberReal(me, mv::image_alpha);
    f.line(2);
    Member_Get(me, mv::sprite_index, sprite);
    Member_Get(me, mv::image_index, frame);
    Member_Get(me, mv::image_angle, angle);
    Member_Get(me, mv::image_blend, blend);
    Script(f, qvl_Script_draw_self_ext, nullptr, sprite, frame, x, y, xs, ys, angle, blend, alpha);
    f.line(3);
    // The flash shares the figure's place and scale but has the opposite opacity, so it is
    // invisible until Settle starts to lower alpha.
    Builtin(f, bi::draw_sprite_ext, nullptr, kFlashSprite, 0.0, x, y, xs, ys, 0.0, 16777215.0, 1 - alpha);
    f.line(4);
    Builtin(f, bi::draw_set_circle_precision, nullptr, 8.0);
    // Drawn last, so the disc lies over both sprites; it takes the white and full alpha set at the
    // top of this event.
    Builtin(f, bi::draw_circle, nullptr, x, y, MemberReal(me, mv::rad_act), false);
    Builtin(f, bi::draw_set_circle_precision, nullptr, 12.0);
    return result;
}
