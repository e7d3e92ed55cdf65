// Room r_TD_Rodezere_B_02 (room 25): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_evn_Mist
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_0_PreCreate", self, other, result, argc, args, 0);
    // The three mist values are the same as in room 23, but they are stored separately, so a
    // change to the look there does not carry over to this room.
    f.line(1); PresetBool(f, mv::is_foreground, false);
    f.line(2); PresetReal(f, mv::spd, -0.33);
    f.line(3); PresetReal(f, mv::mist_alpha, 0.16);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_1_PreCreate", self, other, result, argc, args, 0);
    // This is the darkest setting among rooms 19, 22, 23 and 25 by number: 60, against 42.5, 33
    // and 45.
    f.line(1); PresetReal(f, mv::area_darkness, 60.0);
    f.line(2); PresetReal(f, mv::area_bloom, 25.0);
    // Camera 0 is the starting one. The views below store ids 1 and 2, and the remaining view
    // stores none, so it relies on its default id.
    f.line(3); PresetReal(f, mv::first_camera, 0.0);
    f.line(4); PresetReal(f, mv::map_cell_x, 14.0);
    f.line(5); PresetReal(f, mv::map_cell_y, 20.0);
    f.line(6); PresetReal(f, mv::tl_colormap_index, 1.0);
    f.line(7); PresetReal(f, mv::tl_main, 10.0);
    f.line(8); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(9); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(10); PresetReal(f, mv::tl_main_alt_rate, 0.66);
    f.line(11); PresetString(f, mv::tl_decor_fg_preset, "FG-GRASS");
    f.line(12); PresetReal(f, mv::area_song, 8.0);
    // Rooms 19 and 22 name the RODEZERE-A preset here. The text is a lookup name in form, so its
    // spelling and case should be kept exactly.
    f.line(13); PresetString(f, mv::tl_decor_bg_preset, "RODEZERE-B-BG-Classic");
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::bg_layer, 2.0);
    // The value is half of the -0.05 used for background 83 in rooms 19 and 22, and equals the one
    // stored for background 80 below.
    f.line(4); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 80.0);
    f.line(2); PresetReal(f, mv::bg_layer, 0.0);
    f.line(3); PresetBool(f, mv::camera_lock, true);
    f.line(4); PresetReal(f, mv::bg_alpha, 1.0);
    // With tiling on in x, this entry also stores a pos_x_offset. The room 23 entry for background
    // 80 has tiling off and stores no such offset.
    f.line(5); PresetBool(f, mv::tiled_x, true);
    f.line(6); PresetReal(f, mv::pos_y, -16.0);
    f.line(7); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 87.0);
    f.line(2); PresetReal(f, mv::bg_layer, 0.0);
    f.line(3); PresetReal(f, mv::bg_alpha, 1.0);
    // The foreground sits at 180 here, against 300 for background 86 in room 23; the -0.15 and
    // -1.33 offsets are the same in both.
    f.line(4); PresetReal(f, mv::pos_y, 180.0);
    f.line(5); PresetReal(f, mv::pos_y_offset, -0.15);
    f.line(6); PresetBool(f, mv::is_foreground, true);
    f.line(7); PresetReal(f, mv::pos_x_offset, -1.33);
    // The lock is stored for this foreground but not for the one in room 23, so that one follows
    // the default instead.
    f.line(8); PresetBool(f, mv::camera_lock, true);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_5_PreCreate", self, other, result, argc, args, 0);
    // Camera 0 is named on the left; the right id is not stored and comes from elsewhere.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_6_PreCreate", self, other, result, argc, args, 0);
    // The player enters room 24 at (12, 180), near its left edge at x 0, and player_to_left is
    // stored as false rather than left to the default.
    f.line(1); PresetReal(f, mv::room_to, 24.0);
    f.line(2); PresetReal(f, mv::player_x, 12.0);
    f.line(3); PresetReal(f, mv::player_y, 180.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_7_PreCreate", self, other, result, argc, args, 0);
    // The left side is camera 1 and the right side camera 0, so the lower id is on the right.
    // Swapping the two to look tidy would reverse the trigger's sides.
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_8_PreCreate", self, other, result, argc, args, 0);
    // Only the right id is stored, naming camera 2, which is the view bounded by 0 to 768 in x.
    f.line(1); PresetReal(f, mv::camera_id_right, 2.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_9_PreCreate", self, other, result, argc, args, 0);
    // The arrival point (4, 996) is in room 23. It falls inside the view there that ends at x 768
    // and y 1080, and left of camera 1, which starts at x 768.
    f.line(1); PresetReal(f, mv::room_to, 23.0);
    f.line(2); PresetReal(f, mv::player_x, 4.0);
    f.line(3); PresetReal(f, mv::player_y, 996.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_10_PreCreate", self, other, result, argc, args, 0);
    // Room 15 is also the target of an exit in room 19, but there the player arrives at (1136,
    // 148) with FADE. Here the point is (480, 640), so a change to room 15's layout has to be
    // checked against both.
    f.line(1); PresetReal(f, mv::room_to, 15.0);
    f.line(2); PresetReal(f, mv::player_x, 480.0);
    f.line(3); PresetReal(f, mv::player_y, 640.0);
    f.line(4); PresetBool(f, mv::player_to_left, true);
    // This exit also stores player_will_jump and uses SLOWFADE, unlike the other two transitions
    // of this room, so its entry should not be merged with theirs.
    f.line(5); PresetBool(f, mv::player_will_jump, true);
    f.line(6); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_11_PreCreate", self, other, result, argc, args, 0);
    // The value is above 2147483647, the largest signed 32-bit integer, so it goes through
    // PresetInt64 with an LL literal. PresetReal would be the wrong route for keeping it an
    // integer.
    f.line(1); PresetInt64(f, mv::light_col, 4286578432LL);
    f.line(2); PresetReal(f, mv::light_rad, 64.0);
    f.line(3); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_12_PreCreate", self, other, result, argc, args, 0);
    // This light and its neighbours on either side store the same colour, radius and hanging flag.
    // A shared look therefore depends on changing all three entries together.
    f.line(1); PresetInt64(f, mv::light_col, 4286578432LL);
    f.line(2); PresetReal(f, mv::light_rad, 64.0);
    f.line(3); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4286578432LL);
    f.line(2); PresetReal(f, mv::light_rad, 64.0);
    f.line(3); PresetBool(f, mv::is_hanging, true);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_14_PreCreate", self, other, result, argc, args, 0);
    // Camera 2 is on the left and camera 1 on the right. Together with the 1 and 0 trigger above,
    // this links all three ids used in the room.
    f.line(1); PresetReal(f, mv::camera_id_left, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_Block_Fake
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_15_PreCreate", self, other, result, argc, args, 0);
    // BOTTOM is stored as a bool for this block, while the camera views store a number in the same
    // variable name. The meaning depends on the object, so do not copy a coordinate here.
    f.line(1); PresetBool(f, mv::BOTTOM, true);
    f.line(2); PresetReal(f, mv::FLAG_ID, 100.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_16_PreCreate", self, other, result, argc, args, 0);
    // The view is 1536 - 384 = 1152 wide. It stores neither TOP nor camera_id, so both depend on
    // defaults, and its id is the one the triggers cannot be matched to from a stored value.
    f.line(1); PresetReal(f, mv::LEFT, 384.0);
    f.line(2); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(3); PresetReal(f, mv::BOTTOM, 432.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_17_PreCreate", self, other, result, argc, args, 0);
    // Camera 2 covers x 0 to 768 and y 0 to 432. It overlaps the view above between x 384 and 768,
    // so a position alone does not settle which camera applies.
    f.line(1); PresetReal(f, mv::LEFT, 0.0);
    f.line(2); PresetReal(f, mv::RIGHT, 768.0);
    f.line(3); PresetReal(f, mv::BOTTOM, 432.0);
    f.line(4); PresetReal(f, mv::TOP, 0.0);
    f.line(5); PresetReal(f, mv::camera_id, 2.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_18_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 48.0);
    f.line(2); PresetReal(f, mv::bottom_width, 64.0);
    // Like the light points' colour, this number does not fit a signed 32-bit integer and is
    // stored as an Int64. The variable is light_color here but light_col there, and the two names
    // are not interchangeable.
    f.line(3); PresetInt64(f, mv::light_color, 4291952485LL);
    f.line(4); PresetReal(f, mv::light_length, 128.0);
    f.line(5); PresetReal(f, mv::alpha, 0.1);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_19_PreCreate", self, other, result, argc, args, 0);
    // Camera 1 is 1152 wide and 432 - 216 = 216 high, so it covers just the lower half of camera
    // 2's height while reaching 384 further right.
    f.line(1); PresetReal(f, mv::LEFT, 0.0);
    f.line(2); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(3); PresetReal(f, mv::BOTTOM, 432.0);
    f.line(4); PresetReal(f, mv::camera_id, 1.0);
    f.line(5); PresetReal(f, mv::TOP, 216.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_TD_Rodezere_B_02_20_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_B_02_20_PreCreate", self, other, result, argc, args, 0);
    // This vertical trigger uses camera_id_bottom instead of the left and right ids. Only the
    // bottom side is stored, naming camera 2; the other side keeps its default.
    f.line(1); PresetReal(f, mv::camera_id_bottom, 2.0);
    return result;
}
