// What the string and type built-ins share: reading arguments that may be missing (a call
// can pass fewer than the registered count: a missing argument reads as the neutral
// value, never as memory past the argument array) and storing their results.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct RValue;
struct RefDynamicArrayOfRValue;

// A script-visible string is at most this many bytes (the record's 31-bit length).
constexpr size_t STRING_MAX_BYTES = 0x7FFFFFFE;

// Argument i's text (Arg_GetString: converted, or "" with its type error); "" when missing.
std::string_view StringArg_Text(int argc, const RValue* args, int i);
// Argument i as a 32-bit integer (Arg_GetInt32); fallback when missing.
int32_t StringArg_Int(int argc, const RValue* args, int i, int32_t fallback);
// Argument i as a real (Arg_GetReal); fallback when missing.
double StringArg_Real(int argc, const RValue* args, int i, double fallback);
// Argument i as a flag (Arg_GetBool); fallback when missing.
bool StringArg_Bool(int argc, const RValue* args, int i, bool fallback);
// The array argument i holds (kind array, whatever its record), or null when it is none or missing.
const RValue* StringArg_ArrayValue(int argc, const RValue* args, int i);

// result := a new string holding text, which holds no NUL (every text here comes from
// NUL-terminated texts; string_set_byte_at cuts its own). result's old content is released.
void StringResult_SetText(RValue* result, std::string_view text);
// result := the number.
void StringResult_SetReal(RValue* result, double value);
// result := a bool value.
void StringResult_SetBool(RValue* result, bool value);
// result := a new array of n elements (the number 0) owned by the current array owner;
// returns its record, or null when it cannot be made that long (result then holds an
// empty array).
RefDynamicArrayOfRValue* StringResult_SetNewArray(RValue* result, int64_t n);
