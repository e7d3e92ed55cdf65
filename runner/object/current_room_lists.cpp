/*
 * Reads the running room's lists and persistence through g_CurrentRoom, fetched afresh on each
 * call, so nothing is cached across a room change.
 */
#include "object/current_room_lists.h"

#include "room/room.h"
#include "room/room_state.h"

CInstance* CurrentRoom_FirstActive() {
    return g_CurrentRoom != nullptr ? g_CurrentRoom->activeList.first : nullptr;
}

CInstance* CurrentRoom_FirstDeactivated() {
    return g_CurrentRoom != nullptr ? g_CurrentRoom->deactivatedList.first : nullptr;
}

bool CurrentRoom_IsPersistent() {
    // The null test must stay first, since && then skips the member read.
    return g_CurrentRoom != nullptr && g_CurrentRoom->persistent;
}
