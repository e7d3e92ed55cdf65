// o_GUI_HUD's Step: the periodic refresh of the cached values, the minimap's timers, and
// while the HUD is visible its opacity over the player, the air, the health and stamina bars
// chasing the record, the level flash, the item wheel and the skill icon; then, visible or
// not, stamina regeneration, the health cheat and the souls counter on the record itself,
// at most one redraw of the text surface, and the opacity with the visibility it decides.
#include <algorithm>

#include "objects/o_GUI_HUD.h"

namespace {

using hud::AtLeast;
using hud::Same;
using player::Flag;
using player::SetFlag;

constexpr double kItemWheelLength = 32;
constexpr double kSkillIconLength = 24;
// The top-left area of the view the HUD stands in: over the player it fades to kBehind.
constexpr double kPanelWidth = 96, kPanelHeight = 32;
constexpr double kBehind = 0.33;
// Player states: main state 1 in water, 2 with its control locked; state 30 swimming at the
// surface, where it breathes.
constexpr int32_t kInWater = 1, kLocked = 2, kAtSurface = 30;
constexpr double kAirWarning = 48;
constexpr double kAirWarningGain = 0.85;
constexpr double kNoPlayerAir = 100;
// The health bar closes a gap of d in ceil(d / kHealthStride) moves of 1 a step.
constexpr double kHealthStride = 15;
constexpr double kSoulsWithCheat = 9999999;

double Lerp(double a, double b, double t) { return a + (b - a) * t; }
double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }
// The runtime's round: to nearest, halves to even.
double Round(double v) { return std::nearbyint(v); }

struct Step {
    CompiledFrame& f;
    QBObjectBase* self;
    double roomSpeed;
    QBObjectBase* player;  // null: no player instance
    Local record;
};

// Phase 1.1: the cached values re-read on request.
void RefreshValues(Step& s) {
    QBObjectBase* self = s.self;
    Local within, needed, selected, ids, item, origin;
    hud::ReadHeldItem(s.f);
    hud::ReadExperience(s.f, within, needed);
    Member_Set(self, mv::_hud_player_xp_next, within);
    Member_Set(self, mv::_hud_player_xp_to_up_next, needed);
    hud::ReadScale(self);
    hud::ReadSlots(s.f);
    // The wheel's cursor runs over eight positions, two turns of the four slots.
    Global_Get(gv::HUD_slot_selected, selected);
    int32_t slot = Value_AsInt32(&selected.v);
    if (slot > 3) slot -= 4;
    Global_Get(gv::HUD_items_id, ids);
    Element_Get(ids, slot, item);
    Script(s.f, qvl_Script_item_get_origin, &origin.v, item);
    Member_Set(self, mv::item_selector_origins, origin);
    hud::ReadDebugSwitch(self);
    SetFlag(self, mv::update_hud_values, false);
}

// Phase 1: every room_speed / 2 steps, the requested re-read, whether the HUD is to be
// shown, and the player's full-stamina signal.
void PeriodicRefresh(Step& s) {
    QBObjectBase* self = s.f.self;
    const double timer = MemberReal(self, mv::timer_update) + 1;
    MemberReal_Set(self, mv::timer_update, timer);
    if (!AtLeast(timer, s.roomSpeed / 2)) return;
    if (Flag(self, mv::update_hud_values)) RefreshValues(s);
    Local cutscene;
    Script(s.f, qvl_Script_room_get_in_cutscene, &cutscene.v);
    const bool shown = !cutscene.Truthy() && Flag(self, mv::visible);
    SetFlag(self, mv::hud_is_visible, shown);
    SetFlag(self, mv::hud_alpha_to, shown);
    if (s.player != nullptr && Same(player::RecordStat(s.record, mv::BASE, mv::STA),
                                    player::RecordStat(s.record, mv::TOTAL, mv::STA)))
        MemberElement_Set(s.player, mv::alarm, 6, Local(1.0));
    MemberReal_Set(self, mv::timer_update, 0);
}

// Phase 2: the minimap redrawn every room_speed x 0.75 steps (the counter is tested before
// it is raised), and its glow cycling through 0 to room_speed.
void MinimapTimers(Step& s) {
    QBObjectBase* self = s.self;
    const double update = MemberReal(self, mv::minimap_update_t);
    if (AtLeast(update, s.roomSpeed * 0.75)) {
        Builtin(s.f, bi::event_user, nullptr, 0.0);
        MemberReal_Set(self, mv::minimap_update_t, 0);
    } else {
        MemberReal_Set(self, mv::minimap_update_t, update + 1);
    }
    const double glow = MemberReal(self, mv::minimap_glow_t);
    MemberReal_Set(self, mv::minimap_glow_t, AtLeast(glow, s.roomSpeed) ? 0 : glow + 1);
}

// Phase 3a.1: over the player, the HUD fades to let it be seen.
void OpacityOverPlayer(Step& s) {
    if (!(MemberReal(s.self, mv::hud_alpha_to) > 0)) return;
    Local cx, cy, found;
    Script(s.f, qvl_Script_camera_get_x, &cx.v);
    Script(s.f, qvl_Script_camera_get_y, &cy.v);
    const double x = cx.Real(), y = cy.Real();
    Local no, yes;
    Builtin(s.f, bi::collision_rectangle, &found.v, x, y, x + kPanelWidth, y + kPanelHeight, hud::kPlayer,
            SetBool(no, false), SetBool(yes, true));
    MemberReal_Set(s.self, mv::hud_alpha_to, player::IsInstance(found.v) ? kBehind : 1);
}

// Phase 3a.2: the air drains in water and refills out of it; with none left the drowning
// tick (alarm 0) runs while the player has health, and at none the player dies. With its
// control locked the air waits.
void Air(Step& s) {
    QBObjectBase* self = s.self;
    const double mainState = MemberReal(s.player, mv::main_state);
    if (Same(mainState, kLocked)) return;
    const double air = MemberReal(self, mv::O2_act), most = MemberReal(self, mv::O2_max);
    Local alarm;
    if (Same(mainState, kInWater) && !Same(MemberReal(s.player, mv::state), kAtSurface)) {
        if (air > 0) {
            MemberReal_Set(self, mv::O2_t, s.roomSpeed * 3);
            MemberReal_Set(self, mv::O2_act, Clamp(air - 1.0 / 6, 0, most));
        } else if (player::RecordStat(s.record, mv::BASE, mv::HP) > 0) {
            Object_GetVar(self, mv::alarm.id, 0, &alarm.v);
            if (Same(alarm.Real(), -1)) {
                MemberElement_Set(self, mv::alarm, 0, Local(s.roomSpeed * 1.1));
                player::PlaySound(s.f, kAirWarning, kAirWarningGain, 1);
            }
        } else {
            hud::PlayerDie(s.f);
        }
        return;
    }
    if (air < most) {
        MemberReal_Set(self, mv::O2_act, Clamp(air + 1.0 / 3, 0, most));
    } else {
        const double t = MemberReal(self, mv::O2_t);
        if (t > s.roomSpeed) MemberReal_Set(self, mv::O2_t, t - 1);
    }
    MemberElement_Set(self, mv::alarm, 0, Local(-1.0));
}

// A bar's maximum (record.TOTAL.<stat>, stored in maxVar) and the value it moves toward
// (stored in finalVar): the maximum while the stat's cheat is on, else record.BASE.<stat>.
double BarTarget(Step& s, const SlotRef& stat, const SlotRef& cheat, const SlotRef& maxVar, const SlotRef& finalVar,
                 double& most) {
    most = player::RecordStat(s.record, mv::TOTAL, stat);
    const double target = hud::Cheat(cheat) ? most : player::RecordStat(s.record, mv::BASE, stat);
    MemberReal_Set(s.self, maxVar, most);
    MemberReal_Set(s.self, finalVar, target);
    return target;
}

// Phase 3c: the health shown closes the gap to the real one by ceil(gap / 15) a step, and
// the health flash runs down; either change redraws the texts.
void HealthBar(Step& s) {
    QBObjectBase* self = s.self;
    double most = 0;
    const double target = BarTarget(s, mv::HP, mv::inf_hp, mv::HP_max, mv::HP_final, most);
    double shown = MemberReal(self, mv::HP_act);
    if (!Same(Round(shown), Round(target))) {
        const double gap = std::abs(target - shown);
        for (double i = 0; i < gap / kHealthStride; ++i) {
            shown += shown < target ? 1 : -1;
            shown = Clamp(Round(shown), 0, most);
        }
        MemberReal_Set(self, mv::HP_act, shown);
        SetFlag(self, mv::redraw_HUD_text, true);
    }
    const double flash = MemberReal(self, mv::HP_white_t);
    const double next = std::max(flash - 1, 0.0);
    MemberReal_Set(self, mv::HP_white_t, next);
    if (!Same(next, flash)) SetFlag(self, mv::redraw_HUD_text, true);
}

// Phase 3d: the stamina shown moves by 1 a step while its whole part differs from the real
// one; spending flashes the bar (the flash alone asks for no redraw).
void StaminaBar(Step& s) {
    QBObjectBase* self = s.self;
    double most = 0;
    const double target = BarTarget(s, mv::STA, mv::inf_sta, mv::STA_max, mv::STA_final, most);
    double shown = MemberReal(self, mv::STA_act);
    if (!Same(std::floor(shown), std::floor(target))) {
        if (shown > target) MemberReal_Set(self, mv::STA_white_t, s.roomSpeed * 0.33);
        shown += shown < target ? 1 : -1;
        MemberReal_Set(self, mv::STA_act, Clamp(std::floor(shown), 0, most));
        SetFlag(self, mv::redraw_HUD_text, true);
    }
    MemberReal_Set(self, mv::STA_white_t, std::max(MemberReal(self, mv::STA_white_t) - 1, 0.0));
}

// Phase 3e: the experience bar moves only during the level flash.
void LevelFlash(Step& s) {
    QBObjectBase* self = s.self;
    const double flash = std::max(MemberReal(self, mv::LVL_white_t) - 1, 0.0);
    MemberReal_Set(self, mv::LVL_white_t, flash);
    if (!(flash > 0)) return;
    MemberReal_Set(self, mv::_hud_player_xp,
                   Lerp(MemberReal(self, mv::_hud_player_xp), MemberReal(self, mv::_hud_player_xp_next), 0.5));
    MemberReal_Set(self, mv::_hud_player_xp_to_up, Lerp(MemberReal(self, mv::_hud_player_xp_to_up),
                                                        MemberReal(self, mv::_hud_player_xp_to_up_next), 0.5));
}

// Phase 3f: the wheel turns toward its target, the selector and the skill icon grow back,
// the icon spins and the skill cooldown runs down.
void WheelAndSkill(Step& s) {
    QBObjectBase* self = s.self;
    const double deg = MemberReal(self, mv::item_selector_deg), target = MemberReal(self, mv::item_selector_deg_max);
    if (!Same(deg, target)) MemberReal_Set(self, mv::item_selector_deg, Lerp(deg, target, 0.25));
    const double len = MemberReal(self, mv::item_selector_len);
    if (len < kItemWheelLength) MemberReal_Set(self, mv::item_selector_len, Lerp(len, kItemWheelLength, 0.1));
    MemberReal_Set(self, mv::skill_rot, MemberReal(self, mv::skill_rot) + 0.5);
    const double cooldown = MemberReal(self, mv::skill_time);
    if (cooldown <= 0) {
        const double icon = MemberReal(self, mv::skill_len);
        if (icon < kSkillIconLength) MemberReal_Set(self, mv::skill_len, Lerp(icon, kSkillIconLength, 0.1));
        MemberReal_Set(self, mv::skill_time, 0);
    } else {
        MemberReal_Set(self, mv::skill_time, cooldown - 1);
    }
}

// Phase 3: what the HUD animates while it is visible.
void Visible(Step& s) {
    QBObjectBase* self = s.self;
    if (s.player != nullptr) {
        OpacityOverPlayer(s);
        Air(s);
    } else {
        MemberReal_Set(self, mv::hud_alpha_to, 0);
        MemberReal_Set(self, mv::HP_act, 0);
        MemberReal_Set(self, mv::O2_act, kNoPlayerAir);
    }
    HealthBar(s);
    StaminaBar(s);
    LevelFlash(s);
    WheelAndSkill(s);
}

// Phases 4 and 5: stamina regenerates up to the bar's last maximum; the cheats keep health
// and stamina full.
void Regenerate(Step& s) {
    const double most = MemberReal(s.self, mv::STA_max);
    double sta = player::RecordStat(s.record, mv::BASE, mv::STA);
    if (sta < most) {
        Local regen;
        Script(s.f, qvl_Script_player_get_sta_regen, &regen.v);
        sta += regen.Real();
    }
    sta = hud::Cheat(mv::inf_sta) ? player::RecordStat(s.record, mv::TOTAL, mv::STA) : Clamp(sta, 0, most);
    hud::SetRecordStat(s.record, mv::BASE, mv::STA, sta);
    if (hud::Cheat(mv::inf_hp))
        hud::SetRecordStat(s.record, mv::BASE, mv::HP, player::RecordStat(s.record, mv::TOTAL, mv::HP));
}

// Phase 6: the souls shown count toward the souls owned, faster the larger the gap; the
// steps never pass a whole-number target.
void Souls(Step& s) {
    const double shown = player::RecordStat(s.record, mv::OTHER, mv::SCORE);
    const bool cheat = hud::Cheat(mv::inf_souls);
    const double owned = cheat ? kSoulsWithCheat : player::RecordStat(s.record, mv::OTHER, mv::SCORE_NEXT);
    if (Same(shown, owned)) return;
    const double gap = std::abs(owned - shown);
    const double by = gap < 100 ? 1 : gap < 500 ? 5 : gap < 1000 ? 10 : 50;
    const double next = cheat ? kSoulsWithCheat : shown < owned ? shown + by : shown - by;
    hud::SetRecordStat(s.record, mv::OTHER, mv::SCORE, next);
    SetFlag(s.self, mv::redraw_HUD_text, true);
}

// Phase 8: the opacity eases toward its target, and decides whether the HUD is visible.
void Fade(Step& s) {
    QBObjectBase* self = s.self;
    Local to;
    Member_Get(self, mv::hud_alpha_to, to);
    double alpha = MemberReal(self, mv::image_alpha);
    if (!Same(alpha, to.Real())) {
        alpha = Lerp(alpha, to.Real(), 0.16);
        MemberReal_Set(self, mv::image_alpha, alpha);
    }
    SetFlag(self, mv::visible, AtLeast(alpha, 0.01));
}

}  // namespace

RValue* qvl_Object_o_GUI_HUD_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Step_0", self, other, result, argc, args, 0);
    Step s{f, f.self, hud::RoomSpeed(), hud::Player(f), {}};
    player::PlayerRecord(f, s.record);
    f.line(1);
    PeriodicRefresh(s);
    f.line(2);
    MinimapTimers(s);
    f.line(3);
    if (Flag(s.self, mv::visible)) Visible(s);
    f.line(4);
    player::PlayerRecord(f, s.record);  // afresh: the player may have died in phase 3
    Regenerate(s);
    f.line(6);
    Souls(s);
    f.line(7);
    if (Flag(s.self, mv::redraw_HUD_text)) {
        Builtin(f, bi::event_user, nullptr, 1.0);
        SetFlag(s.self, mv::redraw_HUD_text, false);
    }
    f.line(8);
    Fade(s);
    return result;
}
