#include "object/event_lists.h"

#include <algorithm>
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

// The lists, made on first use: [type][subtype], each type holding its built subtypes
// alone. A slot above them would only ever hold an empty list: the few hundred lists that
// can fill stand in for the 3,840 slots (90 KB of empty lists made at start-up).
std::vector<ListsOfType>& Lists() {
    static std::vector<ListsOfType> lists = [] {
        std::vector<ListsOfType> made(EVENT_LIST_TYPES);
        for (int32_t type = 0; type < EVENT_LIST_TYPES; ++type)
            made[type].resize(static_cast<size_t>(std::max(LastBuiltSubtype(type) + 1, 0)));
        return made;
    }();
    return lists;
}

// The list of a slot, or null for a slot without one (outside the slots, or above its
// type's built subtypes: an empty list).
const EventObjectList* ListAt(int32_t type, int32_t subtype) {
    if (!InSlots(type, subtype)) return nullptr;
    const ListsOfType& lists = Lists()[type];
    return static_cast<size_t>(subtype) < lists.size() ? &lists[subtype] : nullptr;
}

}  // namespace

uint64_t EventListsGeneration = 0;

void Object_BuildEventLists() {
    ++EventListsGeneration;
    for (int32_t type = 0; type < EVENT_LIST_TYPES; ++type) {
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
    const EventObjectList* list = ListAt(type, subtype);
    return list != nullptr ? static_cast<int32_t>(list->entries.size()) : 0;
}

int32_t EventLists_At(int32_t type, int32_t subtype, int32_t i) {
    if (i < 0 || i >= EventLists_Count(type, subtype)) return -1;
    return ListAt(type, subtype)->entries[static_cast<size_t>(i)];
}

int32_t EventLists_Capacity(int32_t type, int32_t subtype) {
    const EventObjectList* list = ListAt(type, subtype);
    return list != nullptr ? static_cast<int32_t>(list->entries.capacity()) : 0;
}

namespace {

using event_walk::Advance;
using event_walk::WalkAt;

// The common runs of a pass over object's instances from position at on: each reached
// instance still belongs to the object (so its handler is the object's, called directly),
// the lists were not rebuilt since generation and nothing holds the gate. Returns the
// position of the first reached instance that is not such a run, or the end. What the loop
// needs is passed by value and the object's fields are read through its record, so that
// the loop's state fits the registers a call keeps: a handler that writes near the stack
// slots the loop would otherwise reload can slow every run.
//
// The room is looked at once: a run cannot take it away (only freeing every room at shut
// down leaves none, and that frees the instances being walked as well), while it can ask
// for a room change, which closes the gate for the runs after it.
WalkAt RunCommon(const CObjectKW& object, WalkAt at, CompiledFunction direct, int64_t stamp,
                 uint64_t generation, int32_t depth) {
    if (g_CurrentRoom == nullptr) return at;
    const SLinkedList& list = object.instances;
    while (at.i < at.length) {
        CInstance* instance = list.At(at.i);
        event_walk::PrefetchWalkFields(instance, list.At(at.i + SLinkedList::kReadAhead));
        if (event_walk::Reached(instance, stamp)) {
            if (instance->objectIndex != object.index || generation != EventListsGeneration ||
                Room_ChangePending())
                return at;
            Event_RunDirect(direct, depth, instance);
        }
        at = Advance(list, at);
    }
    return at;
}

// What one pass shares between its objects.
struct Pass {
    int32_t type;
    int32_t subtype;
    int64_t stamp;
    int32_t depth;  // EventDepth when the pass began; it holds depth + 1 between runs
    EventBatch& batch;
};

// Any run of a pass (see EventLists_Walk for which handler an instance gets): the batch's
// handler through the batch, another one through the ordinary dispatch, each with the depth
// given back for the run.
void RunVisit(const Pass& pass, CInstance* instance, CEvent* handler, CEvent* listed) {
    EventDepth = pass.depth;
    if (handler == listed) {
        pass.batch.Run(instance);
    } else {
        Instance_PerformHandler(instance, handler, pass.type, pass.subtype);
    }
    EventDepth = pass.depth + 1;
}

// One object's share of a pass: the walk of EventLists_Walk, the common runs in RunCommon's
// loop and the rest visited as that walk visits.
void PassObject(const Pass& pass, const CObjectKW& object) {
    const SLinkedList& list = object.instances;
    uint64_t generation = EventListsGeneration;
    CEvent* listed = object.GetEvent(pass.type, pass.subtype);
    pass.batch.SetHandler(listed);
    auto found = [&pass](CEvent* handler) { pass.batch.SetHandler(handler); };
    auto visit = [&](CInstance* instance, CEvent* handler) { RunVisit(pass, instance, handler, listed); };
    for (WalkAt at{0, list.WalkLength()};; at = Advance(list, at)) {
        if (const CompiledFunction direct = pass.batch.Direct(); direct != nullptr)
            at = RunCommon(object, at, direct, pass.stamp, generation, pass.depth);
        if (at.i >= at.length) return;
        event_walk::VisitIfReached(object, pass.type, pass.subtype, pass.stamp, list.At(at.i), generation,
                                   listed, found, visit);
    }
}

}  // namespace

void EventLists_PerformPass(int32_t type, int32_t subtype) {
    if (!InSlots(type, subtype)) return;
    const int64_t stamp = PassCounter++;
    EventBatch batch(nullptr, type, subtype);
    const int32_t depth = batch.Depth();
    // Between its runs the pass holds EventDepth one level in, where its handlers see it, so
    // the common run has no depth to set and give back; every other run is made with the
    // depth given back. Nesting is balanced: each run leaves the depth as it found it.
    EventDepthScope pinned(depth);
    const Pass pass{type, subtype, stamp, depth, batch};
    // Positions, not iterators: a handler may rebuild the lists (object_set_parent), and
    // records are looked up again for each object for the same reason.
    for (int32_t i = 0; i < EventLists_Count(type, subtype); ++i) {
        const CObjectKW* object = Object_FindRecord(EventLists_At(type, subtype, i));
        if (object != nullptr) PassObject(pass, *object);
    }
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
