// Room r_TestArea_01 (room 27): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"
#include "game_assets.h"

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_0_PreCreate", self, other, result, argc, args, 0);
    // No camera_id is preset here. The other views of this room take the ids 1 to 7, while
    // first_camera and several triggers name id 0. The darkness of 50 equals the one the room's
    // o_rm_init presets in instance 17.
    f.line(1); PresetReal(f, mv::area_darkness, 50.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_1_PreCreate", self, other, result, argc, args, 0);
    // The ids name views by their camera_id, so the two sides have to agree with the room's
    // o_rm_camera_view instances. Here view 1 lies to the right of view 0.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    // The view covers x 384 to 1152, which is 768 wide, twice the 384 of view 2. TOP and BOTTOM
    // are not preset, so this code leaves the vertical limits as they are.
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TestArea_01_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_3_PreCreate", self, other, result, argc, args, 0);
    // The beam is wider at the bottom than at the top: 112 against 64, a spread of 48. With no
    // bottom_xoff preset, any sideways shift comes from elsewhere.
    f.line(1); PresetReal(f, mv::top_width, 64.0);
    f.line(2); PresetReal(f, mv::bottom_width, 112.0);
    f.line(3); PresetReal(f, mv::alpha, 0.15);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_TestArea_01_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_interact_elevator
RValue* qvl_RoomCC_r_TestArea_01_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_5_PreCreate", self, other, result, argc, args, 0);
    // The elevator is number 0 and can_go_down is switched on; nothing here presets an upward
    // counterpart. The gizmos in instances 6, 7 and 12 carry the go_up and go_down flags but
    // preset no elevator_id, so a second elevator would need its link to them looked at.
    f.line(1); PresetReal(f, mv::spd, 8.0);
    f.line(2); PresetBool(f, mv::can_go_down, true);
    f.line(3); PresetReal(f, mv::chain_top_y, 32.0);
    f.line(4); PresetReal(f, mv::elevator_id, 0.0);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_TestArea_01_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_6_PreCreate", self, other, result, argc, args, 0);
    // This gizmo is the one of the three that presets active, and it presets it to false. Its
    // direction is down, while instance 7 is up and instance 12 is both.
    f.line(1); PresetBool(f, mv::active, false);
    f.line(2); PresetBool(f, mv::go_down, true);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_TestArea_01_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_7_PreCreate", self, other, result, argc, args, 0);
    // Just the up flag is set. go_down is not written as false, so this code relies on the value
    // it already has.
    f.line(1); PresetBool(f, mv::go_up, true);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_8_PreCreate", self, other, result, argc, args, 0);
    // View 2 is 384 by 216: x 1152 to 1536 and y 0 to 216. Its left edge is the right edge of view
    // 1, so moving 1152 in one view without the other opens a gap or an overlap between them.
    f.line(1); PresetReal(f, mv::camera_id, 2.0);
    f.line(2); PresetReal(f, mv::LEFT, 1152.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(4); PresetReal(f, mv::TOP, 0.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 216.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_9_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_9_PreCreate", self, other, result, argc, args, 0);
    // Joins views 1 and 2 at their common edge, x 1152.
    f.line(1); PresetReal(f, mv::camera_id_left, 1.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 2.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_10_PreCreate", self, other, result, argc, args, 0);
    // View 3 spans the same x range as view 2 and reaches down to 864. TOP is not preset here,
    // although the vertical trigger in instance 11 places this view below view 2, whose BOTTOM is
    // 216.
    f.line(1); PresetReal(f, mv::camera_id, 3.0);
    f.line(2); PresetReal(f, mv::LEFT, 1152.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1536.0);
    f.line(4); PresetReal(f, mv::BOTTOM, 864.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_TestArea_01_11_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_11_PreCreate", self, other, result, argc, args, 0);
    // The vertical trigger works with a top and a bottom id instead of left and right: view 2
    // above, view 3 below. Both views run from x 1152 to 1536, so the switch keeps the horizontal
    // limits.
    f.line(1); PresetReal(f, mv::camera_id_top, 2.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 3.0);
    // Instance 35 presets 0.25 for the same field, and the vertical trigger in instance 43 leaves
    // it alone, so the speed is chosen per trigger.
    f.line(3); PresetReal(f, mv::transition_speed, 0.1);
    return result;
}

// o_interact_elevator_gizmo
RValue* qvl_RoomCC_r_TestArea_01_12_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_12_PreCreate", self, other, result, argc, args, 0);
    // Both flags are set, since setting one does not imply the other: instance 6 presets go_down
    // alone and instance 7 go_up alone.
    f.line(1); PresetBool(f, mv::go_up, true);
    f.line(2); PresetBool(f, mv::go_down, true);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_13_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_13_PreCreate", self, other, result, argc, args, 0);
    // View 4 covers x 384 to 1152 and y 648 to 864, so it is 768 by 216. The four limits are
    // written by name, so their order here does not matter. It lies directly under view 5, whose
    // BOTTOM is 648, and its right edge meets view 3 at 1152.
    f.line(1); PresetReal(f, mv::camera_id, 4.0);
    f.line(2); PresetReal(f, mv::BOTTOM, 864.0);
    f.line(3); PresetReal(f, mv::TOP, 648.0);
    f.line(4); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(5); PresetReal(f, mv::LEFT, 384.0);
    // The view brings its own darkness of 66 against the 50 of the room's o_rm_init. Views 1, 2,
    // 3, 5 and 7 preset none.
    f.line(6); PresetReal(f, mv::area_darkness, 66.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_14_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_14_PreCreate", self, other, result, argc, args, 0);
    // View 3 is tall enough to border two views on its left. This trigger pairs it with view 5,
    // which spans y 216 to 648, and instance 15 pairs it with view 4, from 648 down. The smaller
    // number is therefore not always on the left.
    f.line(1); PresetReal(f, mv::camera_id_left, 5.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_15_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_15_PreCreate", self, other, result, argc, args, 0);
    // The lower of the two crossings into view 3; view 4 has its top at y 648, where view 5 ends.
    f.line(1); PresetReal(f, mv::camera_id_left, 4.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 3.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_16_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_16_PreCreate", self, other, result, argc, args, 0);
    // View 5 covers x 384 to 1152 and y 216 to 648, which is 768 by 432. It shares its right edge
    // with view 3 and its bottom edge with view 4, so a change to 1152 or 648 has to be carried
    // over to those views.
    f.line(1); PresetReal(f, mv::camera_id, 5.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1152.0);
    f.line(4); PresetReal(f, mv::TOP, 216.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 648.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_TestArea_01_17_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_17_PreCreate", self, other, result, argc, args, 0);
    // The song is given through a named constant, which is why game_assets.h is included. It
    // follows that header if the asset numbers change; plain numbers such as the bg_name values in
    // this room do not.
    f.line(1); PresetReal(f, mv::area_song, game_asset::sound_msc_CrystalCavern_A);
    // Has to name a view that exists in this room; id 0 is the left side of instance 1 and the top
    // side of instance 35.
    f.line(2); PresetReal(f, mv::first_camera, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::map_cell_x, 36.0);
    f.line(7); PresetReal(f, mv::map_cell_y, 15.0);
    f.line(8); PresetReal(f, mv::area_darkness, 50.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TestArea_01_18_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_18_PreCreate", self, other, result, argc, args, 0);
    // The beam spreads by 32, from 48 to 80, and bottom_xoff of 96 is larger than either width.
    // The bottom is thus shifted by more than the beam is wide. No alpha is preset, unlike in
    // instances 3, 21 and 24.
    f.line(1); PresetReal(f, mv::top_width, 48.0);
    f.line(2); PresetReal(f, mv::bottom_width, 80.0);
    f.line(3); PresetReal(f, mv::bottom_xoff, 96.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TestArea_01_19_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_19_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    // The background in instance 20 has half this horizontal offset, -0.025, so the two differ in
    // pos_x_offset as well as in bg_layer, 2 here and 1 there.
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TestArea_01_20_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_20_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.125);
    // pos_y and pos_y_offset are separate fields: 116 is a position, while -0.125 is a small
    // fraction of the same sign as the pos_x_offset below. Changing one does not adjust the other.
    f.line(4); PresetReal(f, mv::pos_y, 116.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TestArea_01_21_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_21_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 80.0);
    f.line(2); PresetReal(f, mv::bottom_width, 96.0);
    // The length is negative here and in instance 24, while the beams in instances 3 and 18 do not
    // preset it. The sign is part of the value, so keep it when changing the size.
    f.line(3); PresetReal(f, mv::light_length, -32.0);
    // The colour is 0xFFFF0050 in hexadecimal. It is larger than 2147483647, the top of a signed
    // 32-bit integer, so it needs the LL literal and the 64-bit preset to stay positive.
    f.line(4); PresetInt64(f, mv::light_color, 4294901840LL);
    f.line(5); PresetReal(f, mv::alpha, 0.125);
    f.line(6); PresetBool(f, mv::is_foreground, false);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_22_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_22_PreCreate", self, other, result, argc, args, 0);
    // View 6 presets just its lower limit, 864, the same as views 3, 4 and 7. Its neighbours come
    // from the triggers: view 4 and view 5 on its right in instances 23 and 37, view 0 above it in
    // instance 35.
    f.line(1); PresetReal(f, mv::camera_id, 6.0);
    f.line(2); PresetReal(f, mv::BOTTOM, 864.0);
    // The highest area_darkness preset in this room: 100, against 66 in view 4 and 50 in view 0.
    f.line(3); PresetReal(f, mv::area_darkness, 100.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_23_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_23_PreCreate", self, other, result, argc, args, 0);
    // View 6 is left of view 4 here and left of view 5 in instance 37, so the same view is entered
    // by two horizontal triggers.
    f.line(1); PresetReal(f, mv::camera_id_left, 6.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 4.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TestArea_01_24_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_24_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::top_width, 64.0);
    f.line(2); PresetReal(f, mv::bottom_width, 80.0);
    f.line(3); PresetReal(f, mv::light_length, -32.0);
    // In hexadecimal 0xFF0000FF. The top byte is 0xFF as in instance 21, and it is this byte that
    // pushes the number past the signed 32-bit range. A new colour written without it would be a
    // much smaller number.
    f.line(4); PresetInt64(f, mv::light_color, 4278190335LL);
    f.line(5); PresetReal(f, mv::alpha, 0.125);
    f.line(6); PresetBool(f, mv::is_foreground, false);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_25_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_25_PreCreate", self, other, result, argc, args, 0);
    // start_on_ride is switched on here and in instances 28, 32 and 34. Each of these also has a
    // negative yspd_max; the platforms with just an xspd_max do not preset the flag.
    f.line(1); PresetBool(f, mv::start_on_ride, true);
    f.line(2); PresetReal(f, mv::yspd_max, -1.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_26_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_26_PreCreate", self, other, result, argc, args, 0);
    // Instance 27 has the same speed with the opposite sign, so the two platforms mirror each
    // other along x.
    f.line(1); PresetReal(f, mv::xspd_max, 1.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_27_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_27_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::xspd_max, -1.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_28_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_28_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::start_on_ride, true);
    f.line(2); PresetReal(f, mv::yspd_max, -1.5);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_29_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_29_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::xspd_max, 2.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_30_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_30_PreCreate", self, other, result, argc, args, 0);
    // The positive counterpart of instance 25, whose yspd_max is -1. This platform does not preset
    // start_on_ride.
    f.line(1); PresetReal(f, mv::yspd_max, 1.0);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_31_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_31_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::xspd_max, 2.5);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_32_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_32_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::start_on_ride, true);
    // Both axes are set with equal size and opposite sign, -0.5 and 0.5, which gives a slope of 45
    // degrees when the two speeds apply together. Changing one alone changes the angle.
    f.line(2); PresetReal(f, mv::yspd_max, -0.5);
    f.line(3); PresetReal(f, mv::xspd_max, 0.5);
    return result;
}

// o_Platform_Moving
RValue* qvl_RoomCC_r_TestArea_01_34_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_34_PreCreate", self, other, result, argc, args, 0);
    // Number 33 has no pre-create code between this function and the one before. That platform is
    // set up by the creation code in r_TestArea_01_create.cpp, which writes the same fields, but
    // just when the player came from room 29.
    f.line(1); PresetBool(f, mv::start_on_ride, true);
    f.line(2); PresetReal(f, mv::yspd_max, -0.75);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_TestArea_01_35_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_35_PreCreate", self, other, result, argc, args, 0);
    // View 0 is above and view 6 below. View 0 therefore has two exits preset in this room's
    // triggers, this one and the one to view 1 on its right in instance 1.
    f.line(1); PresetReal(f, mv::camera_id_top, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_bottom, 6.0);
    f.line(3); PresetReal(f, mv::transition_speed, 0.25);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_TestArea_01_36_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_36_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_filler, true);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_37_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_37_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 6.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 5.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TestArea_01_38_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_38_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.05);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_01_39_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_39_PreCreate", self, other, result, argc, args, 0);
    // An arrival position without a room_to: this code names no destination room, and neither does
    // instance 49. The two share y 144 and the SLOWFADE text, with x 376 here and 8 there.
    f.line(1); PresetReal(f, mv::player_x, 376.0);
    f.line(2); PresetReal(f, mv::player_y, 144.0);
    f.line(3); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_01_40_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_40_PreCreate", self, other, result, argc, args, 0);
    // Leads to room 28, r_TestArea_02. The arrival x of 136 is left of 384, where view 1 of that
    // room begins, which fits the first_camera of 0 that room presets.
    f.line(1); PresetReal(f, mv::room_to, 28.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    f.line(3); PresetReal(f, mv::player_x, 136.0);
    f.line(4); PresetReal(f, mv::player_y, 8.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_01_41_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_41_PreCreate", self, other, result, argc, args, 0);
    // Room 27 is this room, so the transition names its own room as the destination. No player
    // position is preset along with it.
    f.line(1); PresetReal(f, mv::room_to, 27.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_42_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_42_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_right, 0.0);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_TestArea_01_43_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_43_PreCreate", self, other, result, argc, args, 0);
    // View 4 is the upper side. No camera_id_bottom is preset, so this code does not name a view
    // below it.
    f.line(1); PresetReal(f, mv::camera_id_top, 4.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_01_44_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_44_PreCreate", self, other, result, argc, args, 0);
    // View 7 is 384 by 216, from x 1536 to 1920 and y 648 to 864. Its left edge meets the right
    // edge of view 3, and instance 45 is the trigger between them.
    f.line(1); PresetReal(f, mv::camera_id, 7.0);
    f.line(2); PresetReal(f, mv::LEFT, 1536.0);
    f.line(3); PresetReal(f, mv::RIGHT, 1920.0);
    f.line(4); PresetReal(f, mv::TOP, 648.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 864.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_45_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_45_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id_left, 3.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 7.0);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_46_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_46_PreCreate", self, other, result, argc, args, 0);
    // Instances 46, 47 and 48 preset exactly the same values. Their event_id and respawn_trigger
    // cannot tell them apart, so a change meant for this event belongs in all three.
    f.line(1); PresetReal(f, mv::event_id, 100.0);
    f.line(2); PresetBool(f, mv::respawn_trigger, true);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_47_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_47_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::event_id, 100.0);
    f.line(2); PresetBool(f, mv::respawn_trigger, true);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_48_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_48_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::event_id, 100.0);
    f.line(2); PresetBool(f, mv::respawn_trigger, true);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_01_49_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_49_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::player_x, 8.0);
    f.line(2); PresetReal(f, mv::player_y, 144.0);
    f.line(3); PresetBool(f, mv::player_to_left, false);
    f.line(4); PresetString(f, mv::transition, "SLOWFADE");
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_01_50_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_50_PreCreate", self, other, result, argc, args, 0);
    // The counterpart of instance 42, which presets the right side alone: here view 7 is on the
    // left and no right view is named.
    f.line(1); PresetReal(f, mv::camera_id_left, 7.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_01_51_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_51_PreCreate", self, other, result, argc, args, 0);
    // Leads to room 29. The way back is tied to this room as well: the creation code of platform
    // 33 tests for an arrival from 29.
    f.line(1); PresetReal(f, mv::room_to, 29.0);
    f.line(2); PresetReal(f, mv::player_x, 190.0);
    f.line(3); PresetReal(f, mv::player_y, 416.0);
    f.line(4); PresetString(f, mv::transition, "FADE");
    return result;
}

// o_env_break_lamp
RValue* qvl_RoomCC_r_TestArea_01_52_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_52_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    // The lamps are told apart by lamp_id, 1 here and 0 in instance 54; their other presets are
    // identical. A further lamp would need a number of its own to be distinct.
    f.line(2); PresetReal(f, mv::lamp_id, 1.0);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// parent_Lightpoint
RValue* qvl_RoomCC_r_TestArea_01_53_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_53_PreCreate", self, other, result, argc, args, 0);
    // Has the same hanging and unlit presets as the two lamps, but no lamp_id, so it cannot be
    // addressed by a number set here.
    f.line(1); PresetBool(f, mv::is_hanging, true);
    f.line(2); PresetBool(f, mv::light_on, false);
    return result;
}

// o_env_break_lamp
RValue* qvl_RoomCC_r_TestArea_01_54_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_54_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_hanging, true);
    f.line(2); PresetReal(f, mv::lamp_id, 0.0);
    f.line(3); PresetBool(f, mv::light_on, false);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_55_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_55_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::event_id, 102.0);
    // Instances 55, 56 and 57 share event_id 102 and differ just in tgr_data: 0, 1 and -1. The
    // values 0 and 1 are also the lamp_id numbers preset in this room, while -1 equals neither.
    f.line(2); PresetReal(f, mv::tgr_data, 0.0);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_56_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_56_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::event_id, 102.0);
    f.line(2); PresetReal(f, mv::tgr_data, 1.0);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_57_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_57_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::event_id, 102.0);
    f.line(2); PresetReal(f, mv::tgr_data, -1.0);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_TestArea_01_58_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_58_PreCreate", self, other, result, argc, args, 0);
    // The id has a fraction, so it has to stay a real. Cut to an integer it would become 102 and,
    // with tgr_data -1, be identical to instance 57. As 102.1 has no exact binary form, an exact
    // comparison should use the same literal.
    f.line(1); PresetReal(f, mv::event_id, 102.1);
    f.line(2); PresetReal(f, mv::tgr_data, -1.0);
    return result;
}

// o_tgr_text
RValue* qvl_RoomCC_r_TestArea_01_59_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_59_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::SCREEN_POS, "TOP");
    // The text is given by key and not by its wording, so the key has to be spelled here exactly
    // as where it is looked up.
    f.line(2); PresetString(f, mv::text_id, "DIALOG_DEBUG_0");
    f.line(3); PresetBool(f, mv::HAVE_INTRO, true);
    return result;
}

// o_interact_chest
RValue* qvl_RoomCC_r_TestArea_01_60_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_60_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ITEM_ID, 101.0);
    f.line(2); PresetReal(f, mv::ITEM_AMOUNT, 80.0);
    return result;
}
