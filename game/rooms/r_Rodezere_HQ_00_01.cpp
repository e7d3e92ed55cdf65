// Room r_Rodezere_HQ_00_01 (room 36): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_01_0_PreCreate(QVL_PARAMS) {
    // This runs before the instance's own Create event, so the members written here are already in
    // place when Create reads them. Each f.line call comes right before the write it numbers, so
    // the two must stay together when a statement moves. result goes back to the caller without
    // being written in this function.
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_01_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 84.0);
    f.line(2); PresetReal(f, mv::pos_y_offset, -0.025);
    f.line(3); PresetReal(f, mv::pos_x, -8.0);
    // The zero is written out, so the instance does not depend on whatever value the object would
    // supply. bg_layer is left alone here, unlike instances 2 and 3, which take layers 1 and 2.
    f.line(4); PresetReal(f, mv::pos_x_offset, 0.0);
    return result;
}

// o_rm_init
RValue* qvl_RoomCC_r_Rodezere_HQ_00_01_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_01_1_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::first_camera, 0.0);
    f.line(2); PresetReal(f, mv::area_bloom, 33.0);
    f.line(3); PresetReal(f, mv::map_cell_x, 13.0);
    f.line(4); PresetReal(f, mv::map_cell_y, 30.0);
    // LUT_index goes in as a 64-bit integer while the other numbers in this function are reals, so
    // code that tests the value's type sees a different kind here.
    f.line(5); PresetInt64(f, mv::LUT_index, 5LL);
    f.line(6); PresetReal(f, mv::LUT_mix, 0.5);
    f.line(7); PresetReal(f, mv::area_darkness, 45.0);
    f.line(8); PresetReal(f, mv::area_depth, 1.0);
    f.line(9); PresetReal(f, mv::zone_id, -1.0);
    f.line(10); PresetReal(f, mv::area_id, -1.0);
    // Rooms that turn tl_autotile off, as this one does, give no tl_main; rooms 6, 7, 15 and 18
    // give tl_main and leave tl_autotile alone.
    f.line(11); PresetBool(f, mv::tl_autotile, false);
    f.line(12); PresetReal(f, mv::tl_main_alt_rate, 0.0);
    f.line(13); PresetString(f, mv::area_footstep_snd, "tiles");
    f.line(14); PresetReal(f, mv::area_song, 6.0);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_01_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_01_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 82.0);
    f.line(2); PresetReal(f, mv::bg_layer, 1.0);
    f.line(3); PresetReal(f, mv::pos_y_offset, -0.05);
    f.line(4); PresetReal(f, mv::pos_y, 112.0);
    f.line(5); PresetBool(f, mv::fill_y, true);
    f.line(6); PresetReal(f, mv::pos_x_offset, -0.025);
    return result;
}

// o_rm_background
RValue* qvl_RoomCC_r_Rodezere_HQ_00_01_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_01_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::bg_name, 83.0);
    f.line(2); PresetBool(f, mv::tiled_y, true);
    f.line(3); PresetReal(f, mv::pos_x_offset, -0.05);
    f.line(4); PresetReal(f, mv::bg_layer, 2.0);
    return result;
}
