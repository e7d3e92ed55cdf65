// The one resolver of object-or-instance arguments: -1 self, -2 other, -3 every instance of
// the current room's active list, -4 nothing, -5 the global struct, 0 to 99999 the
// instances of that object and of its descendants, 100000 and above the instance with that
// id. An object target also finds instances whose object or activation changed earlier in
// the phase and are not yet relinked: an instance changed into the object (waiting in the
// object-change list), one activated but still held in the deactivated list, and, when
// asked, the room's deactivated instances of the object.
//
// Use: Begin; while Current() is not null: take it, Next(), then act on the taken object
// (so destroying or deactivating it does not disturb the walk). Nothing is filtered:
// callers skip deleted, deactivated or destroy-pending instances themselves.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "object/object_record.h"

class CInstance;
struct QBObjectBase;

class InstanceIterator {
public:
    // Starts a selection of target with self and other.
    void Begin(int32_t target, QBObjectBase* self, QBObjectBase* other, bool includeDeactivated);
    // The current selected object (an instance, or the global struct for -5), null when the
    // selection is exhausted. Repeated calls return the same object.
    QBObjectBase* Current();
    // Moves past the current object.
    void Next();

private:
    // Where the walk is.
    enum State : int32_t {
        kSingle = -1,
        kRoomActive = -2,
        kObjectList = 0,
        kObjectChanges = 1,
        kActivationChanges = 2,
        kDeactivated = 3,
    };

    bool Matches(const CInstance* instance) const;
    CInstance* SearchObjectChanges();
    CInstance* SearchActivationChanges();
    CInstance* SearchDeactivated();

    SLinkedList::Node* node_ = nullptr;    // the object's recursive list
    CInstance* roomWalk_ = nullptr;         // the room's active list (-3)
    CInstance* deactivatedWalk_ = nullptr;  // the room's deactivated list
    CObjectKW* object_ = nullptr;           // an object target's record
    QBObjectBase* single_ = nullptr;        // a single target
    int32_t target_ = 0;
    int32_t state_ = kSingle;
    int32_t position_ = 0;  // index into the pending list being searched
    bool includeDeactivated_ = false;
};
