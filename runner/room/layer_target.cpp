/*
 * Keeps the target as an index and looks it up at each call, so an index that names no room falls
 * back to the current one.
 */
#include "room/layer_target.h"

#include "room/room_state.h"
#include "room/room_table.h"

namespace {
int32_t targetRoomIndex = -1;
}  // namespace

void Layer_SetTargetRoomIndex(int32_t index) {
    targetRoomIndex = index;
}

int32_t Layer_GetTargetRoomIndex() {
    return targetRoomIndex;
}

CRoom* Layer_GetTargetRoom() {
    if (targetRoomIndex != -1)
        if (CRoom* room = Room_Find(targetRoomIndex)) return room;
    return g_CurrentRoom;
}
