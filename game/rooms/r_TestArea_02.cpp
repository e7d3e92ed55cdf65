// Room r_TestArea_02 (room 28): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_TestArea_02_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_0_PreCreate", self, other, result, argc, args, 0);
    // A fractional value, unlike the whole numbers 50, 66 and 100 used for this field in
    // r_TestArea_01, so it must not be narrowed to an integer.
    f.line(1); PresetReal(f, mv::area_darkness, 66.6);
    f.line(2); PresetReal(f, mv::first_camera, 0.0);
    f.line(3); PresetReal(f, mv::tl_main, 10.0);
    f.line(4); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(5); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(6); PresetReal(f, mv::tl_main_alt_rate, 0.5);
    f.line(7); PresetReal(f, mv::map_cell_x, 38.0);
    f.line(8); PresetReal(f, mv::map_cell_y, 19.0);
    f.line(9); PresetReal(f, mv::area_song, 9.0);
    f.line(10); PresetReal(f, mv::song_speed, 0.25);
    // Of the o_rm_init presets in these rooms, this one alone sets song_effect. The song number
    // and speed, 9 and 0.25, are the same as in r_TD_Rodezere_B_03.
    f.line(11); PresetReal(f, mv::song_effect, 19.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TestArea_02_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_x, 64.0);
    // Has the same horizontal offset as instance 2, -0.1, although the two are on different
    // layers, 1 and 2.
    f.line(4); PresetReal(f, mv::pos_x_offset, -0.1);
    f.line(5); PresetBool(f, mv::fill_y, true);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_TestArea_02_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetReal(f, mv::bg_layer, 2.0);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.1);
    f.line(4); PresetBool(f, mv::tiled_y, true);
    // Positive, while pos_x_offset is negative, so the two axes are offset with opposite signs.
    f.line(5); PresetReal(f, mv::pos_y_offset, 0.05);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_TestArea_02_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_3_PreCreate", self, other, result, argc, args, 0);
    // In hexadecimal 0xFFFF4800, again above the signed 32-bit limit and therefore passed as a
    // 64-bit integer.
    f.line(1); PresetInt64(f, mv::light_color, 4294920192LL);
    f.line(2); PresetReal(f, mv::alpha, 0.125);
    // The beam widens by 48, from 80 to 128, and its bottom is shifted by 24, half of that spread.
    f.line(3); PresetReal(f, mv::top_width, 80.0);
    f.line(4); PresetReal(f, mv::bottom_width, 128.0);
    f.line(5); PresetReal(f, mv::bottom_xoff, 24.0);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_TestArea_02_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_4_PreCreate", self, other, result, argc, args, 0);
    // View 1 is 384 wide, from x 384 to 768. No vertical limits are preset.
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 768.0);
    return result;
}

// o_tgr_rmchange_hor
RValue* qvl_RoomCC_r_TestArea_02_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_5_PreCreate", self, other, result, argc, args, 0);
    // View 0 is on the left, and it is the view the room starts with through first_camera.
    f.line(1); PresetReal(f, mv::camera_id_left, 0.0);
    f.line(2); PresetReal(f, mv::camera_id_right, 1.0);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_02_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::room_to, 27.0);
    f.line(2); PresetString(f, mv::transition, "FADE");
    // The point 942, 860 lies in room 27, inside its view 4, which spans x 384 to 1152 and y 648
    // to 864. It is just 4 above that view's lower limit, so moving the view or the floor there
    // means checking this pair and player_will_jump together.
    f.line(3); PresetReal(f, mv::player_x, 942.0);
    f.line(4); PresetReal(f, mv::player_y, 860.0);
    f.line(5); PresetBool(f, mv::player_will_jump, true);
    return result;
}

// o_tgr_transition
RValue* qvl_RoomCC_r_TestArea_02_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_02_7_PreCreate", self, other, result, argc, args, 0);
    // Unlike instance 6, this exit also presets first_camera and player_to_left. In an
    // o_tgr_transition, first_camera sits beside room_to 4, so its 0 is separate from the
    // first_camera that instance 0 presets for this room.
    f.line(1); PresetReal(f, mv::room_to, 4.0);
    f.line(2); PresetString(f, mv::transition, "DLEFT");
    f.line(3); PresetReal(f, mv::player_x, 64.0);
    f.line(4); PresetReal(f, mv::player_y, 384.0);
    f.line(5); PresetBool(f, mv::player_to_left, false);
    f.line(6); PresetReal(f, mv::first_camera, 0.0);
    return result;
}
