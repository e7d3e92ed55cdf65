// Room r_TD_Rodezere_A_07 (room 22): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_0_PreCreate", self, other, result, argc, args, 0);
    // Camera 0 is the starting one, yet no view function in this room stores camera_id 0. The
    // views below store 1, 2 and 3, and the first of them leaves the id alone.
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    // Compared with room 19, this room uses less darkness (33 against 42.5) and more bloom (25
    // against 20), while the song, tile and decor presets are the same.
    f.line(7); PresetReal(f, mv::area_darkness, 33.0);
    f.line(8); PresetReal(f, mv::area_bloom, 25.0);
    f.line(9); PresetReal(f, mv::map_cell_x, 25.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 15.0);
    f.line(11); PresetString(f, mv::tl_decor_bg_preset, "RODEZERE-A-BG-Classic");
    f.line(12); PresetString(f, mv::tl_decor_fg_preset, "FG-GRASS");
    // Room 19 has no store for this variable, so a change to its default elsewhere would reach
    // that room but not this one.
    f.line(13); PresetReal(f, mv::tl_main_alt_rate, 0.7);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // The height is 128 more than the 148 used for the same background in room 19; layer and
    // offsets match.
    f.line(4); PresetReal(f, mv::pos_y, 276.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    // An explicit false is stored even though the other backgrounds of this room leave camera_lock
    // alone, so this instance does not depend on the default.
    f.line(7); PresetBool(f, mv::camera_lock, false);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    // The zero is stored on purpose as a value: leaving the line out would hand pos_x_offset to
    // whatever default applies.
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_4_PreCreate", self, other, result, argc, args, 0);
    // The player arrives in room 21 at (760, 132). As player_to_left is not stored here, its value
    // comes from elsewhere, unlike in the next two transitions.
    f.line(1); PresetReal(f, mv::room_to, 21.0);
    f.line(2); PresetReal(f, mv::player_x, 760.0);
    f.line(3); PresetReal(f, mv::player_y, 132.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_5_PreCreate", self, other, result, argc, args, 0);
    // This leads back to room 19 at (16, 148). The x value lies well inside that room's camera
    // view, whose right bound is 768.
    f.line(1); PresetReal(f, mv::room_to, 19.0);
    f.line(2); PresetReal(f, mv::player_x, 16.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_6_PreCreate", self, other, result, argc, args, 0);
    // All five values equal those of the previous transition. Each placed instance has its own
    // function, so a new destination or arrival point for this exit has to be entered for both.
    f.line(1); PresetReal(f, mv::room_to, 19.0);
    f.line(2); PresetReal(f, mv::player_x, 16.0);
    f.line(3); PresetReal(f, mv::player_y, 148.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_7_PreCreate", self, other, result, argc, args, 0);
    // The bounds give a view 648 - 432 = 216 high. LEFT, RIGHT and camera_id are not stored, so
    // the horizontal extent and the id rest on defaults set elsewhere.
    f.line(1); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(2); PresetReal(f, mv::TOP, 432.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_8_PreCreate", self, other, result, argc, args, 0);
    // The view is 768 - 384 = 384 wide and shares its right bound, 768, with the left bound of
    // camera 3. TOP is not stored, so the height cannot be read from this function.
    f.line(1); PresetReal(f, mv::LEFT, 384.0);
    f.line(2); PresetReal(f, mv::BOTTOM, 648.0);
    f.line(3); PresetReal(f, mv::RIGHT, 768.0);
    f.line(4); PresetReal(f, mv::camera_id, 1.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_9_PreCreate", self, other, result, argc, args, 0);
    // Only the id is stored; all four bounds come from elsewhere. The id must stay 2, because the
    // trigger with camera_id_left 2 refers to it.
    f.line(1); PresetReal(f, mv::camera_id, 2.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 3.0);
    // Camera 3 starts at x 768, exactly where camera 1 ends, and runs to 1152, which makes it 384
    // wide as well. Moving one of these edges without the other would open a gap or an overlap
    // between the two views.
    f.line(2); PresetReal(f, mv::LEFT, 768.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 16.0);
    f.line(2); PresetReal(f, mv::bottom_width, 48.0);
    f.line(3); PresetReal(f, mv::light_length, 160.0);
    // The next light has the same widths and length and differs only in alpha, 0.125 against
    // 0.075, so the two are told apart by strength alone.
    f.line(4); PresetReal(f, mv::alpha, 0.075);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 16.0);
    f.line(2); PresetReal(f, mv::bottom_width, 48.0);
    f.line(3); PresetReal(f, mv::light_length, 160.0);
    f.line(4); PresetReal(f, mv::alpha, 0.125);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_13_PreCreate", self, other, result, argc, args, 0);
    // The ids on the two sides must match camera_id values of the views. This trigger pairs 0 on
    // the left with 1 on the right.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_14_PreCreate", self, other, result, argc, args, 0);
    // The higher id is on the left here: camera 2 pairs with camera 1 on the right. Ids are
    // labels, not a left-to-right order, so do not sort them.
    f.line(1); PresetReal(f, mv::camera_id_left, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_15_PreCreate", self, other, result, argc, args, 0);
    // Camera 1 again, now on the left, paired with 3 on the right. This agrees with the bounds,
    // where camera 1 ends at x 768 and camera 3 begins there.
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_16_PreCreate", self, other, result, argc, args, 0);
    // Only the left side gets an id; camera_id_right keeps the value it has from elsewhere.
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TD_Rodezere_A_07_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TD_Rodezere_A_07_17_PreCreate", self, other, result, argc, args, 0);
    // As in the previous trigger, just the left id is stored, here for camera 3. Renumbering that
    // view means updating this value and the trigger that pairs 1 with 3.
    f.line(1); PresetReal(f, mv::camera_id_left, 3.0);
    return result;
}
