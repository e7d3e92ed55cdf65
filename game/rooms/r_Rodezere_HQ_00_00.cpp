// Room r_Rodezere_HQ_00_00 (room 35): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_0_PreCreate(QVL_PARAMS) {
    // The same four values as background 0 of room 5. Background 3 matches its counterpart there
    // as well; only background 2 differs.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_1_PreCreate", self, other, result, argc, args, 0);
    // This is the room's own setting. The door to room 5 has a separate upper-case FIRST_CAMERA,
    // which it presets to 1.
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::tl_main, 10.0);
    f.line(3); PresetReal(f, mv::tl_fg_decor, 8.0);
    f.line(4); PresetReal(f, mv::tl_bg_decor, 8.0);
    f.line(5); PresetReal(f, mv::area_bloom, 33.0);
    f.line(6); PresetReal(f, mv::map_cell_x, 13.0);
    f.line(7); PresetReal(f, mv::map_cell_y, 30.0);
    f.line(8); PresetReal(f, mv::tl_decor_bg_preset, 3.0);
    f.line(9); PresetReal(f, mv::tl_decor_fg_preset, 1.0);
    f.line(10); PresetReal(f, mv::area_noise, 86.0);
    f.line(11); PresetReal(f, mv::tl_colormap_index, 3.0);
    f.line(12); PresetReal(f, mv::tl_main_alt_rate, 0.45);
    // Room 5 presets a song but no song_speed; here it is the other way round, with the same
    // song_effect of 19.
    f.line(13); PresetReal(f, mv::song_speed, 0.2);
    f.line(14); PresetReal(f, mv::song_effect, 19.0);
    f.line(15); PresetInt64(f, mv::LUT_index, 5LL);
    f.line(16); PresetReal(f, mv::LUT_mix, 0.66);
    f.line(17); PresetReal(f, mv::area_darkness, 45.0);
    f.line(18); PresetReal(f, mv::area_depth, 2.0);
    // zone_id and area_id are both preset to -1 here, while room 5 leaves both at the object's
    // defaults.
    f.line(19); PresetReal(f, mv::zone_id, -1.0);
    f.line(20); PresetReal(f, mv::area_id, -1.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    f.line(4); PresetReal(f, mv::pos_y, 112.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    // The one value that differs from background 2 of room 5, which uses -0.075.
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}

// o_rm_light_volumetric
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_4_PreCreate(QVL_PARAMS) {
    // The shape widens downwards by 72 - 64 = 8 over a length of 64.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::alpha, 0.05);
    f.line(2); PresetReal(f, mv::top_width, 64.0);
    f.line(3); PresetReal(f, mv::bottom_width, 72.0);
    f.line(4); PresetReal(f, mv::light_length, 64.0);
    return result;
}

// o_Block_Water
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetBool(f, mv::is_foreground, true);
    return result;
}

// o_interact_area_door
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_6_PreCreate(QVL_PARAMS) {
    // The way back to room 5. The target 928, 548 lies inside camera 1 of that room (0 to 1536 by
    // 432 to 648) but left of camera 5, which begins at 950. FIRST_CAMERA therefore has to stay 1
    // unless the target point moves too.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_6_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::ROOM_TO, 5.0);
    f.line(2); PresetReal(f, mv::X_TO, 928.0);
    f.line(3); PresetReal(f, mv::Y_TO, 548.0);
    f.line(4); PresetString(f, mv::TRANSITION, "TOP");
    f.line(5); PresetReal(f, mv::FIRST_CAMERA, 1.0);
    return result;
}

// o_NPC_Vaviv
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_8_PreCreate(QVL_PARAMS) {
    // The start state is preset before the Create event, whereas instance 9 has its state written
    // by a creation code, which GameMaker runs after that event. Nothing here tests event flag
    // [1][7], unlike the creation codes of instances 7 and 9.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::START_STATE, 4LL);
    f.line(2); PresetBool(f, mv::IS_PLAYER, true);
    return result;
}
