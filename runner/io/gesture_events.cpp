// The gesture events of a step: each posted with its own map of positions and the instances
// it goes to, performed after every gesture was updated, and freed with their maps at the
// start of the next step (a script may read the map until then).
#include <algorithm>

#include "io/gesture_internal.h"
#include "io/input_state.h"
#include "object/collision_shape.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "variable/global_variables.h"

namespace {

// Holds instance ids, not pointers, so an instance that goes away between posting and performing
// is just not found. A map of -1 means there is none to destroy.
struct GestureEventRecord {
    int32_t kind = 0;
    int32_t map = -1;
    std::vector<int32_t> instances;
};

constexpr uint32_t kSkipped =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

std::vector<GestureEventRecord> g_pending;

int32_t MakeMap(const GestureMapEntries& entries) {
    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Find(index);
    if (map == nullptr) return -1;
    for (const auto& [key, value] : entries) map->AddValue(key.c_str(), value, nullptr);
    return index;
}

// One flag of kSkipped is enough to rule an instance out, as is a creationStamp above the stamp of
// the pass.
bool Reachable(const CInstance* instance, int64_t stamp) {
    return (instance->instanceFlags & kSkipped) == 0 && instance->creationStamp <= stamp;
}

void PerformOnList(const GestureEventRecord& event) {
    // Takes the old value and raises the counter: from 7, stamp is 7 and PassCounter becomes 8, so
    // an instance with creationStamp 8 is passed over.
    const int64_t stamp = PassCounter++;
    for (const int32_t id : event.instances) {
        // Looked up afresh for each id, because a handler run earlier in this loop may have
        // removed or changed the instance.
        CInstance* instance = Instance_FindById(id);
        if (instance == nullptr || !Reachable(instance, stamp)) continue;
        const CObjectKW* object = Object_FindRecord(instance->objectIndex);
        // The list may have been collected for several kinds at once, so an instance on it need
        // not have an event for this one.
        if (object == nullptr || !object->HasEvent(EVENT_TYPE_GESTURE, event.kind)) continue;
        Instance_PerformEvent(instance, instance, EVENT_TYPE_GESTURE, event.kind);
    }
}

}  // namespace

// Must be called before Gesture_DispatchEvents in a step; a record added after it is freed at the
// start of the next step without being performed.
void Gesture_PostEvent(int32_t kind, const GestureMapEntries& entries,
                       const std::vector<int32_t>& instances) {
    g_pending.push_back({kind, MakeMap(entries), instances});
}

// Appends to the list without clearing it, and an id already there is not added again, so an
// object with both tap and double tap events gets its instance listed once.
void Gesture_CollectInstances(std::initializer_list<int32_t> kinds, WindowPoint point,
                              std::vector<int32_t>* list) {
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(point.x, point.y, &rx, &ry);
    const int64_t stamp = PassCounter;
    for (const int32_t kind : kinds) {
        for (int32_t i = 0; i < EventLists_Count(EVENT_TYPE_GESTURE, kind); ++i) {
            const CObjectKW* object = Object_FindRecord(EventLists_At(EVENT_TYPE_GESTURE, kind, i));
            if (object == nullptr) continue;
            for (SLinkedList::Node* node = object->instances.First(); node != nullptr; node = node->next) {
                CInstance* instance = node->instance;
                if (instance == nullptr || !Reachable(instance, stamp)) continue;
                if (std::find(list->begin(), list->end(), instance->id) != list->end()) continue;
                if (Instance_CollidesPoint(instance, static_cast<float>(rx), static_cast<float>(ry), true))
                    list->push_back(instance->id);
            }
        }
    }
}

void Gesture_DispatchEvents() {
    // By index: a handler cannot post gesture events, but the list must not be walked by
    // iterators across calls into scripts all the same.
    for (size_t e = 0; e < g_pending.size(); ++e) {
        // A copy, so the record stays valid even if g_pending reallocates during a handler.
        const GestureEventRecord event = g_pending[e];
        const int32_t outer = g_EventDataMap;
        g_EventDataMap = event.map;
        PerformOnList(event);
        // Runs even when the instance list is empty; a tap (kind 0) goes out here as subtype 64.
        EventLists_PerformPass(EVENT_TYPE_GESTURE, Gesture_EventSubtype(event.kind, true));
        g_EventDataMap = outer;
    }
}

// Dispatching leaves the records in place, so without this call the next dispatch would perform
// them again.
void Gesture_FreeEventList() {
    DsMutexGuard lock;
    for (const GestureEventRecord& event : g_pending)
        if (event.map >= 0) DsMap_DestroyIndex(event.map);
    g_pending.clear();
}

// Counts performed events too, until they are freed.
int32_t Gesture_PendingCount() {
    return static_cast<int32_t>(g_pending.size());
}
