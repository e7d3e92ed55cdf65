// The script-object view of managed objects: member operations by name that follow the
// object model of the interpreter's script-object mode (own-member, delete and define
// hooks looked up along the prototype chain, member attributes held in the stored value's
// flags, accessor objects with a getter and a setter), element reads for the interpreter,
// the ordinary has-instance test, and the one place that sets prototypes for the view
// (refusing a cycle, so no chain walk can loop forever).
//
// Operations that may run script code (getters, setters) answer a status: 0 success,
// 1 failure, 2 a script exception is unwinding (the caller stops and passes 2 on).
// Main thread only.
#pragma once

#include <cstdint>

#include "code/object.h"

struct RValue;

// Internal slots: the first two entries of an object's slot array. They are not members:
// member walks (printing, JSON) never see them.
constexpr int32_t JS_INTERNAL_SLOT_0 = 0;  // accessor: getter; "Error": constructor record;
                                           // method: the prototype instanceof looks for
constexpr int32_t JS_INTERNAL_SLOT_1 = 1;  // accessor: setter; "Array"/"Arguments": element store

// ---- Names, hooks and internal slots -----------------------------------------------

// True when name is non-empty and all decimal digits; index receives its value (names past
// 32 bits are not numeric). With allowEmpty the empty name is numeric, index 0 (the element
// operations of "Array" and "Arguments" objects).
bool JS_IsNumericName(const char* name, uint32_t* index, bool allowEmpty);
// The hook an operation uses: the object's own, else the nearest prototype's; null when none.
ObjectGetOwnPropertyHook JS_FindGetOwnPropertyHook(const QBObjectBase* object);
ObjectDeletePropertyHook JS_FindDeleteHook(const QBObjectBase* object);
ObjectDefineOwnPropertyHook JS_FindDefineHook(const QBObjectBase* object);
// Gives object the three ordinary hooks.
void JS_SetOrdinaryHooks(QBObjectBase* object);
// The cell of internal slot 0 or 1, giving the object a two-entry slot array (unset) when it
// has none; null when the slot array cannot be made.
RValue* JS_InternalSlot(QBObjectBase* object, int32_t slot);
// Stores value (a copy, with the given flags) into internal slot 0 or 1, with the write barrier.
void JS_SetInternalSlot(QBObjectBase* object, int32_t slot, const RValue* value, uint32_t valueFlags);
// cell := a copy of value (reference taken before the old content is released, so value may
// be a raw copy of what cell holds) with the given flags; the write barrier records the
// reference in holder.
void JS_StoreValue(QBObjectBase* holder, RValue* cell, const RValue* value, uint32_t valueFlags);
// True for an object value (kind exactly object) whose object is an accessor object (kind 2).
bool JS_IsAccessorValue(const RValue* value);

// ---- Prototypes ----------------------------------------------------------------------

// Sets object's prototype (with the write barrier) unless that would make a cycle (the
// prototype is object itself or has object in its chain): then the script error
// "Setting this prototype would make a cycle" and false, the prototype unchanged.
bool JS_SetPrototype(QBObjectBase* object, QBObjectBase* prototype);
// The most prototype links a walk follows: chains the view builds hold no cycle, and this
// bound keeps a cycle made outside the view (QBObjectBase::SetPrototype) from hanging.
uint32_t JS_PrototypeWalkLimit();

// ---- Member operations ----------------------------------------------------------------

// The ordinary own-member hook: out := a raw copy of the member named name (no reference
// taken; the name gets a slot id when new), or unset when absent.
void JS_OrdinaryGetOwnProperty(QBObjectBase* object, RValue* out, const char* name);
// The object's own-member hook (looked up along the chain); out unset without any hook.
void JS_GetOwnProperty(QBObjectBase* object, RValue* out, const char* name);
// The first own member found on object and then each prototype; out unset when none.
void JS_GetProperty(QBObjectBase* object, RValue* out, const char* name);
// Reading: JS_GetProperty, an accessor member replaced by its getter's result (object as
// self) or by undefined without getter. out is fresh storage and receives a value the caller
// owns (reference taken: release it). Status 0, or 2 when the getter left an exception.
int JS_Get(QBObjectBase* object, RValue* out, const char* name);
// True when the object or its prototype chain has the member.
bool JS_HasProperty(QBObjectBase* object, const char* name);
// True when an assignment to the member may store (writable, a setter, or extensible).
bool JS_CanPut(QBObjectBase* object, const char* name);
// Assignment: a setter found through the chain runs; otherwise the value is defined (new
// members with flags 7, existing ones keeping their flags). Refused with the throw flag:
// the script error "NoMessage". Status 0 stored, 1 refused, 2 a setter left an exception.
int JS_Put(QBObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// The define hook of the object (or the ordinary define when none): 1 defined, 0 refused,
// 2 refused while throwFlag was set.
int JS_DefineOwnProperty(QBObjectBase* object, const char* name, RValue* value, bool throwFlag);
// The ordinary define: the attribute rules of member definition. value carries its flags.
int JS_OrdinaryDefineOwnProperty(QBObjectBase* object, const char* name, RValue* value, bool throwFlag);
// The delete hook of the object (or the ordinary delete when none); out becomes a bool.
void JS_Delete(QBObjectBase* object, RValue* out, const char* name, bool strict);
// The ordinary delete: out := bool. A non-configurable member gives false (with strict also
// "Trying to delete a non-configurable variable in a strict mode script.").
void JS_OrdinaryDelete(QBObjectBase* object, RValue* out, const char* name, bool strict);

// ---- Elements and instanceof ----------------------------------------------------------

// value[key] for the interpreter: false when value holds no object; an "Array" reads its
// element store (undefined outside it); other classes read the member named by the key's
// text (false when absent). out receives a copy (reference taken); old content released.
bool JS_GetElement(const RValue* value, const RValue* key, RValue* out);
// The ordinary has-instance hook: 0 not an instance (or value not an object), 1 the
// function's internal slot 0 object is in value's prototype chain, 2 that slot holds no object.
int JS_HasInstance(QBObjectBase* function, RValue* value);

// ---- Accessor objects --------------------------------------------------------------------

// A new accessor object (kind 2, two slots, default kind unset): internal slot 0 holds the
// getter and slot 1 the setter, each a value of kind accessor over a method object; a null
// method leaves its slot unset.
QBObjectBase* Accessor_Create(QBObjectBase* getter, QBObjectBase* setter);
