// o_GUI_HUD: the heads-up display, one instance made by the player. This file holds its
// set-up (Create: every value the HUD's events and the rest of the game read, then the slot
// records, then the cached item and experience values), alarm 0 (the drowning tick) and
// alarm 1 (the full refresh after the pause menu), and what the HUD's events share. The HUD
// keeps displayed copies of values that live in the active player record and the
// inventory globals; its Step moves them (o_GUI_HUD_step.cpp) and user event 0 draws the
// minimap (o_GUI_HUD_minimap.cpp).
#include "objects/o_GUI_HUD.h"

#include "code/value_callable.h"
#include "settings_record.h"

namespace {

using hud::kPlayer;
using player::SetFlag;

constexpr double kDepth = -1000;
constexpr double kNoSkill = -1;
constexpr double kSkillIconLength = 24;
constexpr double kSelectorLength = 32;
constexpr double kNoSurface = -1;
constexpr double kOffset = 7;
// The minimap window in map cells, and its fade: 0.25 added over disks of radius 3, 2, 1
// and 0 around the centre cell, so the centre is whole and the corners a quarter.
constexpr double kMinimapColumns = 5, kMinimapRows = 3;
constexpr double kFadeStep = 0.25;
constexpr double kFadeRadius = 3;
// Drowning: a tenth of the health a tick, bubbles from the drowning effect object.
constexpr double kDrownShare = 0.1;
constexpr double kBubbleDepth = -25;
constexpr double kBubbleSpread = 12;
constexpr double kDrownShake = 10;
constexpr double kDrownSound = 75;
constexpr double kDrownGain = 0.65;

// out := HUD_items_id[slot].
void SlotItem(int32_t slot, Local& out) {
    Local ids;
    Global_Get(gv::HUD_items_id, ids);
    Element_Get(ids, slot, out);
}

// out := string(WPN_LV[id]).
void LevelText(CompiledFrame& f, const RValue& id, Local& out) {
    Local levels, level;
    Global_Get(gv::WPN_LV, levels);
    Element_Get(levels, Value_AsInt32(&id), level);
    Builtin(f, bi::string, &out.v, level);
}

// Create step 1, the values from font_default to the fonts of the controller's sprite fonts.
void Fonts(CompiledFrame& f) {
    Local font, fonts;
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Member_Set(f.self, mv::font_default, font);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::CUSTOM_FONTS, fonts);
    Member_Set(f.self, mv::font_hud, *Member_Get(Struct_Of(fonts), mv::UI_HUD, font));
    Member_Set(f.self, mv::font_score, *Member_Get(Struct_Of(fonts), mv::UI_SCORE, font));
    Member_Set(f.self, mv::font_lvl, *Member_Get(Struct_Of(fonts), mv::UI_LVL, font));
}

// Create step 1, the flash timers, the panel colour, the item wheel and the skill icon.
void WheelAndSkill(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local colour, item, origin;
    MemberReal_Set(self, mv::HP_white_t, 0);
    MemberReal_Set(self, mv::STA_white_t, 0);
    MemberReal_Set(self, mv::LVL_white_t, 0);
    Script(f, qvl_Script_GUI_get_bg_colour, &colour.v, 0.75);
    Member_Set(self, mv::bg_colour, colour);
    MemberReal_Set(self, mv::item_selector_deg, 0);
    MemberReal_Set(self, mv::item_selector_deg_max, 0);
    MemberReal_Set(self, mv::item_selector_len, kSelectorLength);
    // The wheel's cursor starts on slot 1, as the new game leaves HUD_slot_selected; the
    // first refresh takes the real slot.
    SlotItem(1, item);
    Script(f, qvl_Script_item_get_origin, &origin.v, item);
    Member_Set(self, mv::item_selector_origins, origin);
    MemberReal_Set(self, mv::skill_len, kSkillIconLength);
    MemberReal_Set(self, mv::skill_rot, 0);
    MemberReal_Set(self, mv::skill_time, 0);
    MemberReal_Set(self, mv::skill_active, kNoSkill);
    Member_Set(self, mv::skill_name, Local(""));
    MemberReal_Set(self, mv::skill_cost, 0);
}

// The minimap's fade grid: kMinimapColumns x kMinimapRows, cleared, then the disks added.
void MinimapFade(CompiledFrame& f, Local& grid) {
    Builtin(f, bi::ds_grid_create, &grid.v, kMinimapColumns, kMinimapRows);
    Builtin(f, bi::ds_grid_clear, nullptr, grid, 0.0);
    for (int i = 0; i <= 3; ++i)
        Builtin(f, bi::ds_grid_add_disk, nullptr, grid, 2.0, 1.0, kFadeRadius - i, kFadeStep);
}

// Create step 1, visibility, the two cached surfaces and the minimap's state.
void SurfacesAndMinimap(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local size, grid;
    SetFlag(self, mv::hud_is_visible, true);
    MemberReal_Set(self, mv::hud_alpha_to, 0);
    MemberReal_Set(self, mv::surf_HUD_text, kNoSurface);
    SetFlag(self, mv::redraw_HUD_text, false);
    NewArray(f, &size.v, kMinimapColumns, kMinimapRows);
    Member_Set(self, mv::minimap_size, size);
    MemberReal_Set(self, mv::minimap_surf, kNoSurface);
    MemberReal_Set(self, mv::minimap_update_t, 0);
    MemberReal_Set(self, mv::minimap_glow_t, 0);
    SetFlag(self, mv::minimap_visible, false);
    MinimapFade(f, grid);
    Member_Set(self, mv::minimap_alpha, grid);
}

// Create step 1, the bars: health, stamina and air shown as the record holds them.
void Bars(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local record;
    player::PlayerRecord(f, record);
    const double hp = player::RecordStat(record, mv::BASE, mv::HP);
    const double sta = player::RecordStat(record, mv::BASE, mv::STA);
    const double o2 = player::RecordStat(record, mv::OTHER, mv::O2);
    MemberReal_Set(self, mv::HP_max, player::RecordStat(record, mv::TOTAL, mv::HP));
    MemberReal_Set(self, mv::HP_final, hp);
    MemberReal_Set(self, mv::HP_act, hp);
    MemberReal_Set(self, mv::STA_max, player::RecordStat(record, mv::TOTAL, mv::STA));
    MemberReal_Set(self, mv::STA_final, sta);
    MemberReal_Set(self, mv::STA_act, sta);
    MemberReal_Set(self, mv::O2_max, o2);
    MemberReal_Set(self, mv::O2_act, o2);
    MemberReal_Set(self, mv::O2_t, 0);
}

// Create step 4, the values from debug_show_gui to _slot_item_lvl.
void CachedValues(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local within, needed;
    hud::ReadDebugSwitch(self);
    MemberReal_Set(self, mv::timer_update, hud::RoomSpeed() / 3);
    SetFlag(self, mv::update_hud_values, true);
    MemberReal_Set(self, mv::_xoff, kOffset);
    MemberReal_Set(self, mv::_yoff, kOffset);
    hud::ReadHeldItem(f);
    hud::ReadExperience(f, within, needed);
    Member_Set(self, mv::_hud_player_xp, within);
    Member_Set(self, mv::_hud_player_xp_to_up, needed);
    Member_Set(self, mv::_hud_player_xp_next, within);
    Member_Set(self, mv::_hud_player_xp_to_up_next, needed);
    hud::ReadScale(self);
    hud::ReadSlots(f);
}

}  // namespace

double hud::RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}

QBObjectBase* hud::Player(CompiledFrame& f) {
    Local found;
    Builtin(f, bi::instance_find, &found.v, kPlayer, 0.0);
    return player::IsInstance(found.v) ? Instance_Of(f, found.v) : nullptr;
}

void hud::SetRecordStat(const RValue& record, const SlotRef& group, const SlotRef& stat, double value) {
    Local part;
    Member_Get(Struct_Of(record), group, part);
    MemberReal_Set(Struct_Of(part), stat, value);
}

void hud::PlayerDie(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_player_die, nullptr, undefined);
}

bool hud::Cheat(const SlotRef& key) {
    Local on;
    player::Setting(mv::DEBUG, mv::CHEATS, key, on);
    return on.Truthy();
}

void hud::ReadHeldItem(CompiledFrame& f) {
    QBObjectBase* self = f.self;
    Local slot, id, kind, consumable, level;
    Global_Get(gv::HUD_item_selected, slot);
    Member_Set(self, mv::_act_item_slot, slot);
    SlotItem(Value_AsInt32(&slot.v), id);
    Member_Set(self, mv::_act_item_id, id);
    Script(f, qvl_Script_item_get_stat, &kind.v, id, Local("KIND"));
    Member_Set(self, mv::_hud_item_kind, kind);
    Script(f, qvl_Script_item_get_kind_group, &consumable.v, kConsumables, id);
    Member_Set(self, mv::_hud_item_consumable, consumable);
    LevelText(f, id, level);
    Member_Set(self, mv::_hud_item_lvl, level);
}

void hud::ReadScale(QBObjectBase* self) {
    Local visual, scale;
    SettingsSection(mv::VISUAL, nullptr, visual);
    Member_Set(self, mv::_hud_scale, *Member_Get(Struct_Of(visual), mv::hud_size, scale));
}

void hud::ReadDebugSwitch(QBObjectBase* self) {
    Local show;
    player::Setting(mv::DEBUG, mv::SHOW, mv::gui, show);
    Member_Set(self, mv::debug_show_gui, show);
}

void hud::ReadSlots(CompiledFrame& f) {
    Local item[4], consumable[4], level[4], flags, levels;
    for (int32_t k = 0; k < 4; ++k) {
        SlotItem(k, item[k]);
        Script(f, qvl_Script_item_get_kind_group, &consumable[k].v, kConsumables, item[k]);
        LevelText(f, item[k], level[k]);
    }
    NewArray(f, &flags.v, consumable[0], consumable[1], consumable[2], consumable[3]);
    Member_Set(f.self, mv::_slot_item_consumable, flags);
    NewArray(f, &levels.v, level[0], level[1], level[2], level[3]);
    Member_Set(f.self, mv::_slot_item_lvl, levels);
}

void hud::ReadExperience(CompiledFrame& f, Local& within, Local& needed) {
    Local record, other, xp, level, grid, previous, done;
    player::PlayerRecord(f, record);
    Member_Get(Struct_Of(record), mv::OTHER, other);
    Member_Get(Struct_Of(other), mv::XP, xp);
    Member_Get(Struct_Of(other), mv::LVL, level);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::player_xp_grid, grid);
    Sub(previous, level, Local(1.0));
    Builtin(f, bi::ds_grid_get, &done.v, grid, 1.0, previous);
    Sub(within, xp, done);
    Builtin(f, bi::ds_grid_get, &needed.v, grid, 0.0, level);
}

RValue* qvl_Object_o_GUI_HUD_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Create_0", self, other, result, argc, args, 0);
    Local count, undefined;
    f.line(1);
    MemberReal_Set(f.self, mv::depth, kDepth);
    Fonts(f);
    WheelAndSkill(f);
    SurfacesAndMinimap(f);
    Bars(f);
    f.line(2);
    Script(f, qvl_Script_HUD_update_items, nullptr);
    Script(f, qvl_Script_HUD_update_equip, nullptr);
    f.line(3);
    Builtin(f, bi::instance_number, &count.v, obj::o_GUI_HUD);
    // A second HUD destroys itself (its Destroy event runs); the first keeps running.
    if (count.Real() > 1) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    f.line(4);
    CachedValues(f);
    return result;
}

// Alarm 0, the drowning tick: a tenth of the health (no lower bound: the Step lets the
// player die at 0 or less), the health flash, bubbles at the player, a shake and a splash.
// The Step arms it again while the air is still out.
RValue* qvl_Object_o_GUI_HUD_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Alarm_0", self, other, result, argc, args, 0);
    Local record, amount, n, made;
    f.line(1);
    QBObjectBase* p = hud::Player(f);
    if (p == nullptr) return result;
    f.line(2);
    player::PlayerRecord(f, record);
    const double total = player::RecordStat(record, mv::TOTAL, mv::HP);
    const double hp = player::RecordStat(record, mv::BASE, mv::HP);
    Local loss;
    Builtin(f, bi::round, &loss.v, total * kDrownShare);
    hud::SetRecordStat(record, mv::BASE, mv::HP, hp - loss.Real());
    f.line(3);
    MemberReal_Set(f.self, mv::HP_white_t, hud::RoomSpeed() * 0.25);
    f.line(4);
    Script(f, qvl_Script_irand, &amount.v, 4.0, 8.0);
    Script(f, qvl_Script_particles_set_value, &n.v, amount);
    const double bubbles = std::trunc(n.Real());
    for (double i = 0; i < bubbles; ++i) {
        const double x = MemberReal(p, mv::x) + player::Random(f, -kBubbleSpread, kBubbleSpread);
        const double y = MemberReal(p, mv::y) + player::Random(f, -kBubbleSpread, kBubbleSpread);
        Builtin(f, bi::instance_create_depth, &made.v, x, y, kBubbleDepth, obj::o_vfx_breath_bubble);
    }
    f.line(5);
    Script(f, qvl_Script_camera_set_shake, nullptr, kDrownShake);
    f.line(6);
    player::PlaySound(f, kDrownSound, kDrownGain, 1 + player::Random(f, -0.1, 0.1));
    return result;
}

// Alarm 1, the full refresh when the pause menu closes: the values re-read at the next
// step, the HUD shown again, the slot records and colour refreshed, the texts redrawn now.
RValue* qvl_Object_o_GUI_HUD_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Alarm_1", self, other, result, argc, args, 0);
    f.line(1);
    SetFlag(f.self, mv::update_hud_values, true);
    f.line(2);
    // 30 lets the next step's refresh run at any room speed up to 62.
    MemberReal_Set(f.self, mv::timer_update, 30);
    f.line(3);
    SetFlag(f.self, mv::redraw_HUD_text, true);
    f.line(4);
    Local yes;
    Script(f, qvl_Script_HUD_set_visible, nullptr, SetBool(yes, true));
    f.line(5);
    Script(f, qvl_Script_HUD_update_items, nullptr);
    Script(f, qvl_Script_HUD_update_equip, nullptr);
    Script(f, qvl_Script_HUD_update_colour, nullptr);
    f.line(6);
    Builtin(f, bi::event_user, nullptr, 1.0);
    return result;
}
