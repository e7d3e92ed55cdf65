// Script asset _PLAYER, the attack start: whether the player may attack (or use an item) right
// now, what it costs in stamina along a running combo, the recoil before the next attack, the
// combo counter and the refusal sound. What the item produces is player_do_atk's.
#include <algorithm>
#include <cmath>

#include "objects/parent_Player_step.h"
#include "player_actions.h"

namespace {

using namespace player;

constexpr double kDucking = 4;
constexpr double kMaxCombo = 10;
constexpr int32_t kRecoilAlarm = 9;
constexpr double kRefuseSound = 63;
// The item selector shrinks to this and eases back, so a use makes it pulse.
constexpr double kSelectorPulse = 8;

// The stamina of one attack: the item's base, less half of it for every four combo steps
// (whole numbers, so late combo steps give stamina back).
double Cost(double base, double combo) { return std::floor(base - (base / 2) * (combo / 4)); }

// Step 5: the attack goes ahead: the item acts, the recoil starts, the combo runs on and the
// stamina is paid (a consumable pays none).
void Attack(CompiledFrame& f, QBObjectBase* me, const RValue& slot, const RValue& item, double combo, double cost,
            bool use) {
    QBObjectBase* caller = f.self;
    const int32_t index = Value_AsInt32(&slot);
    Local flags, consumable, recoil, speed;
    f.line(5);
    Target_Get(static_cast<int32_t>(kObj::o_GUI_HUD), mv::_slot_item_consumable, flags);
    Element_Get(flags, index, consumable);
    Script(f, qvl_Script_item_get_recoil_time, &recoil.v, item, combo);
    SetReal(caller, mv::image_index, 0);
    Script(f, qvl_Script_player_do_atk, nullptr, slot, Real(caller, mv::image_xscale), combo);
    MemberElement_Set(me, mv::alarm, kRecoilAlarm, Local(std::max(recoil.Real(), 1.0)));
    SetFlag(me, mv::can_atk, false);
    BuiltinGlobal_Get(mv::room_speed, speed);
    SetReal(me, mv::combo_t, speed.Real());
    // Ducking or aiming up repeats the same combo step.
    if (Real(me, mv::state) != kDucking && !ActionHeld(f, kActionUp))
        SetReal(me, mv::combo_count, Real(me, mv::combo_count) + 1);
    if (!consumable.Truthy()) {
        Local record, base, cheat;
        PlayerRecord(f, record);
        Member_Get(Struct_Of(record), mv::BASE, base);
        Setting(mv::DEBUG, mv::CHEATS, mv::inf_sta, cheat);
        SetReal(Struct_Of(base), mv::STA, Real(Struct_Of(base), mv::STA) - cost * (cheat.Truthy() ? 0 : 1));
    }
    if (!use) return;
    Local yes;
    Target_Set(static_cast<int32_t>(kObj::o_GUI_HUD), mv::update_hud_values, SetBool(yes, true));
    Target_Set(static_cast<int32_t>(kObj::o_GUI_HUD), mv::item_selector_len, Local(kSelectorPulse));
}

}  // namespace

// player_try_do_attack(player, use): an attack with the item in hand (use false) or a use of
// the item chosen in the HUD's selector (use true), when the recoil is over, the slot holds an
// item and the stamina covers the cost; a refusal only sounds. Runs with the player as self.
RValue* qvl_Script_player_try_do_attack(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_try_do_attack", self, other, result, argc, args, 2);
    QBObjectBase* me = Instance_Of(f, f.arg(0));
    const bool use = !IsUndefined(f.arg(1)) && Value_AsBool(&f.arg(1));
    f.line(1);
    const double combo = std::clamp(Real(me, mv::combo_count), 0.0, kMaxCombo);
    SetReal(me, mv::combo_count, combo);
    f.line(2);
    Local slot, base, items, item, record;
    Global_Get(use ? gv::HUD_slot_selected : gv::HUD_item_selected, slot);
    f.line(3);
    Script(f, qvl_Script_HUD_item_get_stat, &base.v, slot, "STA");
    const double cost = Cost(base.Real(), combo);
    f.line(4);
    if (!Flag(me, mv::can_atk)) return result;
    f.line(5);
    PlayerRecord(f, record);
    Global_Get(gv::HUD_items_id, items);
    Element_Get(items, Value_AsInt32(&slot.v), item);
    if (RecordStat(record, mv::BASE, mv::STA) >= cost - kEpsilon && item.Real() > kEpsilon) {
        Attack(f, me, slot, item, combo, cost, use);
        return result;
    }
    f.line(6);
    PlaySound(f, kRefuseSound, 1, 0.66);
    return result;
}
