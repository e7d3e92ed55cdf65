// Room r_Limbo_Intro_00 (room 37): the pre-create codes of its placed instances, written by
// tools/roomcode/gen_room_code.py from game/rooms/room_codes.json; change the table, not this file.
#include "rooms/room_presets.h"

// o_rm_init
RValue* qvl_RoomCC_r_Limbo_Intro_00_0_PreCreate(QVL_PARAMS) {
    // The last argument declares no parameters, so Default, whose index must stay below that
    // count, has nothing it may be used on here. The presets take constants only, so none depends
    // on one above it, and result goes back without a value written here.
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_0_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetString(f, mv::area_footstep_snd, "gravel");
    f.line(2); PresetReal(f, mv::first_camera, 0.0);
    f.line(3); PresetReal(f, mv::tl_main_alt_rate, 0.0);
    // The index goes through the integer preset and the mix below through the real one, so 7LL and
    // 1.0 are not interchangeable spellings.
    f.line(4); PresetInt64(f, mv::LUT_index, 7LL);
    f.line(5); PresetReal(f, mv::LUT_mix, 1.0);
    // Index and base are two separate members that happen to hold 63 together; changing one leaves
    // the other behind.
    f.line(6); PresetInt64(f, mv::tl_colormap_index, 63LL);
    f.line(7); PresetInt64(f, mv::tl_colormap_base, 63LL);
    f.line(8); PresetReal(f, mv::area_song, 1.0);
    f.line(9); PresetReal(f, mv::zone_id, -1.0);
    f.line(10); PresetReal(f, mv::area_id, -1.0);
    f.line(11); PresetReal(f, mv::area_darkness, 16.6);
    f.line(12); PresetReal(f, mv::area_saturation, -0.5);
    f.line(13); PresetReal(f, mv::song_speed, 0.66);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Limbo_Intro_00_1_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_1_PreCreate", self, other, result, argc, args, 0);
    // Just RIGHT is preset, so this code leaves camera_id and the other three edges as it finds
    // them, while instance 7 gives all five.
    f.line(1); PresetReal(f, mv::RIGHT, 576.0);
    return result;
}

// o_rm_particle_system
RValue* qvl_RoomCC_r_Limbo_Intro_00_2_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_2_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::particle_system_name, 1LL);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_Limbo_Intro_00_3_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_3_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::event_id, 22LL);
    // The act is 11 for all four event triggers of this room; what tells them apart is event_id:
    // 22, 24, 30 and 33.
    f.line(2); PresetInt64(f, mv::act_id, 11LL);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_Limbo_Intro_00_4_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_4_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::event_id, 24LL);
    f.line(2); PresetInt64(f, mv::act_id, 11LL);
    return result;
}

// o_tgr_rmchange_ver
RValue* qvl_RoomCC_r_Limbo_Intro_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::transition_speed, 0.33);
    // Top 0 and bottom 1 pair with first_camera 0 on the o_rm_init instance and camera_id 1 on
    // instance 7.
    f.line(2); PresetReal(f, mv::camera_id_top, 0.0);
    f.line(3); PresetReal(f, mv::camera_id_bottom, 1.0);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_Limbo_Intro_00_6_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_6_PreCreate", self, other, result, argc, args, 0);
    // Step numbers count within one function, so step 1 is the act here but the event in instances
    // 3 and 4.
    f.line(1); PresetInt64(f, mv::act_id, 11LL);
    f.line(2); PresetInt64(f, mv::event_id, 30LL);
    return result;
}

// o_rm_camera_view
RValue* qvl_RoomCC_r_Limbo_Intro_00_7_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_7_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetReal(f, mv::camera_id, 1.0);
    // The edges lie 192 apart across (576 - 384) and 216 apart down (432 - 216).
    f.line(2); PresetReal(f, mv::LEFT, 384.0);
    f.line(3); PresetReal(f, mv::RIGHT, 576.0);
    f.line(4); PresetReal(f, mv::TOP, 216.0);
    f.line(5); PresetReal(f, mv::BOTTOM, 432.0);
    // This writes the view instance's own area_darkness; the 16.6 on the o_rm_init instance is a
    // separate copy of the same member name.
    f.line(6); PresetReal(f, mv::area_darkness, 100.0);
    return result;
}

// o_tgr_event
RValue* qvl_RoomCC_r_Limbo_Intro_00_8_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_8_PreCreate", self, other, result, argc, args, 0);
    f.line(1); PresetInt64(f, mv::act_id, 11LL);
    f.line(2); PresetInt64(f, mv::event_id, 33LL);
    return result;
}

// o_tgr_info
RValue* qvl_RoomCC_r_Limbo_Intro_00_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_10_PreCreate", self, other, result, argc, args, 0);
    // The braces make this an array with the single element 0, not the number 0. The function
    // number skips 9 because that instance has a Create code instead, in
    // r_Limbo_Intro_00_create.cpp.
    f.line(1); PresetInt64Array(f, mv::msg_keys, {0LL});
    f.line(2); PresetString(f, mv::msg_id, "UI_TUTORIAL_00_GP");
    return result;
}
