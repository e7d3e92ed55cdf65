// Room r_Intro_00 (room 1): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_GUI_menu_intro_lang
RValue* qvl_RoomCC_r_Intro_00_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Intro_00_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::NEXT_ROOM, 2.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Intro_00_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Intro_00_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::zone_id, -1.0);
    f.line(2); PresetReal(f, mv::area_id, -1.0);
    f.line(3); PresetReal(f, mv::area_darkness, 0.0);
    f.line(4); PresetReal(f, mv::area_bloom, 0.0);
    f.line(5); PresetReal(f, mv::area_depth, 0.0);
    f.line(6); PresetBool(f, mv::tl_autotile, false);
    f.line(7); PresetReal(f, mv::area_threshold, 0.0);
    f.line(8); PresetReal(f, mv::area_range, 0.0);
    f.line(9); PresetReal(f, mv::area_blur, 10.0);
    f.line(10); PresetBool(f, mv::room_is_menu, true);
    return result;
}
