/*
 * Keeps object definitions in step with their instances, both in the instance lists and in the
 * flags that admit them to the collision tree.
 */
#include "room/room_objects.h"

#include "object/instance.h"
#include "object/object_record.h"

void RoomObject_AddInstance(CInstance* instance) {
    // The membership search lets a caller add an instance already listed without entering it
    // twice.
    if (instance->object == nullptr || instance->object->instances.Contains(instance)) return;
    instance->object->AddInstance(instance);
}

void RoomObject_RemoveInstance(CInstance* instance) {
    if (instance->object != nullptr) instance->object->RemoveInstance(instance);
}

void RoomObject_InheritTreeMark(CInstance* instance) {
    CObjectKW* object = instance->object;
    constexpr uint32_t kInTree = OBJECT_DEF_COLLISION_EVENTS | OBJECT_DEF_COLLISION_QUERIED;
    if (object == nullptr || (object->flags & kInTree) != 0) return;
    // The parent chain is acyclic (object_set_parent refuses cycles), but a bound keeps a
    // damaged table from looping.
    int32_t steps = 0;
    for (const CObjectKW* a = object->parent; a != nullptr && steps < 100000; a = a->parent, ++steps) {
        if ((a->flags & kInTree) != 0) {
            // The flag goes on the object, so its next instance returns at the first test without
            // another walk.
            object->flags |= OBJECT_DEF_COLLISION_QUERIED;
            return;
        }
    }
}
