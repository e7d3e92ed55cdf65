// Room r_Rodezere_A_03 (room 13): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_03_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_0_PreCreate", self, other, result, argc, args, 0);
    // This first background has the same four values as its counterpart in room 11. The two are
    // separate functions, so editing one leaves the other as it was.
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_A_03_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_1_PreCreate", self, other, result, argc, args, 0);
    // The room starts with camera 1, which one of the o_rm_camera_view codes below defines.
    // Renumbering the views means updating this value and the triggers that name them.
    f.line(1); PresetReal(f, mv::first_camera, 1.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    // Darkness is 50 at room level. Views 3, 4 and 6 set their own values of 50, 45 and 40, while
    // views 1, 2 and 5 set none.
    f.line(7); PresetReal(f, mv::area_darkness, 50.0);
    f.line(8); PresetReal(f, mv::area_bloom, 20.0);
    f.line(9); PresetReal(f, mv::map_cell_x, 21.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 26.0);
    // The two decor presets are 3 and 1 here, against 1 and 2 in room 11; the tile set numbers 10,
    // 8 and 8 above are the same in both rooms.
    f.line(11); PresetReal(f, mv::tl_decor_bg_preset, 3.0);
    f.line(12); PresetReal(f, mv::tl_decor_fg_preset, 1.0);
    f.line(13); PresetReal(f, mv::area_noise, 86.0);
    f.line(14); PresetReal(f, mv::song_speed, 0.85);
    // This and the saturation below are set in this init but not in those of rooms 11 and 12. They
    // sit before tl_main_alt_rate, which is why that preset is number 17 here and 15 in room 11.
    f.line(15); PresetReal(f, mv::area_darken, 2.0);
    f.line(16); PresetReal(f, mv::area_saturation, 0.3);
    f.line(17); PresetReal(f, mv::tl_main_alt_rate, 0.4);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_03_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // The start height is 96, the only value in which this background differs from the matching
    // one in room 11, which uses 80.
    f.line(4); PresetReal(f, mv::pos_y, 96.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_03_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    // As in room 11, number 82 has layer 1 and number 83 has layer 2, and the order of the
    // instances follows the layers.
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_generator_mushroom_glow
RValue* qvl_RoomCC_r_Rodezere_A_03_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::glow, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_5_PreCreate", self, other, result, argc, args, 0);
    // Twenty-two o_Platform instances in this room share these two values: 5 to 19 here and 33 to
    // 39 near the end. There is no common helper, so a new footstep sound for all of them means
    // changing each table entry.
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    // The sound is chosen by a string, so a spelling mistake would still compile. The platform in
    // room 11 uses "wood" instead, and room 12 gives "tiles" to a different variable,
    // area_footstep_snd.
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_7_PreCreate", self, other, result, argc, args, 0);
    // Unlike the platform in room 11, which also sets DRAW_TILE to false, the platforms of this
    // room leave that variable unassigned.
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_17_PreCreate", self, other, result, argc, args, 0);
    // From here to instance 19 the two presets come in the reverse order. The names and values are
    // the same and neither reads the other, so the outcome matches the platforms above; just the
    // f.line numbers swap.
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_18_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_20_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_20_PreCreate", self, other, result, argc, args, 0);
    // Views 1 to 6 follow, and the triggers after them refer to these ids. Each id must stay
    // unique within the room, or a trigger could not tell two views apart.
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    // The four edges give a box from (576, 432) to (1280, 648), so it is 704 wide and 216 high.
    f.line(2); PresetReal(f, mv::LEFT, 576.0);
    f.line(3); PresetReal(f, mv::TOP, 432.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1280.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_21_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_21_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 2.0);
    // This view shares the vertical band 432 to 648 with view 1 and is 768 wide. The two overlap
    // between x 576 and 1152.
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::TOP, 432.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_22_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 3.0);
    f.line(2); PresetReal(f, mv::LEFT, 768.0);
    // Starting at 216 and ending at 648, this view is 432 high, twice the height of views 1 and 2,
    // and so spans both their band and the one above it.
    f.line(3); PresetReal(f, mv::TOP, 216.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    // The value equals the room's own 50 from o_rm_init. It is still set explicitly, so changing
    // the room value alone leaves this view at 50.
    f.line(6); PresetReal(f, mv::area_darkness, 50.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_23_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_23_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 4.0);
    // The box is 1536 - 384 = 1152 wide and 432 - 216 = 216 high. It covers the upper half of view
    // 3 and extends further left, by 768 - 384 = 384.
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::TOP, 216.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 432.0);
    f.line(6); PresetReal(f, mv::area_darkness, 45.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_24_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_24_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 5.0);
    // This is the narrow, tall view: 384 wide and 432 high. Its bottom edge at 432 is the top edge
    // of view 2, and both start at x 384, which matches the vertical trigger that joins 5 and 2.
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::TOP, 0.0);
    f.line(4); PresetReal(f, mv::RIGHT, 768.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 432.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_25_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_25_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 6.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::TOP, 0.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 216.0);
    // Darkness falls to 40 here, the lowest of the views in this room. The box is 768 wide and 216
    // high, and its left part lies over the upper half of view 5.
    f.line(6); PresetReal(f, mv::area_darkness, 40.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_03_26_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_26_PreCreate", self, other, result, argc, args, 0);
    // No camera_id is preset for this view, and the triggers of this room name just the ids 1 to
    // 6. Its box, from (384, 0) to (1152, 648), contains all of view 2, view 5 and view 6.
    f.line(1); PresetReal(f, mv::LEFT, 384.0);
    f.line(2); PresetReal(f, mv::TOP, 0.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(4); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_03_27_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_27_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.33);
    // Together the six triggers form a loop of views, 2 - 1 - 3 - 4 - 5 and back to 2, with view 6
    // as a branch off 5. Taking one trigger away breaks the loop or cuts off view 6.
    f.line(2); PresetReal(f, mv::camera_id_left, 2.0);
    f.line(3); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_03_28_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_28_PreCreate", self, other, result, argc, args, 0);
    // View 1 is on the left side here but on the right side in the trigger before, so it lies
    // between views 2 and 3 in the chain.
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_03_29_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_29_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    // The speed is 0.66, twice the 0.33 of the other five camera triggers in this room. Rooms 11
    // and 12 use 0.16.
    f.line(3); PresetReal(f, mv::transition_speed, 0.66);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_03_30_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_30_PreCreate", self, other, result, argc, args, 0);
    // The ids fall from left to right, 5 then 4, as they do in the trigger between 4 and 3. Do not
    // sort them: left and right are sides, not a lower and a higher number.
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 4.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_03_31_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_31_PreCreate", self, other, result, argc, args, 0);
    // View 5 is on the left side of this trigger and of the previous one, with 4 or 6 on the
    // right. The two pairs lead to different height bands, 216 to 432 for view 4 and 0 to 216 for
    // view 6.
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 6.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_A_03_32_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_32_PreCreate", self, other, result, argc, args, 0);
    // The vertical trigger uses camera_id_top and camera_id_bottom instead of the left and right
    // variables, so a code copied from a horizontal trigger would set the wrong names.
    f.line(1); PresetReal(f, mv::camera_id_top, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 2.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_33_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_33_PreCreate", self, other, result, argc, args, 0);
    // The platforms resume after the cameras and triggers with the create_tile-first order of
    // instances 5 to 16, and with the same two values.
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_34_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_34_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_35_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_35_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_36_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_36_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_37_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_37_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_38_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_38_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_03_39_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_39_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::create_tile, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_env_corruption
RValue* qvl_RoomCC_r_Rodezere_A_03_40_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_40_PreCreate", self, other, result, argc, args, 0);
    // This is the one o_env_corruption code in these rooms; both numbers are reals, including the
    // whole-number 2.0.
    f.line(1); PresetReal(f, mv::spd, 1.0);
    f.line(2); PresetReal(f, mv::qty, 2.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_A_03_41_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_03_41_PreCreate", self, other, result, argc, args, 0);
    // Room 11 also has a trigger to room 10, but with other arrival values: (390, 820), "FADE" and
    // first_camera 5 there, against (656, 864), "SLOWFADE" and 6 here. Changes to the layout of
    // room 10 therefore affect both codes.
    f.line(1); PresetReal(f, mv::room_to, 10.0);
    f.line(2); PresetString(f, mv::transition, "SLOWFADE");
    f.line(3); PresetReal(f, mv::player_x, 656.0);
    f.line(4); PresetReal(f, mv::player_y, 864.0);
    f.line(5); PresetBool(f, mv::player_to_left, true);
    // Of the o_tgr_transition codes in these rooms, this is the one that sets player_will_jump,
    // and it pairs it with player_to_left true.
    f.line(6); PresetBool(f, mv::player_will_jump, true);
    // This first_camera is set on the trigger instance. It is separate from the one on this room's
    // o_rm_init, which holds 1, so the two need not agree.
    f.line(7); PresetReal(f, mv::first_camera, 6.0);
    return result;
}
