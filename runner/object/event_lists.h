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
