/*
 * Walks the objects a target selects as a small state machine: Begin picks the starting state,
 * Current reports the object there and Next steps on. An object target passes through its
 * recursive list, the object-change list, the activation list and, when asked, the deactivated
 * list. Current does the skipping of entries that do not match and the move from an exhausted
 * pending list to the next one, so it has to run before each Next. The lists are read live, not
 * copied.
 */
#include "object/instance_iterator.h"

#include "code/global_struct.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

// Object indices end below the first instance id.
static constexpr int32_t kFirstInstanceId = 100000;

void InstanceIterator::Begin(int32_t target, QBObjectBase* self, QBObjectBase* other,
                             bool includeDeactivated) {
    *this = InstanceIterator{};
    target_ = target;
    includeDeactivated_ = includeDeactivated;
    // The single state with a null pointer is the empty selection, which is what a null self or a
    // -3 target without a room ends up with.
    state_ = kSingle;
    position_ = 0;
    switch (target) {
        case -1:
            single_ = self;
            return;
        case -2:
            single_ = other;
            return;
        case -3:
            if (g_CurrentRoom != nullptr) {
                roomWalk_ = g_CurrentRoom != nullptr ? g_CurrentRoom->activeList.first : nullptr;
                state_ = kRoomActive;
            }
            return;
        case -5:
            single_ = GlobalStruct_Get();
            return;
        default:
            break;
    }
    if (target < kFirstInstanceId) {
        state_ = kObjectList;
        object_ = Object_FindRecord(target);
        // Without a record (noone, other negative numbers, a missing object) the selection
        // is empty: state 0 without a node.
        if (object_ == nullptr) return;
        node_ = object_->recursiveInstances.First();
        // An empty list must move on at once: Current would return null in the list state and end
        // the caller's loop before the pending lists were searched.
        if (node_ == nullptr) state_ = kObjectChanges;
        return;
    }
    single_ = Instance_FindById(target);
}

bool InstanceIterator::Matches(const CInstance* instance) const {
    if (instance == nullptr) return false;
    const CObjectKW* record = instance->object;
    if (record == nullptr) return false;
    // An instance of a child object matches its parent's index through the ancestor test.
    return record->index == target_ || Object_IsAncestor(record, target_);
}

CInstance* InstanceIterator::SearchObjectChanges() {
    // The position stays on the match, so repeated calls agree. With matches at 1 and 3, Current
    // stops at 1, Next makes it 2, and Current then advances to 3.
    for (; position_ < PendingObjectChangeList.Count(); ++position_) {
        CInstance* instance = PendingObjectChangeList.At(position_);
        if (Matches(instance)) return instance;
    }
    position_ = 0;
    state_ = kActivationChanges;
    return SearchActivationChanges();
}

CInstance* InstanceIterator::SearchActivationChanges() {
    for (; position_ < ActivationChangeList.Count(); ++position_) {
        CInstance* instance = ActivationChangeList.At(position_);
        // Only instances still held in the deactivated list: the others are in their
        // object's lists already.
        if (Matches(instance) && (instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0)
            return instance;
    }
    position_ = 0;
    // Set before the early return, so a finished walk rests here with a null pointer and Current
    // keeps returning null.
    state_ = kDeactivated;
    if (!includeDeactivated_ || g_CurrentRoom == nullptr) return nullptr;
    deactivatedWalk_ = g_CurrentRoom != nullptr ? g_CurrentRoom->deactivatedList.first : nullptr;
    return SearchDeactivated();
}

CInstance* InstanceIterator::SearchDeactivated() {
    while (deactivatedWalk_ != nullptr && !Matches(deactivatedWalk_))
        deactivatedWalk_ = deactivatedWalk_->next;
    return deactivatedWalk_;
}

QBObjectBase* InstanceIterator::Current() {
    switch (state_) {
        case kSingle:
            return single_;
        case kRoomActive:
            return roomWalk_;
        case kObjectList:
            return node_ != nullptr ? node_->instance : nullptr;
        case kObjectChanges:
            return SearchObjectChanges();
        case kActivationChanges:
            return SearchActivationChanges();
        case kDeactivated:
            return SearchDeactivated();
        default:
            return nullptr;
    }
}

void InstanceIterator::Next() {
    switch (state_) {
        case kSingle:
            single_ = nullptr;
            return;
        case kRoomActive:
            if (roomWalk_ != nullptr) roomWalk_ = roomWalk_->next;
            return;
        case kObjectList:
            if (node_ != nullptr) node_ = node_->next;
            // Leaves the list state together with its last node, for the same reason as in Begin.
            // A node without an instance also ends this stage.
            if (node_ == nullptr || node_->instance == nullptr) {
                node_ = nullptr;
                // An object without a record has nothing pending either.
                if (object_ != nullptr) state_ = kObjectChanges;
                position_ = 0;
            }
            return;
        case kObjectChanges:
        case kActivationChanges: {
            const int32_t count =
                state_ == kObjectChanges ? PendingObjectChangeList.Count() : ActivationChangeList.Count();
            if (position_ < count) {
                ++position_;
            } else {
                state_ = state_ == kObjectChanges ? kActivationChanges : kDeactivated;
                position_ = 0;
            }
            return;
        }
        case kDeactivated:
            if (deactivatedWalk_ != nullptr) deactivatedWalk_ = deactivatedWalk_->next;
            return;
        default:
            return;
    }
}
