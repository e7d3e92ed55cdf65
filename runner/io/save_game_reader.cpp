// Reading a checked saved state into the running game: the header's values, the globals,
// the cameras, the live rooms (the running world is replaced) and the input record.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "code/gc.h"
#include "code/object_container.h"
#include "code/value_serialise.h"
#include "graphics/draw_room.h"
#include "graphics_api/device_texture.h"
#include "io/input_save.h"
#include "io/save_game.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/layer_saved_io.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "room/tile_id.h"
#include "run/frame_loop.h"
#include "run/room_flow.h"
#include "run/window_proc.h"
#include "variable/global_variables.h"

namespace {

bool ReadHeader(IBuffer* buffer, int32_t* currentRoom) {
    SavedReader r(buffer);
    if (r.S32() != kSaveGameTag || !r.ok()) return false;
    g_Caption.gameId = r.S32();
    *currentRoom = r.S32();
    RoomChangeCode = r.S32();
    g_TransitionKind = r.S32();
    g_Caption.score = r.S32();
    g_Caption.showScore = r.Bool();
    g_Caption.captionSwitchA = r.Bool();
    g_Caption.scoreCaption = r.Str();
    g_Caption.lives = r.S32();
    g_Caption.showLives = r.Bool();
    g_Caption.livesCaption = r.Str();
    g_Caption.health = r.F64();
    g_Caption.showHealth = r.Bool();
    g_Caption.healthCaption = r.Str();
    g_CursorSprite = r.S32();
    g_FrameCount = r.S32();
    g_DrawingEnabled = r.Bool();
    return r.ok();
}

// Instances the live rooms hold in their lists: those rooms release them when dropped.
std::unordered_set<const CInstance*> InstancesOfLiveRooms() {
    std::unordered_set<const CInstance*> held;
    for (const std::unique_ptr<CRoom>& room : g_LiveRooms) {
        if (room == nullptr) continue;
        for (const InstanceList* list : {&room->activeList, &room->deactivatedList})
            for (const CInstance* i = list->first; i != nullptr; i = i->next) held.insert(i);
    }
    return held;
}

// Empties the instance-id map. What the running room's lists held has left it already; an
// instance still in it is in no list of that room and would keep its id alive in the
// loaded world. One that another live room holds goes when that room is dropped below;
// any other is released here as a room releases its instances.
void EmptyInstanceMap(CRoom* running) {
    const std::unordered_set<const CInstance*> held = InstancesOfLiveRooms();
    for (CInstance* instance : Instance_TakeAll()) {
        if (held.contains(instance)) continue;
        if (running != nullptr) Layer_RemoveInstance(running, instance);
        instance->ReleaseParts();
        if (GC_IsOn()) {
            GCContainer_Remove(instance);
        } else {
            Instance_Destroy(instance);
        }
    }
}

// The running room's instances are freed (no event runs: the world is being replaced, not
// played), then the room itself is dropped as the current room. Every object's instance
// lists are emptied first, all at once: the instances then leave no list one by one.
void FreeRunningRoom() {
    Object_ClearAllInstanceLists();
    if (g_CurrentRoom != nullptr) {
        g_CurrentRoom->FreeActiveInstances();
        g_CurrentRoom->FreeDeactivatedInstances();
    }
    EmptyInstanceMap(g_CurrentRoom);
    g_CurrentRoom = nullptr;
    // Destroyed instances awaiting removal went with their room.
    g_InstanceDeletedCount = 0;
    Collision_ResetTree();
}

// Empties live slot index: the room there is cleared and deleted.
void DropRoom(int32_t index) {
    std::unique_ptr<CRoom>& slot = g_LiveRooms[static_cast<size_t>(index)];
    if (slot == nullptr) return;
    // Its view cameras were replaced with the camera table already.
    if (Header_IsNewerRuntime())
        for (RoomView& view : slot->views) view.cameraId = -1;
    slot->Clear();
    slot.reset();
}

// The loaded running room's instances (already in the instance-id map and on their layers)
// join the collision tree, as a room start would have put them.
void SettleRunningRoom() {
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next) Collision_AddInstance(i);
    Collision_RebuildTree(false);
    CameraManager().RefreshViewSlots();
    // The screen and application surface take the loaded room's size, as a room start gives.
    Room_UpdateScreenSize(g_CurrentRoom, GR_D3D_MaxTextureSize(), GR_D3D_MaxTextureSize());
}

// Ids are never handed out twice: a counter saved below a loaded instance's id (a damaged
// or edited save) is raised to it.
void KeepIdsUnique() {
    int32_t highest = InstanceIdCounter;
    for (const std::unique_ptr<CRoom>& room : g_LiveRooms) {
        if (room == nullptr) continue;
        for (const InstanceList* list : {&room->activeList, &room->deactivatedList})
            for (const CInstance* i = list->first; i != nullptr; i = i->next)
                highest = std::max(highest, i->id);
    }
    Instance_SetIdCounter(highest);
}

bool ReadRooms(IBuffer* buffer, int32_t currentRoom) {
    FreeRunningRoom();
    SavedReader r(buffer);
    const int32_t count = r.S32();
    const int32_t lastId = r.S32();
    const int32_t lastTileId = r.S32();
    if (!r.ok() || !r.Fits(count, 4)) return false;
    Instance_SetIdCounter(lastId);
    Tile_SetNextId(lastTileId);
    for (int32_t i = count; i < static_cast<int32_t>(g_LiveRooms.size()); ++i) DropRoom(i);
    g_LiveRooms.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        DropRoom(i);
        if (!r.Bool()) {
            if (!r.ok()) return false;
            continue;
        }
        auto room = std::make_unique<CRoom>();
        // The stored room's name and definition stay the room's own.
        if (const CRoom* stored = Room_Find(i); stored != nullptr) {
            room->name = stored->name;
            room->definition = stored->definition;
        }
        const bool current = i == currentRoom;
        if (current) {
            g_CurrentRoom = room.get();
            g_CurrentRoomIndex = i;
        }
        g_LiveRooms[static_cast<size_t>(i)] = std::move(room);
        if (!g_LiveRooms[static_cast<size_t>(i)]->Deserialise(buffer, current)) return false;
    }
    if (g_CurrentRoom == nullptr) return false;
    SettleRunningRoom();
    KeepIdsUnique();
    return true;
}

}  // namespace

bool LoadGame_ReadState(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    int32_t currentRoom = -1;
    return ReadHeader(buffer, &currentRoom) && Globals_ReadFromBuffer(buffer) &&
           CameraManager().Deserialise(buffer) && ReadRooms(buffer, currentRoom) && IO_ReadState(buffer);
}
