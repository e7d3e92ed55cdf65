// Room r_Rodezere_A_02_00 (room 12): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_interact_area_door
RValue* qvl_RoomCC_r_Rodezere_A_02_00_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_0_PreCreate", self, other, result, argc, args, 0);
    // This is the return half of the door pair with room 11. Going in, the player is given (160,
    // 164) with "BOTTOM"; coming back, (280, 148) with "TOP". Each door holds the coordinates for
    // the other room, so moving a door in one room calls for an edit to the code of its partner.
    f.line(1); PresetReal(f, mv::X_TO, 280.0);
    f.line(2); PresetReal(f, mv::Y_TO, 148.0);
    f.line(3); PresetString(f, mv::TRANSITION, "TOP");
    f.line(4); PresetReal(f, mv::ROOM_TO, 11.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_02_00_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_1_PreCreate", self, other, result, argc, args, 0);
    // Only the right edge is preset, at the same 1152 as the next camera view. No camera_id is
    // assigned, so this code alone does not tie the view to the id 0 that the room's init and
    // trigger refer to.
    f.line(1); PresetReal(f, mv::RIGHT, 1152.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_02_00_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_2_PreCreate", self, other, result, argc, args, 0);
    // Id 1 is the number that camera_id_right of this room's o_tgr_rmchange_hor names, so the two
    // must change together.
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    // With RIGHT at 1152 the view is 1152 - 768 = 384 wide. TOP and BOTTOM are not set here.
    f.line(2); PresetReal(f, mv::LEFT, 768.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    // This view carries its own darkness of 90, against the 100 that the room's o_rm_init sets.
    f.line(4); PresetReal(f, mv::area_darkness, 90.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_02_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_length, 192.0);
    f.line(2); PresetReal(f, mv::top_width, 12.0);
    f.line(3); PresetReal(f, mv::bottom_width, 16.0);
    // The offset is negative and as large as the top width of 12; the second volumetric light
    // keeps the same -12 although its top is only 8 wide.
    f.line(4); PresetReal(f, mv::bottom_xoff, -12.0);
    f.line(5); PresetReal(f, mv::alpha, 0.15);
    // The value 2155861503 is above 2147483647, the largest signed 32-bit integer, so it goes
    // through PresetInt64. The LL suffix fixes the literal as a 64-bit type, and the number stays
    // positive.
    f.line(6); PresetInt64(f, mv::light_color, 2155861503LL);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_02_00_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_length, 192.0);
    // This is 256 less than the colour of the light before it, so the two values are close but not
    // equal. Copying one light over the other would change it.
    f.line(2); PresetInt64(f, mv::light_color, 2155861247LL);
    // Both widths are 4 less than in the previous light, 8 and 12 against 12 and 16, while length,
    // offset and alpha are the same.
    f.line(3); PresetReal(f, mv::top_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_width, 12.0);
    f.line(5); PresetReal(f, mv::bottom_xoff, -12.0);
    f.line(6); PresetReal(f, mv::alpha, 0.15);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_02_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_5_PreCreate", self, other, result, argc, args, 0);
    // Left is 0 and right is 1. Id 0 is also the first_camera of this room, and id 1 is the view
    // starting at x 768.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_02_00_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    // The same background number 83 sits on layer 1 here but on layer 2 in rooms 11 and 13, where
    // number 82 holds layer 1.
    f.line(4); PresetReal(f, mv::bg_layer, 1.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_A_02_00_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_7_PreCreate", self, other, result, argc, args, 0);
    // Autotiling is turned off, and this init sets none of tl_main, tl_fg_decor or tl_bg_decor,
    // which the inits of rooms 11 and 13 do set.
    f.line(1); PresetBool(f, mv::tl_autotile, false);
    f.line(2); PresetBool(f, mv::auto_save, true);
    f.line(3); PresetReal(f, mv::area_darkness, 100.0);
    // Both ids are -1, a value the inits of rooms 11 and 13 do not assign; they leave zone_id and
    // area_id unset.
    f.line(4); PresetReal(f, mv::zone_id, -1.0);
    f.line(5); PresetReal(f, mv::area_id, -1.0);
    f.line(6); PresetReal(f, mv::area_depth, 1.0);
    f.line(7); PresetString(f, mv::area_footstep_snd, "tiles");
    f.line(8); PresetReal(f, mv::first_camera, 0.0);
    f.line(9); PresetReal(f, mv::map_cell_x, 15.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 28.0);
    // Of the three room inits, this is the one that sets map_lock_position. Its cell (15, 28) lies
    // 6 away in x from the 21 of the room its door leads to.
    f.line(11); PresetBool(f, mv::map_lock_position, true);
    f.line(12); PresetReal(f, mv::song_effect, 19.0);
    // The speed is 0.33 against 0.85 in rooms 11 and 13, and the song number differs too, 36
    // instead of 7, so the two values should be looked at together.
    f.line(13); PresetReal(f, mv::song_speed, 0.33);
    f.line(14); PresetReal(f, mv::area_bloom, 25.0);
    f.line(15); PresetReal(f, mv::area_song, 36.0);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_02_00_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_8_PreCreate", self, other, result, argc, args, 0);
    // Six o_Block_Water instances in this room carry this one preset: 8, 9 and 10 here, and 21, 22
    // and 23 at the end. Each has its own function, so a change meant for all the water has to be
    // made six times.
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_02_00_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_02_00_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 40.0);
    // This colour is passed as a real, while the other light points use PresetInt64. The value
    // fits in a signed 32-bit integer and the others do not. A double holds both exactly, since
    // they are far below 2 to the 53rd, so the difference is one of value kind, not of precision.
    f.line(2); PresetReal(f, mv::light_col, 889189017.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_12_PreCreate", self, other, result, argc, args, 0);
    // Instances 12 to 20 are nine light points with the same three values: radius 48, one shared
    // colour and light_on false. Instance 11 is the exception, with radius 40, another colour and
    // no light_on preset.
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    // These lights are preset to off, so anything that is to show them must change light_on later.
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_18_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_02_00_20_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 3363810303LL);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_02_00_21_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_21_PreCreate", self, other, result, argc, args, 0);
    // The number in the function name is the index of the placed instance, not a count per object
    // type, which is why the water blocks resume at 21 after the ten light points.
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_02_00_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_22_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_02_00_23_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_02_00_23_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}
