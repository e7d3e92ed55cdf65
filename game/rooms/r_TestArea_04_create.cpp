// Room r_TestArea_04: the creation code of its placed instances (written by hand; the
// pre-create codes are generated into r_TestArea_04.cpp).
#include "rooms/room_presets.h"

// Instance 2 is there only for a player who walked in: when the game starts in this room
// (no previous room) it goes at once.
RValue* qvl_RoomCC_r_TestArea_04_2_Create(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_TestArea_04_2_Create", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    f.line(2);
    if (!CameFrom(-4.0)) return result;
    f.line(3);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
