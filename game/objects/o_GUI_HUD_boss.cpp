// o_GUI_HUD_boss: the boss's health bar at the bottom of the screen. A boss creates it and fills
// in its name, title, level and health; every hit lowers BOSS_HP_ACT and adds the damage to the
// buffer bar, which holds for 0.85 s after the last hit and then shrinks. The bar slides up when
// made and slides down and goes once the boss is gone and the buffer bar has emptied (or when
// its state is set to 28 from outside). It only animates and draws, on the GUI layer.
#include <algorithm>

#include "game_assets.h"
#include "objects.h"
#include "objects/member_numbers.h"
#include "objects/post_process.h"
#include "settings_record.h"

namespace {

using post_process::Greater;
using post_process::Less;

constexpr double kDepth = -1000, kHidden = 64;
constexpr int64_t kSlidingIn = 27, kShown = 3, kSlidingOut = 28;
constexpr double kPanel = 56, kFrame = 203, kBuffer = 72, kFill = 62, kCap = 129;
constexpr double kPercentColour = 6306815, kWhite = 16777215, kLevelColour = 5275647, kShadow = 460574;
constexpr double kAlignLeft = 0, kAlignRight = 2, kAlignTop = 0, kAlignBottom = 2;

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
bool Near(double a, double b, double tolerance) {
    return !Less(a, b - tolerance) && !Greater(a, b + tolerance);
}

// A timer counted down by one a step while it is above 0.
void CountDown(QBObjectBase* me, const SlotRef& var) {
    const double t = MemberReal(me, var);
    if (Greater(t, 0)) MemberReal_Set(me, var, t - 1);
}

}  // namespace

// Create: hidden 64 pixels low, sliding in; the feeder's fields at their defaults (a full bar
// of 1000 with no name); the fonts and the GUI scale taken once.
RValue* qvl_Object_o_GUI_HUD_boss_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_boss_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, fonts, scale;
    f.line(1);
    MemberReal_Set(me, mv::depth, kDepth);
    MemberReal_Set(me, mv::yoff, kHidden);
    SetState(me, kSlidingIn);
    f.line(2);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Member_Set(me, mv::font_default, font);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::CUSTOM_FONTS, fonts.v);
    Local hud;
    if (Struct_Of(fonts.v) != nullptr) Member_Get(Struct_Of(fonts.v), mv::UI_HUD, hud);
    Member_Set(me, mv::font_hud, hud);
    f.line(3);
    Member_Set(me, mv::BOSS_NAME, Local(""));
    Member_Set(me, mv::BOSS_TITLE, Local(""));
    MemberReal_Set(me, mv::BOSS_LVL, 1);
    MemberReal_Set(me, mv::BOSS_ID, -1);
    MemberReal_Set(me, mv::BOSS_HP_MAX, 1000);
    MemberReal_Set(me, mv::BOSS_HP_ACT, 1000);
    MemberReal_Set(me, mv::BOSS_HP_ACT_N, 1000);
    MemberReal_Set(me, mv::BOSS_HP_BUFFER, 0);
    MemberReal_Set(me, mv::BOSS_HP_BUFFER_T, 0);
    MemberReal_Set(me, mv::BOSS_HP_white_t, 0);
    f.line(4);
    Script(f, qvl_Script_GUI_get_size_fullscreen, &scale.v);
    Member_Set(me, mv::GUI_SIZE, scale);
    return result;
}

// Step: the timers, the buffer bar's shrinking once its wait is over, the eased health of the
// percentage, then the slide of the state.
RValue* qvl_Object_o_GUI_HUD_boss_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_boss_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    CountDown(me, mv::BOSS_HP_BUFFER_T);
    CountDown(me, mv::BOSS_HP_white_t);
    f.line(2);
    if (!Greater(MemberReal(me, mv::BOSS_HP_BUFFER_T), 0)) {
        const double buffer = MemberReal(me, mv::BOSS_HP_BUFFER);
        MemberReal_Set(me, mv::BOSS_HP_BUFFER, Near(buffer, 0, 0.1) ? 0 : Lerp(buffer, 0, 0.2));
    }
    f.line(3);
    const double act = MemberReal(me, mv::BOSS_HP_ACT);
    MemberReal_Set(me, mv::BOSS_HP_ACT_N, Lerp(MemberReal(me, mv::BOSS_HP_ACT_N), std::max(act, 0.0), 0.1));
    f.line(4);
    const double yoff = MemberReal(me, mv::yoff);
    switch (State(me)) {
    case kSlidingIn: {
        const double now = Lerp(yoff, 0, 0.05);
        MemberReal_Set(me, mv::yoff, now);
        if (Near(now, 0, 0.1)) SetState(me, kShown);
        break;
    }
    case kSlidingOut: {
        const double now = Lerp(yoff, kHidden, 0.1);
        MemberReal_Set(me, mv::yoff, now);
        if (Near(now, kHidden, 0.1)) Script(f, qvl_Script_del, nullptr);
        break;
    }
    default:
        break;
    }
    return result;
}

// End Step: the bar leaves by itself once the boss is gone, its health spent and the buffer
// bar emptied.
RValue* qvl_Object_o_GUI_HUD_boss_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_boss_Step_2", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local boss, exists;
    f.line(1);
    if (Greater(MemberReal(me, mv::BOSS_HP_BUFFER), 0) || Greater(MemberReal(me, mv::BOSS_HP_ACT), 0)) return result;
    Member_Get(me, mv::BOSS_ID, boss);
    Builtin(f, bi::instance_exists, &exists.v, boss);
    if (!exists.Truthy()) SetState(me, kSlidingOut);
    return result;
}

namespace {

// The bar's geometry in GUI pixels at the scale of this frame, and the health ratios.
struct Layout {
    double x, y, w, yoff, ratio, buffer, shown;
};

Layout Measure(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local x, y, w;
    Layout l{};
    Script(f, qvl_Script_GUI_get_scaled_value, &x.v, 208.0);
    Script(f, qvl_Script_GUI_get_scaled_value, &y.v, 412.0);
    Script(f, qvl_Script_GUI_get_scaled_value, &w.v, 336.0);
    l.x = x.Real();
    l.y = y.Real();
    l.w = w.Real();
    l.yoff = MemberReal(me, mv::yoff);
    const double max = MemberReal(me, mv::BOSS_HP_MAX);
    l.ratio = std::max(0.0, MemberReal(me, mv::BOSS_HP_ACT) / max);
    l.buffer = MemberReal(me, mv::BOSS_HP_BUFFER) / max;
    l.shown = std::max(0.0, MemberReal(me, mv::BOSS_HP_ACT_N) / max);
    return l;
}

// The percentage right of the bar: the eased health rounded up, three digits and "%".
void Percentage(CompiledFrame& f, const Layout& l) {
    Local font, percent, text;
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(f.self, mv::font_hud, font));
    Builtin(f, bi::draw_set_valign, nullptr, kAlignTop);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignRight);
    Builtin(f, bi::draw_set_colour, nullptr, kPercentColour);
    Builtin(f, bi::ceil, &percent.v, l.shown * 100);
    Script(f, qvl_Script_string_fill_zero, &text.v, percent, 3.0);
    Add(text, text, Local("%"));
    Builtin(f, bi::draw_text, nullptr, l.x + l.w + 19, l.y + 1.5 + l.yoff, text);
}

// The name and title at the bar's left end, the level at its right end, on its top edge.
void Names(CompiledFrame& f, const Layout& l) {
    QBObjectBase* me = f.self;
    Local font, name, title, level, line, undefined;
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::font_default, font));
    Builtin(f, bi::draw_set_valign, nullptr, kAlignBottom);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignLeft);
    Member_Get(me, mv::BOSS_NAME, name);
    Member_Get(me, mv::BOSS_TITLE, title);
    Add(line, name, Local(", "));
    Add(line, line, title);
    Script(f, qvl_Script_draw_text_shadow, nullptr, l.x + 2, l.y + 1.5 + l.yoff, line, kWhite, 1.0, kShadow);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignRight);
    Builtin(f, bi::string, &level.v, *Member_Get(me, mv::BOSS_LVL, level));
    Add(line, Local("Lv. "), level);
    Script(f, qvl_Script_draw_text_shadow, nullptr, l.x + l.w - 8, l.y + 1.5 + l.yoff, line, kLevelColour, 1.0,
           kShadow);
}

}  // namespace

// Draw GUI End: panel, bar background, buffer bar, health fill (white while flashing), end
// cap, percentage, border, name and level, in the GUI at the scale taken at creation. Nothing
// while the debug switch hides the GUI.
RValue* qvl_Object_o_GUI_HUD_boss_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_boss_Draw_75", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local switches, show, size;
    f.line(1);
    SettingsSection(mv::DEBUG, &mv::SHOW, switches);
    Member_Get(Struct_Of(switches.v), mv::gui, show);
    if (!show.Truthy()) return result;
    const Layout l = Measure(f);
    f.line(2);
    Script(f, qvl_Script_GUI_init, nullptr, *Member_Get(me, mv::GUI_SIZE, size));
    f.line(3);
    const double alpha = MemberReal(me, mv::image_alpha);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha / 2);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kPanel, 0.0, l.x - 8, l.y - 8 + l.yoff, 400.0, 24.0);
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFrame, 0.0, l.x, l.y + l.yoff, l.w + 2, 8.0);
    f.line(5);
    if (Greater(MemberReal(me, mv::BOSS_HP_BUFFER), 0))
        Builtin(f, bi::draw_sprite_stretched, nullptr, kBuffer, 0.0, l.x, l.y + 1 + l.yoff, l.w * (l.ratio + l.buffer),
                6.0);
    f.line(6);
    const double frame = Greater(MemberReal(me, mv::BOSS_HP_white_t), 0) ? 1 : 0;
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFill, frame, l.x, l.y + 1 + l.yoff, l.w * l.ratio, 6.0);
    f.line(7);
    Builtin(f, bi::draw_sprite, nullptr, kCap, 0.0, l.x + l.w + 2, l.y + l.yoff);
    f.line(8);
    Percentage(f, l);
    f.line(9);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFrame, 1.0, l.x, l.y + l.yoff, l.w + 2, 8.0);
    f.line(10);
    Names(f, l);
    f.line(12);
    Script(f, qvl_Script_GUI_init, nullptr);
    return result;
}
