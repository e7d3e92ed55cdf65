// Room r_Rodezere_HQ_00_00: the creation codes of its placed instances (written by hand; the
// pre-create codes are generated into r_Rodezere_HQ_00_00.cpp). Both go once event flag [1][7]
// holds 1; until then the room plays its scripted event 44 and its character walks in.
#include "rooms/room_presets.h"

// Instance 7: schedules scripted event 44 two and a third seconds after the room starts.
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_7_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_7_Create", self, other, result, argc, args, 0);
    f.line(1);
    if (RemovedByFlag(f, 1, 7, Local(1.0))) return result;
    f.line(2);
    EventAfterSeconds(f, 44, 2.33);
    return result;
}

// Instance 9, a character: it shows 192 pixels left of its place and walks to it (state 5).
RValue* qvl_RoomCC_r_Rodezere_HQ_00_00_9_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_00_9_Create", self, other, result, argc, args, 0);
    Local x, placed, state;
    f.line(1);
    RemovedByFlag(f, 1, 7, Local(1.0));
    f.line(2);
    Member_Get(f.self, mv::x, x);
    Sub(x, x, Local(192.0));
    Member_Set(f.self, mv::x, x);
    f.line(3);
    Member_Set(f.self, mv::state, Int64Value(state, 5));
    f.line(4);
    Member_Get(f.self, mv::xstart, placed);
    Member_Set(f.self, mv::xTo, placed);
    return result;
}
