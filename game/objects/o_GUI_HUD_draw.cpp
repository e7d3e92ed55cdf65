// o_GUI_HUD's drawing and clean-up. Draw GUI End draws what changes every frame (the player
// panel with its health, stamina and experience bars, the item wheel, the skill icon, the
// minimap's frame and glow, the air read-out) and puts the two cached surfaces on the screen:
// the minimap cells (user event 0) and the texts (user event 1), each rebuilt through its event
// on the frame that finds it missing. Room Start refreshes the player's stats and the minimap;
// Clean Up frees both surfaces and the minimap's fade grid.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "objects/o_GUI_HUD_panel.h"

namespace {

constexpr double kPanel = 58;  // frame 0 background (tinted), frame 1 frame
constexpr double kHpBar = 62, kStaBar = 39, kXpBar = 5;  // frame 0 normal, 1 flash
constexpr double kItemSlot = 106;                        // 1 background, 0 ring, 3 count badge
constexpr double kItemSheet = 136;
constexpr double kSkillIcon = 112;
constexpr double kMinimapFrame = 11;
constexpr double kWhite = 16777215, kGrey = 8421504;
constexpr double kGlow = 5275647;        // red 255, green 127, blue 80
constexpr double kAir = 16776960;        // red 0, green 255, blue 255
constexpr double kDrowning = 255;        // red
constexpr double kAirShadow = 1967879;   // red 7, green 7, blue 30
constexpr double kDrownShadow = 460574;  // red 30, green 7, blue 7
constexpr double kLeft = 0, kCentre = 1, kTop = 0, kBottom = 2;
constexpr double kBlendNormal = 0, kBlendAdd = 1;

// numerator / denominator clamped to 0..1. A maximum of 0 or one that is not a number gives
// 0: an empty bar, never a division by zero spread over the screen.
double Share(double numerator, double denominator) {
    const double r = numerator / denominator;
    if (!std::isfinite(r)) return 0;
    return std::clamp(r, 0.0, 1.0);
}

// The experience bar's share, not clamped (a ratio above 1 draws past the full length). An
// experience need of 0 or one that is not a number shows a full bar: nothing is left to gain.
double XpShare(double xp, double toUp) {
    const double r = xp / toUp;
    return std::isfinite(r) ? r : 1;
}

// A member that should hold a number; NaN when it holds anything else (an experience need
// read past the end of the experience grid is undefined).
double NumberOr(QBObjectBase* self, const SlotRef& var) {
    Local v;
    Member_Get(self, var, v);
    switch (Value_Kind(&v.v)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return v.Real();
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

double Flash(QBObjectBase* self, const SlotRef& timer) { return MemberReal(self, timer) > 0 ? 1 : 0; }

// The player panel with its bars; only while a player exists.
void Panel(CompiledFrame& f, double x, double y, double a) {
    QBObjectBase* self = f.self;
    Local colour;
    f.line(3);
    if (hud::Player(f) == nullptr) return;
    const double e = hud::PanelGrowth(f);
    Builtin(f, bi::draw_sprite_ext, nullptr, kPanel, 0.0, x, y, 1.0, 1.0, 0.0, *Member_Get(self, mv::bg_colour, colour),
            a);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kPanel, 1.0, x, y, 128 + e, 32.0);
    const double hp = (64 + e) * Share(NumberOr(self, mv::HP_act), NumberOr(self, mv::HP_max));
    const double sta = (54 + e) * Share(NumberOr(self, mv::STA_act), NumberOr(self, mv::STA_max));
    const double xp =
        (54 + e) * XpShare(NumberOr(self, mv::_hud_player_xp), NumberOr(self, mv::_hud_player_xp_to_up));
    Builtin(f, bi::draw_sprite_stretched, nullptr, kHpBar, Flash(self, mv::HP_white_t), x + 39, y + 9, hp, 6.0);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kStaBar, Flash(self, mv::STA_white_t), x + 40, y + 18, sta, 4.0);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kXpBar, Flash(self, mv::LVL_white_t), x + 41, y + 16, xp, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
}

// The slot text of the wheel: "x" and two digits up to two characters, else as it is.
void SlotText(CompiledFrame& f, const RValue& level, Local& out) {
    Local length;
    Builtin(f, bi::string_length, &length.v, level);
    const double n = length.Real();
    std::string zeros;
    for (double i = 0; i < (n <= 2 ? 2 : 3) - n; ++i) zeros += '0';
    Local prefix, z;
    Value_SetString(&prefix.v, n <= 2 ? "x" : "");
    Value_SetString(&z.v, zeros.c_str());
    Add(out, prefix, z);
    Add(out, out, level);
}

// The item wheel: three copies of the shown slot 120 degrees apart about the bottom-left
// corner; none when the shown slot is the one in hand.
void Wheel(CompiledFrame& f, double s, double a) {
    QBObjectBase* self = f.self;
    Local slotShown, slotHeld, origins, left, top, colour, flags, levels, flag, level, text, lx, ly;
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    double angle = -120;
    for (int copy = 0; copy < 3; ++copy) {
        Global_Get(gv::HUD_slot_selected, slotShown);
        double k = slotShown.Real();
        if (k > 3) k -= 4;
        Global_Get(gv::HUD_item_selected, slotHeld);
        if (hud::Same(k, slotHeld.Real())) continue;
        angle += 120;
        const double theta = MemberReal(self, mv::item_selector_deg) + 45 + angle;
        const double len = MemberReal(self, mv::item_selector_len);
        Builtin(f, bi::lengthdir_x, &lx.v, len, theta);
        Builtin(f, bi::lengthdir_y, &ly.v, len, theta);
        const double wx = lx.Real(), wy = 216 * s + ly.Real();
        Member_Get(self, mv::item_selector_origins, origins);
        Element_Get(origins, 0, left);
        Element_Get(origins, 1, top);
        Builtin(f, bi::draw_sprite_ext, nullptr, kItemSlot, 1.0, wx, wy, 1.0, 1.0, 0.0,
                *Member_Get(self, mv::bg_colour, colour), a);
        Builtin(f, bi::draw_sprite_part, nullptr, kItemSheet, 0.0, left, top, 16.0, 16.0, wx - 8, wy - 8);
        Builtin(f, bi::draw_sprite, nullptr, kItemSlot, 0.0, wx, wy);
        Member_Get(self, mv::_slot_item_consumable, flags);
        Element_Get(flags, static_cast<int32_t>(k), flag);
        if (!flag.Truthy()) continue;
        Builtin(f, bi::draw_sprite, nullptr, kItemSlot, 3.0, wx + 2, wy + 1);
        Member_Get(self, mv::_slot_item_lvl, levels);
        Element_Get(levels, static_cast<int32_t>(k), level);
        Builtin(f, bi::draw_set_font, nullptr, *Member_Get(self, mv::font_hud, text));
        Builtin(f, bi::draw_set_valign, nullptr, kTop);
        Builtin(f, bi::draw_set_halign, nullptr, kLeft);
        SlotText(f, level, text);
        Script(f, qvl_Script_draw_text_fixed, nullptr, wx + 4, wy + 8, text);
    }
}

// The skill icon: white at full alpha when ready, fading to grey at a third as it is spent.
void SkillIcon(CompiledFrame& f, double x, double y, double a) {
    QBObjectBase* self = f.self;
    Local colour, rot;
    f.line(5);
    if (!(MemberReal(self, mv::skill_active) > -1)) return;
    const double t = std::clamp(MemberReal(self, mv::skill_time) / 10, 0.0, 1.0);
    Builtin(f, bi::merge_colour, &colour.v, kWhite, kGrey, t);
    Builtin(f, bi::draw_sprite_ext, nullptr, kSkillIcon, 1.0, x + 40, y + 36, 1.0, 1.0,
            *Member_Get(self, mv::skill_rot, rot), colour, (1 - 0.66 * t) * a);
}

// The minimap in the bottom-right corner: its frame, the cells at twice their size and the
// glow over the player's cell; a missing surface is rebuilt and shown from the next frame.
void Minimap(CompiledFrame& f, double s, double a) {
    QBObjectBase* self = f.self;
    Local visible, surface, exists, glow;
    f.line(6);
    Member_Get(self, mv::minimap_visible, visible);
    if (!visible.Truthy()) return;
    Member_Get(self, mv::minimap_surf, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::event_user, nullptr, 0.0);
        return;
    }
    const double m = 384 * s - 8 - 40, n = 216 * s - 8 - 24;
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kMinimapFrame, 0.0, m - 8, n - 8, 56.0, 40.0);
    Builtin(f, bi::draw_surface_ext, nullptr, surface, m, n, 2.0, 2.0, 0.0, -1.0, a);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    Builtin(f, bi::dcos, &glow.v, 45 + 45 * MemberReal(self, mv::minimap_glow_t) / 60);
    Builtin(f, bi::draw_set_alpha, nullptr, glow.Real() * a);
    Builtin(f, bi::draw_set_colour, nullptr, kGlow);
    Builtin(f, bi::draw_rectangle, nullptr, m + 16, n + 8, m + 23, n + 15, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
}

// The air read-out in the centre while the air bar shows: the share left (or "- DROWNING -",
// blinking red and white with the drowning tick) over a gauge on its baseline.
void Air(CompiledFrame& f, double s) {
    QBObjectBase* self = f.self;
    Local font, percent, text, tick;
    f.line(7);
    if (!(MemberReal(self, mv::O2_t) > hud::RoomSpeed())) return;
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(self, mv::font_default, font));
    Builtin(f, bi::draw_set_halign, nullptr, kCentre);
    Builtin(f, bi::draw_set_valign, nullptr, kBottom);
    const double act = MemberReal(self, mv::O2_act), max = MemberReal(self, mv::O2_max);
    Builtin(f, bi::round, &percent.v, 100 * (act / max));
    const bool drowning = act <= 0;
    if (drowning) {
        Value_SetString(&text.v, "- DROWNING -");
    } else {
        Builtin(f, bi::string, &text.v, percent);
        Add(text, Local("- "), text);
        Add(text, text, Local("% -"));
    }
    double c = kAir;
    if (drowning) {
        Object_GetVar(self, mv::alarm.id, 0, &tick.v);
        c = tick.Real() > 4 ? kDrowning : kWhite;
    }
    const double cx = 384 * s / 2, cy = 216 * s / 2;
    Script(f, qvl_Script_draw_text_shadow, nullptr, cx, cy - 3, text, c, 1.0, kAirShadow);
    const double p = percent.Real();
    Builtin(f, bi::draw_set_colour, nullptr, drowning ? kDrownShadow : kAirShadow);
    Builtin(f, bi::draw_line_width, nullptr, cx - max / 5 - 1, cy - 3, cx + max / 5 - 1, cy - 3, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, c);
    Builtin(f, bi::draw_line_width, nullptr, cx - p / 5 - 1, cy - 3, cx + p / 5 - 1, cy - 3, 1.0);
}

// The text surface over everything, at twice the HUD's alpha so the numbers stay solid while
// the HUD is at least half faded in; a missing one is redrawn and shows from the next frame.
void Texts(CompiledFrame& f, double a) {
    QBObjectBase* self = f.self;
    Local surface, exists;
    f.line(8);
    Member_Get(self, mv::surf_HUD_text, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::event_user, nullptr, 1.0);
        return;
    }
    Builtin(f, bi::draw_surface_ext, nullptr, surface, 0.0, 0.0, MemberReal(self, mv::image_xscale),
            MemberReal(self, mv::image_yscale), 0.0, -1.0, a * 2);
}

}  // namespace

RValue* qvl_Object_o_GUI_HUD_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Draw_75", self, other, result, argc, args, 0);
    Local show, visible, scale;
    f.line(1);
    Member_Get(f.self, mv::debug_show_gui, show);
    Member_Get(f.self, mv::visible, visible);
    if (!show.Truthy() || !visible.Truthy()) return result;
    f.line(2);
    const double a = MemberReal(f.self, mv::image_alpha), s = MemberReal(f.self, mv::_hud_scale);
    const double x = MemberReal(f.self, mv::_xoff), y = MemberReal(f.self, mv::_yoff);
    Script(f, qvl_Script_GUI_init, nullptr, *Member_Get(f.self, mv::_hud_scale, scale));
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    Panel(f, x, y, a);
    Wheel(f, s, a);
    SkillIcon(f, x, y, a);
    Minimap(f, s, a);
    Air(f, s);
    Texts(f, a);
    f.line(9);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Script(f, qvl_Script_GUI_init, nullptr);
    return result;
}

// Room Start: with a player in the room, its stats refreshed and the minimap redrawn.
RValue* qvl_Object_o_GUI_HUD_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Other_4", self, other, result, argc, args, 0);
    Local exists;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, hud::kPlayer);
    if (!exists.Truthy()) return result;
    Script(f, qvl_Script_player_update_stats, nullptr);
    Builtin(f, bi::event_user, nullptr, 0.0);
    return result;
}

// Clean Up: both surfaces (a surface never made is -1, which surface_free ignores) and the
// minimap's fade grid.
RValue* qvl_Object_o_GUI_HUD_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_CleanUp_0", self, other, result, argc, args, 0);
    Local v;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_HUD_text, v));
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::minimap_surf, v));
    Builtin(f, bi::ds_grid_destroy, nullptr, *Member_Get(f.self, mv::minimap_alpha, v));
    return result;
}
