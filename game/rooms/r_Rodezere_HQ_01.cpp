// Room r_Rodezere_HQ_01 (room 6): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_01_0_PreCreate(QVL_PARAMS) {
    // Rooms 36, 7, 15 and 18 have a background with these same four values. Each function carries
    // its own literals, so changing the look in one room does not reach the others.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_HQ_01_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    // tl_main, tl_fg_decor and tl_bg_decor have the values 10, 8 and 8 in rooms 6, 7, 15 and 18.
    // They are separate members, so a different tile set for this room means looking at all three.
    f.line(2); PresetReal(f, mv::tl_main, 10.0);
    f.line(3); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(4); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(5); PresetReal(f, mv::area_bloom, 25.0);
    f.line(6); PresetReal(f, mv::map_cell_x, 8.0);
    f.line(7); PresetReal(f, mv::map_cell_y, 28.0);
    // The two decor presets are picked by number here, 3 for the background and 1 for the
    // foreground. Room 15 writes strings into the same two members, so whatever reads them has to
    // cope with both a real and a string.
    f.line(8); PresetReal(f, mv::tl_decor_bg_preset, 3.0);
    f.line(9); PresetReal(f, mv::tl_decor_fg_preset, 1.0);
    f.line(10); PresetReal(f, mv::area_noise, 86.0);
    f.line(11); PresetReal(f, mv::tl_colormap_index, 3.0);
    // This room uses 0.55 where room 7 uses 0.45 and room 36 uses 0.0, with the colormap index at
    // 3 both here and in room 7.
    f.line(12); PresetReal(f, mv::tl_main_alt_rate, 0.55);
    f.line(13); PresetReal(f, mv::area_darkness, 33.0);
    f.line(14); PresetReal(f, mv::area_depth, 1.0);
    // The index is stored as a 64-bit integer and the mix as a real. Rooms 36, 6 and 7 share index
    // 5 and differ only in the mix: 0.5, 0.6 and 0.66.
    f.line(15); PresetInt64(f, mv::LUT_index, 5LL);
    f.line(16); PresetReal(f, mv::LUT_mix, 0.6);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_01_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    // pos_y is tuned per room: the same background number 82 sits at 96 here, at 112 in rooms 36
    // and 7, and at 148 in rooms 15 and 18.
    f.line(4); PresetReal(f, mv::pos_y, 96.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    // The factor is three times the -0.025 that background 82 gets in the other rooms, and it is
    // also larger in size than the -0.05 of layer 2 below. Copying this block to another room
    // would therefore change how that layer shifts.
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_01_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_01_4_PreCreate(QVL_PARAMS) {
    // Both DRAW_TILE and create_tile are turned off, and the footstep sound is set on the platform
    // itself. Instance 20 turns off DRAW_TILE alone, so the two platforms are not interchangeable.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_01_5_PreCreate(QVL_PARAMS) {
    // Instances 5 to 9 carry the same light_rad of 48. The value is repeated in five functions, so
    // an even change to this room's lights needs all five entries edited.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_01_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_01_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_01_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_HQ_01_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_HQ_01_10_PreCreate(QVL_PARAMS) {
    // Only the right bound is preset; the other bounds and camera_id stay with the object. 1152 is
    // 3 * 384, three times the 384 between the LEFT and RIGHT bounds of the narrow views in rooms
    // 15 and 18.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::RIGHT, 1152.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_HQ_01_11_PreCreate(QVL_PARAMS) {
    // Only the left side gets a camera number, 0, the same as first_camera in this room's
    // o_rm_init. camera_id_right keeps the object's value, so the trigger is one-sided as far as
    // the presets go.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_11_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::transition_speed, 0.66);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_01_12_PreCreate(QVL_PARAMS) {
    // The bottom is twice as wide as the top, 16 against 8, and the -48 offset is six times the
    // top width, so the slant outweighs the spread. Instance 13 repeats the same numbers.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::top_width, 8.0);
    f.line(3); PresetReal(f, mv::bottom_width, 16.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -48.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_01_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_13_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::top_width, 8.0);
    f.line(3); PresetReal(f, mv::bottom_width, 16.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -48.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_01_14_PreCreate(QVL_PARAMS) {
    // Instances 14 to 16 are half as wide as 12 and 13, 4 to 8 instead of 8 to 16. Alpha and
    // bottom_xoff are unchanged, which keeps all five beams at the same slant and strength.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::top_width, 4.0);
    f.line(3); PresetReal(f, mv::bottom_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -48.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_01_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::top_width, 4.0);
    f.line(3); PresetReal(f, mv::bottom_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -48.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_01_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::top_width, 4.0);
    f.line(3); PresetReal(f, mv::bottom_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -48.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_HQ_01_17_PreCreate(QVL_PARAMS) {
    // room_to and the player coordinates belong together: 8 and 580 are meant for room 5, so
    // pointing the trigger at another room needs new coordinates too.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 5.0);
    f.line(2); PresetReal(f, mv::player_x, 8.0);
    f.line(3); PresetReal(f, mv::player_y, 580.0);
    // This is written on the trigger instance and does not touch the first_camera of 0 that this
    // room's o_rm_init holds. It goes with room_to, like the coordinates.
    f.line(4); PresetReal(f, mv::first_camera, 2.0);
    f.line(5); PresetBool(f, mv::player_to_left, false);
    f.line(6); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_interact_water_propulsor
RValue* qvl_RoomCC_r_Rodezere_HQ_01_18_PreCreate(QVL_PARAMS) {
    // Instances 18 and 19 both get a force of 0.5, each from its own function, so a change to one
    // leaves the other as it was.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::force, 0.5);
    return result;
}

// o_interact_water_propulsor
RValue* qvl_RoomCC_r_Rodezere_HQ_01_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::force, 0.5);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_HQ_01_20_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_01_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::DRAW_TILE, false);
    return result;
}
