// Script asset _INIT_AND_DEFAULT, its new-game half: default_set_file gives every global of
// a play-through its starting value.
#include "qvl.h"

namespace {

// global := a new array of n elements, each value.
void NewFilled(CompiledFrame& f, const SlotRef& global, double n, const RValue& value) {
    Local array;
    Builtin(f, bi::array_create, &array.v, n, value);
    Global_Set(global, array);
}

// global := a real.
void SetReal(const SlotRef& global, double d) {
    Global_Set(global, Local(d));
}

}  // namespace

// default_set_file(): the starting values of the play-through's globals, in order.
RValue* qvl_Script_default_set_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_default_set_file", self, other, result, argc, args, 0);
    Local value, array, row, minus(-1.0), zero(0.0), one(1.0), no, rows, columns, four(4.0);
    Value_SetBool(&no.v, false);
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr,
           "Cleaning up every in-game flags releated to setup a default file.");
    f.line(2);
    Value_SetInt64(&value.v, 0);
    Global_Set(gv::Player_id, value);
    SetReal(gv::ROOM_MUSIC, 6);
    SetReal(gv::ROOM_NOISE, 6);
    SetReal(gv::ROOM_DARK, 0.33);
    SetReal(gv::ROOM_DARK_ITERS, 0);
    SetReal(gv::ROOM_BLOOM, 0.33);
    SetReal(gv::ROOM_BLUR, 0.13);
    SetReal(gv::ROOM_DARKEN, 0);
    SetReal(gv::ROOM_SATURATION, 0.5);
    SetReal(gv::ROOM_THRESHOLD, 0);
    SetReal(gv::ROOM_RANGE, 0);
    SetReal(gv::ROOM_ZONE, 0);
    SetReal(gv::ROOM_AREA, 1);
    NewArray(f, &array.v, 0.0, 0.0, "r_init");
    Global_Set(gv::SAVE, array);
    SetReal(gv::TIME_PLAYED, 0);
    SetReal(gv::GAME_DONE, 0);
    Value_SetInt64(&value.v, 1);
    Global_Set(gv::ACT, value);
    {
        Local a, b, c;
        NewArray(f, &a.v, 133.0, 139.0, 249.0);
        NewArray(f, &b.v, 78.0, 94.0, 206.0);
        NewArray(f, &c.v, 39.0, 39.0, 89.0);
        NewArray(f, &array.v, a, b, c);
        Global_Set(gv::PLAYER_CLOAK, array);
    }
    NewArray(f, &array.v, 7.0, 7.0, 50.0);
    Global_Set(gv::PLAYER_COLOR, array);
    SetReal(gv::TIMESPD, 1);
    SetReal(gv::LAST_CHOICE, -1);
    f.line(3);
    Builtin(f, bi::array_create, &array.v, 12.0);
    for (int32_t i = 0; i < 12; ++i) {
        Builtin(f, bi::array_create, &row.v, 256.0, minus);
        Element_Set(array, i, row);
    }
    Global_Set(gv::flags_events, array);
    f.line(4);
    NewFilled(f, gv::flags_choices, 128, minus);
    NewFilled(f, gv::Artifact, 24, minus);
    NewFilled(f, gv::HUD_items_id, 4, zero);
    NewFilled(f, gv::HUD_equip_id, 3, zero);
    NewFilled(f, gv::Inventory_item, 242, zero);
    NewFilled(f, gv::WPN_XP, 242, zero);
    NewFilled(f, gv::WPN_LV, 242, one);
    NewFilled(f, gv::Skill, 12, minus);
    SetReal(gv::item_in_hand, 0);
    SetReal(gv::HUD_item_selected, 0);
    SetReal(gv::HUD_slot_selected, 1);
    f.line(5);
    // Map[i][j] := -1 cell by cell, column i then row j (as every reader of the map takes it),
    // columns from the world-map sprite's width and rows from its height (4 x 4 pixels a
    // cell), both read again at every loop test.
    Global_Get(gv::Map, array);
    Local i(0.0), j;
    for (;; Value_Increment(&i.v)) {
        Builtin(f, bi::sprite_get_width, &columns.v, 146.0);
        Div(columns, columns, four);
        if (!Value_Less(&i.v, &columns.v)) break;
        for (j = 0.0;; Value_Increment(&j.v)) {
            Builtin(f, bi::sprite_get_height, &rows.v, 146.0);
            Div(rows, rows, four);
            if (!Value_Less(&j.v, &rows.v)) break;
            RValue* line = Value_ArrayWritableRef(&array.v, Value_AsInt32(&i.v));
            struct Pop {
                ~Pop() { GCRoot_Pop(1); }
            } pop;
            Element_Set(*line, Value_AsInt32(&j.v), minus);
        }
    }
    Global_Set(gv::Map, array);
    NewArray(f, &array.v, 0.0, 0.0);
    Global_Set(gv::Map_position, array);
    SetReal(gv::Map_discover, 0);
    f.line(6);
    Global_Get(gv::flags_room_zone, array);
    for (int32_t i = 0; i < 32; ++i) {
        Element_Set(array, i, no);
        Element_Set(array, 32 + i, one);
    }
    Global_Set(gv::flags_room_zone, array);
    // The achievements: element 32 (where the zone loop ends) holds 64 false; the game
    // itself never reads them.
    Local achievements, none;
    Global_Get(gv::flags_achievements, achievements);
    Builtin(f, bi::array_create, &none.v, 64.0, no);
    Element_Set(achievements, 32, none);
    Global_Set(gv::flags_achievements, achievements);
    f.line(7);
    NewFilled(f, gv::flags_persistent, 64, minus);
    NewFilled(f, gv::flags_quests, 100, minus);
    f.line(8);
    Global_Get(gv::TA_time, array);
    Global_Get(gv::TA_position, row);
    for (int32_t i = 0; i < 16; ++i) {
        Element_Set(array, i, minus);
        Element_Set(row, i, minus);
    }
    Global_Set(gv::TA_time, array);
    Global_Set(gv::TA_position, row);
    return result;
}
