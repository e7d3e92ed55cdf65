// o_GUI_HUD, user event 1: everything of the HUD that is text or changes only with the game's
// values (the numbers beside the bars, souls and level, the held item's icon and badge, the
// active skill's name and cost, the key glyphs beside them) drawn once into the surface
// surf_HUD_text, the size of the whole HUD. Draw GUI End puts that surface on the screen every
// frame, so the texts are laid out only when a shown value changes. Leaves the render target
// as it found it; changes the font, alignments and draw colour.
#include "objects/o_GUI_HUD_panel.h"

namespace {

constexpr double kItemSlot = 106;      // frame 2: level badge, frame 3: count badge
constexpr double kPanelOverlay = 33;   // frame 1
constexpr double kWhite = 16777215;
constexpr double kHpColour = 5046527;  // red 255, green 0, blue 77
constexpr double kHpShadow = 460574;   // red 30, green 7, blue 7
constexpr double kStaColour = 16317201;
constexpr double kStaShadow = 1967879;
constexpr double kCostColour = 16761538;
constexpr double kKeyItem = 10;
constexpr double kLeft = 0, kTop = 0;
constexpr double kActionSpecial = 7, kActionAttack = 5, kActionUseItem = 13;

void SetFont(CompiledFrame& f, const SlotRef& font) {
    Local v;
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(f.self, font, v));
}

// The surface at the HUD's size: made when missing, else resized; then the target, cleared.
// False, with nothing drawn and the target unchanged, when it cannot be the target (no
// graphics device, or a surface that could not be made): the next run tries again.
bool TargetSurface(CompiledFrame& f, double w, double h) {
    Local surface, exists, targeted;
    f.line(2);
    Member_Get(f.self, mv::surf_HUD_text, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surface.v, w, h);
        Member_Set(f.self, mv::surf_HUD_text, surface);
    } else {
        Builtin(f, bi::surface_resize, nullptr, surface, w, h);
    }
    f.line(3);
    Builtin(f, bi::surface_set_target, &targeted.v, surface);
    if (!targeted.Truthy()) return false;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return true;
}

// The health and stamina numbers (current clamped to the maximum; the stamina floored), white
// while their flash runs.
void BarNumbers(CompiledFrame& f, const RValue& record, double x, double y, double e) {
    Local hp, sta, text;
    f.line(6);
    const bool hpFlash = MemberReal(f.self, mv::HP_white_t) > 0;
    const bool staFlash = MemberReal(f.self, mv::STA_white_t) > 0;
    f.line(7);
    const double hpTotal = player::RecordStat(record, mv::TOTAL, mv::HP);
    const double staTotal = player::RecordStat(record, mv::TOTAL, mv::STA);
    Builtin(f, bi::clamp, &hp.v, player::RecordStat(record, mv::BASE, mv::HP), 0.0, hpTotal);
    Builtin(f, bi::clamp, &sta.v, std::floor(player::RecordStat(record, mv::BASE, mv::STA)), 0.0, staTotal);
    f.line(8);
    SetFont(f, mv::font_hud);
    Builtin(f, bi::draw_set_halign, nullptr, kLeft);
    Builtin(f, bi::draw_set_valign, nullptr, kTop);
    f.line(9);
    Script(f, qvl_Script_string_fill_zero, &text.v, hp, 4.0);
    Script(f, qvl_Script_draw_text_shadow, nullptr, x + 105 + e, y + 9, text, hpFlash ? kWhite : kHpColour, 1.0,
           kHpShadow);
    f.line(10);
    Script(f, qvl_Script_string_fill_zero, &text.v, sta, 3.0);
    Script(f, qvl_Script_draw_text_shadow, nullptr, x + 97 + e, y + 17, text, staFlash ? kWhite : kStaColour, 1.0,
           kStaShadow);
}

// Souls (seven digits, moving with the panel) and level (two digits, fixed).
void SoulsAndLevel(CompiledFrame& f, const RValue& record, double x, double y, double e) {
    Local other, level, souls, text;
    f.line(13);
    Member_Get(Struct_Of(record), mv::OTHER, other);
    Member_Get(Struct_Of(other), mv::LVL, level);
    Member_Get(Struct_Of(other), mv::SCORE, souls);
    f.line(14);
    SetFont(f, mv::font_score);
    Builtin(f, bi::draw_set_halign, nullptr, kLeft);
    Script(f, qvl_Script_string_fill_zero, &text.v, souls, 7.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, x + 70 + e, y + 2, text);
    Script(f, qvl_Script_string_fill_zero, &text.v, level, 2.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, x + 49, y + 2, text);
}

// The held item's badge: a count ("x" and two digits up to two characters) for consumables
// and key items, the weapon level for any other item, nothing with no item.
void ItemBadge(CompiledFrame& f, double x, double y) {
    Local level, length, text;
    f.line(15);
    Local kind, consumable, keyItem(kKeyItem), none(0.0);
    Member_Get(f.self, mv::_hud_item_lvl, level);
    // Compared as the runtime compares (an item whose record gave no kind is not "no item").
    Member_Get(f.self, mv::_hud_item_kind, kind);
    Member_Get(f.self, mv::_hud_item_consumable, consumable);
    if (consumable.Truthy() || Value_Equals(&kind.v, &keyItem.v)) {
        Builtin(f, bi::draw_sprite, nullptr, kItemSlot, 3.0, x + 16, y + 16);
        Builtin(f, bi::string_length, &length.v, level);
        if (length.Real() < 3) {
            Script(f, qvl_Script_string_fill_zero, &text.v, level, 2.0);
            Add(text, Local("x"), text);
        } else {
            text = level;
        }
        SetFont(f, mv::font_hud);
        Script(f, qvl_Script_draw_text_fixed, nullptr, x + 18, y + 23, text);
    } else if (!Value_Equals(&kind.v, &none.v)) {
        Builtin(f, bi::draw_sprite, nullptr, kItemSlot, 2.0, x + 16, y + 16);
        SetFont(f, mv::font_lvl);
        Script(f, qvl_Script_draw_text_fixed, nullptr, x + 24, y + 23, level);
    }
}

// The active skill's name and cost, shadowed in the panel colour, and the special key.
void Skill(CompiledFrame& f, double x, double y) {
    Local font, name, cost, text, shadow;
    f.line(16);
    if (!(MemberReal(f.self, mv::skill_active) > -1)) return;
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Member_Get(f.self, mv::bg_colour, shadow);
    Script(f, qvl_Script_draw_text_shadow, nullptr, x + 53, y + 26, *Member_Get(f.self, mv::skill_name, name), kWhite,
           1.0, shadow);
    Builtin(f, bi::string, &text.v, "COST: {0}", *Member_Get(f.self, mv::skill_cost, cost));
    Script(f, qvl_Script_draw_text_shadow, nullptr, x + 54, y + 34, text, kCostColour, 1.0, shadow);
    Script(f, qvl_Script_draw_key_mini, nullptr, kActionSpecial, 0.0, x + 33, y + 44);
}

}  // namespace

double hud::PanelGrowth(CompiledFrame& f) {
    Local record;
    player::PlayerRecord(f, record);
    return 96 * (player::RecordStat(record, mv::OTHER, mv::LVL) / 99);
}

RValue* qvl_Object_o_GUI_HUD_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Other_11", self, other, result, argc, args, 0);
    Local record, item;
    f.line(1);
    const double s = MemberReal(f.self, mv::_hud_scale);
    const double x = MemberReal(f.self, mv::_xoff), y = MemberReal(f.self, mv::_yoff);
    const double h = 216 * s;
    if (!TargetSurface(f, 384 * s, h)) return result;
    f.line(4);
    player::PlayerRecord(f, record);
    const double e = hud::PanelGrowth(f);
    f.line(5);
    Script(f, qvl_Script_draw_item_sprite, nullptr, *Member_Get(f.self, mv::_act_item_id, item), x + 8, y + 8);
    BarNumbers(f, record, x, y, e);
    f.line(11);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    f.line(12);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kPanelOverlay, 1.0, x, y, 128 + e, 32.0);
    SoulsAndLevel(f, record, x, y, e);
    ItemBadge(f, x, y);
    Skill(f, x, y);
    f.line(17);
    Script(f, qvl_Script_draw_key_mini, nullptr, kActionAttack, 0.0, x + 5, y + 24);
    f.line(18);
    Script(f, qvl_Script_draw_key_mini, nullptr, kActionUseItem, 0.0, x + 5, h - 13);
    f.line(19);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}
