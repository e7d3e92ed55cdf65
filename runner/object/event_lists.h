// The per-event object lists: for each event type 0 to 14 and subtype 0 to 255, the
// indices of the objects whose event map holds (type, subtype), own or inherited, in
// ascending order. A step phase walks only those objects, and within each object only its
// own instances, so every instance is visited once. Subtypes above the built range of
// their type (key codes above 128, for instance) keep empty lists and are never
// dispatched through them.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "object/instance.h"
#include "object/object_record.h"

// Event types and subtypes that have list slots.
constexpr int32_t EVENT_LIST_TYPES = 15;
constexpr int32_t EVENT_LIST_SUBTYPES = 256;

// Builds every list from the object table (objects 0 to count - 1 in ascending order),
// then marks the objects that take part in collision events (CreateColPairs).
void Object_BuildEventLists();
// Frees every list's storage and empties the collision pair set (shutdown).
void EventLists_Free();

// The number of objects in the list of (type, subtype); 0 outside the slots.
int32_t EventLists_Count(int32_t type, int32_t subtype);
// Object index at position i of that list, or -1 outside it.
int32_t EventLists_At(int32_t type, int32_t subtype, int32_t i);
// The storage reserved for that list (0 after EventLists_Free).
int32_t EventLists_Capacity(int32_t type, int32_t subtype);

// One dispatch pass of a phase: takes the pass counter's value (and increments it), then
// for each object of the (type, subtype) list performs the event on each of the object's
// own instances that is neither deleted, deactivated nor destroy-pending and was not
// created during this pass. Successors are taken before each call.
void EventLists_PerformPass(int32_t type, int32_t subtype);
// The alarm phase, one pass with one stamp: for alarm i from 0 to 11, over the (Alarm, i)
// list, alarm i of each visited instance counts down when it is 0 or more and Alarm i is
// performed when it reaches 0.
void EventLists_PerformAlarms();

// Bumped by every build of the lists. Event maps change only together with a rebuild
// (object_set_parent, object_event_clear), so a handler found for an object stays valid
// while the count is unchanged.
extern uint64_t EventListsGeneration;

// The walk every list-driven pass makes: for each object of the (type, subtype) list, in
// list order, each of the object's own instances, in list order, that is neither deleted,
// deactivated nor destroy-pending and whose creation stamp is at most stamp. found(handler)
// is told each object's handler before its instances are visited (and again when a
// rebuild of the lists changed it); visit(instance, handler) gets the handler of the
// instance's current object, so an instance changed into another object during the phase
// (still in its old object's list until the phase ends) runs its new object's handler,
// or nothing when that object has none.
//
// The successor is taken before each visit: an instance appended meanwhile is reached
// unless the visited one was the last. Instances are never unlinked from an object's list
// during a phase (destroys, deactivations and object changes are queued), and handlers may
// rebuild the event lists (positions, not iterators).
template <class Found, class Visit>
void EventLists_Walk(int32_t type, int32_t subtype, int64_t stamp, Found&& found, Visit&& visit);

// ---- Walk details -----------------------------------------------------------------------

namespace event_walk {

inline bool Reached(const CInstance* instance, int64_t stamp) {
    return (instance->instanceFlags & INSTANCE_SKIP_EVENTS) == 0 && instance->creationStamp <= stamp;
}

// The handler of the instance's current object, or null.
inline CEvent* CurrentHandler(const CInstance* instance, int32_t type, int32_t subtype) {
    const CObjectKW* object = Object_FindRecord(instance->objectIndex);
    return object != nullptr ? object->GetEvent(type, subtype) : nullptr;
}

// A walk asks for the fields an event pass reads (flags, creation stamp, object index) of
// the instance SLinkedList::kReadAhead positions ahead, so that their cache lines are on
// their way while the instances before it run.
//
// Asks for those fields of ahead, an instance or null (the list's entries past its end
// are), at the offsets they have in instance. Computed on addresses as numbers: a prefetch
// never faults, and no pointer is formed from a null one.
inline void PrefetchWalkFields(const CInstance* instance, const CInstance* ahead) {
    const auto base = reinterpret_cast<uintptr_t>(instance);
    const auto at = reinterpret_cast<uintptr_t>(ahead);
    __builtin_prefetch(
        reinterpret_cast<const void*>(at + (reinterpret_cast<uintptr_t>(&instance->instanceFlags) - base)));
    __builtin_prefetch(
        reinterpret_cast<const void*>(at + (reinterpret_cast<uintptr_t>(&instance->creationStamp) - base)));
}

// Where a walk stands in one object's list: the position to visit next and the list's walk
// length as last read.
struct WalkAt {
    ptrdiff_t i;
    ptrdiff_t length;
};

// The position after a visit of at.i. The walk goes by position and reads the list again
// after each visit, which may append to it (and move its array); whether the visited
// instance was the last is decided before the visit, as taking the successor first would:
// after the one that was the last the walk ends, whatever the visit appended.
inline WalkAt Advance(const SLinkedList& list, WalkAt at) {
    if (at.i + 1 < at.length) at.length = list.WalkLength();
    ++at.i;
    return at;
}

// The visit of instance, at a position of object's walk, when it is reached: when the lists
// were rebuilt since generation, handler (the object's) is found again and told to found
// first; visit gets the handler of the instance's current object.
template <class Found, class Visit>
void VisitIfReached(const CObjectKW& object, int32_t type, int32_t subtype, int64_t stamp,
                    CInstance* instance, uint64_t& generation, CEvent*& handler, Found& found, Visit& visit) {
    if (!Reached(instance, stamp)) return;
    if (generation != EventListsGeneration) {
        generation = EventListsGeneration;
        handler = object.GetEvent(type, subtype);
        found(handler);
    }
    visit(instance,
          instance->objectIndex == object.index ? handler : CurrentHandler(instance, type, subtype));
}

// One object's instances (see EventLists_Walk), up to the first node without an instance.
template <class Found, class Visit>
void WalkObject(const CObjectKW& object, int32_t type, int32_t subtype, int64_t stamp, Found& found,
                Visit& visit) {
    uint64_t generation = EventListsGeneration;
    CEvent* handler = object.GetEvent(type, subtype);
    found(handler);
    const SLinkedList& list = object.instances;
    for (WalkAt at{0, list.WalkLength()}; at.i < at.length; at = Advance(list, at)) {
        CInstance* instance = list.At(at.i);
        PrefetchWalkFields(instance, list.At(at.i + SLinkedList::kReadAhead));
        VisitIfReached(object, type, subtype, stamp, instance, generation, handler, found, visit);
    }
}

}  // namespace event_walk

template <class Found, class Visit>
void EventLists_Walk(int32_t type, int32_t subtype, int64_t stamp, Found&& found, Visit&& visit) {
    // Positions, not iterators: a handler may rebuild the lists (object_set_parent), and
    // records are looked up again for each object for the same reason.
    for (int32_t i = 0; i < EventLists_Count(type, subtype); ++i) {
        const CObjectKW* object = Object_FindRecord(EventLists_At(type, subtype, i));
        if (object != nullptr) event_walk::WalkObject(*object, type, subtype, stamp, found, visit);
    }
}
