#include "run/persistent_carry.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "code/gc.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "option/header.h"
#include "physics/physics_world.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_objects.h"
#include "room/room_state.h"
#include "run/room_flow.h"

// The carry starts every room end with room for this many instances.
constexpr size_t kCarryInitialCapacity = 10;

// The name of the layer the instance is on, for the next room to find by name: none when
// the instance is on no layer or on one made at run time for a depth.
static std::unique_ptr<std::string> CarriedLayerName(CRoom* room, const CInstance* instance) {
    if (instance->layerId == -1) return nullptr;
    const CLayer* layer = Layer_GetFromID(room, instance->layerId);
    if (layer == nullptr || layer->dynamic || layer->name == nullptr) return nullptr;
    return std::make_unique<std::string>(layer->name);
}

static void Carry_Reset() {
    g_PersistentInstances.clear();
    g_PersistentLayerNames.clear();
    g_PersistentCount = 0;
}

void Carry_Collect(CRoom* room) {
    Carry_Reset();
    g_PersistentInstances.reserve(kCarryInitialCapacity);
    g_PersistentLayerNames.reserve(kCarryInitialCapacity);
    if (room == nullptr) return;
    constexpr uint32_t kMask = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_PERSISTENT |
                               INSTANCE_FLAG_DESTROY_PENDING;
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next) {
        PhysicsBody_Release(i);
        if ((i->instanceFlags & kMask) != INSTANCE_FLAG_PERSISTENT) continue;
        g_PersistentInstances.push_back(i);
        g_PersistentLayerNames.push_back(CarriedLayerName(room, i));
    }
    g_PersistentCount = static_cast<int32_t>(g_PersistentInstances.size());
}

// The id of the layer a carried instance goes on: the room's layer of the carried name
// (made at the instance's depth when the room lacks it), -1 without a name.
static int32_t CarriedLayerId(CRoom* room, const CInstance* instance, const std::string* name) {
    if (name == nullptr) return -1;
    CLayer* layer = Layer_GetFromName(room, name->c_str());
    if (layer == nullptr) layer = Layer_Create(room, Room_TruncateToInt32(instance->depth), name->c_str());
    return layer != nullptr ? layer->id : -1;
}

// One carried instance joins room. A placed instance with the same id was never made
// (building the room skips the carried ids), so the carried instance stands in its place
// with its own state and gets no creation events.
static void PlaceCarried(CRoom* room, CInstance* c, const std::string* layerName) {
    const int32_t layerId = CarriedLayerId(room, c, layerName);
    RoomObject_AddInstance(c);
    c->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    c->MarkCollisionDirty();
    CLayerElement* placed = room->layers.instanceMap.Find(c->id);
    if (placed != nullptr) Layer_DeleteElement(room, placed->id, false, false);
    c->AttachPhysics(room);
    room->activeList.Append(c);
    Instance_Register(c);
    c->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_ON_LAYER);
    c->layerId = layerId;
    Layer_AddInstance(room, c);
    if (const CLayer* layer = Layer_GetFromID(room, layerId); layer != nullptr)
        c->depth = static_cast<float>(layer->depth);
    c->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_IN_COLLISION_TREE);
    c->instanceFlags |= INSTANCE_FLAG_REPLACED;
    RoomObject_InheritTreeMark(c);
}

void Carry_PlaceInto(CRoom* room) {
    const auto count =
        std::min(static_cast<size_t>(std::max(g_PersistentCount, 0)), g_PersistentInstances.size());
    for (size_t i = 0; i < count; ++i) {
        CInstance* c = g_PersistentInstances[i];
        if (c == nullptr) continue;
        const std::string* name =
            i < g_PersistentLayerNames.size() ? g_PersistentLayerNames[i].get() : nullptr;
        if (room != nullptr) PlaceCarried(room, c, name);
        g_PersistentInstances[i] = nullptr;
    }
    Carry_Reset();
    g_PersistentInstances.shrink_to_fit();
    g_PersistentLayerNames.shrink_to_fit();
}

// Whether the collector's object table still holds the instance.
static bool StillRegistered(const CInstance* instance) {
    return instance->tableIndex >= 0 && GCObjectTable_Get(instance->tableIndex) == instance;
}

void Carry_Drop() {
    for (CInstance* c : g_PersistentInstances) {
        if (c == nullptr) continue;
        Instance_Unregister(c);
        if (GC_IsOn()) {
            c->ReleaseParts();
            GCContainer_Remove(c);
        } else if (StillRegistered(c)) {
            Instance_Destroy(c);
        }
    }
    Carry_Reset();
}

void Carry_FreeAll() {
    for (CInstance* c : g_PersistentInstances) {
        if (c == nullptr || !StillRegistered(c)) continue;
        GCContainer_Remove(c);
        Instance_Destroy(c);
    }
    Carry_Reset();
    g_PersistentInstances.shrink_to_fit();
    g_PersistentLayerNames.shrink_to_fit();
}
