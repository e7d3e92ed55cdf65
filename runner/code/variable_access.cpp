#include "code/variable_access.h"

#include "code/array.h"
#include "code/gc.h"
#include "code/member_names.h"
#include "code/member_run.h"
#include "code/object_member_layout.h"
#include "code/object_table.h"
#include "code/property.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/var_hash_map.h"
#include "multiplayer/rollback_protection.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "platform/installed_services.h"
#include "variable/builtin_variable.h"

static QBObjectBase* s_accessedObject = nullptr;
static bool s_notFound = false;
static StaticObjectHook s_staticObjectHook = nullptr;

namespace {

// Makes an object the current accessed object for one scope and restores the previous
// one on every exit (an error raised by a property getter included).
class AccessedObjectScope {
public:
    explicit AccessedObjectScope(QBObjectBase* object) : previous_(s_accessedObject) {
        s_accessedObject = object;
    }
    ~AccessedObjectScope() { s_accessedObject = previous_; }
    AccessedObjectScope(const AccessedObjectScope&) = delete;
    AccessedObjectScope& operator=(const AccessedObjectScope&) = delete;
    void Set(QBObjectBase* object) { s_accessedObject = object; }

private:
    QBObjectBase* previous_;
};

}  // namespace

QBObjectBase* Variable_GetCurrentAccessedObject() {
    return s_accessedObject;
}

bool Variable_GetNotFound() {
    return s_notFound;
}

void Variable_SetNotFound(bool notFound) {
    s_notFound = notFound;
}

void Variable_SetStaticObjectHook(StaticObjectHook hook) {
    InstalledServices_Note(__func__);
    s_staticObjectHook = hook;
}

// ---- One object ------------------------------------------------------------------------

// The object's own cell for id (slot array, else member map), or null; nothing is made.
// The map's lookup is inline here: every member access of compiled code starts with it.
[[gnu::always_inline]] static inline RValue* OwnCell(QBObjectBase* object, int32_t id) {
    if (object->slots != nullptr && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
    return object->members != nullptr ? object->members->Find(id) : nullptr;
}

// Where FindInChain starts for object: its prototype, else the static object of the running
// code (either may be null).
static QBObjectBase* ChainStart(const QBObjectBase* object) {
    QBObjectBase* holder = object->prototype;
    if (holder == nullptr && s_staticObjectHook != nullptr) holder = s_staticObjectHook();
    return holder;
}

// The first object after object on its prototype chain (the static object of the running
// code when object has no prototype) that has a cell for id, with that cell; null when
// none has. A chain longer than the number of live objects is a cycle and ends the walk.
static QBObjectBase* FindInChain(QBObjectBase* object, int32_t id, RValue** cell) {
    QBObjectBase* holder = ChainStart(object);
    uint32_t links = static_cast<uint32_t>(GCObjectTable_LiveCount()) + 64;
    for (; holder != nullptr && holder != object && links-- > 0; holder = holder->prototype) {
        if ((*cell = OwnCell(holder, id)) != nullptr) return holder;
    }
    *cell = nullptr;
    return nullptr;
}

// True for an instance and an id of the instance group of the built-in variables.
static bool IsInstanceBuiltin(const QBObjectBase* object, int32_t id) {
    return object->objectKind == OBJECT_KIND_INSTANCE && Variable_IsInstanceBuiltin(id);
}

// The own cell of id, which the caller has just found the object not to hold (nothing run
// since can add it), made without searching the map again. value is read after the cell is
// made: when it lies in the object's member map, a new member may move it, so it is copied
// first.
static RValue* MakeOwnCell(QBObjectBase* object, int32_t id, const RValue** value, LocalValue* copy) {
    if (value != nullptr && object->members != nullptr) {
        Value_Copy(&copy->value, *value);
        *value = &copy->value;
    }
    return object->AllocAbsentSlot(id);
}

bool Object_GetVar(QBObjectBase* object, int32_t id, int32_t index, RValue* result, bool write, bool grow) {
    Value_Destroy(result);
    Value_InitUnset(result);
    result->flags = 0;
    if (object == nullptr || id < 0) return false;
    if (IsInstanceBuiltin(object, id))
        return Variable_GetBuiltin(static_cast<CInstance*>(object), id, index, result);
    RValue* cell = OwnCell(object, id);
    // The whole of an own value that holds no reference (a number, bool, undefined ...) is a
    // plain copy: it is no property, owns no array and takes no count, so the element access
    // below would do nothing else, and nothing it runs could see the accessed object.
    if (cell != nullptr && index == ARRAY_NO_INDEX && !Value_IsCountedKind(cell->kind)) {
        *result = *cell;
        return true;
    }
    AccessedObjectScope accessed(object);
    if (cell == nullptr) {
        QBObjectBase* holder = FindInChain(object, id, &cell);
        if (holder != nullptr) {
            accessed.Set(holder);
            return Array_AccessElement(result, cell, object, index, write, grow);
        }
        if (!write) return false;
        cell = MakeOwnCell(object, id, nullptr, nullptr);
        RefDynamicArrayOfRValue* array = Array_Create();
        Value_Destroy(cell);
        cell->arr = array;
        cell->flags = 0;
        cell->kind = VALUE_ARRAY;
        GC_WriteBarrier(object, array);
    }
    return Array_AccessElement(result, cell, object, index, write, grow);
}

// The instance a ref value names, or null.
static CInstance* RefInstance(const RValue* value) {
    if (value->kind != VALUE_REF) return nullptr;
    return Instance_FindById(static_cast<int32_t>(value->i64 & 0xFFFFFFFF));
}

// True for an instance whose object definition carries the managed bit.
static bool IsManagedInstance(const QBObjectBase* object) {
    if (object == nullptr || object->objectKind != OBJECT_KIND_INSTANCE) return false;
    const CObjectKW* definition = static_cast<const CInstance*>(object)->object;
    return definition != nullptr && (definition->flags & OBJECT_DEF_MANAGED) != 0;
}

// The object name of an instance for the rollback errors.
static const char* InstanceObjectName(const QBObjectBase* object) {
    const CObjectKW* definition = static_cast<const CInstance*>(object)->object;
    return definition != nullptr ? definition->GetName() : "<undefined>";
}

// The rollback checks of a write into a managed instance: true when the write is refused
// (its error raised).
static bool RollbackRefusesWrite(QBObjectBase* object, int32_t id, const RValue* value) {
    if (!Rollback_IsProtectionOn() || !IsManagedInstance(object)) return false;
    if (Rollback_GetReadOnlyCount() > 0) {
        Runtime_Error("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                      Variable_GetNameById(id), InstanceObjectName(object), Rollback_GetErrorText());
        return true;
    }
    CInstance* referenced = RefInstance(value);
    if (referenced != nullptr && !IsManagedInstance(referenced)) {
        Runtime_Error("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                      InstanceObjectName(referenced), Variable_GetNameById(id), InstanceObjectName(object));
        return true;
    }
    return false;
}

// Writes an instance built-in through its setter; a read-only one raises.
static bool SetInstanceBuiltin(CInstance* instance, int32_t id, int32_t index, const RValue* value) {
    const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
    if (entry == nullptr || !entry->canSet) {
        Runtime_Error("unable to set built in variable %s\n", Variable_GetBuiltinName(id));
        return false;
    }
    // Setters only read the value; the table's signature predates const.
    return entry->setter(instance, index, const_cast<RValue*>(value));
}

// Whether the prototype chain defines a property named id (whose setter takes a write of
// id on object).
static bool InheritsProperty(QBObjectBase* object, int32_t id) {
    RValue* inherited = nullptr;
    FindInChain(object, id, &inherited);
    return inherited != nullptr && Value_IsPropertyObject(inherited);
}

// A new own member that takes a whole value holding no reference, where the object has no
// cell for id: unless the prototype chain defines a property of that name (whose setter
// takes the write), the cell is made and the value stored, which is all the element store
// would do (nothing it runs reaches the collector, so the object needs no root either).
// False, with nothing made, when a property is found or the cell cannot be made. Out of
// line: inlined, it made every member write save more registers, the hot ones included.
[[gnu::noinline]] static bool StorePlainInNewCell(QBObjectBase* object, int32_t id, const RValue* value) {
    if (InheritsProperty(object, id)) return false;
    const RValue plain = *value;  // value may lie in the member map the new cell moves
    RValue* cell = object->AllocAbsentSlot(id);
    if (cell == nullptr) return false;
    Value_Assign(cell, &plain);
    return true;
}

bool Object_SetVar(QBObjectBase* object, int32_t id, int32_t index, const RValue* value) {
    if (object == nullptr || id < 0 || value == nullptr) return false;
    if (RollbackRefusesWrite(object, id, value)) return true;
    if (IsInstanceBuiltin(object, id))
        return SetInstanceBuiltin(static_cast<CInstance*>(object), id, index, value);
    RValue* cell = OwnCell(object, id);
    // A whole own value that holds no reference replaced by another such value is a plain
    // copy: no property setter, array, count or barrier is involved (see Array_SetElement).
    if (cell != nullptr && index == ARRAY_NO_INDEX && !Value_IsCountedKind(cell->kind) &&
        !Value_IsCountedKind(value->kind)) {
        *cell = *value;
        return true;
    }
    if (cell == nullptr && index == ARRAY_NO_INDEX && !Value_IsCountedKind(value->kind) &&
        StorePlainInNewCell(object, id, value))
        return true;
    GCRootScope holder(object);
    LocalValue copy;
    if (cell == nullptr) {
        RValue* inherited = nullptr;
        FindInChain(object, id, &inherited);
        // A property the prototype defines takes the write through its setter.
        cell = inherited != nullptr && Value_IsPropertyObject(inherited)
                   ? inherited
                   : MakeOwnCell(object, id, &value, &copy);
    }
    Array_SetElement(cell, value, object, index);
    return true;
}

// True when the run of writes can be made in one pass (see Object_SetNewMembers): every
// write would reach StorePlainInNewCell's store, one after the other, and nothing else.
static bool IsFreshPlainRun(QBObjectBase* object, const int32_t* ids, const RValue* const* values,
                            uint32_t count) {
    if (object == nullptr || count == 0 || count > OBJECT_LAYOUT_MAX_MEMBERS) return false;
    if (object->slots != nullptr || (object->members != nullptr && object->members->count != 0)) return false;
    if (Rollback_IsProtectionOn()) return false;
    // Without a chain no id can be inherited, and the walk of each one is left out.
    const QBObjectBase* start = ChainStart(object);
    const bool chain = start != nullptr && start != object;
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] < VARIABLE_SLOT_BASE || values[i] == nullptr || Value_IsCountedKind(values[i]->kind))
            return false;
        for (uint32_t j = 0; j < i; ++j)
            if (ids[j] == ids[i]) return false;
        if (chain && InheritsProperty(object, ids[i])) return false;
    }
    return true;
}

void Object_SetNewMembers(QBObjectBase* object, const int32_t* ids, const RValue* const* values,
                          uint32_t count) {
    if (!IsFreshPlainRun(object, ids, values, count)) {
        for (uint32_t i = 0; i < count; ++i) Object_SetVar(object, ids[i], ARRAY_NO_INDEX, values[i]);
        return;
    }
    RValue* cells[OBJECT_LAYOUT_MAX_MEMBERS];
    object->AllocAbsentSlots(ids, count, cells);
    for (uint32_t i = 0; i < count; ++i) {
        if (cells[i] != nullptr) {
            // The value holds no reference (IsFreshPlainRun) and the new cell only the
            // default kind: its release and the value's counts are no-ops, leaving the copy.
            if (Value_IsCountedKind(cells[i]->kind))
                Value_Assign(cells[i], values[i]);
            else
                *cells[i] = *values[i];
        } else {  // memory ran out for this cell: the write one by one tries again
            Object_SetVar(object, ids[i], ARRAY_NO_INDEX, values[i]);
        }
    }
}

bool Variable_AccessCell(QBObjectBase* holder, RValue* cell, int32_t index, RValue* result, bool write,
                         bool grow) {
    AccessedObjectScope accessed(holder);
    return Array_AccessElement(result, cell, holder, index, write, grow);
}

// ---- What a value names ----------------------------------------------------------------

// True for the kinds a value names instances by: number, int32, int64, bool and ref.
static bool IsNumberLike(const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

// The object an object value holds, or null.
static QBObjectBase* HeldObject(const RValue* value) {
    return Value_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

bool Variable_GetOnValue(const RValue* target, int32_t id, int32_t index, RValue* result) {
    if (QBObjectBase* object = HeldObject(target)) return Object_GetVar(object, id, index, result);
    if (IsNumberLike(target))
        return Variable_GetOnInstancesChecked(Value_GetInt32(target), id, index, result);
    return false;
}

bool Variable_GetOnValueChecked(const RValue* target, int32_t id, int32_t index, RValue* result, bool write,
                                bool grow) {
    if (Value_Kind(target) != VALUE_OBJECT)
        return Variable_GetOnInstances(Value_GetInt32(target), id, index, result, write, grow);
    QBObjectBase* object = target->obj;
    if (object != nullptr && Object_GetVar(object, id, index, result, write, grow)) return true;
    Variable_ReportUnableToGet(object, id, index);
    return false;
}

void Variable_ReportUnableToGet(QBObjectBase* object, int32_t id, int32_t index) {
    const int32_t number = object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE
                               ? static_cast<CInstance*>(object)->id
                               : TARGET_SELF;
    if (!Variable_ReportIndexError(number, id, index))
        Runtime_Error("Unable to get variable %s from object %p\n", Variable_GetNameById(id),
                      static_cast<void*>(object));
}

bool Variable_SetOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value) {
    if (QBObjectBase* object = HeldObject(target)) return Object_SetVar(object, id, index, value);
    if (IsNumberLike(target)) return Variable_SetOnInstances(Value_GetInt32(target), id, index, value);
    return false;
}

bool Variable_SetElementOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value) {
    if (Value_Kind(target) == VALUE_OBJECT) return Object_SetVar(target->obj, id, index, value);
    return Variable_SetElementOnInstances(Value_GetInt32(target), id, index, value);
}
