// Room r_TD_Rodezere_A_04 (room 19): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_0_PreCreate(QVL_PARAMS) {
    // The frame is a local built before the first store, so it stays alive until the function
    // returns. Its string repeats the function's own name, so keep the two in step if an instance
    // index changes.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_0_PreCreate", self, other, result, argc, args, 0);
    // Every value stored here is a constant and no store reads another. The f.line number restarts
    // at 1 in each function and rises by one per store, so an inserted store shifts the numbers
    // after it.
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    f.line(7); PresetReal(f, mv::area_darkness, 42.5);
    f.line(8); PresetReal(f, mv::area_bloom, 20.0);
    // The two map values form one position, here cell (16, 17), so moving the room on the map can
    // mean changing both.
    f.line(9); PresetReal(f, mv::map_cell_x, 16.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 17.0);
    f.line(11); PresetString(f, mv::tl_decor_bg_preset, "RODEZERE-A-BG-Classic");
    f.line(12); PresetString(f, mv::tl_decor_fg_preset, "FG-GRASS");
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    // This is twice the -0.025 used by background 82 below, which sits on bg_layer 1 instead of 2.
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // Room 22 places background 82 with the same layer and offsets but pos_y 276, so this height
    // is tuned per room.
    f.line(4); PresetReal(f, mv::pos_y, 148.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_3_PreCreate", self, other, result, argc, args, 0);
    // No bg_layer is stored for this instance, so its layer comes from outside this function.
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_4_PreCreate", self, other, result, argc, args, 0);
    // Destination and arrival point belong together: (1136, 148) is a position in room 15, so a
    // new room_to needs new coordinates too.
    f.line(1); PresetReal(f, mv::room_to, 15.0);
    f.line(2); PresetReal(f, mv::player_x, 1136.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 32.0);
    f.line(2); PresetReal(f, mv::bottom_width, 48.0);
    f.line(3); PresetReal(f, mv::light_length, 160.0);
    f.line(4); PresetReal(f, mv::alpha, 0.125);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 20.0);
    f.line(2); PresetReal(f, mv::player_x, 8.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_7_PreCreate", self, other, result, argc, args, 0);
    // Only the right bound is set. The other bounds and camera_id keep the values they get
    // elsewhere.
    f.line(1); PresetReal(f, mv::RIGHT, 768.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_04_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_04_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}
