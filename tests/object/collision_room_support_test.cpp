// The current room of the collision tests (see collision_test_support.h). No tests here:
// this unit only keeps the room's record apart from the object record.
#include "room/room.h"
#include "room/room_state.h"

namespace colltest {

void MakeRoom() {
    g_CurrentRoom = new CRoom();
}

void AppendActive(CInstance* instance) {
    g_CurrentRoom->activeList.Append(instance);
}

void AppendDeactivated(CInstance* instance) {
    g_CurrentRoom->deactivatedList.Append(instance);
}

void FreeRoom() {
    if (g_CurrentRoom == nullptr) return;
    g_CurrentRoom->activeList.Reset();
    g_CurrentRoom->deactivatedList.Reset();
    delete g_CurrentRoom;
    g_CurrentRoom = nullptr;
}

}  // namespace colltest
