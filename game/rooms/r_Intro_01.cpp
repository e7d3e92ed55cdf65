// Room r_Intro_01 (room 2): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_Intro_01_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Intro_01_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::zone_id, -1.0);
    f.line(2); PresetReal(f, mv::area_id, -1.0);
    f.line(3); PresetReal(f, mv::area_depth, 0.0);
    f.line(4); PresetBool(f, mv::tl_autotile, false);
    f.line(5); PresetReal(f, mv::area_darkness, 0.0);
    f.line(6); PresetReal(f, mv::area_blur, 10.0);
    f.line(7); PresetReal(f, mv::area_threshold, 0.0);
    f.line(8); PresetReal(f, mv::area_range, 0.0);
    f.line(9); PresetReal(f, mv::area_darken, 5.0);
    f.line(10); PresetReal(f, mv::area_bloom, 0.0);
    f.line(11); PresetBool(f, mv::room_is_menu, true);
    return result;
}

// o_GUI_menu_intro_bright_sat
RValue* qvl_RoomCC_r_Intro_01_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Intro_01_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::NEXT_ROOM, 30.0);
    return result;
}
