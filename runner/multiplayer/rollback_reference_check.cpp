/*
 * Walks the variables of persistent instances, through nested arrays and objects, and prints a
 * warning for each reference whose id is not among the instances a save would write. One checker
 * serves the whole run, so its visited set is shared by all the instances walked.
 */
#include "multiplayer/rollback_reference_check.h"

#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "multiplayer/rollback_serialize.h"
#include "object/instance.h"

RollbackReferenceChecker::RollbackReferenceChecker(const std::vector<CInstance*>& instances) {
    for (CInstance* instance : instances) roomIds.insert(instance->id);
}

bool RollbackReferenceChecker_WasVisited(RollbackReferenceChecker& c, CInstance* root, const void* object) {
    // The root is cast to its base type first, so that its address is comparable with the object
    // pointers stored in values.
    return object == static_cast<const void*>(static_cast<QBObjectBase*>(root)) ||
           c.visited.count(object) != 0;
}

void RollbackReferenceChecker_CheckInstance(RollbackReferenceChecker& c, CInstance* instance) {
    if (instance->members != nullptr) RollbackReferenceChecker_CheckVariables(c, instance, instance->members);
}

void RollbackReferenceChecker_CheckVariables(RollbackReferenceChecker& c, CInstance* root,
                                             const VarHashMap* map) {
    map->ForEach([&](int32_t id, RValue* cell) {
        if (cell != nullptr && Value_Kind(cell) != VALUE_UNSET)
            RollbackReferenceChecker_CheckValue(c, root, id, cell);
    });
}

void RollbackReferenceChecker_CheckValue(RollbackReferenceChecker& c, CInstance* root, int32_t slotId,
                                         const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_ARRAY: {
            RefDynamicArrayOfRValue* array = value->arr;
            if (array == nullptr || RollbackReferenceChecker_WasVisited(c, root, array)) return;
            // Marked before its elements are walked, so an array that contains itself ends the
            // recursion. An array shared by two variables is reported only under the first one
            // reached.
            c.visited.insert(array);
            // Elements keep the slot id of the variable that holds the array, so the warning can
            // name it.
            for (int32_t i = 0; i < array->length; ++i)
                RollbackReferenceChecker_CheckValue(c, root, slotId, &array->elements[i]);
            return;
        }
        case VALUE_OBJECT: {
            QBObjectBase* object = value->obj;
            // Instances are not entered: the serializer writes them as an id and object index,
            // without their variables.
            if (object == nullptr || object->objectKind == OBJECT_KIND_INSTANCE ||
                RollbackReferenceChecker_WasVisited(c, root, object))
                return;
            c.visited.insert(object);
            if (object->members != nullptr) RollbackReferenceChecker_CheckVariables(c, root, object->members);
            return;
        }
        case VALUE_REF: {
            // The id is the low 32 bits of the value, as in the serializer.
            const auto id = static_cast<int32_t>(value->i64 & 0xFFFFFFFF);
            if (c.roomIds.count(id) != 0) return;
            OutputConsole_Printf(
                "Warning! Object referenced in variable '%s' does not exist in the current room. Likely "
                "caused by "
                "creating the object in a different room. This reference will be replaced with 'undefined' "
                "in "
                "Rollback state.\n",
                Variable_GetNameById(slotId));
            return;
        }
        default:
            return;
    }
}

void Rollback_CheckReferences() {
    const std::vector<CInstance*> saved = Rollback_SavedInstances();
    // Built from all saved instances, not just persistent ones, because a reference to an ordinary
    // instance of the current room is valid.
    RollbackReferenceChecker checker(saved);
    for (CInstance* instance : saved)
        if ((instance->instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0)
            RollbackReferenceChecker_CheckInstance(checker, instance);
}
