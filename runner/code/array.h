// Script arrays: the shared, reference-counted array record and its copy-on-write
// owner. Only the record and ownership are here so far; element access, growth and
// copying arrive with the rest of the array unit.
#pragma once

#include <cstdint>

#include "code/gc.h"

struct RValue;

// The owner token for copy-on-write: a compiled function's self instance, or a
// constant of the code's choosing. Tokens are only compared; 0 means no owner.
using ArrayOwner = intptr_t;

// Bit of RefDynamicArrayOfRValue::flags: every write is refused.
constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;

// A script array. The count says whether the array is shared; it never frees the
// array, which only the collector does.
struct RefDynamicArrayOfRValue {
    int32_t count = 0;           // values that refer to the array
    uint32_t flags = 0;          // ARRAY_FLAG_IMMUTABLE
    RValue* elements = nullptr;  // `length` values in a memory-manager block; null when empty
    ArrayOwner owner = 0;        // the owner for copy-on-write; 0 when none
    int32_t length = 0;          // number of elements
};

// The process-wide current array owner.
ArrayOwner Array_GetCurrentOwner();
// Replaces the current array owner (compiled code saves and restores it around calls).
void Array_SetCurrentOwner(ArrayOwner owner);

// Gives the array the current owner when it has none; otherwise nothing.
void Array_SetOwner(RefDynamicArrayOfRValue* array);

// The array as a managed object for the collector's barrier. Arrays become managed
// objects with the object unit; until then the address is only passed along, never read.
inline QBObjectBase* Array_AsObject(RefDynamicArrayOfRValue* array) {
    return reinterpret_cast<QBObjectBase*>(array);
}
