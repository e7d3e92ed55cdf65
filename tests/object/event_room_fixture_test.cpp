// The room side of the dispatch tests' fixture (see event_test_support.h).
#include "room/room.h"

namespace evtest {

// The caller owns the returned room and ends it with TestRoom_Destroy.
CRoom* TestRoom_Create() {
    return new CRoom();
}

void TestRoom_Destroy(CRoom* room) {
    if (room == nullptr) return;
    room->activeList.Reset();
    room->deactivatedList.Reset();
    // Deletes the room on leaving the scope, after both lists were reset.
    std::unique_ptr<CRoom> owned(room);
}

void TestRoom_AppendActive(CRoom* room, CInstance* instance) {
    room->activeList.Append(instance);
}

// Moves only the list entry; this function itself leaves the instance's INSTANCE_FLAG_DEACTIVATED
// alone.
void TestRoom_MoveToDeactivated(CRoom* room, CInstance* instance) {
    room->activeList.Remove(instance);
    room->deactivatedList.Append(instance);
}

void TestRoom_SetPersistent(CRoom* room, bool persistent) {
    room->persistent = persistent;
}

}  // namespace evtest
