// Room r_Rodezere_A_01 (room 10): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_01_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_0_PreCreate", self, other, result, argc, args, 0);
    // The three background instances of this room carry bg_name 84, 82 and 83. This one presets no
    // bg_layer, while the other two give 1 and 2.
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    // An explicit 0 still writes the member, which is not the same as leaving the line out:
    // instance 0 gets a pos_x_offset of 0, whereas a member with no line keeps whatever it already
    // had.
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_A_01_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_1_PreCreate", self, other, result, argc, args, 0);
    // The value 0 is the same id that the horizontal triggers 19 (left side) and 26 (right side)
    // name. The camera view codes below give ids 1 to 6.
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_depth, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    // Main uses 10 while the foreground and background decor members both use 8. The two decor
    // presets further down are separate members with their own values, 1 and 3.
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::area_song, 7.0);
    // Song and song_speed are preset apart, at steps 6 and 14, so a change of song does not bring
    // a new speed with it; 0.85 stays until its own line changes.
    f.line(7); PresetReal(f, mv::area_darkness, 33.0);
    f.line(8); PresetReal(f, mv::area_bloom, 16.66);
    // This is a real, as are all the values of this function, including those that look like whole
    // indexes such as 21.0 and 26.0. The integer kind is used in this room for the light colours
    // only.
    f.line(9); PresetReal(f, mv::map_cell_x, 21.0);
    f.line(10); PresetReal(f, mv::map_cell_y, 26.0);
    f.line(11); PresetReal(f, mv::tl_decor_bg_preset, 3.0);
    f.line(12); PresetReal(f, mv::tl_decor_fg_preset, 1.0);
    f.line(13); PresetReal(f, mv::area_noise, 86.0);
    f.line(14); PresetReal(f, mv::song_speed, 0.85);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_01_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    // Both offsets are twice or more what the first background has: -0.05 against -0.025 for y,
    // and -0.075 against 0 for x.
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    f.line(4); PresetReal(f, mv::pos_y, 148.0);
    // The fixed pos_y of 148 belongs to this background alone; instance 0 presets pos_x instead,
    // and instance 3 presets neither position.
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.075);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_A_01_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    // tiled_y here and fill_y on instance 2 are different members. Neither instance sets the
    // other's flag, so swapping the two names would change what both of them carry.
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    // The x offset grows in the order 0, -0.05, -0.075 over bg_name 84, 83, 82, which is not the
    // order of the instances in the room.
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_generator_mushroom_glow
RValue* qvl_RoomCC_r_Rodezere_A_01_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_4_PreCreate", self, other, result, argc, args, 0);
    // Written as a bool, so a script reading glow gets false and not an undefined value from this
    // instance.
    f.line(1); PresetBool(f, mv::glow, false);
    return result;
}

// o_Block_Fake
RValue* qvl_RoomCC_r_Rodezere_A_01_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_5_PreCreate", self, other, result, argc, args, 0);
    // LEFT and RIGHT are bools on this object, but on the camera views below the same two slot
    // records carry real coordinates. The kind depends on the object, so a value cannot be copied
    // from one to the other.
    f.line(1); PresetBool(f, mv::LEFT, true);
    f.line(2); PresetBool(f, mv::RIGHT, true);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_6_PreCreate", self, other, result, argc, args, 0);
    // The string is matched to the instance and not to the room: platforms here carry either
    // "tiles" or "wood", and the room's o_rm_init code sets no footstep member of its own.
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    // DRAW_TILE and create_tile are independent members. Instances 9, 10, 41 and 42 turn off just
    // the first, so the second cannot be assumed to follow it.
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_7_PreCreate", self, other, result, argc, args, 0);
    // The same three values as instance 6 in another order. As they are constants for different
    // members the outcome is equal, and only the step numbers differ.
    f.line(1); PresetBool(f, mv::DRAW_TILE, false);
    f.line(2); PresetBool(f, mv::create_tile, false);
    f.line(3); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_9_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    // With no create_tile line, this platform keeps the value that member already has, unlike the
    // "wood" platform of instance 8, which is given false.
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_01_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_11_PreCreate", self, other, result, argc, args, 0);
    // All four water blocks with a code in this room (11, 12, 39 and 40) get this one flag and
    // nothing more.
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_01_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_12_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_01_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_13_PreCreate", self, other, result, argc, args, 0);
    // Ids 1 to 6 belong to instances 13 to 18 in order. The change triggers below refer to views
    // by these numbers, so renumbering a view means updating each trigger that names it.
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    // Only the right edge is given. The other three edges are left alone here, so they must not be
    // read as 0 from this code.
    f.line(2); PresetReal(f, mv::RIGHT, 1152.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_01_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_14_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 2.0);
    // View 2 is 384 wide (1152 - 768) and shares its right edge with view 1. Its bottom is given
    // as 648, but no top is preset.
    f.line(2); PresetReal(f, mv::LEFT, 768.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(4); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_01_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_15_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 3.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 960.0);
    // The top is written as 0 on purpose of being explicit in the data: views 1 and 2 have no TOP
    // line at all. With the bottom at 464 this view is 464 high.
    f.line(4); PresetReal(f, mv::TOP, 0.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 464.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_01_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_16_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::RIGHT, 1152.0);
    // View 4 starts at 432, which is 32 above the bottom of view 3 (464), and ends at 656, so it
    // is 224 high.
    f.line(2); PresetReal(f, mv::TOP, 432.0);
    f.line(3); PresetReal(f, mv::LEFT, 384.0);
    // The id comes fourth here and first in the other views. Look for the member and not for step
    // 1 when searching for a view by its id.
    f.line(4); PresetReal(f, mv::camera_id, 4.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 656.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_01_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_17_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 5.0);
    // The left and right edges are 384 apart and the top and bottom 432 apart, so this view is
    // taller than it is wide. It spans the heights of view 4 and view 6 together.
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 768.0);
    f.line(4); PresetReal(f, mv::TOP, 432.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 864.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Rodezere_A_01_18_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_18_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 6.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(4); PresetReal(f, mv::BOTTOM, 864.0);
    // The top at 648 lies 8 above the bottom of view 4 (656), so the two views overlap by 8. The
    // height is 864 - 648 = 216.
    f.line(5); PresetReal(f, mv::TOP, 648.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_01_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_19_PreCreate", self, other, result, argc, args, 0);
    // Left and right are view ids, not coordinates. Together with instance 20 this makes the chain
    // 0, 1, 2 from left to right.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    // Only this trigger and instance 26, the two that name view 0, use 0.16; the other change
    // triggers of the room use 0.33.
    f.line(3); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_01_20_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 2.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_01_21_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_21_PreCreate", self, other, result, argc, args, 0);
    // The ids need not rise from left to right: view 3 reaches from 384 to 960 and view 2 from 768
    // to 1152, so 3 is the left one.
    f.line(1); PresetReal(f, mv::camera_id_left, 3.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 2.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_01_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_22_PreCreate", self, other, result, argc, args, 0);
    // View 5 is the left side both here and in instance 23. The right side is view 4 here and view
    // 6 there, matching the upper and lower parts of view 5's height.
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 4.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_01_23_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_23_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 6.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_A_01_24_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_24_PreCreate", self, other, result, argc, args, 0);
    // The vertical trigger uses the top and bottom members in place of left and right. View 4 (432
    // to 656) is above view 6 (648 to 864).
    f.line(1); PresetReal(f, mv::camera_id_top, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 6.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.33);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_A_01_25_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_25_PreCreate", self, other, result, argc, args, 0);
    // The target is a plain number, and this room itself is 10. It does not follow along if rooms
    // are renumbered, so room_to has to be changed with them.
    f.line(1); PresetReal(f, mv::room_to, 9.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    f.line(3); PresetReal(f, mv::player_x, 1326.0);
    f.line(4); PresetReal(f, mv::player_y, 148.0);
    // Of the three transitions, this is the one that presets first_camera. It is a member of the
    // trigger instance, so it does not alter the 0 set on this room's o_rm_init.
    f.line(5); PresetReal(f, mv::first_camera, 4.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_Rodezere_A_01_26_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_26_PreCreate", self, other, result, argc, args, 0);
    // Only the right side is named, so camera_id_left keeps the value it already has on this
    // instance.
    f.line(1); PresetReal(f, mv::camera_id_right, 0.0);
    f.line(2); PresetReal(f, mv::transition_speed, 0.16);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_01_27_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_27_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    // This number is above 2147483647, the largest signed 32-bit value, so it needs the 64-bit
    // preset. Instance 28 has the same radius and colour.
    f.line(2); PresetInt64(f, mv::light_col, 2785062143LL);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_Rodezere_A_01_28_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_28_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::light_rad, 48.0);
    f.line(2); PresetInt64(f, mv::light_col, 2785062143LL);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_A_01_29_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_29_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 11.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    // The position belongs with room_to and has to be changed together with it; the transition to
    // room 9 carries 1326, 148 instead.
    f.line(3); PresetReal(f, mv::player_x, 376.0);
    f.line(4); PresetReal(f, mv::player_y, 164.0);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_30_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_30_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_31_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_31_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "tiles");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_01_32_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_32_PreCreate", self, other, result, argc, args, 0);
    // No light_color is preset on this instance, while the five light instances after it all give
    // one. The alpha of 0.1 is common to all six.
    f.line(1); PresetReal(f, mv::alpha, 0.1);
    f.line(2); PresetReal(f, mv::top_width, 32.0);
    f.line(3); PresetReal(f, mv::bottom_width, 40.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -16.0);
    f.line(5); PresetReal(f, mv::light_length, 168.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_01_33_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_33_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.1);
    f.line(2); PresetReal(f, mv::top_width, 24.0);
    f.line(3); PresetReal(f, mv::bottom_width, 32.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::light_length, 128.0);
    // The member is light_color here but light_col on parent_Lightpoint; they are separate slots,
    // so a value under the wrong name would not reach the other.
    f.line(6); PresetInt64(f, mv::light_color, 4284861951LL);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_01_34_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_34_PreCreate", self, other, result, argc, args, 0);
    // These six values equal those of instance 33, so a change meant for both lights has to be
    // made twice.
    f.line(1); PresetReal(f, mv::alpha, 0.1);
    f.line(2); PresetReal(f, mv::top_width, 24.0);
    f.line(3); PresetReal(f, mv::bottom_width, 32.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::light_length, 128.0);
    f.line(6); PresetInt64(f, mv::light_color, 4284861951LL);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_01_35_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_35_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.1);
    f.line(2); PresetReal(f, mv::top_width, 8.0);
    // Both widths are 8, whereas instances 32 to 34 have a bottom 8 wider than the top (40 - 32
    // and 32 - 24).
    f.line(3); PresetReal(f, mv::bottom_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::light_length, 128.0);
    f.line(6); PresetInt64(f, mv::light_color, 4284861951LL);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_01_36_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_36_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.1);
    f.line(2); PresetReal(f, mv::top_width, 8.0);
    f.line(3); PresetReal(f, mv::bottom_width, 8.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::light_length, 128.0);
    f.line(6); PresetInt64(f, mv::light_color, 4284861951LL);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_A_01_37_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_37_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.1);
    f.line(2); PresetReal(f, mv::top_width, 12.0);
    // Here the bottom is 4 wider than the top (16 - 12), and the length of 112 is the shortest
    // among the room's six lights.
    f.line(3); PresetReal(f, mv::bottom_width, 16.0);
    f.line(4); PresetReal(f, mv::bottom_xoff, -24.0);
    f.line(5); PresetReal(f, mv::light_length, 112.0);
    f.line(6); PresetInt64(f, mv::light_color, 4284861951LL);
    return result;
}

// o_rm_generator_vegetation
RValue* qvl_RoomCC_r_Rodezere_A_01_38_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_38_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::rad, 8.0);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_01_39_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_39_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_A_01_40_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_40_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_41_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_41_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_42_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_42_PreCreate", self, other, result, argc, args, 0);
    // The flag comes before the sound here, the reverse of instance 41, with the same two values.
    f.line(1); PresetBool(f, mv::DRAW_TILE, false);
    f.line(2); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    return result;
}

// o_Platform
RValue* qvl_RoomCC_r_Rodezere_A_01_43_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_43_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::FOOTSTEP_SOUND, "wood");
    f.line(2); PresetBool(f, mv::DRAW_TILE, false);
    f.line(3); PresetBool(f, mv::create_tile, false);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_Rodezere_A_01_44_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_44_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 13.0);
    f.line(2); PresetString(f, mv::transition, "SLOWFADE");
    // Both coordinates are -1, while the transitions to rooms 9 and 11 carry positive ones. Treat
    // the pair as one setting and change both or neither.
    f.line(3); PresetReal(f, mv::player_x, -1.0);
    f.line(4); PresetReal(f, mv::player_y, -1.0);
    // Only this transition presets player_to_left. Giving false explicitly differs from the other
    // two, which leave the member untouched.
    f.line(5); PresetBool(f, mv::player_to_left, false);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Rodezere_A_01_45_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_A_01_45_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.33);
    // Joins view 2 above to view 4 below; instance 24 continues from 4 down to 6, so the vertical
    // chain is 2, 4, 6.
    f.line(2); PresetReal(f, mv::camera_id_top, 2.0);
    f.line(3); PresetReal(f, mv::camera_id_bottom, 4.0);
    return result;
}
