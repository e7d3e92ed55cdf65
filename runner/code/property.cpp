#include "code/property.h"

#include <cstring>

#include "code/gc.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/value.h"

static_assert(sizeof(BuiltinHandler) == sizeof(int64_t), "handlers are kept in a value's payload");

// A handler kept in a ptr slot (bytes copied: function and data pointers do not convert).
static void Slot_SetHandler(RValue* slot, BuiltinHandler handler) {
    slot->i64 = 0;
    std::memcpy(&slot->i64, &handler, sizeof handler);
    slot->flags = 0;
    slot->kind = VALUE_PTR;
}

// The handler of a ptr slot; null for a slot of any other kind.
static BuiltinHandler Slot_GetHandler(const RValue* slot) {
    BuiltinHandler handler = nullptr;
    if (Value_Kind(slot) == VALUE_PTR) std::memcpy(&handler, &slot->i64, sizeof handler);
    return handler;
}

// The property's slot, or null when the object has no such slot (a foreign kind-4 object).
static const RValue* Property_Slot(const QBObjectBase* property, uint32_t slot) {
    if (property->slots == nullptr || property->slotCount <= slot) return nullptr;
    return &property->slots[slot];
}

// The self of a call: the property's target, else the self of the access.
static QBObjectBase* Property_CallSelf(const QBObjectBase* property, QBObjectBase* self) {
    const RValue* target = Property_Slot(property, PROPERTY_SLOT_TARGET);
    if (target != nullptr && Value_Kind(target) == VALUE_OBJECT && target->obj != nullptr) return target->obj;
    if (self == nullptr) Runtime_Error("Dynamically bound property called with NULL self");
    return self;
}

static BuiltinHandler Property_Handler(const QBObjectBase* property, uint32_t slot) {
    const RValue* value = Property_Slot(property, slot);
    return value != nullptr ? Slot_GetHandler(value) : nullptr;
}

QBObjectBase* Property_Create(QBObjectBase* target, BuiltinHandler getter, BuiltinHandler setter) {
    QBObjectBase* property = Object_Alloc(PROPERTY_SLOT_COUNT, VALUE_UNDEFINED, OBJECT_KIND_PROPERTY, true);
    property->InitManaged(nullptr, "Property", nullptr, nullptr, 0);
    RValue* slots = property->slots;
    slots[PROPERTY_SLOT_TARGET].obj = target;
    slots[PROPERTY_SLOT_TARGET].flags = 0;
    slots[PROPERTY_SLOT_TARGET].kind = VALUE_OBJECT;
    GC_WriteBarrier(property, target);
    Slot_SetHandler(&slots[PROPERTY_SLOT_GETTER], getter);
    Slot_SetHandler(&slots[PROPERTY_SLOT_SETTER], setter);
    return property;
}

bool Value_IsPropertyObject(const RValue* value) {
    return value->kind == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->objectKind == OBJECT_KIND_PROPERTY;
}

void Property_Get(QBObjectBase* property, QBObjectBase* self, int64_t index, RValue* result) {
    QBObjectBase* callSelf = Property_CallSelf(property, self);
    BuiltinHandler getter = Property_Handler(property, PROPERTY_SLOT_GETTER);
    if (getter == nullptr) Runtime_Error("Unable to get property");
    RValue argument;
    argument.i64 = index;
    argument.flags = 0;
    argument.kind = VALUE_INT64;
    Value_Destroy(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    getter(result, callSelf, callSelf, 1, &argument);
}

void Property_Set(QBObjectBase* property, QBObjectBase* self, const RValue* value, int64_t index) {
    QBObjectBase* callSelf = Property_CallSelf(property, self);
    BuiltinHandler setter = Property_Handler(property, PROPERTY_SLOT_SETTER);
    if (setter == nullptr) Runtime_Error("Unable to set property");
    // Handlers get their arguments bit for bit and never release them.
    RValue arguments[2];
    arguments[0] = *value;
    arguments[1].i64 = index;
    arguments[1].flags = 0;
    arguments[1].kind = VALUE_INT64;
    RValue result;
    result.i64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    try {
        setter(&result, callSelf, callSelf, 1, arguments);
    } catch (...) {
        Value_Destroy(&result);
        throw;
    }
    Value_Destroy(&result);
}
