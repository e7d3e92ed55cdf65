// Room r_TD_Rodezere_B_03 (room 26): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_evn_Mist
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_0_PreCreate(QVL_PARAMS) {
    // The frame is built first because each Preset call below takes it as its first argument. The
    // name string repeats the function's own name, so a rename has to change both together. The
    // f.line numbers start again at 1 in each function and go up by one per preset, so a preset
    // put in the middle shifts the numbers after it.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, false);
    f.line(2); PresetReal(f, mv::spd, -0.33);
    f.line(3); PresetReal(f, mv::mist_alpha, 0.16);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::area_darkness, 50.0);
    f.line(2); PresetReal(f, mv::area_bloom, 33.0);
    // Camera id 0 is also the id that the horizontal trigger in instance 6 names on its right
    // side, so renumbering that view touches both places.
    f.line(3); PresetReal(f, mv::first_camera, 0.0);
    f.line(4); PresetReal(f, mv::map_cell_x, 28.0);
    f.line(5); PresetReal(f, mv::map_cell_y, 23.0);
    f.line(6); PresetReal(f, mv::tl_colormap_index, 1.0);
    f.line(7); PresetReal(f, mv::tl_main, 10.0);
    f.line(8); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(9); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(10); PresetReal(f, mv::tl_main_alt_rate, 0.66);
    f.line(11); PresetString(f, mv::tl_decor_fg_preset, "FG-GRASS");
    f.line(12); PresetReal(f, mv::area_song, 9.0);
    f.line(13); PresetReal(f, mv::song_speed, 0.25);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_3_PreCreate", self, other, result, argc, args, 0);
    // This background shares bg_layer 0 with instance 4, while instance 2 sits on 2. Of the
    // backgrounds here, just instance 4 presets is_foreground to true, so the layer number alone
    // does not tell the two apart.
    f.line(1); PresetReal(f, mv::bg_name, 80.0);
    f.line(2); PresetReal(f, mv::bg_layer, 0.0);
    f.line(3); PresetBool(f, mv::camera_lock, true);
    f.line(4); PresetReal(f, mv::bg_alpha, 1.0);
    // Turned off explicitly here. Instances 2 and 4 do not preset tiled_x at all.
    f.line(5); PresetBool(f, mv::tiled_x, false);
    f.line(6); PresetReal(f, mv::pos_y, -16.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 86.0);
    f.line(2); PresetReal(f, mv::bg_layer, 0.0);
    f.line(3); PresetReal(f, mv::bg_alpha, 1.0);
    f.line(4); PresetReal(f, mv::pos_y, 192.0);
    f.line(5); PresetReal(f, mv::pos_y_offset, -0.15);
    f.line(6); PresetBool(f, mv::is_foreground, true);
    f.line(7); PresetReal(f, mv::pos_x_offset, -1.33);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 23.0);
    // The position goes with room_to: 1520, 996 is a point in room 23, so a change to that room's
    // layout means checking this pair too.
    f.line(2); PresetReal(f, mv::player_x, 1520.0);
    f.line(3); PresetReal(f, mv::player_y, 996.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_03_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_03_6_PreCreate", self, other, result, argc, args, 0);
    // One side is preset; camera_id_left is left as it was by this code.
    f.line(1); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}
