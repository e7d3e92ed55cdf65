#pragma once

// The room flow's process-wide state put back to "no game running", for fixtures that run
// rooms through the real flow and must leave nothing for the next test.

#include "code/script_error.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance_id.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"

inline void RoomFlow_ResetState() {
    g_Running = false;
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    RoomChangeCode = -1;
    g_PersistentInstances.clear();
    g_PersistentLayerNames.clear();
    g_PersistentCount = 0;
    g_InstanceDeletedCount = 0;
    Room_ResetTable();
    Header_Reset();
    Instance_SetIdCounter(200000);
    Run_ClearPendingLists();
    ActivationChangeList.Clear();
    Collision_FreeAll();
    CameraManager().DestroyAll();
    EventDispatch_ResetForTest();
    Error_ResetStateForTest();
}
