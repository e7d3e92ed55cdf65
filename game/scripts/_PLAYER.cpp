// Script asset _PLAYER: the player's scripts. Built so far: player_add_item, the items the
// player gains. The asset's other functions are not built, and neither is the gain rule for
// an item already held (its kind group and item experience come from the item records, and
// its HUD refresh from the HUD library): that path writes a warning saying so.
#include "qvl.h"

RValue* qvl_GlobalScript__PLAYER(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__PLAYER", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::player_add_item, qvl_Script_player_add_item);
    return result;
}

namespace {

constexpr int32_t kQuickSlots = 4;
constexpr int32_t kEquipSlots = 3;
constexpr int32_t kInventorySlots = 242;

// An item already held gains amount: counted kinds and key items raise their count, other
// kinds gain item experience. Both need the item records, which are not built.
void Gain(CompiledFrame& f, const RValue& item, const RValue& amount) {
    Local line, text;
    Builtin(f, bi::string, &text.v, item);
    Add(line, Local("player_add_item: item kinds are not built; the gain of item "), text);
    Builtin(f, bi::string, &text.v, amount);
    Add(line, line, Local(" by "));
    Add(line, line, text);
    Add(line, line, Local(" is not applied"));
    Script(f, qvl_Script_log_warning, nullptr, line);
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

// player_add_item(item, amount = 1, inventory_only = false): the HUD quick slots first (an
// item present in quick slot i or, below 3, equipment slot i gains; an empty quick slot takes
// it), slot by slot; then the inventory slots (present gains, empty takes it). True when
// placed or gained; false when the inventory is full of other items.
RValue* qvl_Script_player_add_item(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_add_item", self, other, result, argc, args, 3);
    Local one(1.0), slot, equip;
    Default(f, 1, one);
    Default(f, 2, false);
    const RValue& item = f.arg(0);
    const RValue& amount = f.arg(1);
    f.line(1);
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
