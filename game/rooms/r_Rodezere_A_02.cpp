// Room r_Rodezere_A_02 (room 11): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_02_0_PreCreate(QVL_PARAMS) {
    // The frame is built first, from the function's own name, both instances and the argument
    // list. As a local object it lives until the return, so every preset below runs inside it. The
    // caller's result pointer goes into it and is handed back at the end.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_0_PreCreate", self, other, result, argc, args, 0);
    // The number given to f.line is the position of the assignment within this one code, starting
    // again at 1 in each function. It comes just before its preset, so adding or moving a preset
    // means renumbering the calls after it.
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    // The zero is set explicitly, while the other two backgrounds of this room use -0.075 and
    // -0.05 for the same variable.
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_A_02_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    f.line(7); PresetReal(f, mv::area_darkness, 40.0);
    f.line(8); PresetReal(f, mv::area_bloom, 16.66);
    // The pair (21, 29) shares its x with room 13, which uses (21, 26), so the two rooms differ
    // only in y here.
    f.line(9); PresetReal(f, mv::map_cell_x, 21.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 29.0);
    f.line(11); PresetReal(f, mv::tl_decor_bg_preset, 1.0);
    f.line(12); PresetReal(f, mv::tl_decor_fg_preset, 2.0);
    f.line(13); PresetReal(f, mv::area_noise, 86.0);
    f.line(14); PresetReal(f, mv::song_speed, 0.85);
    f.line(15); PresetReal(f, mv::tl_main_alt_rate, 0.4);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_02_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    // This background takes layer 1 and the next one layer 2. The first background of the room
    // sets no layer, so its value must come from elsewhere.
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    f.line(4); PresetReal(f, mv::pos_y, 80.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_02_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_generator_mushroom_glow
RValue* qvl_RoomCC_r_Rodezere_A_02_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::glow, false);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_A_02_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_5_PreCreate", self, other, result, argc, args, 0);
    // The room number and the player position belong together: (390, 820) is meant for room 10, so
    // changing the target means changing the coordinates too.
    f.line(1); PresetReal(f, mv::room_to, 10.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    f.line(3); PresetReal(f, mv::player_x, 390.0);
    f.line(4); PresetReal(f, mv::player_y, 820.0);
    f.line(5); PresetBool(f, mv::player_to_left, false);
    f.line(6); PresetReal(f, mv::first_camera, 5.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_02_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.16);
    // Only the left id is preset; camera_id_right is not assigned here, unlike in the triggers of
    // rooms 12 and 13.
    f.line(2); PresetReal(f, mv::camera_id_left, 0.0);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_02_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_interact_area_door
RValue* qvl_RoomCC_r_Rodezere_A_02_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_8_PreCreate", self, other, result, argc, args, 0);
    // This door pairs with the one in room 12, whose ROOM_TO is 11. The upper-case names are
    // separate variables from the room_to and transition used by o_tgr_transition, since C++ names
    // are case-sensitive.
    f.line(1); PresetReal(f, mv::ROOM_TO, 12.0);
    f.line(2); PresetReal(f, mv::X_TO, 160.0);
    f.line(3); PresetReal(f, mv::Y_TO, 164.0);
    f.line(4); PresetString(f, mv::TRANSITION, "BOTTOM");
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_A_02_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_9_PreCreate", self, other, result, argc, args, 0);
    // This is the second way out by o_tgr_transition, to room 9 instead of 10. It sets no
    // player_to_left, which the trigger to room 10 sets to false.
    f.line(1); PresetReal(f, mv::room_to, 9.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    f.line(3); PresetReal(f, mv::player_x, 1524.0);
    f.line(4); PresetReal(f, mv::player_y, 820.0);
    f.line(5); PresetReal(f, mv::first_camera, 6.0);
    return result;
}
