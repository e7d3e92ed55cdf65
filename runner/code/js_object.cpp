/*
 * Finds, reads, assigns, defines and deletes script object members through hooks that an object
 * may inherit from its prototypes. Reads go from JS_Get through JS_GetProperty to the hook of each
 * object in the chain. Writes go from JS_Put through JS_CanPut, then to a setter, an array routine
 * or JS_DefineOwnProperty, whose ordinary form ends in JS_StoreValue. Lookups hand out raw cell
 * copies that own no reference, so they must not be destroyed and must be used before the member
 * changes. An unset kind means "no such member", while undefined is a value that still ends a
 * chain walk.
 */
#include "code/js_object.h"

#include <cstring>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/js_array_object.h"
#include "code/js_compare.h"
#include "code/member_names.h"
#include "code/method_call.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/var_hash_map.h"

static const char* const kTagJsObject = "Files/Code/Code_JSObject";

// The attributes that survive a change between data member and accessor only when the old and the
// new side both have them.
static constexpr uint32_t kEnumerableConfigurable = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE;
// What a member gets when plain assignment creates it.
static constexpr uint32_t kAllAttributes =
    VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// A refused define: 2 when the caller asked for a throw, else 0.
static int Refused(bool throwFlag) {
    // Callers test for 1, so 0 and 2 both read as "not defined"; nothing is reported here.
    return throwFlag ? 2 : 0;
}

// Assignment and definition treat a member holding undefined like a missing one, unlike
// JS_GetProperty and JS_HasProperty, which test for unset alone.
static bool IsAbsent(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    return kind == VALUE_UNSET || kind == VALUE_UNDEFINED;
}

static bool ClassIs(const QBObjectBase* object, const char* className) {
    return object->className != nullptr && std::strcmp(object->className, className) == 0;
}

// ---- Names, hooks and internal slots -----------------------------------------------

bool JS_IsNumericName(const char* name, uint32_t* index, bool allowEmpty) {
    // The index is written only on success. Leading zeros are accepted, so "007" gives 7.
    if (name == nullptr) return false;
    if (name[0] == '\0') {
        if (!allowEmpty) return false;
        if (index != nullptr) *index = 0;
        return true;
    }
    // The sum cannot wrap: it is at most 4294967295 before each step, and ten times that plus 9
    // fits easily in 64 bits. "4294967295" is accepted, "4294967296" is refused at its last digit.
    uint64_t value = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > UINT32_MAX) return false;  // past 32 bits the name is an ordinary member
    }
    if (index != nullptr) *index = static_cast<uint32_t>(value);
    return true;
}

uint32_t JS_PrototypeWalkLimit() {
    // A chain holds each object at most once; the margin covers unregistered objects.
    return static_cast<uint32_t>(GCObjectTable_LiveCount()) + 64;
}

// The nearest hook of the chain that field selects.
template <class Hook>
static Hook FindHook(const QBObjectBase* object, Hook QBObjectBase::*field) {
    // The budget ends the walk even if the links form a loop; the result is then null, as for a
    // chain without the hook or a null object.
    uint32_t links = JS_PrototypeWalkLimit();
    for (const QBObjectBase* o = object; o != nullptr && links-- > 0; o = o->prototype)
        if (o->*field != nullptr) return o->*field;
    return nullptr;
}

// Only the function is inherited: callers pass it the object they started from, not the ancestor
// on which it was found.
ObjectGetOwnPropertyHook JS_FindGetOwnPropertyHook(const QBObjectBase* object) {
    return FindHook(object, &QBObjectBase::getOwnProperty);
}

ObjectDeletePropertyHook JS_FindDeleteHook(const QBObjectBase* object) {
    return FindHook(object, &QBObjectBase::deleteProperty);
}

ObjectDefineOwnPropertyHook JS_FindDefineHook(const QBObjectBase* object) {
    return FindHook(object, &QBObjectBase::defineOwnProperty);
}

// Objects further down the chain without hooks of their own pick these up too, through FindHook.
void JS_SetOrdinaryHooks(QBObjectBase* object) {
    object->getOwnProperty = JS_OrdinaryGetOwnProperty;
    object->deleteProperty = JS_OrdinaryDelete;
    object->defineOwnProperty = JS_OrdinaryDefineOwnProperty;
}

// Makes sure the object's slot array holds the two internal slots (new ones unset).
static bool EnsureInternalSlots(QBObjectBase* object) {
    constexpr uint32_t kInternalSlots = 2;
    if (object->slots != nullptr && object->slotCount >= kInternalSlots) return true;
    void* grown =
        MemoryManager::Realloc(object->slots, kInternalSlots * sizeof(RValue), kTagJsObject, __LINE__);
    if (grown == nullptr) return false;
    auto* slots = static_cast<RValue*>(grown);
    // Starts behind the existing slots so their values survive: with one slot present only slot 1
    // is initialised. A null array starts at 0 whatever its count says.
    for (uint32_t i = object->slots != nullptr ? object->slotCount : 0; i < kInternalSlots; ++i) {
        Value_InitUnset(&slots[i]);
        slots[i].flags = 0;
    }
    object->slots = slots;
    object->slotCount = kInternalSlots;
    object->slotCapacity = kInternalSlots;
    return true;
}

// Makes both slots on first use, so even a read through here may allocate. Null means a null
// object, a slot out of range or failed memory. The pointer leads into the slot array and goes
// stale when that array is reallocated.
RValue* JS_InternalSlot(QBObjectBase* object, int32_t slot) {
    if (object == nullptr || slot < 0 || slot > JS_INTERNAL_SLOT_1) return nullptr;
    if (!EnsureInternalSlots(object)) return nullptr;
    return &object->slots[slot];
}

void JS_StoreValue(QBObjectBase* holder, RValue* cell, const RValue* value, uint32_t valueFlags) {
    // Storing a cell into itself changes the flags alone; releasing and copying would be wasted
    // work.
    if (cell == value) {
        cell->flags = valueFlags;
        return;
    }
    // The copy is made before the old content is released, because the old content may be what
    // keeps the new value alive.
    RValue made;
    Value_Copy(&made, value);
    Value_Destroy(cell);
    *cell = made;
    // Set after the struct assignment, which would otherwise bring along the flags of the copy.
    cell->flags = valueFlags;
    GC_WriteBarrier(holder, Value_ReferencedObject(cell));
}

void JS_SetInternalSlot(QBObjectBase* object, int32_t slot, const RValue* value, uint32_t valueFlags) {
    RValue* cell = JS_InternalSlot(object, slot);
    if (cell != nullptr) JS_StoreValue(object, cell, value, valueFlags);
}

// The internal slot's value when the object has it, else null (nothing made).
static const RValue* PeekInternalSlot(const QBObjectBase* object, int32_t slot) {
    // A negative slot becomes a huge unsigned number and fails the same range test.
    if (object == nullptr || object->slots == nullptr || static_cast<uint32_t>(slot) >= object->slotCount)
        return nullptr;
    return &object->slots[slot];
}

bool JS_IsAccessorValue(const RValue* value) {
    return value != nullptr && Value_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->objectKind == OBJECT_KIND_ACCESSOR;
}

// True when the accessor value's internal slot (0 getter, 1 setter) holds a function.
static bool AccessorHas(const RValue* accessor, int32_t slot) {
    // The caller must have checked JS_IsAccessorValue first, since obj is read without a look at
    // the kind.
    const RValue* cell = PeekInternalSlot(accessor->obj, slot);
    return cell != nullptr && !IsAbsent(cell);
}

// ---- Prototypes ----------------------------------------------------------------------

bool JS_SetPrototype(QBObjectBase* object, QBObjectBase* prototype) {
    // A null prototype skips the walk and simply detaches the object. With B as prototype of A,
    // making A the prototype of B is refused: the walk goes A, then B, and meets the object.
    if (object == nullptr) return false;
    uint32_t links = JS_PrototypeWalkLimit();
    for (const QBObjectBase* p = prototype; p != nullptr; p = p->prototype) {
        // Meeting the object, or a chain that never ends, means the link would close a loop.
        if (p == object || links-- == 0) {
            Runtime_Error("Setting this prototype would make a cycle");
            return false;
        }
    }
    object->SetPrototype(prototype);
    return true;
}

// ---- Member operations ----------------------------------------------------------------

void JS_OrdinaryGetOwnProperty(QBObjectBase* object, RValue* out, const char* name) {
    // Treats out as raw storage and does not release old content, so callers pass fresh values.
    Value_InitUnset(out);
    out->flags = 0;
    if (object == nullptr || object->members == nullptr) return;
    const RValue* cell = object->members->Find(Variable_GetSlotId(name));
    if (cell != nullptr) *out = *cell;
}

void JS_GetOwnProperty(QBObjectBase* object, RValue* out, const char* name) {
    const ObjectGetOwnPropertyHook hook = JS_FindGetOwnPropertyHook(object);
    if (hook == nullptr) {
        Value_InitUnset(out);
        out->flags = 0;
        return;
    }
    hook(object, out, name);
}

void JS_GetProperty(QBObjectBase* object, RValue* out, const char* name) {
    uint32_t links = JS_PrototypeWalkLimit();
    for (QBObjectBase* o = object; o != nullptr && links-- > 0; o = o->prototype) {
        JS_GetOwnProperty(o, out, name);
        // Undefined stops the walk here, so an own member holding undefined hides one of the same
        // name further up.
        if (Value_Kind(out) != VALUE_UNSET) return;
    }
    // Needed for a null object, where the loop never runs and out would stay uninitialised.
    Value_InitUnset(out);
    out->flags = 0;
}

int JS_Get(QBObjectBase* object, RValue* out, const char* name) {
    RValue found;
    JS_GetProperty(object, &found, name);
    if (JS_IsAccessorValue(&found)) {
        Value_InitUndefined(out);
        // An accessor without a getter reads as undefined with status 0. A member that is missing
        // altogether leaves out unset instead.
        if (!AccessorHas(&found, JS_INTERNAL_SLOT_0)) return 0;
        // The getter receives the object the read started from, even when a prototype holds the
        // accessor.
        return Accessor_CallGetter(object, out, &found);
    }
    // The found value is only a raw copy, so out takes its own reference here.
    Value_Copy(out, &found);
    return 0;
}

// Getters are not run, and a member holding undefined counts as present.
bool JS_HasProperty(QBObjectBase* object, const char* name) {
    RValue found;
    JS_GetOwnProperty(object, &found, name);
    if (Value_Kind(&found) != VALUE_UNSET) return true;
    if (object == nullptr || object->prototype == nullptr) return false;
    JS_GetProperty(object->prototype, &found, name);
    return Value_Kind(&found) != VALUE_UNSET;
}

bool JS_CanPut(QBObjectBase* object, const char* name) {
    if (object == nullptr) return false;
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (!IsAbsent(&own)) {
        if (JS_IsAccessorValue(&own)) return AccessorHas(&own, JS_INTERNAL_SLOT_1);
        return (own.flags & VALUE_FLAG_WRITABLE) != 0;
    }
    if (object->prototype != nullptr) {
        // An own member holding undefined is kept as the candidate, so its own writable flag
        // decides. The prototypes are searched only when the object has no such member.
        RValue inherited = own;
        if (Value_Kind(&inherited) == VALUE_UNSET) JS_GetProperty(object->prototype, &inherited, name);
        if (Value_Kind(&inherited) != VALUE_UNSET && !JS_IsAccessorValue(&inherited))
            return (inherited.flags & VALUE_FLAG_WRITABLE) != 0;
    }
    // Reached for a name that is new to the whole chain, for an inherited accessor, and for an own
    // undefined member of an object without prototype.
    return (object->flags & OBJECT_FLAG_EXTENSIBLE) != 0;
}

int JS_Put(QBObjectBase* object, const RValue* value, const char* name, bool throwFlag) {
    if (!JS_CanPut(object, name)) {
        if (throwFlag) Runtime_Error("NoMessage");
        return 1;
    }
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    RValue stored = *value;  // a raw copy: the define takes its own reference
    // An own data member never reaches the setter search, so it hides any accessor further up the
    // chain.
    if (Value_Kind(&own) == VALUE_UNSET || JS_IsAccessorValue(&own)) {
        RValue found;
        JS_GetProperty(object, &found, name);
        // The setter runs with the object being assigned to, and its status is passed on as the
        // result.
        if (JS_IsAccessorValue(&found)) return Accessor_CallSetter(object, value, &found);
        stored.flags = kAllAttributes;
        // Turns the define's answer into a status: 1 becomes 0 for success, while both refusals, 0
        // and 2, become 1.
        return JS_DefineOwnProperty(object, name, &stored, throwFlag) == 1 ? 0 : 1;
    }
    // Assigning to an existing member keeps its attributes.
    stored.flags = own.flags;
    if (ClassIs(object, "Array")) return JSArray_Put(object, &stored, name) ? 0 : 1;
    if (ClassIs(object, "Arguments")) return Arguments_Put(object, &stored, name) ? 0 : 1;
    return JS_DefineOwnProperty(object, name, &stored, throwFlag) == 1 ? 0 : 1;
}

int JS_DefineOwnProperty(QBObjectBase* object, const char* name, RValue* value, bool throwFlag) {
    const ObjectDefineOwnPropertyHook hook = JS_FindDefineHook(object);
    return (hook != nullptr ? hook : JS_OrdinaryDefineOwnProperty)(object, name, value, throwFlag);
}

// Stores value with flags into the member named name (the member map; the name's slot id
// is made when new), with the write barrier.
static int StoreMember(QBObjectBase* object, const char* name, const RValue* value, uint32_t flags) {
    const int32_t id = Variable_GetSlotId(name);
    RValue* cell = id < 0 ? nullptr : object->GetOwnVarRef(id);
    // Without an id or a cell the answer is 0, which callers read as not defined.
    if (cell == nullptr) return 0;
    JS_StoreValue(object, cell, value, flags);
    return 1;
}

// Answers 1 when the member was stored or nothing needed changing; a refusal goes through Refused.
int JS_OrdinaryDefineOwnProperty(QBObjectBase* object, const char* name, RValue* value, bool throwFlag) {
    if (object == nullptr || value == nullptr) return Refused(throwFlag);
    RValue current;
    JS_GetOwnProperty(object, &current, name);
    // A member holding undefined takes this path too, so it receives the new flags whole, without
    // the checks below on the current ones.
    if (IsAbsent(&current)) {
        if ((object->flags & OBJECT_FLAG_EXTENSIBLE) == 0) return Refused(throwFlag);
        return StoreMember(object, name, value, value->flags);
    }
    const uint32_t newFlags = value->flags;
    const uint32_t curFlags = current.flags;
    // NaN never equals itself in JS_SameValue, so redefining NaN as NaN goes on to the checks
    // below even with equal flags.
    if (Value_Kind(value) == VALUE_UNSET || (JS_SameValue(&current, value) && newFlags == curFlags)) return 1;
    const bool curConfigurable = (curFlags & VALUE_FLAG_CONFIGURABLE) != 0;
    // A non-configurable member can become neither configurable nor enumerable again; giving up
    // enumerable passes.
    if (!curConfigurable) {
        if ((newFlags & VALUE_FLAG_CONFIGURABLE) != 0) return Refused(throwFlag);
        if ((newFlags & VALUE_FLAG_ENUMERABLE) != 0 && (curFlags & VALUE_FLAG_ENUMERABLE) == 0)
            return Refused(throwFlag);
    }
    uint32_t flags = newFlags;
    const bool curAccessor = JS_IsAccessorValue(&current);
    const bool newAccessor = JS_IsAccessorValue(value);
    if (curAccessor != newAccessor) {
        if (!curConfigurable) return Refused(throwFlag);
        // Writable comes from the new side alone. If the current member is only configurable and
        // the new value has all three attributes, the result is configurable and writable but not
        // enumerable.
        flags = (newFlags & ~kEnumerableConfigurable) | (newFlags & curFlags & kEnumerableConfigurable);
    } else if (curAccessor) {
        Runtime_Error("these are both accessors i guess??");
        return Refused(throwFlag);
    } else if (!curConfigurable && (curFlags & VALUE_FLAG_WRITABLE) == 0) {
        // A locked read-only member accepts only its present value, without writable: 3 may be
        // redefined as 3 with fewer attributes, but not as 4.
        if ((newFlags & VALUE_FLAG_WRITABLE) != 0 || !JS_SameValue(&current, value))
            return Refused(throwFlag);
    }
    return StoreMember(object, name, value, flags);
}

void JS_Delete(QBObjectBase* object, RValue* out, const char* name, bool strict) {
    const ObjectDeletePropertyHook hook = JS_FindDeleteHook(object);
    (hook != nullptr ? hook : JS_OrdinaryDelete)(object, out, name, strict);
}

// Deletes element index of the element store: false outside the elements in use.
static bool DeleteElement(QBObjectBase* object, uint32_t index) {
    QBObjectBase* store = JS_GetElementStore(object);
    // An index past the end answers false, whereas deleting a missing named member answers true.
    if (store == nullptr || index >= store->slotCount) return false;
    RValue* element = &store->slots[index];
    // The slot count stays as it is, so later elements keep their index and the hole reads as
    // undefined.
    Value_Destroy(element);
    Value_InitUndefined(element);
    // The hole stays assignable like any element (flags 0 would make it read-only for good).
    element->flags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    return true;
}

void JS_OrdinaryDelete(QBObjectBase* object, RValue* out, const char* name, bool strict) {
    // True is the default answer: deleting something that is not there counts as success.
    Value_InitBool(out, true);
    out->flags = 0;
    if (object == nullptr) return;
    uint32_t index = 0;
    // Numeric names on these classes concern the elements alone and never reach the member map.
    if ((ClassIs(object, "Array") || ClassIs(object, "Arguments")) && JS_IsNumericName(name, &index, true)) {
        Value_InitBool(out, DeleteElement(object, index));
        return;
    }
    const int32_t id = Variable_FindSlotId(name);
    RValue* cell = id < 0 ? nullptr : object->FindOwnVar(id);
    if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET) return;
    if ((cell->flags & VALUE_FLAG_CONFIGURABLE) == 0) {
        if (strict) Runtime_Error("Trying to delete a non-configurable variable in a strict mode script.");
        Value_InitBool(out, false);
        return;
    }
    // The cell stays in the map but reads as missing, so a prototype's member of the same name
    // becomes visible again.
    Value_Destroy(cell);
    Value_InitUnset(cell);
    cell->flags = 0;
}

// ---- Elements and instanceof ----------------------------------------------------------

// The member of object named by text (the slot array below the slot count, else the member
// map); null when absent or unset. Nothing is made.
static const RValue* FindNamedMember(QBObjectBase* object, const char* text) {
    const int32_t id = Variable_FindSlotId(text);
    if (id < 0) return nullptr;
    // An id below the slot count is looked up in the slot array alone, and prototypes are not
    // searched.
    const RValue* cell = object->slots != nullptr && static_cast<uint32_t>(id) < object->slotCount
                             ? &object->slots[id]
                             : object->FindOwnVar(id);
    return cell != nullptr && Value_Kind(cell) != VALUE_UNSET ? cell : nullptr;
}

bool JS_GetElement(const RValue* value, const RValue* key, RValue* out) {
    if (value == nullptr || key == nullptr || Value_Kind(value) != VALUE_OBJECT || value->obj == nullptr)
        return false;
    QBObjectBase* object = value->obj;
    if (ClassIs(object, "Array")) {
        // Unlike in JS_Get, out must already hold a valid value, because its old content is
        // released.
        Value_Destroy(out);
        Value_InitUndefined(out);
        // Answered before the conversion, so an undefined key is not turned into an index.
        if (Value_Kind(key) == VALUE_UNDEFINED) return true;
        const auto index = static_cast<uint32_t>(Arg_GetInt32(key, 0));  // negatives compare as huge
        const QBObjectBase* store = JS_GetElementStore(object);
        // An index out of range leaves undefined in out and still answers true.
        if (store != nullptr && index < store->slotCount) Value_Copy(out, &store->slots[index]);
        return true;
    }
    const char* text = Value_Kind(key) == VALUE_STRING
                           ? (key->str != nullptr && key->str->text != nullptr ? key->str->text : "")
                           : Arg_GetString(key, 0);
    const RValue* cell = FindNamedMember(object, text);
    // On false out keeps its old content. On success an accessor member is copied as it is,
    // without calling its getter.
    if (cell == nullptr) return false;
    Value_Destroy(out);
    Value_Copy(out, cell);
    return true;
}

int JS_HasInstance(QBObjectBase* function, RValue* value) {
    // Answers 1 for an instance, 0 for none and 2 when the function has no object in internal slot
    // 0 to look for. A value that is no object gives 0 before the function is looked at.
    if (value == nullptr || Value_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return 0;
    const RValue* slot = PeekInternalSlot(function, JS_INTERNAL_SLOT_0);
    if (slot == nullptr || Value_Kind(slot) != VALUE_OBJECT || slot->obj == nullptr) return 2;
    const QBObjectBase* wanted = slot->obj;
    uint32_t links = JS_PrototypeWalkLimit();
    // Starts one link above the value, so the wanted object is not an instance by being itself.
    for (const QBObjectBase* p = value->obj->prototype; p != nullptr && links-- > 0; p = p->prototype)
        if (p == wanted) return 1;
    return 0;
}

// ---- Accessor objects --------------------------------------------------------------------

// Stores method into the accessor's slot as a value of kind accessor (unset for null).
static void SetAccessorSlot(QBObjectBase* accessor, int32_t slot, QBObjectBase* method) {
    // Overwrites the cell without releasing it, so it suits only slots that own nothing yet, as in
    // a new accessor.
    RValue* cell = &accessor->slots[slot];
    cell->flags = 0;
    if (method == nullptr) {
        Value_InitUnset(cell);
        return;
    }
    cell->obj = method;
    // This kind is neither unset nor undefined, which is how AccessorHas recognises a filled slot.
    cell->kind = VALUE_ACCESSOR;
    GC_WriteBarrier(accessor, method);
}

QBObjectBase* Accessor_Create(QBObjectBase* getter, QBObjectBase* setter) {
    QBObjectBase* accessor = Object_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR, true);
    if (accessor->slots == nullptr || accessor->slotCount < 2) EnsureInternalSlots(accessor);
    // An accessor left without slots has neither getter nor setter: JS_Get gives undefined and
    // JS_CanPut refuses an own member holding it.
    if (accessor->slots == nullptr) return accessor;
    SetAccessorSlot(accessor, JS_INTERNAL_SLOT_0, getter);
    SetAccessorSlot(accessor, JS_INTERNAL_SLOT_1, setter);
    return accessor;
}
