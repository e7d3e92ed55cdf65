// Room r_Rodezere_HQ_00 (room 5): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_0_PreCreate(QVL_PARAMS) {
    // In GameMaker a pre-create code runs before the instance's Create event, so that event
    // already finds these values in place. Each function here only presets members and hands back
    // the result it was given; a member that is not preset keeps whatever the object itself gives
    // it.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_0_PreCreate", self, other, result, argc, args, 0);
    // Despite its name, bg_name takes a number: 84 here, 82 and 83 on instances 2 and 3. Room 35
    // uses the same three numbers, so renumbering a background means changing both rooms.
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    // The offset is written out even though it is zero, so this background does not depend on the
    // object's default. Instances 2 and 3 use -0.075 and -0.05, and they also preset a bg_layer,
    // which this one leaves alone.
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_HQ_00_1_PreCreate(QVL_PARAMS) {
    // Eleven of these twenty values are the same in room 35. Five more are preset there with other
    // numbers: area_depth (1 here, 2 there), area_bloom (16.66 and 33), tl_main_alt_rate (0.55 and
    // 0.45) and the map cell (11, 26 and 13, 30). A change to the shared look has to be made in
    // both rows of the table.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::area_depth, 1.0);
    f.line(2); PresetReal(f, mv::tl_main, 10.0);
    f.line(3); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(4); PresetReal(f, mv::tl_bg_decor, 8.0);
    // Only this room presets area_song. Room 35 has the same song_effect of 19 but presets a
    // song_speed instead of a song.
    f.line(5); PresetReal(f, mv::area_song, 78.0);
    // This is the value on the room's own settings object. Camera views 15, 53 and 58 preset the
    // same member on themselves, with 45, 66 and 33, so changing the number here leaves those
    // three as they are.
    f.line(6); PresetReal(f, mv::area_darkness, 45.0);
    f.line(7); PresetReal(f, mv::area_bloom, 16.66);
    f.line(8); PresetReal(f, mv::map_cell_x, 11.0);
    f.line(9); PresetReal(f, mv::map_cell_y, 26.0);
    f.line(10); PresetReal(f, mv::tl_decor_bg_preset, 3.0);
    f.line(11); PresetReal(f, mv::tl_decor_fg_preset, 1.0);
    f.line(12); PresetReal(f, mv::area_noise, 86.0);
    f.line(13); PresetReal(f, mv::tl_colormap_index, 3.0);
    f.line(14); PresetReal(f, mv::tl_main_alt_rate, 0.55);
    f.line(15); PresetReal(f, mv::song_effect, 19.0);
    // area_darken is a different member from area_darkness above, and the two are easy to mix up
    // in the table. It and the threshold and range below are preset in this room but not in room
    // 35.
    f.line(16); PresetReal(f, mv::area_darken, 15.0);
    f.line(17); PresetReal(f, mv::area_threshold, 0.04);
    f.line(18); PresetReal(f, mv::area_range, 0.16);
    // This is the one preset in the block stored as a 64-bit integer; tl_colormap_index, also an
    // index by name, is stored as a real. The type given to a value decides which preset helper is
    // called, so keep it when editing the number.
    f.line(19); PresetInt64(f, mv::LUT_index, 5LL);
    f.line(20); PresetReal(f, mv::LUT_mix, 0.66);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    f.line(4); PresetReal(f, mv::pos_y, 112.0);
    // fill_y here and tiled_y on instance 3 are separate switches. Each of the two backgrounds
    // turns on just one of them, and instance 0 turns on neither.
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_generator_mushroom_glow
RValue* qvl_RoomCC_r_Rodezere_HQ_00_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_4_PreCreate", self, other, result, argc, args, 0);
    // Only the glow is turned off; the generator's other settings stay those of the object.
    f.line(1); PresetBool(f, mv::glow, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_5_PreCreate", self, other, result, argc, args, 0);
    // Instances 5 to 9 and 47 all combine create_tile off with the "tiles" footstep sound. The
    // order of the two presets differs between them, as in instance 6, but they write different
    // members and do not depend on each other.
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    // DRAW_TILE and create_tile are two separate switches. Instances 5 to 8 turn off only
    // create_tile, instance 54 turns off only DRAW_TILE, and this platform turns off both.
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_interact_transition_door
RValue* qvl_RoomCC_r_Rodezere_HQ_00_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_10_PreCreate", self, other, result, argc, args, 0);
    // GameMaker compares strings by case, so the capitals are part of the value and must be kept
    // in the table.
    f.line(1); PresetString(f, mv::type, "CRIMSON");
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_11_PreCreate(QVL_PARAMS) {
    // This is the only camera view here without a camera_id preset, so its id is the object's
    // default. No view presets id 0, yet triggers 16, 17, 23, 24 and 51 name camera 0. TOP is not
    // preset either, so only three edges are fixed here.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::LEFT, 384.0);
    f.line(2); PresetReal(f, mv::RIGHT, 768.0);
    f.line(3); PresetReal(f, mv::BOTTOM, 1512.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_12_PreCreate(QVL_PARAMS) {
    // Camera 1 is a strip 1536 wide (0 to 1536) and 216 high (432 to 648). The door in room 35
    // returns the player to 928, 548 with first camera 1, a point inside this strip; moving these
    // edges means checking that door too.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    f.line(2); PresetReal(f, mv::LEFT, 0.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(4); PresetReal(f, mv::TOP, 432.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_13_PreCreate(QVL_PARAMS) {
    // LEFT is not preset, so the left edge is the object's default. The height is 648 - 216 = 432,
    // twice that of camera 1, and both share the bottom edge at 648.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 2.0);
    f.line(2); PresetReal(f, mv::RIGHT, 768.0);
    f.line(3); PresetReal(f, mv::TOP, 216.0);
    f.line(4); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_interact_chest
RValue* qvl_RoomCC_r_Rodezere_HQ_00_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_14_PreCreate", self, other, result, argc, args, 0);
    // The id is written out as 0 rather than left to the object's default. The room's other chest,
    // instance 55, holds the same value.
    f.line(1); PresetReal(f, mv::ITEM_ID, 0.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_15_PreCreate(QVL_PARAMS) {
    // Camera 3 covers 864 to 1296 vertically, a height of 432. Its lower part, from 1080 down, is
    // also covered by camera 7, which trigger 52 pairs with it.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 3.0);
    f.line(2); PresetReal(f, mv::TOP, 864.0);
    f.line(3); PresetReal(f, mv::BOTTOM, 1296.0);
    f.line(4); PresetReal(f, mv::RIGHT, 768.0);
    // The number equals the room's own area_darkness but is a separate copy, so the two have to be
    // changed together if they are to stay equal.
    f.line(5); PresetReal(f, mv::area_darkness, 45.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_HQ_00_16_PreCreate(QVL_PARAMS) {
    // A vertical trigger names the camera above it and the camera below it. The ids are plain
    // numbers that must match a camera_id among the o_rm_camera_view instances; renumbering a
    // camera means updating each trigger that names it.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_top, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 0.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_HQ_00_17_PreCreate(QVL_PARAMS) {
    // Camera 0 is the upper side here, while in trigger 16 it is the lower one. This is the only
    // vertical trigger with a speed of 0.33; the other four use 0.16.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_top, 0.0);
    f.line(2); PresetReal(f, mv::transition_speed, 0.33);
    f.line(3); PresetReal(f, mv::camera_id_bottom, 2.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_18_PreCreate(QVL_PARAMS) {
    // Horizontal triggers name a left and a right camera in the same way. This one joins camera 4
    // to camera 1, and trigger 48 joins camera 2 to camera 4, both at 0.66.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.66);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_19_PreCreate(QVL_PARAMS) {
    // Camera 5 is 1536 - 950 = 586 wide and lies wholly inside camera 1, with the same top, bottom
    // and right edges. Passing from one to the other through trigger 20 therefore changes only the
    // left limit.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 5.0);
    f.line(2); PresetReal(f, mv::LEFT, 950.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(4); PresetReal(f, mv::TOP, 432.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_20_PreCreate(QVL_PARAMS) {
    // The same two cameras appear again in triggers 21 and 22, each of which names just one of
    // them.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 5.0);
    f.line(3); PresetReal(f, mv::transition_speed, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_21_PreCreate(QVL_PARAMS) {
    // Only the left camera is named. The right side keeps the object's default, so the meaning of
    // an unset side is decided by the trigger object and not by this table.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_21_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::transition_speed, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_22_PreCreate", self, other, result, argc, args, 0);
    // The counterpart of trigger 21: only the right side is named, here camera 1.
    f.line(1); PresetReal(f, mv::transition_speed, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_23_PreCreate(QVL_PARAMS) {
    // Triggers 23 and 24 both name camera 0, this one on its right side and the next on its left.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_23_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_24_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_24_PreCreate", self, other, result, argc, args, 0);
    // The zero is a real camera id, not a sign for "no camera", as the paired vertical triggers
    // 16, 17 and 51 use it too. Dropping the preset would leave the side at the object's default
    // instead.
    f.line(1); PresetReal(f, mv::transition_speed, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_left, 0.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_25_PreCreate(QVL_PARAMS) {
    // Triggers 25 and 26 do for camera 7 what 23 and 24 do for camera 0, with the sides in the
    // opposite order: left first, then right.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_25_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_left, 7.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_26_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_26_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 7.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_00_27_PreCreate(QVL_PARAMS) {
    // This leads to room 14 and places the player at 8, 148. The position belongs to the target
    // room, so it has to be checked again whenever that room's layout changes.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_27_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 14.0);
    // The transitions with a small player_x (8 or 16) turn player_to_left off. Instances 60 and
    // 65, with 368 and 1144, leave it at the object's default.
    f.line(2); PresetBool(f, mv::player_to_left, false);
    f.line(3); PresetReal(f, mv::player_x, 8.0);
    f.line(4); PresetReal(f, mv::player_y, 148.0);
    f.line(5); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// o_interact_elevator
RValue* qvl_RoomCC_r_Rodezere_HQ_00_28_PreCreate(QVL_PARAMS) {
    // The elevator takes the same three presets as platform 9, then adds its speed and the
    // permission to go down. No can_go_up is preset beside it.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_28_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    f.line(4); PresetReal(f, mv::spd, 4.0);
    f.line(5); PresetBool(f, mv::can_go_down, true);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_Rodezere_HQ_00_29_PreCreate(QVL_PARAMS) {
    // The three gizmos differ in the directions they allow: this one only presets up, instance 30
    // both up and down, and instance 31 only down. A direction that is not preset stays at the
    // object's default.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_29_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::go_up, true);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_Rodezere_HQ_00_30_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_30_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::go_up, true);
    f.line(2); PresetBool(f, mv::go_down, true);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_Rodezere_HQ_00_31_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_31_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::go_down, true);
    // This is the only gizmo of the three that is preset as not active.
    f.line(2); PresetBool(f, mv::active, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_32_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_32_PreCreate", self, other, result, argc, args, 0);
    // Instances 32 to 46 are fifteen lights with the same colour and radius, each with its own
    // copy, so a new look has to be entered fifteen times in the table. The number is 0xFF00ACFF;
    // it is larger than 2147483647, so a signed 32-bit integer could not hold it.
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_33_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_33_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_34_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_34_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_35_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_35_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_36_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_36_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_37_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_37_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_38_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_38_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_39_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_39_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_40_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_40_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_41_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_41_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_42_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_42_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_43_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_43_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_44_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_44_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_45_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_45_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_00_46_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_46_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_col, 4278234367LL);
    f.line(2); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_47_PreCreate(QVL_PARAMS) {
    // The same presets as platform 6, in the same order.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_47_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_48_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_48_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 4.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.66);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_49_PreCreate(QVL_PARAMS) {
    // Camera 4 is 768 wide (196 to 964) and 432 high (324 to 756). It reaches beyond camera 1
    // above and below, and its right edge lies 14 past the left edge of camera 5 at 950.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_49_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 4.0);
    f.line(2); PresetReal(f, mv::LEFT, 196.0);
    f.line(3); PresetReal(f, mv::RIGHT, 964.0);
    f.line(4); PresetReal(f, mv::TOP, 324.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 756.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_HQ_00_50_PreCreate(QVL_PARAMS) {
    // Cameras 2 and 4 are joined twice: here one above the other, and side by side in trigger 48,
    // where the speed is 0.66 instead of 0.16.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_50_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_top, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 4.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_HQ_00_51_PreCreate(QVL_PARAMS) {
    // Triggers 51 and 52 form a chain downwards: camera 0, then 3, then 7. The lower camera of
    // this one is the upper camera of the next.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_51_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_top, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 3.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_HQ_00_52_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_52_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_top, 3.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 7.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_53_PreCreate(QVL_PARAMS) {
    // Camera 7 runs from 1080 to 1512, so it overlaps camera 3 by 1296 - 1080 = 216. It also
    // presets a higher area_darkness, 66 against 45 for camera 3.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_53_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::area_darkness, 66.0);
    f.line(2); PresetReal(f, mv::camera_id, 7.0);
    f.line(3); PresetReal(f, mv::LEFT, 384.0);
    f.line(4); PresetReal(f, mv::RIGHT, 768.0);
    f.line(5); PresetReal(f, mv::TOP, 1080.0);
    f.line(6); PresetReal(f, mv::BOTTOM, 1512.0);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_00_54_PreCreate(QVL_PARAMS) {
    // Unlike the other platforms here, this one leaves create_tile and the footstep sound at the
    // object's defaults.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_54_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::DRAW_TILE, false);
    return result;
}

// o_interact_chest
RValue* qvl_RoomCC_r_Rodezere_HQ_00_55_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_55_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ITEM_ID, 0.0);
    return result;
}

// o_rm_generator_vegetation
RValue* qvl_RoomCC_r_Rodezere_HQ_00_56_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_56_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::rad, 6.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_00_58_PreCreate(QVL_PARAMS) {
    // Camera 8 is 384 wide and 216 high and has the lowest preset area_darkness in the room, 33.
    // Only trigger 59 names it. The function's number is the instance's own, so it need not follow
    // directly on the one before.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_58_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::area_darkness, 33.0);
    f.line(2); PresetReal(f, mv::camera_id, 8.0);
    f.line(3); PresetReal(f, mv::LEFT, 1152.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(5); PresetReal(f, mv::TOP, 1296.0);
    f.line(6); PresetReal(f, mv::BOTTOM, 1512.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_00_59_PreCreate(QVL_PARAMS) {
    // Camera 8 is on the right; the left side is not named.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_59_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_right, 8.0);
    f.line(2); PresetReal(f, mv::transition_speed, 0.66);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_00_60_PreCreate(QVL_PARAMS) {
    // Instances 60 and 61 both lead to room 8 but place the player far apart, at x 368 here and x
    // 16 there, with the same y of 148.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_60_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 8.0);
    f.line(2); PresetReal(f, mv::player_x, 368.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_00_61_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_61_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::player_x, 16.0);
    f.line(2); PresetReal(f, mv::player_y, 148.0);
    f.line(3); PresetString(f, mv::transition, "SLOWFADE");
    f.line(4); PresetBool(f, mv::player_to_left, false);
    f.line(5); PresetReal(f, mv::room_to, 8.0);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_HQ_00_62_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_62_PreCreate", self, other, result, argc, args, 0);
    // The three water blocks 62 to 64 are all marked as filler. The water block in room 35 presets
    // is_foreground instead, a different switch.
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_HQ_00_63_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_63_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_HQ_00_64_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_64_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_00_65_PreCreate(QVL_PARAMS) {
    // Instances 65 and 66 use "FADE", while the other three transitions use "SLOWFADE".
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_65_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 6.0);
    f.line(2); PresetReal(f, mv::player_x, 1144.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_00_66_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_66_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 7.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    f.line(3); PresetBool(f, mv::player_to_left, false);
    f.line(4); PresetReal(f, mv::player_y, 132.0);
    f.line(5); PresetReal(f, mv::player_x, 8.0);
    return result;
}

// o_interact_area_door
RValue* qvl_RoomCC_r_Rodezere_HQ_00_67_PreCreate(QVL_PARAMS) {
    // The area door has its own upper-case members (ROOM_TO, X_TO, Y_TO, TRANSITION), distinct
    // from the room_to and player_x of the transition triggers, so the spelling in the table
    // matters. Room 35 holds the door that leads back, with "TOP" where this one has "BOTTOM";
    // keep the two in step.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_67_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ROOM_TO, 35.0);
    f.line(2); PresetReal(f, mv::X_TO, 192.0);
    f.line(3); PresetReal(f, mv::Y_TO, 148.0);
    f.line(4); PresetString(f, mv::TRANSITION, "BOTTOM");
    return result;
}
