#include "code/js_array_object.h"

#include <algorithm>
#include <cmath>

#include "code/gc.h"
#include "code/js_object.h"
#include "code/object_prototype.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/value.h"

static const char* const kTagJsArray = "Files/Code/Code_JSArray";

// Elements an element store may hold: an index past it is refused instead of asking for a
// block of many gigabytes.
static constexpr uint32_t kMaxElements = 1u << 24;
// Elements (and values) are configurable and writable, not enumerable.
static constexpr uint32_t kElementFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// Arguments are enumerable, configurable and writable.
static constexpr uint32_t kArgumentFlags = kElementFlags | VALUE_FLAG_ENUMERABLE;
// The "length" member of "Arguments": configurable and writable.
static constexpr uint32_t kLengthFlags = kElementFlags;

// Slots [from, to) of the store: unset ones become undefined with flags. Holes that a later
// store or a delete leaves stay assignable, as elements are.
static void FillUndefined(QBObjectBase* store, uint32_t from, uint32_t to, uint32_t flags) {
    for (uint32_t i = from; i < to; ++i) {
        RValue* slot = &store->slots[i];
        if (Value_Kind(slot) != VALUE_UNSET && Value_Kind(slot) != VALUE_UNDEFINED) continue;
        slot->i64 = 0;
        slot->kind = VALUE_UNDEFINED;
        slot->flags = flags;
    }
}

// A new element store of count undefined elements with flags (fewer when memory runs out).
static QBObjectBase* ElementStore_Create(uint32_t count, uint32_t flags) {
    QBObjectBase* store = Object_Alloc(count, VALUE_UNDEFINED, OBJECT_KIND_PLAIN, true);
    if (store->slots != nullptr) FillUndefined(store, 0, store->slotCount, flags);
    return store;
}

// Gives object the element store in internal slot 1.
static void AttachElementStore(QBObjectBase* object, QBObjectBase* store) {
    RValue held{};
    held.obj = store;
    held.kind = VALUE_OBJECT;
    JS_SetInternalSlot(object, JS_INTERNAL_SLOT_1, &held, 0);
}

QBObjectBase* JS_GetElementStore(const QBObjectBase* object) {
    if (object == nullptr || object->slots == nullptr || object->slotCount <= JS_INTERNAL_SLOT_1)
        return nullptr;
    const RValue* cell = &object->slots[JS_INTERNAL_SLOT_1];
    return Value_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
}

// ---- "Array" --------------------------------------------------------------------------

void JSArray_Create(RValue* out, uint32_t length) {
    Object_CreatePlain(out);
    QBObjectBase* array = out->obj;
    GCRootScope hold(array);
    array->className = "Array";
    array->getOwnProperty = JSArray_GetOwnProperty;
    array->defineOwnProperty = JSArray_DefineOwnProperty;
    AttachElementStore(array, ElementStore_Create(std::min(length, kMaxElements), kElementFlags));
}

uint32_t JSArray_GetLength(const QBObjectBase* object) {
    const QBObjectBase* store = JS_GetElementStore(object);
    return store != nullptr && store->slots != nullptr ? store->slotCount : 0;
}

// Grows the store's slot block to hold index (new slots unset); false when it cannot.
static bool GrowElementStore(QBObjectBase* store, uint32_t index) {
    if (index < store->slotCapacity && store->slots != nullptr) return true;
    const uint32_t wanted = std::max(store->slotCapacity * 3 / 2, index + 1);
    const uint32_t capacity = std::min(wanted, kMaxElements);
    if (capacity <= index) return false;
    void* grown = MemoryManager::Realloc(store->slots, capacity * sizeof(RValue), kTagJsArray, __LINE__);
    if (grown == nullptr) return false;
    auto* slots = static_cast<RValue*>(grown);
    const uint32_t kept = store->slots != nullptr ? store->slotCapacity : 0;
    for (uint32_t i = kept; i < capacity; ++i) {
        Value_InitUnset(&slots[i]);
        slots[i].flags = 0;
    }
    store->slots = slots;
    store->slotCapacity = capacity;
    return true;
}

bool JSArray_SetElement(QBObjectBase* store, uint32_t index, const RValue* value) {
    if (store == nullptr || value == nullptr || index >= kMaxElements) return false;
    // Take the reference before the block may move: value can be one of its elements.
    RValue made;
    Value_Copy(&made, value);
    if (!GrowElementStore(store, index)) {
        Value_Destroy(&made);
        return false;
    }
    const uint32_t inUse = store->slotCount;
    if (index > inUse) FillUndefined(store, inUse, index, kElementFlags);
    if (index >= inUse) store->slotCount = index + 1;
    JS_StoreValue(store, &store->slots[index], &made, kElementFlags);
    Value_Destroy(&made);
    return true;
}

// Stores the element at a numeric name's index; an index that cannot be stored raises
// "JSArray_SetElement: index %u is too large" (a refusal would lose the value silently).
static bool StoreElement(QBObjectBase* object, uint32_t index, const RValue* value) {
    if (JSArray_SetElement(JS_GetElementStore(object), index, value)) return true;
    Runtime_Error("JSArray_SetElement: index %u is too large", index);
    return false;
}

bool JSArray_Put(QBObjectBase* object, RValue* value, const char* name) {
    uint32_t index = 0;
    if (!JS_IsNumericName(name, &index, true)) return JS_DefineOwnProperty(object, name, value, false) == 1;
    return StoreElement(object, index, value);
}

void JSArray_GetOwnProperty(QBObjectBase* object, RValue* out, const char* name) {
    uint32_t index = 0;
    const QBObjectBase* store = JS_GetElementStore(object);
    if (store != nullptr && JS_IsNumericName(name, &index, true) && index < store->slotCount) {
        *out = store->slots[index];
        return;
    }
    JS_OrdinaryGetOwnProperty(object, out, name);
}

int JSArray_DefineOwnProperty(QBObjectBase* object, const char* name, RValue* value, bool throwFlag) {
    uint32_t index = 0;
    if (!JS_IsNumericName(name, &index, true))
        return JS_OrdinaryDefineOwnProperty(object, name, value, throwFlag);
    return StoreElement(object, index, value) ? 1 : 0;
}

// ---- "Arguments" ----------------------------------------------------------------------

// Declared parameters of a function never come near this; a larger "length" member is
// not a parameter count and must not size a block.
static constexpr double kMaxDeclaredLength = 65536;

// The function's "length" member as a count (0 when missing, negative or not a number).
static uint32_t FunctionLength(QBObjectBase* function) {
    if (function == nullptr) return 0;
    RValue length;
    JS_Get(function, &length, "length");
    double real = 0;
    switch (Value_Kind(&length)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            real = length.real;
            break;
        case VALUE_INT32:
            real = length.i32;
            break;
        case VALUE_INT64:
            real = static_cast<double>(length.i64);
            break;
        default:
            break;
    }
    Value_Destroy(&length);
    if (!(real > 0)) return 0;  // NaN too
    return static_cast<uint32_t>(std::min(real, kMaxDeclaredLength));
}

void Arguments_Create(RValue* out, QBObjectBase* function, int argc, const RValue* args, bool strict) {
    if (argc < 0 || args == nullptr) argc = 0;
    Object_CreatePlain(out);
    QBObjectBase* arguments = out->obj;
    GCRootScope hold(arguments);
    arguments->flags |= OBJECT_FLAG_EXTENSIBLE;
    arguments->getOwnProperty = Arguments_GetOwnProperty;
    arguments->className = "Arguments";
    arguments->AddReal("length", argc, kLengthFlags);

    const uint32_t count = std::max(FunctionLength(function), static_cast<uint32_t>(argc));
    QBObjectBase* store = ElementStore_Create(count, kArgumentFlags);
    AttachElementStore(arguments, store);
    const uint32_t held = store->slots != nullptr ? store->slotCount : 0;
    for (int i = argc - 1; i >= 0; --i)
        if (static_cast<uint32_t>(i) < held) JS_StoreValue(store, &store->slots[i], &args[i], kArgumentFlags);

    if (!strict && function != nullptr) {
        RValue callee{};
        callee.obj = function;
        callee.kind = VALUE_OBJECT;
        callee.flags = kElementFlags;
        JS_DefineOwnProperty(arguments, "callee", &callee, false);
    }
}

void Arguments_GetOwnProperty(QBObjectBase* object, RValue* out, const char* name) {
    JSArray_GetOwnProperty(object, out, name);
}

bool Arguments_Put(QBObjectBase* object, RValue* value, const char* name) {
    uint32_t index = 0;
    QBObjectBase* store = JS_GetElementStore(object);
    if (store != nullptr && JS_IsNumericName(name, &index, true) && index < store->slotCount) {
        JS_StoreValue(store, &store->slots[index], value, value->flags);
        return true;
    }
    return JS_DefineOwnProperty(object, name, value, false) == 1;
}
