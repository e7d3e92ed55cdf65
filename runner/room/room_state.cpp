/*
 * Defines the globals behind the running room, the pending room change and the carried persistent
 * instances, and returns them to "no game running"; g_GuiDisplay is put back inside
 * Room_ResetTable.
 */
#include "room/room_state.h"

#include "object/collision_tree.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_table.h"
#include "run/pending_lists.h"

CRoom* g_CurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = -1;
int32_t RoomChangeCode = -1;
std::vector<CInstance*> g_PersistentInstances;
std::vector<std::unique_ptr<std::string>> g_PersistentLayerNames;
int32_t g_PersistentCount = 0;
GuiDisplaySettings g_GuiDisplay;

void Room_ResetAll() {
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    RoomChangeCode = -1;
    // The vector holds plain pointers, so clearing it destroys no instance.
    g_PersistentInstances.clear();
    g_PersistentLayerNames.clear();
    g_PersistentCount = 0;
    g_InstanceDeletedCount = 0;
    Room_ResetTable();
    Header_Reset();
    Run_ClearPendingLists();
    ActivationChangeList.Clear();
    Collision_FreeAll();
    CameraManager().DestroyAll();
}
