// Conversions of values to numbers and truth values. This is the smallest form that
// values need: numbers, bools, int32 and int64 convert, a string without record or text
// reads as 0 and false, and every other kind is refused with a script error. Text
// parsing and object conversions arrive with the full conversions unit.
#pragma once

#include <cstdint>

struct RValue;

// The value as a double.
double Value_GetReal(const RValue* v);
// The value as a truth value (numbers: above 0.5).
bool Value_GetBool(const RValue* v);
// The value as a 32-bit integer (numbers truncate; NaN and out of range give INT32_MIN).
int32_t Value_GetInt32(const RValue* v);
// The value as a 64-bit integer (numbers truncate; NaN gives 0, infinities saturate).
int64_t Value_GetInt64(const RValue* v);
