#include "code/value_convert.h"

#include <cmath>
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"

// The kind's name as error messages give it.
static const char* Kind_Name(uint32_t kind) {
    static const char* const kNames[] = {"number", "string", "array",    "ptr",   "vec3",  "undefined",
                                         "struct", "int32",  "vec4",     "vec44", "int64", "accessor",
                                         "null",   "bool",   "iterator", "ref"};
    if (kind < sizeof kNames / sizeof kNames[0]) return kNames[kind];
    return kind == VALUE_UNSET ? "unset" : "unknown";
}

// True for a string value without record or text: it reads as the empty text.
static bool String_IsEmptyRecord(const RValue* v) {
    return v->str == nullptr || v->str->text == nullptr;
}

double Value_GetReal(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return v->real;
        case VALUE_INT32:
            return static_cast<double>(v->i32);
        case VALUE_INT64:
            return static_cast<double>(v->i64);
        case VALUE_STRING:
            if (String_IsEmptyRecord(v)) return 0.0;
            Runtime_Error("unable to convert string \"%s\" to number", v->str->text);
            return 0.0;
        case VALUE_UNSET:
            Runtime_Error("REAL argument is unset");
            return 0.0;
        default:
            Runtime_Error("REAL argument incorrect type %s", Kind_Name(kind));
            return 0.0;
    }
}

bool Value_GetBool(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return v->real > 0.5;  // NaN compares false
        case VALUE_INT32:
            return v->i32 > 0;
        case VALUE_INT64:
            return v->i64 > 0;
        case VALUE_UNDEFINED:
            return false;
        case VALUE_STRING:
            if (String_IsEmptyRecord(v)) return false;
            Runtime_Error("unable to convert string \"%s\" to bool", v->str->text);
            return false;
        case VALUE_ARRAY:
            Runtime_Error("bool argument is array");
            return false;
        case VALUE_UNSET:
            Runtime_Error("bool argument is unset");
            return false;
        default:
            Runtime_Error("bool argument incorrect type %d", static_cast<int>(kind));
            return false;
    }
}

// Truncation toward zero; NaN and values outside the 32-bit range give INT32_MIN.
static int32_t Real_ToInt32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Truncation toward zero; NaN gives 0, infinities saturate, other overflow gives INT64_MIN.
static int64_t Real_ToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d == INFINITY) return INT64_MAX;
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

int32_t Value_GetInt32(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return Real_ToInt32(v->real);
        case VALUE_INT32:
            return v->i32;
        case VALUE_INT64:
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->i64)));
        case VALUE_STRING:
            if (String_IsEmptyRecord(v)) return 0;
            Runtime_Error("unable to convert string \"%s\" to integer", v->str->text);
            return 0;
        case VALUE_ARRAY:
            Runtime_Error("I32 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("I32 argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("I32 argument is unset");
            return 0;
        default:
            Runtime_Error("I32 argument incorrect type %d", static_cast<int>(kind));
            return 0;
    }
}

int64_t Value_GetInt64(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return Real_ToInt64(v->real);
        case VALUE_INT32:
            return v->i32;
        case VALUE_INT64:
            return v->i64;
        case VALUE_STRING:
            if (String_IsEmptyRecord(v)) return 0;
            Runtime_Error("unable to convert string \"%s\" to int64", v->str->text);
            return 0;
        case VALUE_ARRAY:
            Runtime_Error("INT64 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("I64 argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("I64 argument is unset");
            return 0;
        default:
            Runtime_Error("I64 argument incorrect type %d", static_cast<int>(kind));
            return 0;
    }
}
