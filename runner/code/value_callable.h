// Whether a value can be called: a method value, or a number naming a built-in function
// (0 to the built-in count - 1) or an existing script (100000 + script index).
#pragma once

struct RValue;

// True when the value's kind word is exactly object and it holds a method object, or when
// it is a real, int32, int64 or bool whose 32-bit integer names a built-in or a script.
bool Value_IsCallable(const RValue* value);
