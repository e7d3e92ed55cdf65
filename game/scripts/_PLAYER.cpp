// Script asset _PLAYER: the player's scripts. Its global body binds the asset's 21 functions;
// this file holds player_add_item (the items the player gains), player_update_stats (the stat
// totals with the held and equipped items) and player_get_color_dec (the chosen colour as one
// colour number). The others live in the _PLAYER_*.cpp files: the queries, the control lock,
// status and pushback, the hit, death and healing, the safe-position return, the attack start,
// attacks by item kind and special skills, the experience and level-up, and the NPC form and
// colour array.
#include <cmath>

#include "objects.h"
#include "player.h"
#include "qvl.h"

RValue* qvl_GlobalScript__PLAYER(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__PLAYER", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::player_set_can_move, qvl_Script_player_set_can_move);
    BindMethod(gv::player_set_status, qvl_Script_player_set_status);
    BindMethod(gv::player_set_pushback, qvl_Script_player_set_pushback);
    BindMethod(gv::player_set_back_last_postion, qvl_Script_player_set_back_last_postion);
    BindMethod(gv::player_get_hit, qvl_Script_player_get_hit);
    BindMethod(gv::player_get_heal, qvl_Script_player_get_heal);
    BindMethod(gv::player_get_sub_state, qvl_Script_player_get_sub_state);
    BindMethod(gv::player_get_sta_regen, qvl_Script_player_get_sta_regen);
    BindMethod(gv::player_get_can_die, qvl_Script_player_get_can_die);
    BindMethod(gv::player_get_postion_in_map, qvl_Script_player_get_postion_in_map);
    BindMethod(gv::player_add_item, qvl_Script_player_add_item);
    BindMethod(gv::player_add_xp, qvl_Script_player_add_xp);
    BindMethod(gv::player_die, qvl_Script_player_die);
    BindMethod(gv::player_try_do_attack, qvl_Script_player_try_do_attack);
    BindMethod(gv::player_do_atk, qvl_Script_player_do_atk);
    BindMethod(gv::player_do_special, qvl_Script_player_do_special);
    BindMethod(gv::player_levelup, qvl_Script_player_levelup);
    BindMethod(gv::player_update_stats, qvl_Script_player_update_stats);
    BindMethod(gv::player_set_npc, qvl_Script_player_set_npc);
    BindMethod(gv::player_get_color_dec, qvl_Script_player_get_color_dec);
    BindMethod(gv::player_get_color_array, qvl_Script_player_get_color_array);
    return result;
}

namespace {

constexpr int32_t kQuickSlots = 4;
constexpr int32_t kEquipSlots = 3;
constexpr int32_t kInventorySlots = 242;

constexpr double kCountCap = 255;
constexpr double kExperiencePerUnit = 15;

// An item already held gains amount: counted kinds (group 14) and key items (group 15)
// raise their count, within 0 to 255; every other kind gains 15 item XP per unit.
void Gain(CompiledFrame& f, const RValue& item, const RValue& amount) {
    Local counted, levels, count, sum, xp;
    Script(f, qvl_Script_item_get_kind_group, &counted.v, 14.0, item);
    if (!counted.Truthy()) Script(f, qvl_Script_item_get_kind_group, &counted.v, 15.0, item);
    if (!counted.Truthy()) {
        Script(f, qvl_Script_item_add_xp, nullptr, item, Mul(xp, amount, Local(kExperiencePerUnit)));
        return;
    }
    const int32_t index = Value_AsInt32(&item);
    Global_Get(gv::WPN_LV, levels);
    Element_Get(levels, index, count);
    Add(sum, count, amount);
    Builtin(f, bi::clamp, &sum.v, sum, 0.0, kCountCap);
    Element_Set(levels, index, sum);
    Global_Set(gv::WPN_LV, levels);
}

// A whole number from 0 to 241: the only ids WPN_LV and the slots can hold.
bool IsItemId(const RValue& item) {
    const auto kind = Value_Kind(&item);
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64) return false;
    const double id = Value_AsReal(&item);
    return id >= 0 && id < kInventorySlots && id == std::floor(id);
}

// global[index], read without copying the array.
void ElementOf(const SlotRef& global, int32_t index, Local& out) {
    Local array;
    Global_Get(global, array);
    Element_Get(array, index, out);
}

// global[index] := value.
void SetElementOf(const SlotRef& global, int32_t index, const RValue& value) {
    Local array;
    Global_Get(global, array);
    Element_Set(array, index, value);
    Global_Set(global, array);
}

// The item goes into slot index of global with its level-or-count set to amount (uncapped).
RValue* Place(CompiledFrame& f, const SlotRef& global, int32_t index, const RValue& item, const RValue& amount) {
    SetElementOf(global, index, item);
    SetElementOf(gv::WPN_LV, Value_AsInt32(&item), amount);
    return ReturnBool(f, true);
}

}  // namespace

RValue* player::ActiveRecord(CompiledFrame& f, Local& out) {
    Local list, id;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    return Builtin(f, bi::ds_list_find_value, &out.v, list, id);
}

// player_add_item(item, amount = 1, inventory_only = false): the HUD quick slots first (an
// item present in quick slot i or, below 3, equipment slot i gains; an empty quick slot takes
// it), slot by slot; then the inventory slots (present gains, empty takes it). True when
// placed or gained; false when the inventory is full of other items, and false with a debug
// line, nothing changed, for an id that is not a whole number from 0 to 241.
RValue* qvl_Script_player_add_item(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_add_item", self, other, result, argc, args, 3);
    Local one(1.0), slot, equip;
    Default(f, 1, one);
    Default(f, 2, false);
    const RValue& item = f.arg(0);
    const RValue& amount = f.arg(1);
    f.line(1);
    if (!IsItemId(item)) {
        Builtin(f, bi::show_debug_message, nullptr,
                Local("player_add_item: the item id is not a whole number from 0 to 241; nothing added"));
        return ReturnBool(f, false);
    }
    if (!Value_AsBool(&f.arg(2))) {
        for (int32_t i = 0; i < kQuickSlots; ++i) {
            ElementOf(gv::HUD_items_id, i, slot);
            bool present = Value_Equals(&slot.v, &item);
            if (!present && i < kEquipSlots) {
                ElementOf(gv::HUD_equip_id, i, equip);
                present = Value_Equals(&equip.v, &item);
            }
            if (present) {
                Gain(f, item, amount);
                Script(f, qvl_Script_HUD_update_items, nullptr);
                return ReturnBool(f, true);
            }
            if (Value_LessEqualInt(&slot.v, 0)) return Place(f, gv::HUD_items_id, i, item, amount);
        }
    }
    f.line(2);
    for (int32_t i = 0; i < kInventorySlots; ++i) {
        ElementOf(gv::Inventory_item, i, slot);
        const bool empty = Value_LessEqualInt(&slot.v, 0);
        if (Value_Equals(&slot.v, &item)) {
            Gain(f, item, amount);
            return ReturnBool(f, true);
        }
        if (empty) return Place(f, gv::Inventory_item, i, item, amount);
    }
    f.line(3);
    return ReturnBool(f, false);
}

QBObjectBase* player::Part(const RValue& record, const SlotRef& group) {
    Local part;
    Member_Get(Struct_Of(record), group, part);
    return Struct_Of(part);
}

// player_update_stats(): the active player's STR, DEF, CON, LCK and SPD totals := floor of the
// base stat plus the held item's and the three equipped items' values (speed takes their
// speed cost), each at its weapon level. HP and STA totals stay.
RValue* qvl_Script_player_update_stats(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_update_stats", self, other, result, argc, args, 0);
    const SlotRef* const stats[5] = {&mv::STR, &mv::DEF, &mv::CON, &mv::LCK, &mv::SPD};
    const char* const keys[5] = {"STR", "DEF", "CON", "LCK", "SPD_COST"};
    Local items, selected, held, equipment, record, base, total, sum, value, part, key;
    f.line(1);
    Global_Get(gv::HUD_items_id, items);
    Global_Get(gv::HUD_item_selected, selected);
    Element_Get(items, Value_AsInt32(&selected.v), held);
    Global_Get(gv::HUD_equip_id, equipment);
    f.line(2);
    player::ActiveRecord(f, record);
    Member_Get(Struct_Of(record), mv::BASE, base);
    Member_Get(Struct_Of(record), mv::TOTAL, total);
    for (int i = 0; i < 5; ++i) {
        Value_SetString(&key.v, keys[i]);
        Member_Get(Struct_Of(base), *stats[i], sum);
        Script(f, qvl_Script_item_get_stat, &value.v, held, key);
        Add(sum, sum, value);
        for (int32_t slot = 0; slot < kEquipSlots; ++slot) {
            Element_Get(equipment, slot, part);
            Script(f, qvl_Script_item_get_stat, &value.v, part, key);
            Add(sum, sum, value);
        }
        Builtin(f, bi::floor, &sum.v, sum);
        Member_Set(Struct_Of(total), *stats[i], sum);
    }
    return result;
}

// player_get_color_dec(factor = 1): the player's colour, each component times factor cut
// toward zero, packed red + 256 x green + 65536 x blue with no clamping.
RValue* qvl_Script_player_get_color_dec(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_color_dec", self, other, result, argc, args, 1);
    Local colour, c;
    Default(f, 0, Local(1.0));
    f.line(1);
    Global_Get(gv::PLAYER_COLOR, colour);
    const double factor = Value_AsReal(&f.arg(0));
    double component[3];
    for (int32_t k = 0; k < 3; ++k) {
        Element_Get(colour, k, c);
        component[k] = std::trunc(c.Real() * factor);
    }
    f.line(2);
    return Return(f, Local(component[0] + 256 * component[1] + 65536 * component[2]));
}
