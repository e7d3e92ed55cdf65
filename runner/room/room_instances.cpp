// The room's work on its instances while the game runs: creating and linking them,
// removing destroyed ones at the end of a phase, moving them between the active and
// deactivated lists, and releasing whole lists.
#include <vector>

#include "code/gc.h"
#include "code/object_container.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_guard.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_deferred_destroy.h"
#include "room/room_objects.h"
#include "run/pending_lists.h"

// The list that holds the instance: flag 0x80000 says which, whatever its deactivated bit
// says (that bit may change during a phase before the lists follow).
static InstanceList& ListOf(CRoom* room, const CInstance* instance) {
    return (instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0 ? room->deactivatedList
                                                                              : room->activeList;
}

// Unlinks the instance from the list that holds it; nothing when it is in neither (an
// instance already unlinked by another release path).
static void Unlink(CRoom* room, CInstance* instance) {
    InstanceList& list = ListOf(room, instance);
    if (list.Holds(instance)) list.Remove(instance);
}

// Steps shared by every way an instance joins the room: body, collector, list, id map,
// layer, collision tree.
static void LinkNewInstance(CRoom* room, CInstance* instance, CLayer* layer) {
    instance->CreatePhysicsBody(room);
    if (GC_IsOn()) GCContainer_Add(instance);
    room->activeList.Append(instance);
    Instance_Register(instance);
    if (layer != nullptr) {
        Layer_AddInstanceToLayer(room, layer, instance);
    } else {
        Layer_AddInstance(room, instance);
    }
    RoomObject_InheritTreeMark(instance);
    Collision_AddInstance(instance);
}

// The depth and layer forms are the script's ways to create: a managed object's instance
// is refused before anything is made while the rollback guard is raised.
CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
    if (Instance_RefuseManagedCreate(objectIndex)) return nullptr;
    auto* instance = new CInstance(x, y, Instance_NextId(), objectIndex, true);
    instance->depth = depth;
    LinkNewInstance(this, instance, nullptr);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex) {
    if (layer == nullptr || Instance_RefuseManagedCreate(objectIndex)) return nullptr;
    auto* instance = new CInstance(x, y, Instance_NextId(), objectIndex, true);
    instance->depth = static_cast<float>(layer->depth);
    LinkNewInstance(this, instance, layer);
    return instance;
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex) {
    auto* instance = new CInstance(x, y, Instance_NextId(), objectIndex, true);
    LinkNewInstance(this, instance, nullptr);
    return instance;
}

void CRoom::AddInstance(CInstance* instance) {
    if (instance != nullptr) LinkNewInstance(this, instance, nullptr);
}

// ---- Removal ----------------------------------------------------------------------------

void CRoom::RemoveInstance(CInstance* instance, bool releaseFromCollector) {
    if (instance == nullptr) return;
    Layer_RemoveInstance(this, instance);
    Instance_Unregister(instance);
    Unlink(this, instance);
    if (GC_IsOn()) {
        instance->ReleaseParts();
        if (releaseFromCollector) GCContainer_Remove(instance);
    } else {
        Instance_Destroy(instance);
    }
}

void CRoom::DetachInstance(CInstance* instance) {
    if (instance == nullptr) return;
    Layer_RemoveInstance(this, instance);
    Instance_Unregister(instance);
    instance->RemoveFromCollisionTree();
    Unlink(this, instance);
}

void CRoom::ForgetInstance(CInstance* instance) {
    if (instance == nullptr) return;
    Unlink(this, instance);
    GCContainer_Remove(instance);
}

void CRoom::RemoveMarkedInstances(bool includeCurrentFrame) {
    // Deferred destroys wait for a rollback session's confirmed frame; without a session
    // nothing is deferred and the waiting count stays 0.
    Room_DestroyDuePending(this, includeCurrentFrame);
    if (g_InstanceDeletedCount <= 0) {
        g_InstanceDeletedCount = 0;
        return;
    }
    const bool rebuild = g_InstanceDeletedCount > ROOM_TREE_REBUILD_THRESHOLD;
    if (rebuild) Collision_ResetTree();
    for (InstanceList* list : {&activeList, &deactivatedList}) {
        std::vector<CInstance*> marked;
        for (CInstance* i = list->first; i != nullptr; i = i->next)
            if ((i->instanceFlags & INSTANCE_FLAG_DELETED) != 0) marked.push_back(i);
        for (CInstance* i : marked) {
            DepthChangeList.Remove(i);
            RemoveInstance(i, true);
        }
    }
    if (rebuild) Collision_RebuildTree(false);
    g_InstanceDeletedCount = 0;
}

// ---- Activation -------------------------------------------------------------------------

void CRoom::UpdateActiveLists() {
    // Walk from snapshots: a moved instance goes to the other list's tail.
    std::vector<CInstance*> back;
    for (CInstance* i = deactivatedList.first; i != nullptr; i = i->next)
        if ((i->instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0) back.push_back(i);
    for (CInstance* i : back) {
        deactivatedList.Remove(i);
        activeList.Append(i);
        i->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_IN_DEACTIVATED_LIST);
        RoomObject_AddInstance(i);
        if ((i->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0) Layer_MoveInstanceElement(i, true);
    }
    std::vector<CInstance*> away;
    for (CInstance* i = activeList.first; i != nullptr; i = i->next)
        if ((i->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) away.push_back(i);
    for (CInstance* i : away) {
        activeList.Remove(i);
        deactivatedList.Append(i);
        RoomObject_RemoveInstance(i);
        i->instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
        if ((i->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0) Layer_MoveInstanceElement(i, false);
    }
}

// ---- Releasing whole lists --------------------------------------------------------------

// Releases one instance of a list being emptied: off its layer, out of the id map and
// the step's pending lists, unlinked, then released to the collector or deleted.
static void ReleaseFromList(CRoom* room, InstanceList& list, CInstance* instance) {
    Layer_RemoveInstance(room, instance);
    Instance_Unregister(instance);
    ActivationChangeList.Remove(instance);
    PendingObjectChangeList.Remove(instance);
    DepthChangeList.Remove(instance);
    list.Remove(instance);
    if (GC_IsOn()) {
        instance->ReleaseParts();
        GCContainer_Remove(instance);
    } else {
        Instance_Destroy(instance);
    }
}

void CRoom::FreeActiveInstances() {
    while (activeList.first != nullptr) ReleaseFromList(this, activeList, activeList.first);
    activeList.Reset();
}

void CRoom::FreeDeactivatedInstances() {
    while (deactivatedList.first != nullptr) ReleaseFromList(this, deactivatedList, deactivatedList.first);
    deactivatedList.Reset();
}

void CRoom::FreeManagedInstances() {
    std::vector<CInstance*> managed;
    for (CInstance* i = activeList.first; i != nullptr; i = i->next)
        if ((i->instanceFlags & INSTANCE_FLAG_MANAGED) != 0) managed.push_back(i);
    for (CInstance* i : managed) {
        i->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_PERSISTENT);
        ReleaseFromList(this, activeList, i);
    }
}

void CRoom::CleanUpPersistentInstances() {
    std::vector<CInstance*> persistent;
    for (CInstance* i = activeList.first; i != nullptr; i = i->next)
        if ((i->instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0) persistent.push_back(i);
    for (CInstance* i : persistent) Instance_PerformEvent(i, i, EVENT_TYPE_CLEAN_UP, 0);
}
