// Room r_Rodezere_C_00: the creation code of its placed instances (written by hand; the
// pre-create codes are generated into r_Rodezere_C_00.cpp).
#include "rooms/room_presets.h"

// Instance 9: until event flag [11][0] holds 1, scripted event 35 (the cutscene borders
// lift) runs 1.33 s after the room starts; once it does, the instance goes.
RValue* qvl_RoomCC_r_Rodezere_C_00_9_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_C_00_9_Create", self, other, result, argc, args, 0);
    f.line(1);
    bool removed = RemovedByFlag(f, 11, 0, Local(1.0));
    f.line(2);
    if (removed) return result;
    f.line(3);
    EventAfterSeconds(f, 35, 1.33);
    return result;
}
