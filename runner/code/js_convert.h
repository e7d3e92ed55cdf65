// Script-object conversions, least form: to primitive, to number (with its own text
// parser) and to string, as the typed conversions and argument checks use them for
// structs and digit-led texts. Each answers a status: 0 success, 1 failure (the caller
// reports it), 2 a script exception is unwinding (never answered until script
// exceptions arrive). Not built yet: the instance rule of the number conversion (an
// instance gives its id), accessor members, the comparisons and JS_ToBoolean/JS_ToInt32.
#pragma once

struct QBObjectBase;
struct RValue;

// Status answers of the conversions.
enum JSStatus : int { JS_STATUS_OK = 0, JS_STATUS_FAILED = 1, JS_STATUS_UNWINDING = 2 };
// Hints of F_JS_ToPrimitive (kind numbers): 0, 7 or 10 ask for a number, 1 for a string.
constexpr int JS_HINT_NUMBER = 0;
constexpr int JS_HINT_STRING = 1;
constexpr int JS_HINT_NONE = -1;

// out := value when it is primitive (reference taken); an object through JS_DefaultValue;
// other kinds raise "unhandled type for F_JS_ToPrimitive (%d)" and answer 1. A null object
// reads as null. out's old content is released.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
// out := the primitive result of the object's "valueOf" or "toString" called with the object
// as self (string hint, or a "Date": toString first; otherwise valueOf only, NaN without).
int JS_DefaultValue(QBObjectBase* object, RValue* out, int hint);
// out := value as a number (kind number, or int64 for long hexadecimal texts or, with
// int64Flag, for every hexadecimal text). out's old content is released.
int JS_ToNumber(RValue* out, const RValue* value, bool int64Flag);
// out := value as a string: numbers in their shortest round-trip text, "undefined",
// "null", "true"/"false", objects through their primitive. out's old content is released.
int JS_ToString(RValue* out, const RValue* value);
