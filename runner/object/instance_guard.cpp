/*
 * Three checks share one test: the guard depth is above zero and the object's record carries the
 * managed flag. When both hold, the check raises its script error and returns true, so the caller
 * must drop the operation; otherwise it returns false without side effects.
 */
#include "object/instance_guard.h"

#include "code/script_error.h"
#include "multiplayer/rollback_protection.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"

namespace {

bool IsManaged(const CObjectKW* object) {
    // A missing record counts as unmanaged, so an unknown index is not refused here.
    return object != nullptr && (object->flags & OBJECT_DEF_MANAGED) != 0;
}

// The guard is raised: its phases nest, so any depth above zero refuses.
bool GuardRaised() {
    return Rollback_GetReadOnlyCount() > 0;
}

}  // namespace

bool Instance_RefuseManagedCreate(int32_t objectIndex) {
    // The depth is tested first, so the record lookup is skipped while the guard is down.
    if (!GuardRaised() || !IsManaged(Object_FindRecord(objectIndex))) return false;
    Runtime_Error(
        "Unable to create managed object during draw or destroy event and before the rollback start event. %s",
        Rollback_GetErrorText());
    return true;
}

bool Instance_RefuseManagedDestroy(const CInstance* instance) {
    if (instance == nullptr || !GuardRaised() || !IsManaged(instance->object)) return false;
    Runtime_Error("Unable to destroy managed object during draw or destroy event and before the rollback start event.");
    return true;
}

bool Instance_RefuseManagedChange(const CInstance* instance) {
    if (instance == nullptr || !GuardRaised() || !IsManaged(instance->object)) return false;
    Runtime_Error("Unable to change managed object: %s", Rollback_GetErrorText());
    return true;
}
