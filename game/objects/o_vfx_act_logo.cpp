// o_vfx_act_logo: the act title card. It drops in from 64 units above while fading in, lands
// (once opaque and within a unit of rest) with a glitch pulse and a camera shake, holds for
// 3.33 seconds, rises and fades, then sends the game to ROOM_NEXT with a "DTOP" transition
// and schedules event 43. The glitch base follows its opacity; its Clean Up resets the base,
// so a card that ends any other way (a room change) leaves no glitch behind. It draws in the
// GUI; in the room only its trail's copies show.
#include <algorithm>
#include <cmath>

#include "member_numbers.h"
#include "player.h"
#include "qvl.h"

namespace {

// The card goes through these in the order 27, 3, 28, so the numbers do not rise with time. Step
// treats a state that is neither 27 nor 28 as holding.
constexpr int kDropping = 27, kHolding = 3, kLeaving = 28;
constexpr double kNightBlue = 1967879, kWhite = 16777215, kViolet = 14052448;
constexpr double kGlowSprite = 76, kLandingSound = 2, kNextEvent = 43;

// Read afresh at each call to turn seconds into steps: at 60, 3.33 seconds is 199.8 steps. The
// fade and easing amounts in Step are per step instead, so another room speed changes how long the
// drop and rise last but not the hold.
double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}

// Step's easing covers a fraction of the distance left each time, so it closes in on its target
// without a clear arrival; the callers therefore test with a tolerance instead of for equality.
bool Near(CompiledFrame& f, double value, double target, double within) {
    Local yes;
    Script(f, qvl_Script_near, &yes.v, value, target, within);
    return yes.Truthy();
}

// The change of state keeps the pulse and shake to a single time, as the next Step no longer takes
// the dropping branch.
void Land(CompiledFrame& f, QBObjectBase* me) {
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, 0.6);
    Script(f, qvl_Script_camera_set_shake, nullptr, 20.0);
    player::SetInt(me, mv::state, kHolding);
}

// Off to the next room; a card nobody gave a room logs it and changes nothing.
void Leave(CompiledFrame& f, QBObjectBase* me) {
    Local next, undefined;
    Member_Get(me, mv::ROOM_NEXT, next);
    // Both paths reset the glitch and remove the card; event 43 is scheduled only along with a
    // room change.
    if (IsUndefined(next.v)) {
        Builtin(f, bi::show_debug_message, nullptr, "o_vfx_act_logo: no ROOM_NEXT, the room stays");
    } else {
        Script(f, qvl_Script_room_goto_ext, nullptr, "DTOP", next);
        Script(f, qvl_Script_event_set_alarm, nullptr, kNextEvent, RoomSpeed() * 2.66);
    }
    // Must follow the write at the top of Step, which has already set a base from the opacity in
    // this same step.
    Script(f, qvl_Script_shaders_glitch_set_base, nullptr, 0.0);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

// ROOM_NEXT gets no value here, so whoever makes the card has to supply it before the card leaves.
RValue* qvl_Object_o_vfx_act_logo_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_act_logo_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, colours, alphas, undefined;
    f.line(1);
    MemberReal_Set(me, mv::depth, -1005);
    MemberReal_Set(me, mv::image_alpha, 0);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 0);
    player::SetInt(me, mv::state, kDropping);
    MemberReal_Set(me, mv::t_disappear, 0);
    MemberReal_Set(me, mv::yoff, -64);
    MemberReal_Set(me, mv::xoff, 0);
    f.line(2);
    NewArray(f, &colours.v, kViolet, kViolet);
    NewArray(f, &alphas.v, 0.66, 0.0);
    Script(f, qvl_Script_trail_add, nullptr, *Member_Get(me, mv::id, id), colours, alphas, 0.9, 4.0, undefined);
    f.line(3);
    MemberElement_Set(me, mv::alarm, 0, Local(RoomSpeed() * 0.33));
    return result;
}

// Runs on its own timer, a third of a second after Create. Land plays no sound: at 60 steps a
// second this comes about 20 steps in, the landing about 165.
RValue* qvl_Object_o_vfx_act_logo_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_act_logo_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_sfx_play, nullptr, kLandingSound);
    return result;
}

RValue* qvl_Object_o_vfx_act_logo_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_act_logo_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local blend, state, one(1.0), zero(0.0), alpha;
    f.line(1);
    // The opacity left by the previous step drives both glitch and tint, so they trail the fade by
    // one step. At 1 the base is 0.08 and the tint white; at 0 the tint is night blue.
    double a = MemberReal(me, mv::image_alpha);
    Script(f, qvl_Script_shaders_glitch_set_base, nullptr, a * 0.08);
    f.line(2);
    Builtin(f, bi::merge_colour, &blend.v, kNightBlue, kWhite, a);
    Member_Set(me, mv::image_blend, blend);
    f.line(3);
    Member_Get(me, mv::state, state);
    const double yoff = MemberReal(me, mv::yoff);
    if (Value_EqualsInt(&state.v, kDropping)) {
        // Opacity is full after about 100 steps, but the offset, losing 2.5% of its distance a
        // step, needs about 165 to get from -64 to within 1, so the offset decides when the card
        // lands.
        a = std::min(a + 0.01, 1.0);
        MemberReal_Set(me, mv::image_alpha, a);
        MemberReal_Set(me, mv::yoff, yoff + (0 - yoff) * 0.025);
        Member_Get(me, mv::image_alpha, alpha);
        if (Value_GreaterEqual(&alpha.v, &one.v) && Near(f, MemberReal(me, mv::yoff), 0, 1)) Land(f, me);
    } else if (Value_EqualsInt(&state.v, kLeaving)) {
        // Here the opacity decides: it takes about 100 steps to clear, while the offset is within
        // 2 of -48 after about 62. The clamp gives an exact 0 for the test below.
        a = std::max(a - 0.01, 0.0);
        MemberReal_Set(me, mv::image_alpha, a);
        MemberReal_Set(me, mv::yoff, yoff + (-48 - yoff) * 0.05);
        Member_Get(me, mv::image_alpha, alpha);
        if (Value_LessEqual(&alpha.v, &zero.v) && Near(f, MemberReal(me, mv::yoff), -48, 2)) Leave(f, me);
    } else {
        // At 60 steps a second the limit is 199.8, so the 200th holding step starts the exit. The
        // offset stays where the landing left it.
        MemberReal_Set(me, mv::t_disappear, MemberReal(me, mv::t_disappear) + 1);
        if (MemberReal(me, mv::t_disappear) > RoomSpeed() * 3.33) player::SetInt(me, mv::state, kLeaving);
    }
    return result;
}

// Nothing of the card is drawn in the room pass.
RValue* qvl_Object_o_vfx_act_logo_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_act_logo_Draw_0", self, other, result, argc, args, 0);
    return result;
}

RValue* qvl_Object_o_vfx_act_logo_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_act_logo_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, act, label, width, camera, now, pulse, blend;
    f.line(1);
    const double cx = 192 + MemberReal(me, mv::xoff), cy = 108 + MemberReal(me, mv::yoff);
    const double a = MemberReal(me, mv::image_alpha);
    f.line(2);
    // Set before the label is measured, because string_width uses the current font and the width
    // sizes the gap in the upper line.
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(3);
    Global_Get(gv::ACT, act);
    Builtin(f, bi::string, &label.v, "Act {0}", act);
    Builtin(f, bi::string_width, &width.v, label);
    const double w = width.Real();
    f.line(4);
    Script(f, qvl_Script_camera_get_x, &camera.v);
    // Drawing also moves the instance to the room position under the card, so the trail's copies
    // line up with it: a camera x of 500 gives 692 when xoff is 0.
    MemberReal_Set(me, mv::x, camera.Real() + cx);
    Script(f, qvl_Script_camera_get_y, &camera.v);
    MemberReal_Set(me, mv::y, camera.Real() + cy);
    f.line(5);
    Member_Get(me, mv::image_blend, blend);
    // Additive blending is for the glow alone; left on, the dark band below would brighten the
    // picture instead of darkening it.
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    BuiltinGlobal_Get(mv::current_time, now);
    // Milliseconds over 8, taken as degrees, make one pulse last 2880 ms. At full opacity g swings
    // between 0.25 and 0.41, and the scale between 0.975 and 1.055.
    Builtin(f, bi::dsin, &pulse.v, now.Real() / 8);
    const double g = a * (0.33 + 0.08 * pulse.Real());
    Builtin(f, bi::draw_sprite_ext, nullptr, kGlowSprite, 0.0, cx, cy, 0.85 + g / 2, 0.85 + g / 2, 0.0, blend, g);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    f.line(6);
    // Half the band's width, so the band opens from the centre to 48 each side as the card fades
    // in.
    const double h = a * 48;
    if (h > 0) {
        Builtin(f, bi::draw_set_alpha, nullptr, a * 0.66);
        Builtin(f, bi::draw_set_colour, nullptr, kNightBlue);
        Builtin(f, bi::draw_rectangle, nullptr, cx - h + 0.5, cy - 7, cx + h, cy + 8, false);
        Builtin(f, bi::draw_set_alpha, nullptr, a * 1.5);
        Builtin(f, bi::draw_set_colour, nullptr, blend);
        // The upper line is in two parts to leave room for the label: a width of 30 leaves a gap
        // from cx - 17 to cx + 15.
        Builtin(f, bi::draw_line_width, nullptr, cx - h, cy - 7.5, cx - w / 2 - 2, cy - 7.5, 1.0);
        Builtin(f, bi::draw_line_width, nullptr, cx + w / 2, cy - 7.5, cx + h, cy - 7.5, 1.0);
        Builtin(f, bi::draw_line_width, nullptr, cx - h, cy + 8, cx + h, cy + 8, 1.0);
    }
    f.line(7);
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    f.line(8);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 2.0);
    f.line(9);
    Script(f, qvl_Script_draw_text_shadow, nullptr, cx + 0.5, cy - 2.5, label, blend, 1.0, kNightBlue);
    f.line(10);
    Script(f, qvl_Script_font_get, &font.v, 1.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 1.0);
    f.line(11);
    Script(f, qvl_Script_draw_text_shadow, nullptr, cx, cy, "The Fall", kWhite, 1.0, kViolet);
    f.line(12);
    // Draw alpha is shared state, so without this reset whatever is drawn next would take on the
    // card's fade.
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// Step is what keeps the base in line with the opacity, so a card removed while holding would
// otherwise leave it at 0.08.
RValue* qvl_Object_o_vfx_act_logo_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_act_logo_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_shaders_glitch_set_base, nullptr, 0.0);
    return result;
}
