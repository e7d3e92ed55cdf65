// Room r_Rodezere_C_02: the creation codes of its placed instances (written by hand; the
// pre-create codes are generated into r_Rodezere_C_02.cpp). The tutorial's instances go once event
// flag [1][1] is true: the tutorial is over.
#include "rooms/room_presets.h"

RValue* qvl_RoomCC_r_Rodezere_C_02_12_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_02_12_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_02_14_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_02_14_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_02_18_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_02_18_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

RValue* qvl_RoomCC_r_Rodezere_C_02_19_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_02_19_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}
