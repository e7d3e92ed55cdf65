// Room r_TestArea_01: the creation code of its placed instances (written by hand; the
// pre-create codes are generated into r_TestArea_01.cpp).
#include "rooms/room_presets.h"

// Instance 33, a moving platform: coming from r_TestArea_04 (room 29) it waits at the top of
// its shaft, at y 24, and rises slowly.
RValue* qvl_RoomCC_r_TestArea_01_33_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_01_33_Create", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    f.line(2);
    if (!CameFrom(29.0)) return result;
    f.line(3);
    Member_Set(f.self, mv::yspd_max, Local(0.75));
    f.line(4);
    Member_Set(f.self, mv::start_on_ride, SetBool(no, false));
    f.line(5);
    Member_Set(f.self, mv::y, Local(24.0));
    return result;
}
