// The operators of compiled game code on script values: compound assignments that change
// their left operand in place, binary operators built from them, and comparisons built on
// one three-way comparison with a tolerance for numbers. The kinds of the operands decide
// the kind of the result (numbers, bools, 32- and 64-bit integers, strings); integer
// arithmetic wraps around at its width and never traps. A kind an operator cannot take
// raises a script error; when error raising returns (errors trapped), the left operand
// keeps whatever the operator had stored so far.
#pragma once

#include <cmath>
#include <cstdint>

#include "code/value.h"

// ---- Comparison tolerance ---------------------------------------------------------------

// Two numbers whose difference is at most this are equal. 1e-05 at start; set by the
// math_set_epsilon built-in, read directly by compiled code's inline number comparisons.
extern double MathEpsilon;

// ---- Compound assignments: left changes in place and is returned ------------------------
// (Two plain numbers are handled inline, every other pair by the out-of-line forms below.)

// left += right: sums of numbers and integers, concatenation of two strings.
inline RValue* Value_AddAssign(RValue* left, const RValue* right);
// left -= right (a string left is read as a number first).
inline RValue* Value_SubAssign(RValue* left, const RValue* right);
// left *= right; a number, integer or bool left times a string repeats the string.
inline RValue* Value_MulAssign(RValue* left, const RValue* right);
// left /= right: reals by IEEE rules, integers truncated ("divide by zero" for 0).
inline RValue* Value_DivAssign(RValue* left, const RValue* right);
// left %= right: fmod for reals, the sign of the left for integers ("unable to mod by 0").
RValue* Value_ModAssign(RValue* left, const RValue* right);
// left += a 32-bit integer literal (an int32 left stays an int32).
inline RValue* Value_AddAssignInt(RValue* left, int32_t right);
// left += a real literal.
inline RValue* Value_AddAssignReal(RValue* left, double right);
// ++v: a bool becomes a number, a string is read as a number.
inline RValue* Value_Increment(RValue* v);
// --v: a bool stays a bool, a string is read as a number.
inline RValue* Value_Decrement(RValue* v);

// ---- Binary operators: a new value the caller owns; the operands are unchanged ----------

// left + right, left - right, left * right, left / right.
RValue Value_Add(const RValue* left, const RValue* right);
RValue Value_Sub(const RValue* left, const RValue* right);
RValue Value_Mul(const RValue* left, const RValue* right);
RValue Value_Div(const RValue* left, const RValue* right);
// value op a 32-bit integer literal, taken as a number.
RValue Value_AddInt(const RValue* left, int32_t right);
RValue Value_SubInt(const RValue* left, int32_t right);
RValue Value_MulInt(const RValue* left, int32_t right);
// value op a real literal.
RValue Value_AddReal(const RValue* left, double right);
RValue Value_SubReal(const RValue* left, double right);
RValue Value_MulReal(const RValue* left, double right);
RValue Value_DivReal(const RValue* left, double right);
// a 32-bit integer literal, taken as a number, op value.
RValue Value_IntAdd(int32_t left, const RValue* right);
RValue Value_IntSub(int32_t left, const RValue* right);
RValue Value_IntMul(int32_t left, const RValue* right);
// a real literal op value.
RValue Value_RealAdd(double left, const RValue* right);
RValue Value_RealSub(double left, const RValue* right);
RValue Value_RealMul(double left, const RValue* right);
RValue Value_RealDiv(double left, const RValue* right);
// value + the int64 literal 42 (an int32 stays an int32, a bool stays a bool).
RValue Value_Add42(const RValue* value);

// ---- Comparisons ------------------------------------------------------------------------

// Results of Value_Compare.
enum ValueCompareResult : int {
    VALUE_COMPARE_LESS = -1,
    VALUE_COMPARE_EQUAL = 0,
    VALUE_COMPARE_GREATER = 1,
    VALUE_COMPARE_INCOMPARABLE = -2,  // undefined against a number, bool, integer, ref or object
};
// Three-way comparison of two values; numbers within tolerance are equal. Ordering mode
// raises "Illegal array use" for an array against a scalar and reports texts that do not
// convert; equality mode does neither. An unset operand raises "Cannot compare unset
// variables" in both modes.
int Value_Compare(const RValue* left, const RValue* right, double tolerance, bool ordering);

// left == right (equality mode, MathEpsilon); the literal forms compare against a number
// made from the 32-bit integer, or an int64 made from the 64-bit integer.
inline bool Value_Equals(const RValue* left, const RValue* right);
bool Value_EqualsInt(const RValue* left, int32_t right);
bool Value_EqualsInt64(const RValue* left, int64_t right);
// left != right (equality mode).
inline bool Value_NotEquals(const RValue* left, const RValue* right);
bool Value_NotEqualsInt(const RValue* left, int32_t right);
bool Value_NotEqualsInt64(const RValue* left, int64_t right);
// left < right (ordering mode); incomparable values are never less.
inline bool Value_Less(const RValue* left, const RValue* right);
bool Value_LessInt(const RValue* left, int32_t right);
bool Value_LessReal(const RValue* left, double right);
// left <= right (ordering mode).
inline bool Value_LessEqual(const RValue* left, const RValue* right);
bool Value_LessEqualInt(const RValue* left, int32_t right);
// left > right (ordering mode).
inline bool Value_Greater(const RValue* left, const RValue* right);
bool Value_GreaterInt(const RValue* left, int32_t right);
// left >= right (ordering mode).
inline bool Value_GreaterEqual(const RValue* left, const RValue* right);
bool Value_GreaterEqualInt(const RValue* left, int32_t right);

// ---- Errors and string repetition -------------------------------------------------------

// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)" with the operator's name
// ("+=", "-=", "*=", "/=", "%=", "++", "--"), the text and the kind number of each operand.
void Value_OperatorTypeError(const char* op, const RValue* left, const RValue* right);

// The longest text a string repetition may make: the most a string record can describe.
constexpr int64_t VALUE_REPEAT_MAX_LENGTH = INT32_MAX;
// number := the text of string repeated Value_GetInt32(number) times (none for 0 or less).
// A result longer than VALUE_REPEAT_MAX_LENGTH raises an error and changes nothing.
void Value_RepeatString(RValue* number, const RValue* string);

// ---- Inline fast paths --------------------------------------------------------------------

// The order of two numbers as Value_Compare gives it: equal within tolerance, and a NaN
// difference equal for two infinities (of the same sign), else greater, so that a NaN
// operand is greater than and unequal to everything whatever the tolerance (even 0).
inline int Value_CompareReals(double left, double right, double tolerance) {
    const double d = left - right;
    if (std::isnan(d)) return std::isinf(left) && std::isinf(right) ? 0 : 1;
    if (std::fabs(d) <= tolerance) return 0;
    return d < 0 ? -1 : 1;
}

// The comparison operators for every pair of kinds; the inline forms take two plain
// numbers themselves.
bool Value_EqualsGeneral(const RValue* left, const RValue* right);
bool Value_NotEqualsGeneral(const RValue* left, const RValue* right);
bool Value_LessGeneral(const RValue* left, const RValue* right);
bool Value_LessEqualGeneral(const RValue* left, const RValue* right);
bool Value_GreaterGeneral(const RValue* left, const RValue* right);
bool Value_GreaterEqualGeneral(const RValue* left, const RValue* right);

// The out-of-line halves of the inline operators: every pair of kinds. Call the inline
// forms; these are public only so that the inline forms can reach them.
RValue* Value_AddAssignGeneral(RValue* left, const RValue* right);
RValue* Value_SubAssignGeneral(RValue* left, const RValue* right);
RValue* Value_MulAssignGeneral(RValue* left, const RValue* right);
RValue* Value_DivAssignGeneral(RValue* left, const RValue* right);
RValue* Value_AddAssignIntGeneral(RValue* left, int32_t right);
RValue* Value_AddAssignRealGeneral(RValue* left, double right);
RValue* Value_IncrementGeneral(RValue* v);
RValue* Value_DecrementGeneral(RValue* v);

// True when both kind words are exactly number (no marks).
inline bool Value_BothNumbers(const RValue* left, const RValue* right) {
    return (left->kind | right->kind) == VALUE_NUMBER;
}
inline bool Value_Equals(const RValue* left, const RValue* right) {
    if (Value_BothNumbers(left, right)) return Value_CompareReals(left->real, right->real, MathEpsilon) == 0;
    return Value_EqualsGeneral(left, right);
}
inline bool Value_NotEquals(const RValue* left, const RValue* right) {
    if (Value_BothNumbers(left, right)) return Value_CompareReals(left->real, right->real, MathEpsilon) != 0;
    return Value_NotEqualsGeneral(left, right);
}
inline bool Value_Less(const RValue* left, const RValue* right) {
    if (Value_BothNumbers(left, right)) return Value_CompareReals(left->real, right->real, MathEpsilon) < 0;
    return Value_LessGeneral(left, right);
}
inline bool Value_LessEqual(const RValue* left, const RValue* right) {
    if (Value_BothNumbers(left, right)) return Value_CompareReals(left->real, right->real, MathEpsilon) <= 0;
    return Value_LessEqualGeneral(left, right);
}
inline bool Value_Greater(const RValue* left, const RValue* right) {
    if (Value_BothNumbers(left, right)) return Value_CompareReals(left->real, right->real, MathEpsilon) > 0;
    return Value_GreaterGeneral(left, right);
}
inline bool Value_GreaterEqual(const RValue* left, const RValue* right) {
    if (Value_BothNumbers(left, right)) return Value_CompareReals(left->real, right->real, MathEpsilon) >= 0;
    return Value_GreaterEqualGeneral(left, right);
}

inline RValue* Value_AddAssign(RValue* left, const RValue* right) {
    if (!Value_BothNumbers(left, right)) return Value_AddAssignGeneral(left, right);
    left->real += right->real;
    return left;
}
inline RValue* Value_SubAssign(RValue* left, const RValue* right) {
    if (!Value_BothNumbers(left, right)) return Value_SubAssignGeneral(left, right);
    left->real -= right->real;
    return left;
}
inline RValue* Value_MulAssign(RValue* left, const RValue* right) {
    if (!Value_BothNumbers(left, right)) return Value_MulAssignGeneral(left, right);
    left->real *= right->real;
    return left;
}
inline RValue* Value_DivAssign(RValue* left, const RValue* right) {
    if (!Value_BothNumbers(left, right)) return Value_DivAssignGeneral(left, right);
    left->real /= right->real;  // IEEE: a zero divisor gives an infinity or NaN
    return left;
}
inline RValue* Value_AddAssignInt(RValue* left, int32_t right) {
    if (left->kind != VALUE_NUMBER) return Value_AddAssignIntGeneral(left, right);
    left->real += right;
    return left;
}
inline RValue* Value_AddAssignReal(RValue* left, double right) {
    if (left->kind != VALUE_NUMBER) return Value_AddAssignRealGeneral(left, right);
    left->real += right;
    return left;
}
inline RValue* Value_Increment(RValue* v) {
    if (v->kind != VALUE_NUMBER) return Value_IncrementGeneral(v);
    v->real += 1.0;
    return v;
}
inline RValue* Value_Decrement(RValue* v) {
    if (v->kind != VALUE_NUMBER) return Value_DecrementGeneral(v);
    v->real -= 1.0;
    return v;
}
