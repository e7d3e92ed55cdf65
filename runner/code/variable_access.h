// Variable access by slot id: how compiled code and the interpreter read and write a
// member of a struct or instance (through the prototype chain, with the instance's
// built-in variables and property objects), a member of whatever a value names, and the
// shared state of those paths (the object whose variable is being accessed, the
// "not found" flag).
//
// Slot ids: below 10000 a built-in variable; from 100000 a script variable. Array index
// ARRAY_NO_INDEX (-2147483648) means the whole value.
//
// Compiled code includes this one header: the paths by target number (object index,
// instance id, -3 all, -4 none, -5 global) and the global variables come with it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "code/global_variables.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "code/variable_targets.h"

// ---- Shared state ----------------------------------------------------------------------

// The object whose variable is being read (the holder a nested array write names to the
// collector), or null outside an access.
QBObjectBase* Variable_GetCurrentAccessedObject();
// True when the last lookup by object index or instance id found no instance.
bool Variable_GetNotFound();
// Sets or clears the "not found" flag.
void Variable_SetNotFound(bool notFound);
// The static object of the code being run: where a read continues when the object has no
// prototype. The code runner installs it; until then there is none.
using StaticObjectHook = QBObjectBase* (*)();
void Variable_SetStaticObjectHook(StaticObjectHook hook);

// ---- One object ------------------------------------------------------------------------

// The object's GetVar: reads variable id of object into result (first made unset). On an
// instance an instance built-in goes to its getter; otherwise the own slot, else the first
// object of the prototype chain that has it. With write the variable is prepared for a
// nested array write (made an array on the object itself when absent) and result is a
// ptr to the element. False when nothing was produced (an undeclared member read).
bool Object_GetVar(QBObjectBase* object, int32_t id, int32_t index, RValue* result, bool write = false,
                   bool grow = false);
// The object's SetVar: writes value into variable id (element index) of object. An
// instance built-in goes to its setter ("unable to set built in variable %s\n" when it
// has none); a member only the prototype has as a property object calls the property's
// setter; anything else is stored in the object's own slot (made when absent). Refused
// with an error for a managed instance during a read-only rollback phase. True when written.
bool Object_SetVar(QBObjectBase* object, int32_t id, int32_t index, const RValue* value);

// The own cell of a script member (slot id from VARIABLE_SLOT_BASE, so never an instance
// built-in) when it holds a value without a reference, or null. Reading or replacing the
// whole of such a cell by another such value is a bit copy, and all Object_GetVar and
// Object_SetVar would do (no property, array, count or barrier is involved): the compiled
// code's member accesses take it inline and leave everything else to those two.
// hint: the member-map entry (or lent cell) where the member sat last time
// (VarHashMap::FindHinted), which compiled code keeps in each member name record.
inline RValue* Object_PlainMemberCell(QBObjectBase* object, int32_t id, uint32_t& hint) {
    if (object == nullptr || id < VARIABLE_SLOT_BASE) return nullptr;
    // The slot count is tested before the slot array (no array means a count of 0): it sits
    // in the object record's line beside the member map, and an object without an array
    // (instances, most structs) then reads neither the array pointer nor its line.
    RValue* cell = static_cast<uint32_t>(id) < object->slotCount && object->slots != nullptr ? &object->slots[id]
                   : object->members != nullptr ? object->members->FindHinted(id, hint)
                                                : nullptr;
    return cell != nullptr && !Value_IsCountedKind(cell->kind) ? cell : nullptr;
}
inline RValue* Object_PlainMemberCell(QBObjectBase* object, int32_t id) {
    uint32_t none = UINT32_MAX;  // no entry: the map is probed
    return Object_PlainMemberCell(object, id, none);
}

// Array_AccessElement of a variable cell of holder (holder as self), with holder as the
// current accessed object for the duration.
bool Variable_AccessCell(QBObjectBase* holder, RValue* cell, int32_t index, RValue* result, bool write,
                         bool grow);

// ---- What a value names ----------------------------------------------------------------

// Reads variable id of what target names: a number-like target (number, int32, int64,
// bool, ref) as a target number through Variable_GetOnInstancesChecked, an object
// directly; other kinds read nothing (false).
bool Variable_GetOnValue(const RValue* target, int32_t id, int32_t index, RValue* result);
// Variable_GetOnValue for member reads: an object target directly, any other value as a
// 32-bit integer through Variable_GetOnInstances (which reports its own errors; values
// without a number raise their conversion error). An object read that produced nothing
// raises "Unable to get variable %s from object %p\n".
bool Variable_GetOnValueChecked(const RValue* target, int32_t id, int32_t index, RValue* result,
                                bool write = false, bool grow = false);
// The error of a member read of object that produced nothing (object may be null): the
// pending array-index error when there is one, else "Unable to get variable %s from
// object %p\n". Variable_GetOnValueChecked raises it; so does compiled code's Member_Get.
void Variable_ReportUnableToGet(QBObjectBase* object, int32_t id, int32_t index);
// Writes variable id of what target names: numbers through Variable_SetOnInstances, an
// object directly; other kinds write nothing (false).
bool Variable_SetOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value);
// Writes element index of variable id of what target names: an object directly, anything
// else through Variable_SetElementOnInstances with the target as a 32-bit integer.
bool Variable_SetElementOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value);
