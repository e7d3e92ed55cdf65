// Room r_TD_Rodezere_A_00 (room 15): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_0_PreCreate(QVL_PARAMS) {
    // Compared with room 18, this adds the decor presets and area_noise and moves map_cell_x; the
    // song, darkness, bloom and tile numbers are equal. Adjusting the mood of one room alone makes
    // the step between them visible.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    f.line(7); PresetReal(f, mv::area_darkness, 33.33);
    f.line(8); PresetReal(f, mv::area_bloom, 16.66);
    f.line(9); PresetReal(f, mv::map_cell_x, 13.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 17.0);
    // These are strings, while rooms 6 and 7 put the numbers 3 and 1 into the same members. The
    // text has to match exactly what the reader of the preset looks for, including the mixed case.
    f.line(11); PresetString(f, mv::tl_decor_bg_preset, "RODEZERE-A-BG-Classic");
    f.line(12); PresetString(f, mv::tl_decor_fg_preset, "FG-GRASS");
    f.line(13); PresetReal(f, mv::area_noise, 86.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_1_PreCreate(QVL_PARAMS) {
    // The span is 768 - 384 = 384 units. camera_id is not preset, whereas instances 6 and 11 take
    // 1 and 2. Its right bound of 768 is the left bound of camera 2, so the two views meet without
    // a gap.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 768.0);
    // This darkness belongs to the view, apart from the 33.33 on o_rm_init. The views of cameras 1
    // and 2 use 45, so each view can differ from the room's own value.
    f.line(4); PresetReal(f, mv::area_darkness, 33.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_2_PreCreate(QVL_PARAMS) {
    // This beam sets light_length and leaves bottom_xoff alone, the reverse of the beams in rooms
    // 6 and 7. It is far wider than those, 96 to 128, and twice as strong at an alpha of 0.1.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 96.0);
    f.line(2); PresetReal(f, mv::bottom_width, 128.0);
    f.line(3); PresetReal(f, mv::alpha, 0.1);
    f.line(4); PresetReal(f, mv::light_length, 128.0);
    return result;
}

// o_interact_chest
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_3_PreCreate(QVL_PARAMS) {
    // ITEM_ID is the one thing preset on a chest, so this number alone sets it apart from the
    // chest in room 18, which has 227.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ITEM_ID, 50.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_4_PreCreate(QVL_PARAMS) {
    // The value is signed: 1 here, -1 for instances 5 and 19. It carries a direction as well as a
    // size, so it must not be treated as a plain upper limit.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::yspd_max, 1.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::yspd_max, -1.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_6_PreCreate(QVL_PARAMS) {
    // TOP 432 and BOTTOM 648 leave a height of 216, and TOP being the smaller number shows that y
    // grows downwards. LEFT and RIGHT are not preset for camera 1.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(2); PresetReal(f, mv::TOP, 432.0);
    f.line(3); PresetReal(f, mv::camera_id, 1.0);
    f.line(4); PresetReal(f, mv::area_darkness, 45.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_7_PreCreate(QVL_PARAMS) {
    // Going by the two sides, camera 1 lies left of camera 0. Instance 12 continues the row with 0
    // on the left and 2 on the right, which gives the order 1, 0, 2 across the room.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // Backgrounds 82, 83 and 84 have the same values here as in room 18, including this pos_y of
    // 148, so the scenery matches when the player crosses between the two rooms.
    f.line(4); PresetReal(f, mv::pos_y, 148.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_11_PreCreate(QVL_PARAMS) {
    // Camera 2 covers 768 to 1152, again 384 units, and starts where instance 1 ends. If one of
    // these bounds moves, the neighbouring one has to move with it.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::LEFT, 768.0);
    f.line(2); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(3); PresetReal(f, mv::area_darkness, 45.0);
    f.line(4); PresetReal(f, mv::camera_id, 2.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_12_PreCreate(QVL_PARAMS) {
    // The ids must match the camera_id values given to the views: 2 is the view of instance 11.
    // Renumbering a view means updating the triggers that name it, here and in instance 26.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 2.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_13_PreCreate(QVL_PARAMS) {
    // Instances 13 to 18 are all marked as hanging and take no light_rad, so their size comes from
    // the object, unlike the lights in rooms 6, 7 and 14.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_18_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_19_PreCreate(QVL_PARAMS) {
    // This matches instance 5 and runs opposite to instance 4.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::yspd_max, -1.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_20_PreCreate(QVL_PARAMS) {
    // Room 16 has a trigger that leads back here, so the pair should be kept in step. The
    // coordinates 376, 144 are positions in room 16, not in this one.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 16.0);
    f.line(2); PresetReal(f, mv::player_x, 376.0);
    f.line(3); PresetReal(f, mv::player_y, 144.0);
    f.line(4); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// o_Block_Fake
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_21_PreCreate(QVL_PARAMS) {
    // TOP is a boolean on this object but a real coordinate on o_rm_camera_view. The member name
    // is shared, so its meaning and type depend on the instance that holds it.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_21_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::TOP, true);
    f.line(2); PresetReal(f, mv::FLAG_ID, 100.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_22_PreCreate(QVL_PARAMS) {
    // The player arrives at x = 16 with player_to_left false. The exits in instances 20, 23 and 24
    // do not preset that member and keep the object's value.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_22_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 19.0);
    f.line(2); PresetReal(f, mv::player_x, 16.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_23_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_23_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 25.0);
    f.line(2); PresetReal(f, mv::player_x, 188.0);
    // The negative y is deliberate input, not a missing value: with y growing downwards, -48 is
    // above the zero line of room 25.
    f.line(3); PresetReal(f, mv::player_y, -48.0);
    f.line(4); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_24_PreCreate(QVL_PARAMS) {
    // This pairs with instance 7 of room 18. The x of 1920 equals the RIGHT bound of that room's
    // widest view, so the player enters at its right end.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_24_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 18.0);
    f.line(2); PresetReal(f, mv::player_x, 1920.0);
    f.line(3); PresetReal(f, mv::player_y, 580.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_25_PreCreate(QVL_PARAMS) {
    // Only the right side names a camera, 1, which is the leftmost view. Instance 26 does the
    // opposite at the other end, naming camera 2 on its left side.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_25_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_00_26_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_00_26_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 2.0);
    return result;
}
