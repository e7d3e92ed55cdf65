// Room r_Limbo_Intro_00: the creation code of its placed instances (written by hand; the
// pre-create codes are generated into r_Limbo_Intro_00.cpp).
#include "rooms/room_presets.h"

// Instance 9 belongs to the first visit: it goes once event flag [1][1] is true.
RValue* qvl_RoomCC_r_Limbo_Intro_00_9_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_9_Create", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    RemovedByFlag(f, 1, 1, SetBool(yes, true));
    return result;
}
