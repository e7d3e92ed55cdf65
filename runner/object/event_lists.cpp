#include "object/event_lists.h"

#include <memory>
#include <vector>

#include "object/collision_pairs.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_record.h"

namespace {

// The objects of one (type, subtype); the storage grows by 5 entries when full.
struct EventObjectList {
    std::vector<int32_t> entries;

    void Append(int32_t index) {
        if (entries.size() == entries.capacity()) entries.reserve(entries.capacity() + 5);
        entries.push_back(index);
    }
};

using ListsOfType = std::vector<EventObjectList>;

// The lists, made on first use: [type][subtype].
std::vector<ListsOfType>& Lists() {
    static std::vector<ListsOfType> lists(EVENT_LIST_TYPES, ListsOfType(EVENT_LIST_SUBTYPES));
    return lists;
}

bool InSlots(int32_t type, int32_t subtype) {
    return type >= 0 && type < EVENT_LIST_TYPES && subtype >= 0 && subtype < EVENT_LIST_SUBTYPES;
}

// The highest subtype built for a type, -1 for a type whose counts are only zeroed, -2 for
// a type that is not built at all.
int32_t LastBuiltSubtype(int32_t type) {
    switch (type) {
        case EVENT_TYPE_CREATE:
        case EVENT_TYPE_DESTROY:
        case EVENT_TYPE_PRE_CREATE:
            return 0;
        case EVENT_TYPE_ALARM:
            return 12;
        case EVENT_TYPE_STEP:
            return 16;
        case EVENT_TYPE_COLLISION:
            return -1;
        case EVENT_TYPE_DRAW:
            return 77;
        case EVENT_TYPE_KEYBOARD:
        case EVENT_TYPE_MOUSE:
        case EVENT_TYPE_OTHER:
        case EVENT_TYPE_KEY_PRESS:
        case EVENT_TYPE_KEY_RELEASE:
        case EVENT_TYPE_GESTURE:
            return 128;
        default:
            return -2;
    }
}

}  // namespace

uint64_t EventListsGeneration = 0;

void Object_BuildEventLists() {
    ++EventListsGeneration;
    for (int32_t type = 0; type < EVENT_LIST_TYPES; ++type) {
        if (LastBuiltSubtype(type) == -2) continue;
        for (EventObjectList& list : Lists()[type]) list.entries.clear();
    }
    // Objects in ascending index order, so each list comes out sorted.
    for (int32_t index = 0; index < Object_GetCount(); ++index) {
        const CObjectKW* object = Object_FindRecord(index);
        if (object == nullptr) continue;
        object->events.ForEach([index](uint64_t key, CEvent*) {
            const int32_t type = Event_KeyType(key);
            const int32_t subtype = Event_KeySubtype(key);
            if (type < 0 || type >= EVENT_LIST_TYPES || subtype < 0 || subtype > LastBuiltSubtype(type))
                return;
            Lists()[type][subtype].Append(index);
        });
    }
    CreateColPairs();
}

void EventLists_Free() {
    for (ListsOfType& type : Lists())
        for (EventObjectList& list : type) std::vector<int32_t>().swap(list.entries);
    CollisionPairs_Get().Clear();
}

int32_t EventLists_Count(int32_t type, int32_t subtype) {
    return InSlots(type, subtype) ? static_cast<int32_t>(Lists()[type][subtype].entries.size()) : 0;
}

int32_t EventLists_At(int32_t type, int32_t subtype, int32_t i) {
    if (!InSlots(type, subtype) || i < 0 || i >= EventLists_Count(type, subtype)) return -1;
    return Lists()[type][subtype].entries[static_cast<size_t>(i)];
}

int32_t EventLists_Capacity(int32_t type, int32_t subtype) {
    return InSlots(type, subtype) ? static_cast<int32_t>(Lists()[type][subtype].entries.capacity()) : 0;
}

void EventLists_PerformPass(int32_t type, int32_t subtype) {
    if (!InSlots(type, subtype)) return;
    const int64_t stamp = PassCounter++;
    EventBatch batch(nullptr, type, subtype);
    // Copies of what the batch's common run needs, where the walk can keep them at hand: the
    // handler the batch runs and its function (null: every run takes the checked path).
    CEvent* listed = nullptr;
    CompiledFunction direct = nullptr;
    const int32_t depth = batch.Depth();
    // Between its runs the pass holds EventDepth one level in, where its handlers see it, so
    // the common run has no depth to set and give back; every other run is made with the
    // depth given back. Nesting is balanced: each run leaves the depth as it found it.
    EventDepthScope pinned(depth);
    EventLists_Walk(
        type, subtype, stamp,
        [&](CEvent* handler) {
            batch.SetHandler(handler);
            listed = handler;
            direct = batch.Direct();
        },
        [&](CInstance* instance, CEvent* handler) {
            if (handler == listed && direct != nullptr && !Room_ChangePending() && g_CurrentRoom != nullptr) {
                Event_RunDirect(direct, depth, instance);
                return;
            }
            EventDepth = depth;
            if (handler == listed) {
                batch.Run(instance);
            } else {
                Instance_PerformHandler(instance, handler, type, subtype);
            }
            EventDepth = depth + 1;
        });
}

void EventLists_PerformAlarms() {
    // One stamp for all twelve alarms: an instance made by an Alarm event gets no alarm in
    // this phase, whichever alarm made it.
    const int64_t stamp = PassCounter++;
    for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
        EventLists_Walk(
            EVENT_TYPE_ALARM, alarm, stamp, [](CEvent*) {},
            [&](CInstance* instance, CEvent* handler) {
                const int32_t count = instance->GetAlarm(alarm);
                if (count < 0) return;
                instance->SetAlarm(alarm, count - 1);
                if (count - 1 == 0) Instance_PerformHandler(instance, handler, EVENT_TYPE_ALARM, alarm);
            });
    }
}
