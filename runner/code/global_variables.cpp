#include "code/global_variables.h"

#include "code/array.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/property.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_serialise.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "function/function_registry.h"

// The global's own cell for id (slot array, else member map), or null; nothing is made.
static RValue* GlobalCell(QBObjectBase* global, int32_t id) {
    if (global->slots != nullptr && static_cast<uint32_t>(id) < global->slotCount) return &global->slots[id];
    return global->FindOwnVar(id);
}

// The name a global id has: a global index names an entry of the global-name list, a slot
// id a member name.
static const char* GlobalName(int32_t id) {
    if (id < VARIABLE_SLOT_BASE) return VariableNames_GetGlobalName(id);
    return MemberNames_GetSlotName(static_cast<uint32_t>(id - VARIABLE_SLOT_BASE));
}

// result := a method over the built-in function the global's name names; false when the
// name names none (scripts and extension functions are not built-ins).
static bool MethodOfBuiltinNamed(int32_t id, RValue* result) {
    const char* name = GlobalName(id);
    int32_t function = -1;
    if (name == nullptr || !Function_Find(name, &function)) return false;
    const BuiltinFunction* entry = Function_GetEntry(function);
    if (entry == nullptr || entry->handler == nullptr) return false;
    Method_Create(result, entry->handler, nullptr);
    return true;
}

// Variable_GetGlobal past the plain whole-value read: array elements, nested writes,
// property objects, globals never written.
[[gnu::noinline]] static bool GetGlobalGeneral(QBObjectBase* global, int32_t id, int32_t index,
                                               RValue* result, bool write, bool grow) {
    RValue* cell = write ? global->FindOrAllocSlot(id) : GlobalCell(global, id);
    LocalValue absent;  // a global never written reads as this unset value
    if (cell == nullptr) cell = &absent.value;
    if (write && Value_Kind(cell) != VALUE_ARRAY) {
        RefDynamicArrayOfRValue* array = Array_Create();
        Value_Destroy(cell);
        cell->arr = array;
        cell->flags = 0;
        cell->kind = VALUE_ARRAY;
        GC_WriteBarrier(global, array);
    }
    const bool produced = Variable_AccessCell(global, cell, index, result, write, grow);
    if (Value_Kind(result) == VALUE_UNSET && MethodOfBuiltinNamed(id, result)) return true;
    return produced;
}

bool Variable_GetGlobal(int32_t id, int32_t index, RValue* result, bool write, bool grow) {
    QBObjectBase* global = GlobalStruct_Get();
    if (global == nullptr || id < 0) return false;
    if (!write && index == ARRAY_NO_INDEX) {
        // The common read, a whole global holding a plain value, is just a copy.
        RValue* cell = GlobalCell(global, id);
        if (cell != nullptr && Global_IsPlainRead(cell)) {
            Value_Assign(result, cell);
            return true;
        }
    }
    return GetGlobalGeneral(global, id, index, result, write, grow);
}

// Variable_SetGlobal past the plain whole-value write: array elements, counted objects and
// arrays (the collector hears of them with the global struct as holder), property
// setters, new globals.
[[gnu::noinline]] static void SetGlobalGeneral(QBObjectBase* global, int32_t id, int32_t index,
                                               const RValue* value) {
    GCRootScope holder(global);
    LocalValue copy;
    RValue* cell = GlobalCell(global, id);
    if (cell == nullptr) {
        // A new member may move the map the value lies in: read it from a copy.
        if (global->members != nullptr) {
            Value_Copy(&copy.value, value);
            value = &copy.value;
        }
        cell = global->FindOrAllocSlot(id);
    }
    const uint32_t flags = Value_Kind(cell) == VALUE_UNSET ? GLOBAL_FIRST_WRITE_FLAGS : cell->flags;
    Array_SetElement(cell, value, global, index);
    // A property setter run by the store may have moved the member: find it again.
    if (RValue* stored = GlobalCell(global, id)) stored->flags = flags;
}

void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value) {
    QBObjectBase* global = GlobalStruct_Get();
    if (global == nullptr || id < 0 || value == nullptr) return;
    RValue* cell = GlobalCell(global, id);
    if (cell != nullptr && index == ARRAY_NO_INDEX && Global_IsPlainStore(cell) &&
        Global_IsPlainStore(value)) {
        // The common write, a plain value over a plain value, calls no setter and tells
        // the collector nothing, so it needs neither the holder nor a second lookup.
        const uint32_t flags = Value_Kind(cell) == VALUE_UNSET ? GLOBAL_FIRST_WRITE_FLAGS : cell->flags;
        Value_Assign(cell, value);
        cell->flags = flags;
        return;
    }
    SetGlobalGeneral(global, id, index, value);
}

int32_t Global_IsFlagged(int32_t id) {
    return Variable_IsGlobalId(id) ? 1 : 0;
}
