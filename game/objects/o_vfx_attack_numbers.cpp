// o_vfx_attack_numbers: one amount of damage or healing shown on the screen. The damage
// script creates one over every target it hits and the healing script one per heal; the
// creator sets DMG (positive damage, negative healing, 0 a miss), CRIT, TO_PLAYER and the
// red screen tint's alpha right after creation.
//
// The number lives in screen space: Create turns its world position into one relative to the
// view, so a camera move leaves it where it stands. It pops to full width while rising and
// slowing (state 27), holds a quarter of a second (3, ended by alarm 0), then shrinks away
// where it stands (28) or, when it concerns the player, glides to the level readout of the
// HUD first (5). It is drawn in Draw GUI at the HUD size read once at creation.
#include "member_numbers.h"
#include "qvl.h"

namespace {

// Behaviour states.
constexpr double kPopAndRise = 27;
constexpr double kHold = 3;
constexpr double kShrinkOut = 28;
constexpr double kFlyToHud = 5;
// Text colours (0xBBGGRR).
constexpr double kRed = 255;
constexpr double kOrange = 4235519;  // critical damage
constexpr double kGreen = 65280;     // healing
constexpr double kGrey = 8421504;    // a miss
// The mark drawn above critical amounts.
constexpr double kCritMarkSprite = 135;

bool Truthy(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Truthy();
}

// The vertical stretch that relaxes as the text widens: from yscale_init down to 1, three
// times as fast for critical amounts (which start at 4).
void Restretch(QBObjectBase* self) {
    const double factor = Truthy(self, mv::CRIT) ? 3 : 1;
    Local init, xscale, yscale;
    Member_Get(self, mv::yscale_init, init);
    Member_Get(self, mv::image_xscale, xscale);
    Sub(yscale, init, Local(xscale.Real() * factor));
    Member_Set(self, mv::image_yscale, yscale);
}

// image_xscale := clamp(image_xscale + change, 0, 1).
void Widen(CompiledFrame& f, double change) {
    Local xscale;
    Member_Get(f.self, mv::image_xscale, xscale);
    Builtin(f, bi::clamp, &xscale.v, xscale.Real() + change, 0.0, 1.0);
    Member_Set(f.self, mv::image_xscale, xscale);
}

// The red screen tint over the GUI's base frame at the current draw alpha.
void ScreenFill(CompiledFrame& f, double colour) { Script(f, qvl_Script_draw_screen_fill, nullptr, colour); }

void StepColour(CompiledFrame& f) {
    Local dmg, hue, sat, colour;
    Member_Get(f.self, mv::DMG, dmg);
    const bool crit = Truthy(f.self, mv::CRIT);
    Local zero(0.0);
    if (Value_Equals(&dmg.v, &zero.v)) {
        MemberReal_Set(f.self, mv::COLOR, kGrey);
        return;
    }
    if (Value_Greater(&dmg.v, &zero.v)) {
        MemberReal_Set(f.self, mv::COLOR, crit ? kOrange : kRed);
    } else {
        Member_Get(f.self, mv::HUE, hue);
        Script(f, qvl_Script_wrap, &hue.v, hue.Real() + 2, 255.0);
        Member_Set(f.self, mv::HUE, hue);
        Member_Get(f.self, mv::SAT, sat);
        Builtin(f, bi::lerp, &sat.v, sat, 200.0, 0.15);
        Member_Set(f.self, mv::SAT, sat);
        if (crit)
            Builtin(f, bi::make_colour_hsv, &colour.v, hue, sat, 255.0);
        else
            colour = kGreen;
        Member_Set(f.self, mv::COLOR, colour);
    }
    MemberReal_Set(f.self, mv::yscale_init, crit ? 4 : 2);
}

void StepPopAndRise(CompiledFrame& f) {
    Widen(f, 0.05);
    Restretch(f.self);
    Local yspd, limit(0.05);
    Member_Get(f.self, mv::yspd, yspd);
    if (Value_LessEqual(&yspd.v, &limit.v)) {
        MemberReal_Set(f.self, mv::yspd, 0);
        MemberReal_Set(f.self, mv::state, kHold);
        Local speed;
        BuiltinGlobal_Get(mv::room_speed, speed);
        MemberElement_Set(f.self, mv::alarm, 0, Local(speed.Real() * 0.25));
        return;
    }
    MemberReal_Set(f.self, mv::y, MemberReal(f.self, mv::y) - yspd.Real());
    MemberReal_Set(f.self, mv::yspd, yspd.Real() * 0.965);
}

void StepShrinkOut(CompiledFrame& f) {
    Widen(f, -0.1);
    Restretch(f.self);
    Local xscale, zero(0.0);
    Member_Get(f.self, mv::image_xscale, xscale);
    Member_Set(f.self, mv::image_alpha, xscale);
    if (Value_Equals(&xscale.v, &zero.v)) Script(f, qvl_Script_del, nullptr);
}

// Glides to the HUD's level readout, tx = 70 + 96 x level / 99 at y 11 (GUI units), testing
// for arrival only once every half second of steps.
void StepFlyToHud(CompiledFrame& f) {
    Local id, players, record, other, lvl, x, y, t, speed, arrived;
    Global_Get(gv::Player_id, id);
    Target_Get(34, mv::players_list, players);  // o_Controller_main
    Builtin(f, bi::ds_list_find_value, &record.v, players, id);
    Member_Get(Struct_Of(record), mv::OTHER, other);
    Member_Get(Struct_Of(other), mv::LVL, lvl);
    const double tx = 70 + 96 * lvl.Real() / 99, ty = 11;
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::y, y);
    Builtin(f, bi::lerp, &x.v, x, tx, 0.25);
    Builtin(f, bi::lerp, &y.v, y, ty, 0.1);
    Member_Set(f.self, mv::x, x);
    Member_Set(f.self, mv::y, y);
    Member_Get(f.self, mv::varcheck_pos_t, t);
    BuiltinGlobal_Get(mv::room_speed, speed);
    Local half(speed.Real() / 2);
    if (Value_Less(&t.v, &half.v)) {
        MemberReal_Set(f.self, mv::varcheck_pos_t, t.Real() + 1);
        return;
    }
    Script(f, qvl_Script_near, &arrived.v, x, tx, 4.0);
    bool there = arrived.Truthy();
    Script(f, qvl_Script_near, &arrived.v, y, ty, 4.0);
    there = there && arrived.Truthy();
    if (there) MemberReal_Set(f.self, mv::state, kShrinkOut);
    MemberReal_Set(f.self, mv::varcheck_pos_t, 0);
}

}  // namespace

RValue* qvl_Object_o_vfx_attack_numbers_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_numbers_Create_0", self, other, result, argc, args, 0);
    Local fonts, font, no, start, corner, pos, settings, visual, size;
    Value_SetBool(&no.v, false);
    f.line(1);
    Target_Get(34, mv::CUSTOM_FONTS, fonts);  // o_Controller_main
    Member_Get(Struct_Of(fonts), mv::UI_HIT, font);
    Member_Set(f.self, mv::fnt_numbers, font);
    MemberReal_Set(f.self, mv::depth, -1000);
    MemberReal_Set(f.self, mv::image_xscale, 0);
    MemberReal_Set(f.self, mv::image_yscale, 2);
    MemberReal_Set(f.self, mv::image_alpha, 1);
    MemberReal_Set(f.self, mv::state, kPopAndRise);
    MemberReal_Set(f.self, mv::yspd, 1.5);
    MemberReal_Set(f.self, mv::yscale_init, 2);
    Member_Set(f.self, mv::TO_PLAYER, no);
    Member_Set(f.self, mv::CRIT, no);
    MemberReal_Set(f.self, mv::DMG, 0);
    MemberReal_Set(f.self, mv::HUE, 0);
    MemberReal_Set(f.self, mv::SAT, 0);
    MemberReal_Set(f.self, mv::COLOR, -1);
    MemberReal_Set(f.self, mv::screen_alpha, 0.66);
    MemberReal_Set(f.self, mv::varcheck_pos_t, 0);
    f.line(2);
    Member_Get(f.self, mv::xstart, start);
    Script(f, qvl_Script_camera_get_x, &corner.v);
    Member_Set(f.self, mv::x, Sub(pos, start, corner));
    Member_Get(f.self, mv::ystart, start);
    Script(f, qvl_Script_camera_get_y, &corner.v);
    Member_Set(f.self, mv::y, Sub(pos, start, corner));
    f.line(3);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::hud_size, size);
    Member_Set(f.self, mv::_GUI_SIZE, size);
    return result;
}

RValue* qvl_Object_o_vfx_attack_numbers_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_numbers_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::state, Truthy(f.self, mv::TO_PLAYER) ? kFlyToHud : kShrinkOut);
    return result;
}

RValue* qvl_Object_o_vfx_attack_numbers_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_numbers_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    StepColour(f);
    f.line(2);
    const double alpha = MemberReal(f.self, mv::screen_alpha);
    MemberReal_Set(f.self, mv::screen_alpha, alpha > 0 ? alpha * 0.9 : 0);
    f.line(3);
    const double state = MemberReal(f.self, mv::state);
    if (state == kPopAndRise)
        StepPopAndRise(f);
    else if (state == kShrinkOut)
        StepShrinkOut(f);
    else if (state == kFlyToHud)
        StepFlyToHud(f);
    return result;
}

RValue* qvl_Object_o_vfx_attack_numbers_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_numbers_Draw_64", self, other, result, argc, args, 0);
    Local dmg, alpha, size, colour, font, exists, settings, debug, show, gui, xscale, yscale, gx, gy, text,
        magnitude, zero(0.0);
    Member_Get(f.self, mv::DMG, dmg);
    f.line(1);
    Member_Get(f.self, mv::screen_alpha, alpha);
    if (Value_Greater(&alpha.v, &zero.v) && Value_Greater(&dmg.v, &zero.v)) {
        Script(f, qvl_Script_GUI_init, nullptr);
        Builtin(f, bi::draw_set_alpha, nullptr, alpha);
        ScreenFill(f, kRed);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    }
    f.line(2);
    Member_Get(f.self, mv::_GUI_SIZE, size);
    Script(f, qvl_Script_GUI_init, nullptr, size);
    f.line(3);
    Member_Get(f.self, mv::COLOR, colour);
    f.line(4);
    Member_Get(f.self, mv::fnt_numbers, font);
    Builtin(f, bi::font_exists, &exists.v, font);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::DEBUG, debug);
    Member_Get(Struct_Of(debug), mv::SHOW, show);
    Member_Get(Struct_Of(show), mv::gui, gui);
    if (exists.Truthy() && gui.Truthy()) {
        Builtin(f, bi::draw_set_font, nullptr, font);
        Builtin(f, bi::draw_set_halign, nullptr, 1.0);
        Builtin(f, bi::draw_set_valign, nullptr, 2.0);
        Builtin(f, bi::draw_set_colour, nullptr, colour);
        Member_Get(f.self, mv::image_alpha, alpha);
        Builtin(f, bi::draw_set_alpha, nullptr, alpha);
        Member_Get(f.self, mv::x, gx);
        Member_Get(f.self, mv::y, gy);
        Mul(gx, gx, size);
        Mul(gy, gy, size);
        Member_Get(f.self, mv::image_xscale, xscale);
        Member_Get(f.self, mv::image_yscale, yscale);
        Builtin(f, bi::abs, &magnitude.v, dmg);
        if (!Value_Equals(&magnitude.v, &zero.v)) {
            Builtin(f, bi::string, &text.v, magnitude);
            Builtin(f, bi::draw_text_transformed, nullptr, gx, gy, text, xscale, yscale, 0.0);
            if (Truthy(f.self, mv::CRIT)) {
                Local one(1.0);
                const double off = Value_Equals(&size.v, &one.v) ? 6 : 8;
                Builtin(f, bi::draw_sprite_ext, nullptr, kCritMarkSprite, 0.0, gx, Local(gy.Real() - off), xscale,
                        yscale, 0.0, colour, alpha);
            }
        }
        if (Value_Equals(&dmg.v, &zero.v))
            Builtin(f, bi::draw_text_transformed, nullptr, gx, gy, "miss!", xscale, yscale, 0.0);
    } else {
        Script(f, qvl_Script_del, nullptr);
    }
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Script(f, qvl_Script_GUI_init, nullptr);
    return result;
}
