// The array built-ins: creating, copying, growing and shrinking arrays, reading and writing
// elements (also of arrays nested in arrays), searching, the higher-order functions that call
// a script method per element, reordering and the set operations; and the two entry points
// through which compiled code reads and writes elements. Main thread only.
#pragma once

#include <cstdint>

struct RValue;
struct RefDynamicArrayOfRValue;

// Adds the array built-ins to the built-in table in their fixed order (the math group's
// second part, after MathFunctions_Register).
void ArrayFunctions_Register();

// Makes the array n elements long (n below 0 counts as 0): elements from n on are released
// and the block shrunk, new elements read as real 0. False, nothing changed, when the block
// cannot grow.
bool Array_Resize(RefDynamicArrayOfRValue* array, int32_t n);

// Compiled code's array_get: result := element index of the array value holds (undefined when
// value holds no array); with byReference a pointer value to the element slot, an element
// that is no array first replaced by a new empty one. An index outside the array raises
// "array_get :: Index [%d] out of range [%d]".
void Array_Get(RValue* result, RValue* value, int32_t index, bool byReference);
// Compiled code's array_set: stores a counted copy of newValue at index of the array that
// arrayValue holds (growing it, gaps real 0).
void Array_Set(RValue* arrayValue, int32_t index, const RValue* newValue);
