// Script asset _HUD: how the rest of the game talks to the HUD object without touching its
// drawing: show or hide it, refresh the item records its item and equipment slots show (the
// main controller's items_in_hud and equips_in_hud), follow the player's colour, and ask it
// to re-read its cached values at its next refresh.
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kEquipSlots = 3;
constexpr int32_t kItemSlotsWithPlayer = 4;
constexpr int32_t kItemSlotsWithoutPlayer = 2;

// Entries 0 to n - 1 of the controller's list member := the records of the ids in the global
// array, each logged first when log is set; the list is stored back into every controller.
RValue* RefreshSlots(CompiledFrame& f, const SlotRef& member, const SlotRef& ids, int32_t n, bool log) {
    Local list, array, id, record;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), member, list);
    f.line(3);
    Global_Get(ids, array);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(array, i, id);
        if (log) Script(f, qvl_Script_log_write, nullptr, "ITEM ID TO UPDATE IN HUD: ", id);
        Script(f, qvl_Script_item_get_data, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, i, record);
    }
    f.line(4);
    Target_Set(static_cast<int32_t>(obj::o_Controller_main), member, list);
    return Return(f, list);
}

// member := value on every HUD instance (none: nothing happens).
void SetOnEveryHud(CompiledFrame& f, const SlotRef& member, const RValue& value) {
    Local hud(obj::o_GUI_HUD);
    for (WithScope w(f, hud); w.Next();) Member_Set(f.self, member, value);
}

// update_hud_values := true on every HUD instance.
void RequestValues(CompiledFrame& f) {
    Local yes;
    Value_SetBool(&yes.v, true);
    SetOnEveryHud(f, mv::update_hud_values, yes);
}

}  // namespace

RValue* qvl_GlobalScript__HUD(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__HUD", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::HUD_set_visible, qvl_Script_HUD_set_visible);
    BindMethod(gv::HUD_item_get_stat, qvl_Script_HUD_item_get_stat);
    BindMethod(gv::HUD_update_items, qvl_Script_HUD_update_items);
    BindMethod(gv::HUD_update_equip, qvl_Script_HUD_update_equip);
    BindMethod(gv::HUD_update_colour, qvl_Script_HUD_update_colour);
    BindMethod(gv::HUD_update_values, qvl_Script_HUD_update_values);
    return result;
}

// HUD_set_visible(show): every HUD shows or hides (fading toward it) and redraws its text
// surface (its user event 1). Answers show.
RValue* qvl_Script_HUD_set_visible(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_HUD_set_visible", self, other, result, argc, args, 1);
    Local hud(obj::o_GUI_HUD);
    f.line(1);
    for (WithScope w(f, hud); w.Next();) {
        Member_Set(f.self, mv::visible, f.arg(0));
        Member_Set(f.self, mv::hud_alpha_to, f.arg(0));
        Builtin(f, bi::event_user, nullptr, 1.0);
    }
    f.line(2);
    return Return(f, f.arg(0));
}

// HUD_item_get_stat(slot, stat, equip = false): item_get_stat of the item in that item slot,
// or equipment slot when equip is true.
RValue* qvl_Script_HUD_item_get_stat(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_HUD_item_get_stat", self, other, result, argc, args, 3);
    Local ids, id;
    f.line(1);
    Default(f, 2, false);
    f.line(2);
    Global_Get(Value_AsBool(&f.arg(2)) ? gv::HUD_equip_id : gv::HUD_items_id, ids);
    Element_Get(ids, Value_AsInt32(&f.arg(0)), id);
    f.line(3);
    return Script(f, qvl_Script_item_get_stat, result, id, f.arg(1));
}

// HUD_update_items(): the item slots' records from HUD_items_id, four with the player
// character in the room and two without, one log line each; the HUD re-reads its values at
// its next refresh. Answers the list.
RValue* qvl_Script_HUD_update_items(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_HUD_update_items", self, other, result, argc, args, 0);
    Local player;
    f.line(2);
    Builtin(f, bi::instance_exists, &player.v, obj::o_Player_Rora);
    const int32_t n = player.Truthy() ? kItemSlotsWithPlayer : kItemSlotsWithoutPlayer;
    RefreshSlots(f, mv::items_in_hud, gv::HUD_items_id, n, true);
    f.line(5);
    RequestValues(f);
    return result;
}

// HUD_update_equip(): the three equipment slots' records from HUD_equip_id. Answers the
// list.
RValue* qvl_Script_HUD_update_equip(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_HUD_update_equip", self, other, result, argc, args, 0);
    return RefreshSlots(f, mv::equips_in_hud, gv::HUD_equip_id, kEquipSlots, false);
}

// HUD_update_colour(): every HUD's background follows the player's colour at three quarters.
RValue* qvl_Script_HUD_update_colour(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_HUD_update_colour", self, other, result, argc, args, 0);
    Local exists, colour;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, obj::o_GUI_HUD);
    if (!exists.Truthy()) return result;
    Script(f, qvl_Script_GUI_get_bg_colour, &colour.v, 0.75);
    SetOnEveryHud(f, mv::bg_colour, colour);
    return result;
}

// HUD_update_values(): every HUD re-reads its experience, level and item values at its next
// refresh.
RValue* qvl_Script_HUD_update_values(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_HUD_update_values", self, other, result, argc, args, 0);
    f.line(1);
    RequestValues(f);
    return result;
}
