// Room r_TD_Rodezere_B_00 (room 23): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_0_PreCreate", self, other, result, argc, args, 0);
    // The view reaches down to 1080 and right to 768. TOP, LEFT and camera_id are not stored, so
    // they depend on defaults. Room 25 sends the player here at (4, 996), which lies within both
    // stored bounds.
    f.line(1); PresetReal(f, mv::BOTTOM, 1080.0);
    f.line(2); PresetReal(f, mv::RIGHT, 768.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_1_PreCreate", self, other, result, argc, args, 0);
    // Camera 0 on the left and 1 on the right fit the view bounds: the view without a stored id
    // ends at x 768 and camera 1 starts there.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_2_PreCreate", self, other, result, argc, args, 0);
    // All four bounds are stored, giving a view 1536 - 768 = 768 wide and 1080 - 864 = 216 high.
    // Its bottom edge, 1080, is the same as that of the view above.
    f.line(1); PresetReal(f, mv::TOP, 864.0);
    f.line(2); PresetReal(f, mv::BOTTOM, 1080.0);
    f.line(3); PresetReal(f, mv::LEFT, 768.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(5); PresetReal(f, mv::camera_id, 1.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_3_PreCreate", self, other, result, argc, args, 0);
    // The order of stores differs from the room 19 and 22 versions, which begin with first_camera.
    // As all values are constants, the order does not affect what ends up in each variable.
    f.line(1); PresetReal(f, mv::area_darkness, 45.0);
    f.line(2); PresetReal(f, mv::area_bloom, 20.0);
    f.line(3); PresetReal(f, mv::first_camera, 0.0);
    f.line(4); PresetReal(f, mv::map_cell_x, 23.0);
    f.line(5); PresetReal(f, mv::map_cell_y, 18.0);
    f.line(6); PresetReal(f, mv::tl_main, 10.0);
    f.line(7); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(8); PresetReal(f, mv::tl_fg_decor, 8.0);
    // No tl_decor_bg_preset is stored in this room, though the foreground preset is, so the
    // background preset stays as defined elsewhere.
    f.line(9); PresetReal(f, mv::tl_main_alt_rate, 0.66);
    f.line(10); PresetString(f, mv::tl_decor_fg_preset, "FG-GRASS");
    f.line(11); PresetReal(f, mv::area_song, 8.0);
    // Rooms 19 and 22 leave this index unset, while rooms 23 and 25 both store 1. The two B rooms
    // also share song 8, where the A rooms use 7.
    f.line(12); PresetReal(f, mv::tl_colormap_index, 1.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    // Unlike background 83 in rooms 19, 22 and 25, this one stores no pos_x_offset.
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 80.0);
    f.line(2); PresetReal(f, mv::bg_layer, 0.0);
    f.line(3); PresetBool(f, mv::camera_lock, true);
    f.line(4); PresetReal(f, mv::bg_alpha, 1.0);
    // Horizontal tiling is switched off here, while room 25 switches it on for the same background
    // 80, so the two entries are not interchangeable.
    f.line(5); PresetBool(f, mv::tiled_x, false);
    f.line(6); PresetReal(f, mv::pos_y, -16.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 86.0);
    f.line(2); PresetReal(f, mv::bg_layer, 0.0);
    f.line(3); PresetReal(f, mv::bg_alpha, 1.0);
    f.line(4); PresetReal(f, mv::pos_y, 300.0);
    f.line(5); PresetReal(f, mv::pos_y_offset, -0.15);
    f.line(6); PresetBool(f, mv::is_foreground, true);
    // The factor is larger than 1 in size, against 0.05 or less for the pos_x_offset values stored
    // for backgrounds not marked as foreground. Keep it together with is_foreground when copying
    // this entry.
    f.line(7); PresetReal(f, mv::pos_x_offset, -1.33);
    return result;
}

// o_evn_Mist
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_7_PreCreate", self, other, result, argc, args, 0);
    // The same variable that marks background 86 as foreground is stored as false for this mist
    // instance; each instance has its own copy.
    f.line(1); PresetBool(f, mv::is_foreground, false);
    f.line(2); PresetReal(f, mv::spd, -0.33);
    f.line(3); PresetReal(f, mv::mist_alpha, 0.16);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_8_PreCreate", self, other, result, argc, args, 0);
    // Room 24 is entered at (1916, 388) from here, but at (12, 180) from room 25, so the arrival
    // point belongs to this exit and not to the destination room.
    f.line(1); PresetReal(f, mv::room_to, 24.0);
    f.line(2); PresetReal(f, mv::player_x, 1916.0);
    f.line(3); PresetReal(f, mv::player_y, 388.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_9_PreCreate", self, other, result, argc, args, 0);
    // Only the right side is given an id. The left one is not stored and depends on its default.
    f.line(1); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_10_PreCreate", self, other, result, argc, args, 0);
    // This mirrors the previous trigger: the left side names camera 1 and the right side is left
    // to its default.
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_B_00_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_00_11_PreCreate", self, other, result, argc, args, 0);
    // The arrival point (16, 164) is in room 26, so it has to be revisited together with room_to.
    f.line(1); PresetReal(f, mv::room_to, 26.0);
    f.line(2); PresetReal(f, mv::player_x, 16.0);
    f.line(3); PresetReal(f, mv::player_y, 164.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}
