// Property objects (object kind 4, class text "Property"): a computed element. A value of
// kind object holding one stands for a value that is read through its getter and written
// through its setter, both built-in handlers.
#pragma once

#include <cstdint>

#include "code/object.h"

// Slots of a property object.
enum PropertySlot : uint32_t {
    PROPERTY_SLOT_TARGET = 0,  // kind object: the self of every call, or null
    PROPERTY_SLOT_GETTER = 1,  // kind ptr: BuiltinHandler or null
    PROPERTY_SLOT_SETTER = 2,  // kind ptr: BuiltinHandler or null
    PROPERTY_SLOT_COUNT = 3,
};

// A new property object. The target is traced by the collector, so a property never
// outlives the object it calls with. target, getter and setter may each be null.
QBObjectBase* Property_Create(QBObjectBase* target, BuiltinHandler getter, BuiltinHandler setter);
// True when the kind word is exactly object and the object is a property object.
bool Value_IsPropertyObject(const RValue* value);
// Calls the getter with one int64 argument holding index; result receives its value
// (old content released first). Errors: "Dynamically bound property called with NULL self"
// when neither target nor self is given, "Unable to get property" without a getter.
void Property_Get(QBObjectBase* property, QBObjectBase* self, int64_t index, RValue* result);
// Calls the setter with argument count 1 and the arguments {value, int64 index}; its
// result is discarded. Errors as Property_Get with "Unable to set property".
void Property_Set(QBObjectBase* property, QBObjectBase* self, const RValue* value, int64_t index);
