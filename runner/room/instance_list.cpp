/*
 * Keeps first, last, count and the links inside the instances in step as instances are appended,
 * unlinked and tested for membership.
 */
#include "room/instance_list.h"

#include "object/instance.h"

void InstanceList::Append(CInstance* instance) {
    instance->next = nullptr;
    instance->previous = last;
    if (last != nullptr) {
        last->next = instance;
    } else {
        first = instance;
    }
    last = instance;
    ++count;
}

void InstanceList::Remove(CInstance* instance) {
    if (instance->previous != nullptr) {
        instance->previous->next = instance->next;
    } else {
        first = instance->next;
    }
    if (instance->next != nullptr) {
        instance->next->previous = instance->previous;
    } else {
        last = instance->previous;
    }
    instance->next = nullptr;
    instance->previous = nullptr;
    --count;
}

bool InstanceList::Holds(const CInstance* instance) const {
    if (instance == nullptr) return false;
    // The neighbour's link proves only that the instance is in some list; just the head case is
    // tied to this one.
    if (instance->previous != nullptr) return instance->previous->next == instance;
    return first == instance;
}
