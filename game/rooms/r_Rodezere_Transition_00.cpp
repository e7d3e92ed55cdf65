// Room r_Rodezere_Transition_00 (room 14): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_Transition_00_0_PreCreate(QVL_PARAMS) {
    // This leads to room 5 at 1528, 580 and starts on camera 5. The camera number and the
    // coordinates describe one spot in the target, so they must be changed as a set. Rooms 6 and 7
    // enter the same room on camera 2.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_Transition_00_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 5.0);
    f.line(2); PresetString(f, mv::transition, "SLOWFADE");
    f.line(3); PresetReal(f, mv::player_x, 1528.0);
    f.line(4); PresetReal(f, mv::player_y, 580.0);
    f.line(5); PresetReal(f, mv::first_camera, 5.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_Transition_00_1_PreCreate(QVL_PARAMS) {
    // Like room 16, this room turns auto_save on, turns tl_autotile off and sets zone_id and
    // area_id to -1. No tl_main, song or bloom is preset, so those stay with the object.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_Transition_00_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::tl_autotile, false);
    f.line(2); PresetBool(f, mv::auto_save, true);
    f.line(3); PresetReal(f, mv::area_darkness, 44.0);
    f.line(4); PresetReal(f, mv::zone_id, -1.0);
    f.line(5); PresetReal(f, mv::area_id, -1.0);
    f.line(6); PresetReal(f, mv::area_depth, 1.0);
    f.line(7); PresetString(f, mv::area_footstep_snd, "tiles");
    f.line(8); PresetReal(f, mv::first_camera, 0.0);
    f.line(9); PresetReal(f, mv::map_cell_x, 15.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 28.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_Transition_00_2_PreCreate(QVL_PARAMS) {
    // Both lights in this room take 64, the same as those in room 7.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_Transition_00_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 64.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_Transition_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_Transition_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 64.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_Transition_00_4_PreCreate(QVL_PARAMS) {
    // The other exit goes to room 9 near its left edge, at x = 8. player_to_left is set to false
    // here, as in the other triggers that place the player at a very small x. first_camera is not
    // given, unlike in instance 0.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_Transition_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 9.0);
    f.line(2); PresetString(f, mv::transition, "SLOWFADE");
    f.line(3); PresetReal(f, mv::player_x, 8.0);
    f.line(4); PresetReal(f, mv::player_y, 612.0);
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}
