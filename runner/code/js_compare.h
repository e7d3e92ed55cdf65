// Script-object comparisons: the abstract equality (==), the strict equality (===), the
// same-value test of member definition and the abstract relational comparison (<).
// Values of the kinds int32, int64 and ref compare as the real of their integer. The
// operations that may call script code (through toString/valueOf of an object) answer a
// status as the conversions do: 0 success, 1 failure (already reported), 2 a script
// exception is unwinding (the caller stops at once and passes 2 on).
#pragma once

struct RValue;

// out := the real 1 when x == y by the abstract equality, else the real 0 (out untouched
// unless the status is 0). out's old content is released.
int JS_Equals(RValue* out, const RValue* x, const RValue* y);
// True when x === y: number kinds and bools compare by real value (so true === 1), NaN
// never equal; strings by bytes; objects by identity; undefined and null each to itself.
bool JS_StrictEquals(const RValue* x, const RValue* y);
// True when x and y are the same value for member definition: the same kind (the number
// kinds count as one), number kinds by real value (+0 equals -0, NaN never equal), bools
// by payload, strings by bytes, objects by identity, undefined and null each to itself.
bool JS_SameValue(const RValue* x, const RValue* y);
// out := the real 1 when x < y, the real 0 when not, undefined when a NaN is involved.
// Both sides become primitives first (x first when leftFirst). out's old content is
// released; untouched unless the status is 0.
int JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst);
