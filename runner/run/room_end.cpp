// Ending a room: its end events (and the game-end events at the end of the game), the
// carry of its persistent instances, and then either keeping the room for the next visit
// (a persistent room) or freeing it.
#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "graphics/effect_manager.h"
#include "io/virtual_keys.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "option/header.h"
#include "particle/particle_layer.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_objects.h"
#include "room/room_state.h"
#include "run/pending_lists.h"
#include "run/persistent_carry.h"
#include "run/room_flow.h"

// The cameras of the room's views are kept with a persistent room and dropped with any
// other; then the camera manager ends the room.
static void EndRoomCameras(CRoom* room) {
    for (const RoomView& view : room->views) {
        if (view.cameraId == -1) continue;
        if (CCamera* camera = CameraManager().GetCamera(view.cameraId); camera != nullptr)
            camera->SetPersistentRoom(room->persistent);
    }
    if (Header_IsNewerRuntime()) CameraManager().EndRoom();
}

static void SettleInstances(CRoom* room) {
    UpdateActiveLists();
    room->RemoveMarkedInstances(true);
}

// Room End (and with gameEnd Game End and the persistent instances' Clean Up). The pending
// change is set aside meanwhile, so these events are not suppressed by it.
static void RunEndEvents(CRoom* room, bool gameEnd) {
    const int32_t pending = RoomChangeCode;
    RoomChangeCode = -1;
    try {
        Effects_CallLayerCallbacks("room_end", room, false);
        Room_PerformEventAll(EVENT_TYPE_OTHER, 5);
        SettleInstances(room);
        if (gameEnd) {
            Room_PerformEventAll(EVENT_TYPE_OTHER, 3);
            room->CleanUpPersistentInstances();
            SettleInstances(room);
        }
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
    RoomChangeCode = pending;
}

// A persistent room kept for the next visit: the instances that stay in it leave their
// objects' lists, their layers (keeping the layer id for the return) and the id map.
static void KeepRoom(CRoom* room) {
    constexpr uint32_t kMask = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT |
                               INSTANCE_FLAG_DESTROY_PENDING;
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next) {
        if ((i->instanceFlags & kMask) != 0) continue;
        RoomObject_RemoveInstance(i);
        const int32_t layerId = i->layerId;
        Layer_RemoveInstance(room, i);
        i->layerId = layerId;
        Instance_Unregister(i);
    }
    Layer_EndRoom(room);
    Collision_ResetTree();
}

void EndRoom(bool gameEnd) {
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    EndRoomCameras(room);
    SettleInstances(room);
    RunEndEvents(room, gameEnd);
    ParticleSystem_RoomEnd();
    VirtualKeys_Clear();
    Run_FlushActivationChanges();
    Carry_Collect(room);
    if (room->persistent)
        for (int32_t i = 0; i < g_PersistentCount; ++i) room->DetachInstance(g_PersistentInstances[i]);
    SettleInstances(room);
    Instance_MarkCachedListsStale();
    if (room->persistent) {
        KeepRoom(room);
    } else {
        Layer_EndRoom(room);
        room->Free();
        // The slot is emptied (and the room deleted) only when it holds this room.
        const auto index = static_cast<size_t>(g_CurrentRoomIndex);
        if (g_CurrentRoomIndex >= 0 && index < g_LiveRooms.size() && g_LiveRooms[index].get() == room)
            g_LiveRooms[index].reset();
        // Nothing may reach the freed room before the next one starts.
        g_CurrentRoom = nullptr;
    }
    ActivationChangeList.Clear();
}
