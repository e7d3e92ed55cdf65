// Script asset _GAME, its player part: the player records in the main controller's
// players_list, their getters, and the set-up of a new game by game mode.
#include "objects.h"
#include "qvl.h"

namespace {

// The seven stats, in member order.
const SlotRef* const kStats[7] = {&mv::HP, &mv::STA, &mv::STR, &mv::DEF, &mv::CON, &mv::LCK, &mv::SPD};
const char* const kStatNames[7] = {"HP", "STA", "STR", "DEF", "CON", "LCK", "SPD"};

// The starting stats of the game modes: -1 ("ERROR"), the default ("Vaviv"), 1 ("Devariv").
constexpr double kErrorPreset[7] = {1, 1, 0, 0, 0, 0, 0};
constexpr double kVavivPreset[7] = {75, 50, 10, 5, 12, 15, 100};
constexpr double kDevarivPreset[7] = {550, 200, 20, 10, 33, 10, 115};

// out := the main controller's players_list.
RValue* PlayersList(Local& out) {
    return Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, out);
}

// out := a new StartingStats struct of the preset.
void NewPreset(CompiledFrame& f, const double (&preset)[7], Local& out) {
    Local stat;
    NewStruct(f, &out.v, sr::qvl_Script_StartingStats);
    for (int i = 0; i < 7; ++i) {
        Value_SetReal(&stat.v, preset[i]);
        Member_Set(Struct_Of(out), *kStats[i], stat);
    }
}

// global[index] := value (the array made writable first).
void SetElement(const SlotRef& global, int32_t index, double value) {
    Local array, v(value);
    Global_Get(global, array);
    Element_Set(array, index, v);
    Global_Set(global, array);
}

// item_in_hand := HUD_items_id[HUD_item_selected].
void TakeSelectedItem() {
    Local items, selected, item;
    Global_Get(gv::HUD_items_id, items);
    Global_Get(gv::HUD_item_selected, selected);
    Element_Get(items, Value_AsInt32(&selected.v), item);
    Global_Set(gv::item_in_hand, item);
}

// out := variable_struct_get(record.section, name) of the record at index.
RValue* RecordStat(CompiledFrame& f, const SlotRef& section, RValue* out) {
    Local list, record, part;
    PlayersList(list);
    Builtin(f, bi::ds_list_find_value, &record.v, list, f.arg(0));
    Member_Get(Struct_Of(record), section, part);
    return Builtin(f, bi::variable_struct_get, out, part, f.arg(1));
}

}  // namespace

// PlayerStats(HP, STA, STR, DEF, CON, LCK, SPD) constructor.
RValue* qvl_Script_PlayerStats(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_PlayerStats", self, other, result, argc, args, 7,
                    sr::qvl_Script_PlayerStats.id);
    f.line(1);
    for (int i = 0; i < 7; ++i) Member_Set(f.self, *kStats[i], f.arg(i));
    return result;
}

// PlayerOther(NAME) constructor: a level-1 character.
RValue* qvl_Script_PlayerOther(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_PlayerOther", self, other, result, argc, args, 1,
                    sr::qvl_Script_PlayerOther.id);
    f.line(1);
    Member_Set(f.self, mv::NAME, f.arg(0));
    const struct {
        const SlotRef* member;
        double value;
    } kValues[] = {{&mv::LVL, 1},    {&mv::XP, 0},          {&mv::XP_NEXT, 50},
                   {&mv::STATUS, 0}, {&mv::STATUS_TIME, 0}, {&mv::O2, 100},
                   {&mv::SCORE, 0},  {&mv::SCORE_NEXT, 0},  {&mv::KILLS, 0}};
    Local v;
    for (const auto& m : kValues) {
        Value_SetReal(&v.v, m.value);
        Member_Set(f.self, *m.member, v);
    }
    return result;
}

// PlayerRecord(7 base stats, 7 total stats, name) constructor.
RValue* qvl_Script_PlayerRecord(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_PlayerRecord", self, other, result, argc, args, 15,
                    sr::qvl_Script_PlayerRecord.id);
    Local part;
    f.line(1);
    for (int half = 0; half < 2; ++half) {
        const int at = half * 7;
        NewStruct(f, &part.v, sr::qvl_Script_PlayerStats, f.arg(at), f.arg(at + 1), f.arg(at + 2),
                  f.arg(at + 3), f.arg(at + 4), f.arg(at + 5), f.arg(at + 6));
        Member_Set(f.self, half == 0 ? mv::BASE : mv::TOTAL, part);
    }
    NewStruct(f, &part.v, sr::qvl_Script_PlayerOther, f.arg(14));
    Member_Set(f.self, mv::OTHER, part);
    return result;
}

// StartingStats() constructor: the struct literal the game-mode presets are made from.
RValue* qvl_Script_StartingStats(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_StartingStats", self, other, result, argc, args, 0,
                    sr::qvl_Script_StartingStats.id);
    return result;
}

// game_set_player(index, name, base, total = base): a new record of the stats; it replaces
// the record at index when the list is longer than index, else it is appended.
RValue* qvl_Script_game_set_player(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_set_player", self, other, result, argc, args, 4);
    Local list, size, record, key;
    f.line(1);
    const RValue& total = argc > 3 ? f.arg(3) : f.arg(2);
    f.line(2);
    Local stats[14];
    for (int i = 0; i < 7; ++i) {
        Value_SetString(&key.v, kStatNames[i]);
        Builtin(f, bi::variable_struct_get, &stats[i].v, f.arg(2), key);
        Builtin(f, bi::variable_struct_get, &stats[7 + i].v, total, key);
    }
    NewStruct(f, &record.v, sr::qvl_Script_PlayerRecord, stats[0], stats[1], stats[2], stats[3], stats[4],
              stats[5], stats[6], stats[7], stats[8], stats[9], stats[10], stats[11], stats[12], stats[13],
              f.arg(1));
    f.line(3);
    PlayersList(list);
    Builtin(f, bi::ds_list_size, &size.v, list);
    if (Value_Greater(&size.v, &f.arg(0)))
        Builtin(f, bi::ds_list_set, nullptr, list, f.arg(0), record);
    else
        Builtin(f, bi::ds_list_add, nullptr, list, record);
    return result;
}

// game_get_player_base_stat(index, name), ..._total_stat, ..._other_stat: one value of the
// record at index (undefined for a name it does not have).
RValue* qvl_Script_game_get_player_base_stat(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_player_base_stat", self, other, result, argc, args, 2);
    f.line(1);
    return RecordStat(f, mv::BASE, result);
}
RValue* qvl_Script_game_get_player_total_stat(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_player_total_stat", self, other, result, argc, args, 2);
    f.line(1);
    return RecordStat(f, mv::TOTAL, result);
}
RValue* qvl_Script_game_get_player_other_stat(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_player_other_stat", self, other, result, argc, args, 2);
    f.line(1);
    return RecordStat(f, mv::OTHER, result);
}

// game_set_newgame(mode): the player record, place, act, items and equipment a game of the
// mode starts with (-1, 1, 100 or any other value for the default), then, when the HUD
// exists, its item and equipment slots and the player's totals are refreshed.
RValue* qvl_Script_game_set_newgame(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_set_newgame", self, other, result, argc, args, 1);
    Local text, preset, undefined, zero(0.0), hud;
    f.line(1);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Add(text, Local("Setting up GAME_MODE to "), text);
    Add(text, text, Local("."));
    Script(f, qvl_Script_log_write, nullptr, text);
    f.line(2);
    if (Value_EqualsInt(&f.arg(0), -1)) {
        NewPreset(f, kErrorPreset, preset);
        Script(f, qvl_Script_game_set_player, nullptr, 0.0, "ERROR", preset);
        Global_Set(gv::ROOM_ZONE, zero);
        Global_Set(gv::ROOM_AREA, Local(1.0));
    } else if (Value_EqualsInt(&f.arg(0), 1)) {
        NewPreset(f, kDevarivPreset, preset);
        Script(f, qvl_Script_game_set_player, nullptr, 1.0, "Devariv", preset);
        Global_Set(gv::ROOM_ZONE, zero);
        Global_Set(gv::ROOM_AREA, zero);
        Global_Set(gv::ACT, zero);
        SetElement(gv::HUD_items_id, 0, 1);
        SetElement(gv::HUD_items_id, 1, 76);
        Global_Set(gv::HUD_item_selected, zero);
        SetElement(gv::WPN_LV, 1, 3);
        SetElement(gv::WPN_LV, 76, 5);
        TakeSelectedItem();
    } else if (Value_EqualsInt(&f.arg(0), 100)) {
        Global_Set(gv::SAVE_FILE, Local(99.0));
        Script(f, qvl_Script_game_set_newgame, nullptr, 0.0);
        Global_Set(gv::ROOM_ZONE, zero);
        Global_Set(gv::ROOM_AREA, zero);
        Global_Set(gv::ACT, Local(1.0));
        SetElement(gv::HUD_items_id, 0, 10);
        SetElement(gv::WPN_LV, 10, 1);
        SetElement(gv::HUD_equip_id, 0, 137);
        SetElement(gv::HUD_equip_id, 1, 159);
        Local no, yes;
        Value_SetBool(&no.v, false);
        Value_SetBool(&yes.v, true);
        Script(f, qvl_Script_player_add_item, nullptr, 81.0, 2.0, no);
        Script(f, qvl_Script_player_add_item, nullptr, 101.0, 5.0, yes);
        Global_Set(gv::HUD_item_selected, zero);
        TakeSelectedItem();
    } else {
        NewPreset(f, kVavivPreset, preset);
        Script(f, qvl_Script_game_set_player, nullptr, 0.0, "Vaviv", preset);
        Local id;
        Value_SetInt64(&id.v, 0);
        Global_Set(gv::Player_id, id);
        Global_Set(gv::ROOM_ZONE, zero);
        Global_Set(gv::ROOM_AREA, Local(1.0));
        Local colour;
        NewArray(f, &colour.v, 7.0, 7.0, 50.0);
        Global_Set(gv::PLAYER_COLOR, colour);
        SetElement(gv::HUD_equip_id, 0, 137);
        SetElement(gv::HUD_equip_id, 1, 159);
        SetElement(gv::WPN_LV, 1, 1);
    }
    f.line(3);
    Builtin(f, bi::instance_exists, &hud.v, obj::o_GUI_HUD);
    if (hud.Truthy()) {
        Script(f, qvl_Script_HUD_update_items, nullptr);
        Script(f, qvl_Script_HUD_update_equip, nullptr);
        Script(f, qvl_Script_player_update_stats, nullptr);
    }
    return result;
}
