// Room r_Rodezere_C_03: the creation codes of its placed instances (written by hand; the
// pre-create codes are generated into r_Rodezere_C_03.cpp). The tutorial's instances go once event
// flag [1][1] is true: the tutorial is over.
#include "rooms/room_presets.h"

RValue* qvl_RoomCC_r_Rodezere_C_03_12_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_12_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}

// Instance 15, an enemy: it sees and strikes from afar and keeps to its ledge, until the
// tutorial is over.
RValue* qvl_RoomCC_r_Rodezere_C_03_15_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_03_15_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Member_Set(f.self, mv::view_ratio, Local(232.0));
    f.line(2);
    Member_Set(f.self, mv::atk_ratio, Local(200.0));
    f.line(3);
    Member_Set(f.self, mv::stop_at_no_floor, SetBool(yes, true));
    f.line(4);
    RemovedByFlag(f, 1, 1, yes);
    return result;
}
