// Room r_TD_Rodezere_A_03 (room 18): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_0_PreCreate(QVL_PARAMS) {
    // No decor presets or area_noise are written, although tl_fg_decor and tl_bg_decor are. The
    // preset choice is then left to the object, while room 15 names its presets.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    f.line(7); PresetReal(f, mv::area_darkness, 33.33);
    f.line(8); PresetReal(f, mv::area_bloom, 16.66);
    // The cells line up with room 15 at 384 units per cell: the widest view here ends at 1920,
    // which is 5 cells, and 8 + 5 = 13, the map_cell_x of room 15.
    f.line(9); PresetReal(f, mv::map_cell_x, 8.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 17.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_1_PreCreate(QVL_PARAMS) {
    // The triggers of this room link the cameras into a ring: 0, 2 and 1 from right to left, up to
    // 5, then 4 and 3 to the right, and down to 2 again. This one joins 1 and 2.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // Layer 1 keeps the pos_y of 148 used in room 15. Changing it here alone would make the
    // background jump between the two rooms.
    f.line(4); PresetReal(f, mv::pos_y, 148.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_interact_elevator
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_5_PreCreate(QVL_PARAMS) {
    // The elevator itself holds its speed and the permission to go up; can_go_down or similar is
    // not preset. The two gizmos in instances 9 and 10 carry the direction flags.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::can_go_up, true);
    f.line(2); PresetReal(f, mv::spd, 4.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_6_PreCreate(QVL_PARAMS) {
    // This is the largest view: 1920 - 384 = 1536 wide and 648 - 216 = 432 high, or 4 by 2 steps
    // of 384 by 216. It has no camera_id preset, unlike the other views in this room.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::area_song, 7.0);
    f.line(2); PresetReal(f, mv::area_darkness, 40.0);
    f.line(3); PresetReal(f, mv::LEFT, 384.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1920.0);
    f.line(5); PresetReal(f, mv::TOP, 216.0);
    f.line(6); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_7_PreCreate(QVL_PARAMS) {
    // This is the way back to room 15, whose instance 24 leads here. The player lands at y = 580
    // in both directions. x and y are written in reverse order, which has no effect since they are
    // separate members.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 15.0);
    f.line(2); PresetBool(f, mv::player_to_left, false);
    f.line(3); PresetString(f, mv::transition, "FADE");
    f.line(4); PresetReal(f, mv::player_y, 580.0);
    f.line(5); PresetReal(f, mv::player_x, 4.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_8_PreCreate(QVL_PARAMS) {
    // Camera 0 is named on the left side only; the right side keeps the object's value.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_9_PreCreate(QVL_PARAMS) {
    // This gizmo starts inactive and points down, and go_up is not preset. Instance 10 leaves
    // active alone, so the two differ in their starting state as well as in direction.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::active, false);
    f.line(2); PresetBool(f, mv::go_down, true);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_10_PreCreate", self, other, result, argc, args, 0);
    // go_down is cleared explicitly before go_up is set, so this gizmo does not end up with both
    // flags even if the object turns go_down on.
    f.line(1); PresetBool(f, mv::go_down, false);
    f.line(2); PresetBool(f, mv::go_up, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_12_PreCreate(QVL_PARAMS) {
    // Camera 2 spans 384 to 1536, which lies wholly inside the 384 to 1920 of instance 6. Position
    // alone cannot tell which view applies, so the triggers have to make the switch.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 2.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(4); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_13_PreCreate(QVL_PARAMS) {
    // A vertical trigger names a bottom and a top camera instead of left and right. Here 2 is
    // below and 3 above, which closes the ring on the right.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_bottom, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_top, 3.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_14_PreCreate(QVL_PARAMS) {
    // Camera 3 is 1152 - 768 = 384 wide and begins where camera 4 ends. No TOP or BOTTOM is
    // preset, so its height range comes from the object.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 3.0);
    f.line(2); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(3); PresetReal(f, mv::LEFT, 768.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_15_PreCreate(QVL_PARAMS) {
    // Camera 2 lies to the left and camera 0 to the right, the step a player coming in from room
    // 15 crosses first when walking left.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_16_PreCreate(QVL_PARAMS) {
    // Camera 1 sets only a bottom bound and a darkness of 45; its left, right and top bounds stay
    // with the object.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(2); PresetReal(f, mv::area_darkness, 45.0);
    f.line(3); PresetReal(f, mv::camera_id, 1.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_17_PreCreate(QVL_PARAMS) {
    // Camera 4 covers 384 to 768, so its right bound must stay equal to the left bound of camera 3
    // for the upper views to join.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 4.0);
    f.line(2); PresetReal(f, mv::RIGHT, 768.0);
    f.line(3); PresetReal(f, mv::LEFT, 384.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_18_PreCreate(QVL_PARAMS) {
    // Only the id is preset, so every bound of camera 5 is the object's own. The id still matters,
    // because instances 25 and 26 refer to it.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 5.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_19_PreCreate(QVL_PARAMS) {
    // This is the join at 768 between cameras 4 and 3 in the upper row.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_20_PreCreate(QVL_PARAMS) {
    // The widths equal those of the beam in room 15, but light_length is 192 instead of 128 and
    // alpha 0.125 instead of 0.1, so this beam is longer and a little stronger.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 96.0);
    f.line(2); PresetReal(f, mv::bottom_width, 128.0);
    f.line(3); PresetReal(f, mv::alpha, 0.125);
    f.line(4); PresetReal(f, mv::light_length, 192.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_21_PreCreate(QVL_PARAMS) {
    // Instances 21 to 24, 28 and 29 are set up exactly like instance 11: hanging, with no
    // light_rad of their own.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_21_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_22_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_23_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_23_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_24_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_24_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_25_PreCreate(QVL_PARAMS) {
    // Camera 5 is left of camera 4, which puts it at the left end of the upper row.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_25_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 4.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_26_PreCreate(QVL_PARAMS) {
    // This closes the ring on the left, with camera 1 below and camera 5 above. Together with
    // instance 13 it gives two ways between the lower and upper rows.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_26_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_bottom, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_top, 5.0);
    return result;
}

// o_interact_chest
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_27_PreCreate(QVL_PARAMS) {
    // The number differs from the 50 of the chest in room 15; nothing else about the chest is
    // preset.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_27_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ITEM_ID, 227.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_28_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_28_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_29_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_29_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_TD_Rodezere_A_03_30_PreCreate(QVL_PARAMS) {
    // Only the foreground flag is set on the water block, so its other members keep the object's
    // values.
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_03_30_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}
