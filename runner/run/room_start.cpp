// Starting a room: its run-time copy built from the stored definition (or a persistent
// room taken back), the carried persistent instances put back, then the creation pass,
// Game Start, the room's creation code and Room Start, in that order.
#include <algorithm>

#include "code/code.h"
#include "code/compiled_support.h"
#include "code/console.h"
#include "code/error_report.h"
#include "code/exception_unhandled.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "debug/debug_messages.h"
#include "graphics/draw_room.h"
#include "graphics/effect_manager.h"
#include "graphics_api/device_texture.h"
#include "io/input_state.h"
#include "loader/reference_chunks.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "option/header.h"
#include "particle/particle_effects.h"
#include "particle/particle_layer.h"
#include "platform/memory_manager.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_objects.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/pending_lists.h"
#include "run/persistent_carry.h"
#include "run/room_flow.h"

// Runs a code record on self (as self and other); a script error that nothing catches ends
// the game through the uncaught-exception path instead of unwinding the room start.
static void RunCodeChecked(QBObjectBase* self, CCode* code) {
    if (code == nullptr) return;
    Local result;
    try {
        Code_ExecuteChecked(self, self, code, &result.v, 0);
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

// A whole-room event (Game Start, Room Start); a script error that nothing catches ends
// the game through the uncaught-exception path.
static void PerformForRoom(int32_t subtype) {
    try {
        Room_PerformEventAll(EVENT_TYPE_OTHER, subtype);
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

// The pending lists and the removal of destroyed instances, after each group of events.
static void SettleInstances(CRoom* room) {
    UpdateActiveLists();
    room->RemoveMarkedInstances(false);
}

// A persistent room visited again: its instances rejoin their objects, the id map, the
// room's physics world and the collision tree.
static void RejoinKeptInstances(CRoom* room) {
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next) {
        RoomObject_AddInstance(i);
        i->AttachPhysics(room);
        Instance_Register(i);
        i->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_IN_COLLISION_TREE);
        Collision_AddInstance(i);
    }
    for (CInstance* i = room->deactivatedList.first; i != nullptr; i = i->next) {
        i->AttachPhysics(room);
        i->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_IN_COLLISION_TREE);
    }
    Collision_RebuildTree(false);
}

// The creation pass over the placed instances, in the order the room lists them.
static void RunCreationPass(CRoom* room) {
    // Creation code may add instances to the room: walk a copy of the ids.
    const std::vector<int32_t> ids = room->createdIds;
    for (int32_t id : ids) {
        CInstance* i = Instance_FindById(id);
        if (i == nullptr) continue;
        if ((i->instanceFlags & INSTANCE_FLAG_REPLACED) != 0) {
            i->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_REPLACED);
            continue;
        }
        if ((i->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING)) != 0) continue;
        Instance_PerformEvent(i, i, EVENT_TYPE_PRE_CREATE, 0);
        RunCodeChecked(i, i->preCreateCode);
        Instance_PerformEvent(i, i, EVENT_TYPE_CREATE, 0);
        RunCodeChecked(i, i->creationCode);
        i->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    room->createdIds.clear();
    room->createdIds.shrink_to_fit();
}

// The room's creation code, run with a fresh struct as self and other while the current
// event reads as room creation code (object -1, type -2, number -1).
static void RunRoomCreationCode(CRoom* room, int32_t index) {
    const uint32_t slots =
        static_cast<uint32_t>(std::max({VARI_GetGlobalCount(), VARI_GetInstanceCount(), 0}));
    QBObjectBase* self = Object_Alloc(slots, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    const CurrentEventValues savedEvent = CurrentEvent;
    EventContext& context = Event_Context();
    const EventContext savedContext = context;
    CurrentEvent = CurrentEventValues{EVENT_TYPE_ROOM_CREATION, -1, -1};
    context.type = EVENT_TYPE_ROOM_CREATION;
    context.subtype = -1;
    context.objectIndex = -1;
    context.roomIndex = index;
    RunCodeChecked(self, room->creationCode);
    CurrentEvent = savedEvent;
    context = savedContext;
}

// Builds room index afresh from its stored definition into its live slot.
static CRoom* BuildRoom(int32_t index) {
    g_LiveRooms[static_cast<size_t>(index)] = std::make_unique<CRoom>();
    CRoom* room = g_LiveRooms[static_cast<size_t>(index)].get();
    g_CurrentRoom = room;
    room->CopyFrom(Room_Find(index), false, true);
    return room;
}

void StartRoom(int32_t index, bool first) {
    RoomChangeCode = -1;
    if (first) IO_Clear();
    Effect_Clear();
    if (!Room_Exists(index)) {
        // A room that does not exist is never started; without a room the game cannot
        // go on, so it ends after this frame.
        DebugConsole_Printf("Unable to start room %d: no room has that index\n", index);
        g_CurrentRoom = nullptr;
        g_CurrentRoomIndex = -1;
        RoomChangeCode = -400;
        return;
    }
    if (static_cast<size_t>(index) >= g_LiveRooms.size()) g_LiveRooms.resize(static_cast<size_t>(index) + 1);
    g_CurrentRoomIndex = index;
    g_CurrentRoom = g_LiveRooms[static_cast<size_t>(index)].get();
    const bool revisit = g_CurrentRoom != nullptr;
    CRoom* room = revisit ? g_CurrentRoom : BuildRoom(index);
    if (revisit) RejoinKeptInstances(room);
    if (Collision_TreeHeight() == 0) Collision_RebuildTree(false);
    if (Header_IsNewerRuntime()) CameraManager().StartRoom();
    Layer_PrepareRoom(room);
    ParticleSystem_RoomStart();
    Room_UpdateScreenSize(room, GR_D3D_MaxTextureSize(), GR_D3D_MaxTextureSize());
    Carry_PlaceInto(room);
    if (!revisit) RunCreationPass(room);
    SettleInstances(room);
    g_PersistentCount = 0;
    if (first) {
        PerformForRoom(2);  // Game Start
        SettleInstances(room);
    }
    if (!revisit && room->creationCode != nullptr) RunRoomCreationCode(room, index);
    PerformForRoom(4);  // Room Start
    Effects_CallLayerCallbacks("room_start", room, false);
    SettleInstances(room);
}

void SwitchRoom(int32_t index) {
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Room switch from %s to %s", Room_GetName(g_CurrentRoomIndex),
                      Room_GetName(index));
    MemoryManager::LogEvent("SwitchRoom to %s", Room_GetName(index));
    EndRoom(false);
    StartRoom(index, false);
}
