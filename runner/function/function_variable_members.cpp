// The variables of an instance or struct by name: existence, reading, writing (plain, and
// the pre and post forms that return the new or old value), listing and removal.
#include "code/argument_check.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "code/variable_access.h"
#include "function/function_string_support.h"
#include "function/function_variable.h"
#include "function/function_variable_support.h"
#include "object/instance.h"
#include "object/instance_iterator.h"
#include "variable/builtin_variable.h"

namespace {

// Instances a number target skips when it tests for a variable.
constexpr uint32_t kSkippedInstanceFlags =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

// Argument i's text, or "" when the call passed fewer arguments.
const char* NameArg(int argc, RValue* args, int i) {
    return args != nullptr && i < argc ? Arg_GetString(args, i) : "";
}

// The object argument 0 names, or null (also when the call passed no arguments).
QBObjectBase* TargetArg(int argc, RValue* args, QBObjectBase* self, QBObjectBase* other) {
    return args != nullptr && argc > 0 ? Variable_ResolveTarget(&args[0], self, other) : nullptr;
}

bool IsGlobal(const QBObjectBase* object) {
    return object != nullptr && object == GlobalStruct_Get();
}

// True when object itself holds a member for id (a slot-array cell must also be set).
bool HoldsOwn(QBObjectBase* object, int32_t id) {
    if (object->slots != nullptr && static_cast<uint32_t>(id) < object->slotCount)
        return Value_Kind(&object->slots[id]) != VALUE_UNSET;
    return object->FindOwnVar(id) != nullptr;
}

// result := variable id of object read as compiled code reads it; unset becomes undefined.
void ReadVariable(QBObjectBase* object, int32_t id, RValue* result) {
    if (id >= 0) Object_GetVar(object, id, ARRAY_NO_INDEX, result);
    if (Value_Kind(result) == VALUE_UNSET) Value_SetUndefined(result);
}

// Stores value into variable name of object (the global struct by its global rules).
void WriteVariable(QBObjectBase* object, const char* name, const RValue* value) {
    if (IsGlobal(object)) {
        GlobalByName_Set(name, value);
        return;
    }
    const int32_t id = Variable_GetSlotId(name);
    if (id >= 0) Object_SetVar(object, id, ARRAY_NO_INDEX, value);
}

// set_pre and set_post: stores value into member name of the target and gives the value
// stored (pre) or the one it replaced (post).
void SetAndReport(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args,
                  bool post) {
    Value_SetUndefined(result);
    const char* name = NameArg(argc, args, 1);
    if (argc < 3 || !VariableName_CheckSettable(name)) return;
    QBObjectBase* target = TargetArg(argc, args, self, other);
    if (target == nullptr) return;
    const RValue* value = &args[2];
    const int32_t id = Variable_GetSlotId(name);
    if (id < 0) return;
    if (!IsGlobal(target) && !Variable_IsInstanceBuiltin(id)) {
        GCRoot_Push(target);  // the holder the store's write barrier names
        RValue* cell = target->GetOwnVarRef(id);
        if (cell != nullptr) {
            if (post) Value_Assign(result, cell);
            Value_Assign(cell, value);
            if (!post) Value_Assign(result, cell);
        }
        GCRoot_Pop(1);
    } else {
        if (post) {
            if (IsGlobal(target)) {
                GlobalByName_Get(name, result);
            } else {
                ReadVariable(target, id, result);
            }
        }
        WriteVariable(target, name, value);
        if (!post) Value_Assign(result, value);
    }
    if (Value_Kind(result) == VALUE_UNSET) Value_SetUndefined(result);
}

}  // namespace

bool Object_HasVariable(QBObjectBase* object, const char* name) {
    if (object == nullptr) return false;
    if (IsGlobal(object)) return GlobalByName_Exists(name);
    const int32_t id = Variable_FindSlotId(name);
    if (id < 0) return false;
    if (object->objectKind == OBJECT_KIND_INSTANCE) {
        LocalValue value;
        return Object_GetVar(object, id, ARRAY_NO_INDEX, &value.value) &&
               Value_Kind(&value.value) != VALUE_UNSET;
    }
    uint32_t links = Variable_PrototypeLinkLimit();
    for (QBObjectBase* p = object; p != nullptr && links > 0; p = p->prototype, --links) {
        if (HoldsOwn(p, id)) return true;
    }
    return false;
}

void F_VariableInstanceExists(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                              RValue* args) {
    Value_SetBool(result, false);
    if (args == nullptr || argc < 1) return;
    const char* name = NameArg(argc, args, 1);
    if (Value_Kind(&args[0]) == VALUE_OBJECT) {
        Value_SetBool(result, Object_HasVariable(args[0].obj, name));
        return;
    }
    InstanceIterator iterator;
    iterator.Begin(Arg_GetInt32(args, 0), self, other, false);
    while (QBObjectBase* candidate = iterator.Current()) {
        iterator.Next();
        if (candidate->objectKind == OBJECT_KIND_INSTANCE &&
            (static_cast<CInstance*>(candidate)->instanceFlags & kSkippedInstanceFlags) != 0)
            continue;
        if (Object_HasVariable(candidate, name)) {
            Value_SetBool(result, true);
            return;
        }
    }
}

void F_VariableInstanceGet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    Value_SetUndefined(result);
    QBObjectBase* target = TargetArg(argc, args, self, other);
    const char* name = NameArg(argc, args, 1);
    if (target == nullptr) return;
    if (IsGlobal(target)) {
        GlobalByName_Get(name, result);
        return;
    }
    ReadVariable(target, Variable_FindSlotId(name), result);
}

void Variable_InstanceSet(QBObjectBase* self, QBObjectBase* other, const RValue* target, const RValue* name,
                          const RValue* value) {
    if (target == nullptr || name == nullptr || value == nullptr) return;
    const char* text = Arg_GetString(name, 0);
    if (!VariableName_CheckSettable(text)) return;
    QBObjectBase* object = Variable_ResolveTarget(target, self, other);
    if (object != nullptr) WriteVariable(object, text, value);
}

void F_VariableInstanceSet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 3) return;
    Variable_InstanceSet(self, other, &args[0], &args[1], &args[2]);
}

void F_VariableStructSetPre(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    SetAndReport(result, self, other, argc, args, false);
}

void F_VariableStructSetPost(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                             RValue* args) {
    SetAndReport(result, self, other, argc, args, true);
}

void F_VariableInstanceGetNames(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                RValue* args) {
    QBObjectBase* target = TargetArg(argc, args, self, other);
    const VarHashMap* map = target != nullptr ? target->members : nullptr;
    RefDynamicArrayOfRValue* array = StringResult_SetNewArray(result, map != nullptr ? map->count : 0);
    if (map == nullptr || array == nullptr) return;
    int32_t i = 0;
    map->ForEach([&](int32_t id, RValue*) {
        if (i < array->length) Value_SetString(&array->elements[i++], Variable_GetNameById(id));
    });
}

void F_VariableInstanceNamesCount(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                  RValue* args) {
    QBObjectBase* target = TargetArg(argc, args, self, other);
    double count = -1.0;
    if (target != nullptr) count = target->members != nullptr ? target->members->count : 0.0;
    Value_SetReal(result, count);
}

void Variable_StructRemove(QBObjectBase* self, QBObjectBase* other, const RValue* target,
                           const RValue* name) {
    if (target == nullptr || name == nullptr) return;
    const char* text = Arg_GetString(name, 0);
    QBObjectBase* object = Variable_ResolveTarget(target, self, other);
    const int32_t id = Variable_FindSlotId(text);
    if (object == nullptr || id < 0 || object->members == nullptr) return;
    VarHashMap* map = object->members;
    int32_t found = id;
    RValue* cell = map->Find(found);
    if (cell == nullptr) {
        // A built-in variable's name may also have been stored under a member slot.
        found = MemberNames_FindInMap(text);
        cell = found >= 0 ? map->Find(found) : nullptr;
    }
    if (cell == nullptr) return;
    // Out of the map first (its removal callback still sees the member), then the value
    // is released and the cell goes back to the pool (or stays with the map that lent it).
    map->Remove(found);
    VarPool_FreeMemberCell(map, cell, nullptr);
}

void F_VariableStructRemove(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 2) return;
    Variable_StructRemove(self, other, &args[0], &args[1]);
}
