// Room r_Rodezere_HQ_02 (room 7): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_02_0_PreCreate(QVL_PARAMS) {
    // No bg_layer is preset, while instances 2 and 3 ask for layers 1 and 2. This background
    // therefore stays on whatever layer the object gives it.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_HQ_02_1_PreCreate(QVL_PARAMS) {
    // The statements are numbered from 1 to 19 in the order they run. They write different
    // members, so their order does not alter the final values, but each number has to stay with
    // its own write.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 1.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_bloom, 33.0);
    // Cell 13, 30 is also what room 36 presets, so two rooms share one map position. Moving this
    // room on the map without the other would split them.
    f.line(7); PresetReal(f, mv::map_cell_x, 13.0);
    f.line(8); PresetReal(f, mv::map_cell_y, 30.0);
    // Numbers select the decor here, as in room 6. Room 15 fills the same members with strings, so
    // these values cannot be assumed to have one type across rooms.
    f.line(9); PresetReal(f, mv::tl_decor_bg_preset, 3.0);
    f.line(10); PresetReal(f, mv::tl_decor_fg_preset, 1.0);
    f.line(11); PresetReal(f, mv::area_noise, 86.0);
    f.line(12); PresetReal(f, mv::tl_colormap_index, 3.0);
    f.line(13); PresetReal(f, mv::tl_main_alt_rate, 0.45);
    f.line(14); PresetReal(f, mv::area_darkness, 40.0);
    // The song comes with a speed of 0.2 and an effect of 19, and no other o_rm_init in these
    // rooms presets those two. If only area_song is changed, the new song inherits both settings.
    f.line(15); PresetReal(f, mv::area_song, 9.0);
    f.line(16); PresetReal(f, mv::song_speed, 0.2);
    f.line(17); PresetReal(f, mv::song_effect, 19.0);
    f.line(18); PresetInt64(f, mv::LUT_index, 5LL);
    f.line(19); PresetReal(f, mv::LUT_mix, 0.66);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_02_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // The 112 matches room 36, as do the other five values of this background. Room 6 differs in
    // pos_y and pos_x_offset.
    f.line(4); PresetReal(f, mv::pos_y, 112.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_02_3_PreCreate(QVL_PARAMS) {
    // Background 83 tiles vertically, so no pos_y is needed to place it; background 82 in instance
    // 2 uses fill_y and a pos_y instead.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_02_4_PreCreate(QVL_PARAMS) {
    // The target is room 5, as for the trigger in room 6, but at 760, 996 instead of 8, 580. Both
    // triggers give first_camera 2, so these are two entries into one room that start on the same
    // camera number.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 5.0);
    f.line(2); PresetReal(f, mv::player_x, 760.0);
    f.line(3); PresetReal(f, mv::player_y, 996.0);
    f.line(4); PresetReal(f, mv::first_camera, 2.0);
    f.line(5); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_02_5_PreCreate(QVL_PARAMS) {
    // This mirrors the trigger in room 6: there camera 0 is on the left side, here on the right.
    // The left side is not preset and keeps the object's value. The transition speed of 0.66 is
    // the same in both.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.66);
    f.line(2); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_02_6_PreCreate(QVL_PARAMS) {
    // Instances 6 to 9 all use 64, a third more than the 48 of the lights in room 6.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 64.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_02_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 64.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_02_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 64.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_02_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 64.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_02_10_PreCreate(QVL_PARAMS) {
    // top_width is not preset for this beam, so its top keeps the object's width while the bottom
    // is fixed at 24. The -96 offset is twice the -48 used in room 6.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bottom_width, 24.0);
    f.line(2); PresetReal(f, mv::alpha, 0.05);
    f.line(3); PresetReal(f, mv::bottom_xoff, -96.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_02_11_PreCreate(QVL_PARAMS) {
    // This is the narrow beam, 4 to 8, and instance 12 is the wide one, 8 to 16. Both double in
    // width from top to bottom and share the alpha and offset of instance 10, so the three slant
    // alike.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::bottom_xoff, -96.0);
    f.line(3); PresetReal(f, mv::top_width, 4.0);
    f.line(4); PresetReal(f, mv::bottom_width, 8.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_02_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_02_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::bottom_xoff, -96.0);
    f.line(3); PresetReal(f, mv::top_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_width, 16.0);
    return result;
}
