/*
 * Resolves a camera's target number to a live instance, either directly by instance id or by
 * walking an object's instance list, with Usable filtering both routes.
 */
#include "room/camera_target.h"

#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"

// Instances a camera never follows.
constexpr uint32_t kUnusable =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

static bool Usable(const CInstance* instance) {
    return instance != nullptr && (instance->instanceFlags & kUnusable) == 0;
}

CInstance* Camera_FindTarget(int32_t target) {
    if (target < 0) return nullptr;
    if (target >= 100000) {
        CInstance* instance = Instance_FindById(target);
        return Usable(instance) ? instance : nullptr;
    }
    const CObjectKW* object = Object_FindRecord(target);
    if (object == nullptr) return nullptr;
    // List order decides which instance is followed, so when the current one becomes unusable the
    // next call moves on to a later one.
    for (const SLinkedList::Node* node = object->instances.First(); node != nullptr; node = node->next)
        if (Usable(node->instance)) return node->instance;
    return nullptr;
}
