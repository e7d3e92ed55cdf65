// Conversions of values to plain data: truth values, 32- and 64-bit integers, reals and
// pointers, each with its fixed rule per kind and its fixed error text, plus the hash of
// a value and the reading of values stored with a bytecode data type. A refused kind
// raises a script error; when error raising returns (errors trapped) the caller gets
// the neutral result (false, 0 or null) documented for that conversion.
//
// Reals become integers by one explicit rule everywhere: truncation toward zero, and a
// NaN or a real outside the integer's range gives the most negative integer of that
// width (the 64-bit value conversion differs only where its comment says so).
#pragma once

#include <cstdint>

struct RValue;

// ---- Reals to integers ------------------------------------------------------------------

// Truncated toward zero; NaN or outside [-2^31, 2^31) gives INT32_MIN. (Inline: indices and
// arguments of every kind pass through it.)
inline int32_t Real_TruncToInt32(double d) {
    // The comparisons are false for NaN; inside the bounds the cast truncates exactly.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}
// Truncated toward zero; NaN or outside [-2^63, 2^63) gives INT64_MIN.
inline int64_t Real_TruncToInt64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// ---- Value conversions -------------------------------------------------------------------

// The value as a truth value: numbers above 0.5, strings "true"/"false" or numeric text.
bool Value_GetBool(const RValue* v);
// The value as a 32-bit integer (reals by Real_TruncToInt32, texts parsed in base 10).
int32_t Value_GetInt32(const RValue* v);
// The value as a 64-bit integer: reals truncate, but NaN gives 0 and the infinities
// saturate; other reals outside the range give INT64_MIN.
int64_t Value_GetInt64(const RValue* v);
// The value as a double (texts parsed as decimal reals).
double Value_GetReal(const RValue* v);
// The value as a pointer (reals truncated to 64 bits, texts read as hexadecimal).
void* Value_GetPtr(const RValue* v);

// The hash of a value: numbers their truncation, strings the runtime's CRC-32 of the
// text, arrays their element block's address, undefined 1, others the payload's low half.
uint32_t Value_Hash(const RValue* v);

// Bytecode data types read by Value_ReadTyped.
enum ValueDataType : int32_t {
    VALUE_DATA_DOUBLE = 0,
    VALUE_DATA_FLOAT = 1,
    VALUE_DATA_INT32 = 2,
    VALUE_DATA_INT64 = 3,
    VALUE_DATA_BOOL = 4,
    VALUE_DATA_VALUE = 5,
    VALUE_DATA_STRING = 6,
    VALUE_DATA_UNDEFINED = 9,
};
// Reads one value stored with a bytecode data type into destination (flags untouched, no
// reference taken) and returns data advanced past it; unknown types read nothing and
// leave destination unchanged.
const uint8_t* Value_ReadTyped(RValue* destination, int32_t dataType, const uint8_t* data);
