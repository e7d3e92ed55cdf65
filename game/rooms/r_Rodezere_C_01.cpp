// Room r_Rodezere_C_01 (room 31): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_C_01_0_PreCreate(QVL_PARAMS) {
    // The frame comes first because every preset below goes through f, and the name passed to it
    // is the function's own. Each f.line(n) sits ahead of the store it numbers, so the frame
    // already knows the statement while that store runs; the count restarts at 1 in each function.
    // The function returns the caller's own result pointer.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    // An explicit 0.0, where the two other backgrounds of this room get -0.075 and -0.05. No
    // bg_layer is preset here, while those two take layers 1 and 2.
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_C_01_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_1_PreCreate", self, other, result, argc, args, 0);
    // Camera ids tie this instance to others in the room: the rmchange triggers name the same 0,
    // so renumbering cameras means changing both places.
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::tl_main, 10.0);
    f.line(3); PresetReal(f, mv::area_song, 6.0);
    // The area_ values are the room-wide ones. Some camera views carry an area_darkness of their
    // own: 20 for camera 1, 25 for camera 2 and 30 for camera 3, against 25 here.
    f.line(4); PresetReal(f, mv::area_darkness, 25.0);
    f.line(5); PresetReal(f, mv::area_bloom, 20.0);
    f.line(6); PresetReal(f, mv::map_cell_x, 10.0);
    f.line(7); PresetReal(f, mv::map_cell_y, 22.0);
    f.line(8); PresetReal(f, mv::area_noise, 86.0);
    f.line(9); PresetReal(f, mv::area_blur, 16.0);
    f.line(10); PresetReal(f, mv::tl_main_alt_rate, 0.6);
    f.line(11); PresetReal(f, mv::area_depth, 0.0);
    f.line(12); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(13); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(14); PresetReal(f, mv::tl_colormap_index, 2.0);
    // Stored as a 64-bit integer while its neighbours are reals. The kind is part of the preset,
    // so a new value should keep using the same helper.
    f.line(15); PresetInt64(f, mv::LUT_index, 6LL);
    f.line(16); PresetReal(f, mv::LUT_mix, 0.5);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_C_01_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    // The vertical offset factor is twice that of instance 0 (-0.05 against -0.025), so the two
    // backgrounds do not share one setting.
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    f.line(4); PresetReal(f, mv::pos_y, 160.0);
    // A true bool rather than a real 1.0. Instance 3 uses tiled_y instead, a different member, so
    // the two are not interchangeable.
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_C_01_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    // Only the horizontal factor is preset for this background; pos_y_offset and pos_y keep
    // whatever the object gives them.
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_C_01_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_4_PreCreate", self, other, result, argc, args, 0);
    // No camera_id is preset for this view, unlike the other four, which take 1 to 4. The 432
    // below is the same boundary at which cameras 3 and 4 begin with their TOP.
    f.line(1); PresetReal(f, mv::TOP, 0.0);
    f.line(2); PresetReal(f, mv::BOTTOM, 432.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_C_01_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_5_PreCreate", self, other, result, argc, args, 0);
    // Room 30 is the number just below this room's 31; instance 24 leads the other way, to 32. The
    // target is a plain room number, so it has to follow any renumbering of the rooms.
    f.line(1); PresetReal(f, mv::room_to, 30.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    // The player position belongs with room_to: changing the destination alone would leave 372,
    // 148 paired with the wrong room.
    f.line(3); PresetReal(f, mv::player_x, 372.0);
    f.line(4); PresetReal(f, mv::player_y, 148.0);
    f.line(5); PresetReal(f, mv::first_camera, 0.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_C_01_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.16);
    // Only the right-hand camera is named. The trigger has no left-hand id of its own, so
    // camera_id_left stays as the object leaves it.
    f.line(2); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_C_01_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_7_PreCreate", self, other, result, argc, args, 0);
    // 2528303615 is above 2147483647, the largest signed 32-bit value, hence the LL literal and
    // the Int64 preset. Instances 8 and 9 repeat this colour, the -24 offset and the 0.125 alpha,
    // so a change of look has to be made in all three.
    f.line(1); PresetInt64(f, mv::light_color, 2528303615LL);
    f.line(2); PresetReal(f, mv::top_width, 16.0);
    f.line(3); PresetReal(f, mv::bottom_width, 24.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::alpha, 0.125);
    // Preset for this light only; instances 8 and 9 leave is_foreground alone.
    f.line(6); PresetBool(f, mv::is_foreground, false);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_C_01_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_color, 2528303615LL);
    // The three lights differ in their widths: 16 to 24, then 12 to 16 here, then 8 to 12. The
    // bottom is wider than the top in each.
    f.line(2); PresetReal(f, mv::top_width, 12.0);
    f.line(3); PresetReal(f, mv::bottom_width, 16.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::alpha, 0.125);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_C_01_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_color, 2528303615LL);
    f.line(2); PresetReal(f, mv::top_width, 8.0);
    f.line(3); PresetReal(f, mv::bottom_width, 12.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::alpha, 0.125);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_C_01_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_Block_Fake
RValue* qvl_RoomCC_r_Rodezere_C_01_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_11_PreCreate", self, other, result, argc, args, 0);
    // LEFT and RIGHT are bools here, but the camera views store real coordinates under the same
    // member names. The meaning depends on the object that reads them, so the helper must match
    // the object.
    f.line(1); PresetBool(f, mv::LEFT, true);
    f.line(2); PresetBool(f, mv::RIGHT, true);
    // Both ids are 64-bit integers and form a pair with ACT_ID below; the chest, instance 29,
    // keeps its own pair under other names, ev_flag and act_flag.
    f.line(3); PresetInt64(f, mv::FLAG_ID, 6LL);
    f.line(4); PresetInt64(f, mv::ACT_ID, 1LL);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_C_01_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_12_PreCreate", self, other, result, argc, args, 0);
    // Only the right edge is given for camera 1; the remaining edges are not preset here.
    f.line(1); PresetReal(f, mv::RIGHT, 768.0);
    f.line(2); PresetReal(f, mv::camera_id, 1.0);
    f.line(3); PresetReal(f, mv::area_darkness, 20.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_C_01_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.16);
    // Together with instances 14 and 17 this makes a chain of cameras: 0 to 1 here, 1 to 2 in
    // instance 14, then 2 to 3 from top to bottom in instance 17. Each id after 0 must match a
    // camera_id preset on a camera view.
    f.line(2); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(3); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_C_01_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.16);
    f.line(2); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(3); PresetReal(f, mv::camera_id_right, 2.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_C_01_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::RIGHT, 768.0);
    f.line(2); PresetReal(f, mv::camera_id, 2.0);
    // Camera 2 spans 384 to 768 across, 384 wide, and 0 to 648 down.
    f.line(3); PresetReal(f, mv::LEFT, 384.0);
    f.line(4); PresetReal(f, mv::TOP, 0.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(6); PresetReal(f, mv::area_darkness, 25.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_C_01_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::RIGHT, 768.0);
    f.line(2); PresetReal(f, mv::camera_id, 3.0);
    f.line(3); PresetReal(f, mv::LEFT, 384.0);
    // Camera 3 has the same sides as camera 2 but only the band from 432 to 648, 216 high. Camera
    // 2 also covers that band, so position alone does not tell the two apart; instance 17 names
    // both.
    f.line(4); PresetReal(f, mv::TOP, 432.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(6); PresetReal(f, mv::area_darkness, 30.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_C_01_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_top, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 3.0);
    // Twice the pace value of the horizontal triggers, near enough: 0.33 against their 0.16.
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_info
RValue* qvl_RoomCC_r_Rodezere_C_01_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_19_PreCreate", self, other, result, argc, args, 0);
    // The keys are an array even when there is just one, so a single key still needs the braces.
    f.line(1); PresetInt64Array(f, mv::msg_keys, {6LL});
    f.line(2); PresetString(f, mv::msg_id, "UI_TUTORIAL_01");
    return result;
}

// o_tgr_info
RValue* qvl_RoomCC_r_Rodezere_C_01_21_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_21_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64Array(f, mv::msg_keys, {6LL});
    f.line(2); PresetString(f, mv::msg_id, "UI_TUTORIAL_02");
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_C_01_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_22_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    // 4286567935 also exceeds the signed 32-bit range, so it needs the 64-bit preset. The member
    // is light_col, not the light_color of the volumetric lights.
    f.line(2); PresetInt64(f, mv::light_col, 4286567935LL);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_C_01_24_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_24_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 32.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    f.line(3); PresetReal(f, mv::player_x, 8.0);
    f.line(4); PresetReal(f, mv::player_y, 100.0);
    f.line(5); PresetReal(f, mv::first_camera, 0.0);
    // Set explicitly here, whereas the transition of instance 5 leaves player_to_left unset.
    f.line(6); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_C_01_25_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_25_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.16);
    // Names camera 3 on the left and no camera on the right, the mirror of instance 6.
    f.line(2); PresetReal(f, mv::camera_id_left, 3.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_C_01_27_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_27_PreCreate", self, other, result, argc, args, 0);
    // Camera 4 shares the 432 to 648 band and the right edge 768 with camera 3, but presets
    // neither LEFT nor area_darkness.
    f.line(1); PresetReal(f, mv::camera_id, 4.0);
    f.line(2); PresetReal(f, mv::TOP, 432.0);
    f.line(3); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(4); PresetReal(f, mv::RIGHT, 768.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_C_01_28_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_28_PreCreate", self, other, result, argc, args, 0);
    // The ids run against the numbering: camera 4 is on the left and camera 3 on the right.
    // Swapping them to look sorted would reverse the trigger.
    f.line(1); PresetReal(f, mv::camera_id_left, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_interact_chest
RValue* qvl_RoomCC_r_Rodezere_C_01_29_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_29_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ITEM_ID, 38.0);
    // The flag numbers are integers while ITEM_ID is a real; keep each kind when copying this
    // chest.
    f.line(2); PresetInt64(f, mv::ev_flag, 4LL);
    f.line(3); PresetInt64(f, mv::act_flag, 1LL);
    return result;
}

// o_tgr_info
RValue* qvl_RoomCC_r_Rodezere_C_01_31_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_31_PreCreate", self, other, result, argc, args, 0);
    // Instances 31 and 34 use key 5, where the first two messages use key 6.
    f.line(1); PresetInt64Array(f, mv::msg_keys, {5LL});
    f.line(2); PresetString(f, mv::msg_id, "UI_TUTORIAL_05");
    return result;
}

// o_tgr_info
RValue* qvl_RoomCC_r_Rodezere_C_01_34_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_34_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64Array(f, mv::msg_keys, {5LL});
    f.line(2); PresetString(f, mv::msg_id, "UI_TUTORIAL_06");
    return result;
}
