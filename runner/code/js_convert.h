// Script-object conversions: to primitive, to boolean, to number (with its own text
// parser), to string and to 32-bit integers, by the script-object rules. Values of the
// kinds int32, int64 and ref take part as the real of their integer. The conversions that
// may call script code answer a status: 0 success, 1 failure (the caller reports it), 2 a
// script exception is unwinding (the caller stops at once and passes 2 on).
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// Status answers of the conversions.
enum JSStatus : int { JS_STATUS_OK = 0, JS_STATUS_FAILED = 1, JS_STATUS_UNWINDING = 2 };
// Hints of F_JS_ToPrimitive (kind numbers): 0, 7 or 10 ask for a number, 1 for a string.
constexpr int JS_HINT_NUMBER = 0;
constexpr int JS_HINT_STRING = 1;
constexpr int JS_HINT_NONE = -1;

// ---- Kind tests ---------------------------------------------------------------------

// True for the primitive kinds: number, string, undefined, int32, int64, null, bool, ref.
bool JS_IsPrimitiveKind(uint32_t kind);
// True for the number kinds: number, int32, int64 and ref.
bool JS_IsNumberKind(uint32_t kind);
// A value of a number kind (or a bool) as a real: int32 and ref their signed low 32 bits,
// int64 its integer. Other kinds give 0.
double JS_NumberAsReal(const RValue* value);

// ---- Conversions -------------------------------------------------------------------

// out := value when it is primitive (reference taken); an object through JS_DefaultValue;
// other kinds raise "unhandled type for F_JS_ToPrimitive (%d)" and answer 1. A null object
// reads as null. out's old content is released.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
// out := the primitive result of the object's "valueOf" or "toString" called with the object
// as self (string hint, or a "Date" without hint: toString first, then valueOf, 1 when
// neither gives a primitive; otherwise valueOf only, NaN without).
int JS_DefaultValue(QBObjectBase* object, RValue* out, int hint);
// The truth of value: numbers false for 0 and NaN, strings for the empty text, bools for
// 0.0, undefined and null false, objects true; other kinds raise "unhandled type (%d) for
// JS_ToBoolean" and give false.
bool JS_ToBoolean(const RValue* value);
// out := value as a number (kind number, or int64 for long hexadecimal texts or, with
// int64Flag, for every hexadecimal text); an instance gives its id. Kinds with no number
// rule leave out unchanged. out's old content is released.
int JS_ToNumber(RValue* out, const RValue* value, bool int64Flag);
// out := value as a string: numbers in their shortest round-trip text, "undefined",
// "null", "true"/"false", objects through their primitive, other kinds "[[unknown]]".
// out's old content is released; out is unset when the status is not 0.
int JS_ToString(RValue* out, const RValue* value);
// out := value as a signed 32-bit integer held in a real (modulo 2^32; NaN, infinities and
// reals beyond the 64-bit range give 0). out is untouched unless the status is 0.
int JS_ToInt32(RValue* out, const RValue* value);
// out := value as an unsigned 32-bit integer held in a real (modulo 2^32; NaN, infinities
// and reals beyond the 64-bit range give 0). out is untouched unless the status is 0.
int JS_ToUint32(RValue* out, const RValue* value);
