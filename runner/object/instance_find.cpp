// The target queries: instance_nearest, instance_furthest, instance_number and
// instance_find over the current room's instances.
#include <limits>

#include "code/object.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/instance_iterator.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

// Smallest instance id; below it a non-negative target is an object index.
static constexpr int32_t kFirstInstanceId = 100000;
static constexpr int32_t kTargetAll = -3;

// Neither deleted, deactivated nor waiting for a deferred destroy.
static bool Eligible(const CInstance* instance) {
    return (instance->instanceFlags & INSTANCE_SKIP_EVENTS) == 0;
}

// Whether the instance's object, or one of its ancestors, has index target.
static bool ObjectChainHas(const CInstance* instance, int32_t target) {
    if (instance->objectIndex == target) return true;
    return instance->object != nullptr && Object_IsAncestor(instance->object, target);
}

// Calls visit on each eligible instance of target in list order: the room's active list for
// all, the object's recursive list for an object index; nothing for anything else.
template <class Visit>
static void ForEachEligible(int32_t target, Visit visit) {
    if (target == kTargetAll) {
        for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
            if (Eligible(i)) visit(i);
        return;
    }
    if (target < 0 || target >= kFirstInstanceId) return;
    const CObjectKW* object = Object_FindRecord(target);
    if (object == nullptr) return;
    for (const SLinkedList::Node* n = object->recursiveInstances.First(); n != nullptr; n = n->next)
        if (n->instance != nullptr && Eligible(n->instance)) visit(n->instance);
}

// The instance whose squared distance from (x, y) beats the best so far under better,
// starting from start; ties keep the earlier instance.
template <class Better>
static CInstance* BestByDistance(float x, float y, int32_t target, float start, Better better) {
    if (g_CurrentRoom == nullptr || target >= kFirstInstanceId) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    ForEachEligible(target, [&](CInstance* instance) {
        const float dx = instance->x - x;
        const float dy = instance->y - y;
        const float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            bestDistance = d;
            best = instance;
        }
    });
    return best;
}

CInstance* Instance_Nearest(float x, float y, int32_t target) {
    return BestByDistance(x, y, target, std::numeric_limits<float>::max(),
                          [](float d, float best) { return d < best; });
}

CInstance* Instance_Furthest(float x, float y, int32_t target) {
    return BestByDistance(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

// Instances of an object that wait in a pending list and so are not (yet) in its lists:
// changed into it this step, or activated while still held in the deactivated list.
static int32_t CountPending(int32_t target) {
    int32_t count = 0;
    for (int32_t i = 0; i < PendingObjectChangeList.Count(); ++i) {
        const CInstance* instance = PendingObjectChangeList.At(i);
        if (instance != nullptr && Eligible(instance) && ObjectChainHas(instance, target)) ++count;
    }
    for (int32_t i = 0; i < ActivationChangeList.Count(); ++i) {
        const CInstance* instance = ActivationChangeList.At(i);
        if (instance == nullptr || !Eligible(instance)) continue;
        if ((instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) == 0) continue;
        if (ObjectChainHas(instance, target)) ++count;
    }
    return count;
}

int32_t Instance_Number(int32_t target) {
    if (g_CurrentRoom == nullptr) return 0;
    if (target >= kFirstInstanceId) {
        const CInstance* instance = Instance_FindById(target);
        return instance != nullptr && Eligible(instance) ? 1 : 0;
    }
    if (target < 0 && target != kTargetAll) return 0;
    int32_t count = 0;
    if (target == kTargetAll) {
        ForEachEligible(target, [&count](CInstance*) { ++count; });
        return count;
    }
    const CObjectKW* object = Object_FindRecord(target);
    if (object == nullptr) return 0;
    // Instances waiting in the object-change list are counted through that list, once.
    constexpr uint32_t kNotCounted = INSTANCE_SKIP_EVENTS | INSTANCE_FLAG_OBJECT_CHANGE;
    for (const SLinkedList::Node* n = object->recursiveInstances.First(); n != nullptr; n = n->next)
        if (n->instance != nullptr && (n->instance->instanceFlags & kNotCounted) == 0) ++count;
    return count + CountPending(target);
}

CInstance* Instance_Find(QBObjectBase* self, QBObjectBase* other, int32_t target, int32_t n) {
    if (n < 0) return nullptr;
    InstanceIterator iterator;
    iterator.Begin(target, self, other, false);
    int32_t seen = 0;
    while (QBObjectBase* current = iterator.Current()) {
        iterator.Next();
        if (current->objectKind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(current);
        if (!Eligible(instance)) continue;
        if (seen == n) return instance;
        ++seen;
    }
    return nullptr;
}
