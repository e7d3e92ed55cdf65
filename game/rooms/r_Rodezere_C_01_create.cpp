// Room r_Rodezere_C_01: the creation codes of its placed instances (written by hand; the
// pre-create codes are generated into r_Rodezere_C_01.cpp). The tutorial's instances go once event
// flag [1][1] is true: the tutorial is over.
#include "rooms/room_presets.h"

// The instance numbers in these creation codes (18, 20, 23, 26, 30, 32, 33) are the ones the
// pre-create codes skip, so no instance has both.
RValue* qvl_RoomCC_r_Rodezere_C_01_18_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_18_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    // SetBool fills the local and hands it on as the value the flag is compared with. The returned
    // bool is dropped because nothing follows; a statement added after this call should first test
    // it and return early, as instance 9 of r_Rodezere_C_00 does.
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_01_20_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_20_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

// Instance 23 is placed unseen.
RValue* qvl_RoomCC_r_Rodezere_C_01_23_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_23_Create", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    // Written straight to the instance with no flag test, so this one is hidden on each creation
    // but not removed, unlike its neighbours here.
    Member_Set(f.self, mv::visible, SetBool(no, false));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_01_26_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_26_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_01_30_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_30_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_01_32_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_32_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_01_33_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_01_33_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    // Same pair 1, 1 as the other removals, so one flag clears them all together.
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}
