// Room r_TD_Rodezere_A_01 (room 16): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_01_0_PreCreate(QVL_PARAMS) {
    // The DOOR transition is used for both exits of this room, while the trigger in room 15 that
    // leads here uses SLOWFADE. The style is chosen per trigger, so the two directions may differ.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_01_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 17.0);
    f.line(2); PresetString(f, mv::transition, "DOOR");
    f.line(3); PresetReal(f, mv::player_x, 380.0);
    f.line(4); PresetReal(f, mv::player_y, 148.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_01_1_PreCreate(QVL_PARAMS) {
    // This leads back to room 15 at 384, 116. That x is the LEFT bound of the view in instance 1
    // there, so moving that bound affects this arrival point.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_01_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 15.0);
    f.line(2); PresetString(f, mv::transition, "DOOR");
    f.line(3); PresetReal(f, mv::player_x, 384.0);
    f.line(4); PresetReal(f, mv::player_y, 116.0);
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_A_01_2_PreCreate(QVL_PARAMS) {
    // Map cell 13, 17 is the same as room 15's, so entering this room does not change the map
    // position. The darkness of 66.6 is about twice the 33.33 of room 15.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_01_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetBool(f, mv::tl_autotile, false);
    f.line(3); PresetReal(f, mv::map_cell_x, 13.0);
    f.line(4); PresetReal(f, mv::map_cell_y, 17.0);
    f.line(5); PresetBool(f, mv::auto_save, true);
    f.line(6); PresetReal(f, mv::area_darkness, 66.6);
    f.line(7); PresetReal(f, mv::zone_id, -1.0);
    f.line(8); PresetReal(f, mv::area_id, -1.0);
    f.line(9); PresetReal(f, mv::area_depth, 0.0);
    f.line(10); PresetString(f, mv::area_footstep_snd, "tiles");
    return result;
}
