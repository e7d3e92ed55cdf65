/*
 * Builds script arrays of reals from plain C arrays and measures array values. The builders put
 * the new array into out before checking their input, so a bad count, null reals or failed growth
 * still leaves out holding an array.
 */
#include "function/function_value_array.h"

#include "code/array.h"
#include "code/value.h"

void Value_MakeRealArray(RValue* out, int32_t count, const double* reals) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    if (count <= 0 || reals == nullptr || !Array_Grow(array, count)) return;
    for (int32_t i = 0; i < count; ++i) Value_SetReal(Array_GetElementPtr(array, i), reals[i]);
}

void Value_MakeRealArrayF(RValue* out, int32_t count, const float* reals) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    if (count <= 0 || reals == nullptr || !Array_Grow(array, count)) return;
    for (int32_t i = 0; i < count; ++i) Value_SetReal(Array_GetElementPtr(array, i), reals[i]);
}

int32_t Value_ArrayLength(const RValue* value) {
    // The -1 keeps "no array" apart from an empty array, whose length is 0.
    if (value == nullptr || Value_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return -1;
    return Array_GetLength(value->arr);
}
