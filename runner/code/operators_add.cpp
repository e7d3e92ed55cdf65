/*
 * Applies +=, -=, ++ and -- to a script value in place, with the kind of the left operand choosing
 * the rule and the right operand converted to suit it. Each operator function hands back the
 * pointer it was given, so the result is the changed operand itself. Two strings are joined,
 * either by growing the left one or by building a new text. An int32 or int64 meeting a real
 * becomes a number, while integer pairs stay integers and wrap. Kinds without a rule go to
 * Value_OperatorTypeError.
 */
#include <cstring>

#include "code/integer_wrap.h"
#include "code/operators.h"
#include "code/operators_internal.h"
#include "code/script_error.h"
#include "code/value.h"

// Every check that can refuse the join comes before target is written, so a refused join leaves
// its old value there.
void Operand_SetJoined(RValue* target, const RValue* left, const RValue* right) {
    const char* a = Operand_Text(left);
    const char* b = Operand_Text(right);
    // The result has no text only when both operands lack one; a single missing text counts as
    // empty, so nothing + "ab" gives "ab".
    if (a == nullptr && b == nullptr) {
        Value_SetString(target, nullptr);
        return;
    }
    // The records know their lengths: no scan of either text.
    const size_t lengthA = String_Length(left->str);
    const size_t lengthB = String_Length(right->str);
    // Comparing against the remaining room avoids forming a sum that is too large: with lengthB
    // 10, lengthA may be at most 2147483637. The narrowing cast of total further down relies on
    // this limit.
    if (lengthA > INT32_MAX - lengthB) {
        Runtime_Error("unable to add strings: the result would pass %d characters", INT32_MAX);
        return;
    }
    const size_t total = lengthA + lengthB;
    // Built straight into the block the new string takes over, so the text is copied once;
    // target is released only once the block is handed over, so it may be an operand.
    char* joined = String_AllocText(total);
    // Never store a failed join as a shorter text.
    if (joined == nullptr) {
        Runtime_Error("unable to add strings: out of memory");
        return;
    }
    // One of the texts may still be null here, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (lengthA != 0) std::memcpy(joined, a, lengthA);
    if (lengthB != 0) std::memcpy(joined + lengthA, b, lengthB);
    if (!Value_SetStringTakeText(target, joined, static_cast<int32_t>(total)))
        Runtime_Error("unable to add strings: out of memory");
}

RValue* Value_AddAssignGeneral(RValue* left, const RValue* right) {
    switch (Value_Kind(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            left->real += Value_AsReal(right);  // the kind (number or bool) is kept
            return left;
        case VALUE_STRING:
            if (Value_Kind(right) == VALUE_STRING) {
                // s += piece on a string nobody else holds grows it where it lies.
                const char* piece = Operand_Text(right);
                // A false result means the text could not be grown in place, and the join below
                // then builds a new one.
                if (Value_AppendTextInPlace(left, piece != nullptr ? piece : "", String_Length(right->str)))
                    return left;
                Operand_SetJoined(left, left, right);
            } else {
                Runtime_Error("unable to add a number to string");
            }
            return left;
        case VALUE_INT32:
            switch (Value_Kind(right)) {
                case VALUE_NUMBER:
                    // A real on the right turns the int32 into a number: 3 += 0.5 leaves 3.5.
                    Operand_SetNumber(left, left->i32 + right->real);
                    return left;
                case VALUE_INT64:
                    // The sum is taken in 64 bits and left becomes an int64, so int32 2147483647
                    // += int64 1 gives 2147483648 without wrapping.
                    Operand_SetInt64(left, Int64_WrapAdd(left->i32, right->i64));
                    return left;
                default: {
                    const int32_t addend = Value_GetInt32(right);
                    // Left stays an int32 here, so 2147483647 += 1 wraps to -2147483648.
                    Operand_SetInt32(left, Int32_WrapAdd(left->i32, addend));
                    return left;
                }
            }
        case VALUE_INT64:
            if (Value_Kind(right) == VALUE_NUMBER) {
                // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 enters
                // this sum as 9007199254740992.
                Operand_SetNumber(left, static_cast<double>(left->i64) + right->real);
            } else {
                const int64_t addend = Value_GetInt64(right);
                Operand_SetInt64(left, Int64_WrapAdd(left->i64, addend));
            }
            return left;
        default:
            Value_OperatorTypeError("+=", left, right);
            return left;
    }
}

// Mirrors Value_AddAssignGeneral except for a string on the left, which is read as a number
// instead of being joined or refused.
RValue* Value_SubAssignGeneral(RValue* left, const RValue* right) {
    switch (Value_Kind(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            left->real -= Value_AsReal(right);
            return left;
        case VALUE_STRING: {
            // The left becomes a number before the right is read.
            const double minuend = Value_GetReal(left);
            // The number is taken out first because this call replaces the text. With a text that
            // reads as 10 and a right side of 4, left becomes 10 and then 6; if reading right
            // raises an error, left is already a number.
            Value_SetReal(left, minuend);
            left->real -= Value_AsReal(right);
            return left;
        }
        case VALUE_INT32:
            switch (Value_Kind(right)) {
                case VALUE_NUMBER:
                    Operand_SetNumber(left, left->i32 - right->real);
                    return left;
                case VALUE_INT64:
                    Operand_SetInt64(left, Int64_WrapSub(left->i32, right->i64));
                    return left;
                default: {
                    const int32_t subtrahend = Value_GetInt32(right);
                    Operand_SetInt32(left, Int32_WrapSub(left->i32, subtrahend));
                    return left;
                }
            }
        case VALUE_INT64:
            if (Value_Kind(right) == VALUE_NUMBER) {
                Operand_SetNumber(left, static_cast<double>(left->i64) - right->real);
            } else {
                const int64_t subtrahend = Value_GetInt64(right);
                Operand_SetInt64(left, Int64_WrapSub(left->i64, subtrahend));
            }
            return left;
        default:
            Value_OperatorTypeError("-=", left, right);
            return left;
    }
}

// The literal forms test the whole kind word: a kind with marks is a type error.
RValue* Value_AddAssignIntGeneral(RValue* left, int32_t right) {
    switch (left->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            left->real += right;
            return left;
        case VALUE_STRING:
            Runtime_Error("unable to add a number to string");
            return left;
        case VALUE_INT32:
            // An int32 keeps its kind here, whereas Value_AddInt passes its literal on as a real.
            Operand_SetInt32(left, Int32_WrapAdd(left->i32, right));
            return left;
        case VALUE_INT64:
            Operand_SetInt64(left, Int64_WrapAdd(left->i64, right));
            return left;
        default: {
            // The error report prints the text and kind of both operands, so the bare literal is
            // wrapped in a value first.
            RValue number{};
            Value_InitInt(&number, right);
            Value_OperatorTypeError("+=", left, &number);
            return left;
        }
    }
}

RValue* Value_AddAssignRealGeneral(RValue* left, double right) {
    switch (left->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            left->real += right;
            return left;
        case VALUE_STRING:
            Runtime_Error("unable to add a number to string");
            return left;
        case VALUE_INT32:
            // The result is a number even when right is whole: int32 5 += 2.0 leaves the number 7.
            Operand_SetNumber(left, left->i32 + right);
            return left;
        case VALUE_INT64:
            Operand_SetNumber(left, static_cast<double>(left->i64) + right);
            return left;
        default: {
            RValue number{};
            Value_InitReal(&number, right);
            Value_OperatorTypeError("+=", left, &number);
            return left;
        }
    }
}

// v += step for ++ (step 1) and -- (step -1); only ++ turns a bool into a number.
static RValue* Value_Step(RValue* v, int32_t step, const char* op) {
    switch (Value_Kind(v)) {
        case VALUE_NUMBER:
            v->real += step;
            return v;
        case VALUE_BOOL:
            // ++ on true gives the number 2, while -- on true gives 0 and leaves the kind bool.
            if (step > 0) v->kind = VALUE_NUMBER;
            v->real += step;
            return v;
        case VALUE_STRING: {
            // A string is steppable although += with a number refuses it: a text that reads as 7
            // becomes the number 8 after ++.
            const double number = Value_GetReal(v);
            Value_SetReal(v, number + step);
            return v;
        }
        case VALUE_INT32:
            Operand_SetInt32(v, Int32_WrapAdd(v->i32, step));
            return v;
        case VALUE_INT64:
            Operand_SetInt64(v, Int64_WrapAdd(v->i64, step));
            return v;
        default:
            // There is only one operand, so it is reported as both the left and the right side.
            Value_OperatorTypeError(op, v, v);
            return v;
    }
}

RValue* Value_IncrementGeneral(RValue* v) {
    return Value_Step(v, 1, "++");
}

// The step of -1 goes through the same wrapping add, so an int32 of -2147483648 becomes
// 2147483647.
RValue* Value_DecrementGeneral(RValue* v) {
    return Value_Step(v, -1, "--");
}
