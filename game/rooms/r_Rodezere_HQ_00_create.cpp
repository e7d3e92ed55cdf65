// Room r_Rodezere_HQ_00: the creation code of its placed instances (written by hand; the
// pre-create codes are generated into r_Rodezere_HQ_00.cpp).
#include "rooms/room_presets.h"

// Instance 57 is drawn just behind the hall's front scenery.
RValue* qvl_RoomCC_r_Rodezere_HQ_00_57_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Rodezere_HQ_00_57_Create", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::depth, Local(-55.0));
    return result;
}
