// Room r_Rodezere_C_03_00 (room 34): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_C_03_00_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_0_PreCreate", self, other, result, argc, args, 0);
    // Instances 0, 2 and 3 carry the same background presets as in room 31. Each room has its own
    // copy, so a change in one does not reach the other.
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_C_03_00_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::tl_main, 10.0);
    f.line(3); PresetReal(f, mv::area_song, 6.0);
    // This room differs from room 31 in a few values: darkness 35 instead of 25, map cell 13, 23
    // instead of 10, 22, and LUT_mix 0.66 instead of 0.5. It also presets no area_depth.
    f.line(4); PresetReal(f, mv::area_darkness, 35.0);
    f.line(5); PresetReal(f, mv::area_bloom, 20.0);
    f.line(6); PresetReal(f, mv::map_cell_x, 13.0);
    f.line(7); PresetReal(f, mv::map_cell_y, 23.0);
    f.line(8); PresetReal(f, mv::area_noise, 86.0);
    f.line(9); PresetReal(f, mv::area_blur, 16.0);
    f.line(10); PresetReal(f, mv::tl_main_alt_rate, 0.6);
    f.line(11); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(12); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(13); PresetReal(f, mv::tl_colormap_index, 2.0);
    f.line(14); PresetInt64(f, mv::LUT_index, 6LL);
    f.line(15); PresetReal(f, mv::LUT_mix, 0.66);
    // Room 31 has no such preset; here it goes with the fixed map cell 13, 23 given above.
    f.line(16); PresetBool(f, mv::map_lock_position, true);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_C_03_00_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // The starting position is a plain coordinate, while the two offset members are small
    // fractions; they are not in the same scale.
    f.line(4); PresetReal(f, mv::pos_y, 160.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_C_03_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_C_03_00_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::BOTTOM, 432.0);
    // The one camera view preset here takes id 1, while first_camera in instance 1 is 0, so the
    // two numbers do not refer to the same id.
    f.line(2); PresetReal(f, mv::camera_id, 1.0);
    return result;
}

// o_interact_area_door
RValue* qvl_RoomCC_r_Rodezere_C_03_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_5_PreCreate", self, other, result, argc, args, 0);
    // The door uses upper-case members, ROOM_TO, X_TO, Y_TO and TRANSITION, where the transition
    // triggers of room 31 use room_to, player_x, player_y and transition. Presets copied between
    // the two kinds of object must be renamed, or they land in other members.
    f.line(1); PresetReal(f, mv::ROOM_TO, 33.0);
    f.line(2); PresetReal(f, mv::X_TO, 240.0);
    f.line(3); PresetReal(f, mv::Y_TO, 100.0);
    f.line(4); PresetString(f, mv::TRANSITION, "BOTTOM");
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_C_03_00_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::light_color, 2528303615LL);
    f.line(2); PresetReal(f, mv::top_width, 8.0);
    f.line(3); PresetReal(f, mv::bottom_width, 12.0);
    // Positive here, while the lights in room 31 use -24, so the bottom shifts the opposite way.
    // Colour, alpha and the 8 to 12 widths equal those of instance 9 there.
    f.line(4); PresetReal(f, mv::bottom_xoff, 24.0);
    f.line(5); PresetReal(f, mv::alpha, 0.125);
    f.line(6); PresetReal(f, mv::light_length, 160.0);
    return result;
}

// o_Block_Fake
RValue* qvl_RoomCC_r_Rodezere_C_03_00_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_7_PreCreate", self, other, result, argc, args, 0);
    // A bool under a name that the camera view above fills with the real 432.0. Only this side is
    // preset, and no FLAG_ID or ACT_ID, unlike the fake block in room 31.
    f.line(1); PresetBool(f, mv::BOTTOM, true);
    f.line(2); PresetBool(f, mv::can_be_hit_by_player, false);
    return result;
}

// o_interact_skill
RValue* qvl_RoomCC_r_Rodezere_C_03_00_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_00_8_PreCreate", self, other, result, argc, args, 0);
    // Zero is stored explicitly, so the member exists with a real value rather than being left to
    // the object.
    f.line(1); PresetReal(f, mv::SKILL_ID, 0.0);
    return result;
}
