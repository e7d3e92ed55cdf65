/*
 * Applies *=, /= and %= to a script value in place, and builds the repeated text when a number
 * multiplies a string. Each operator switches on the kind of left and, for an integer left, on the
 * kind of right: two int32 values give an int32, an int64 beside another integer gives an int64,
 * and other accepted pairings are worked out as reals. Runtime_Error can return while errors are
 * trapped, so a zero divisor that raises is followed by an exit that leaves the operand alone.
 */
#include <cmath>
#include <cstring>

#include "code/integer_wrap.h"
#include "code/operators.h"
#include "code/operators_internal.h"
#include "code/script_error.h"
#include "code/value.h"

// True for the whole kind words that repeat a string they are multiplied by.
static bool IsRepeatCount(uint32_t kindWord) {
    return kindWord == VALUE_NUMBER || kindWord == VALUE_INT32 || kindWord == VALUE_INT64 ||
           kindWord == VALUE_BOOL;
}

RValue* Value_MulAssignGeneral(RValue* left, const RValue* right) {
    // Tested before the switch, which would otherwise read the string as a real factor. The order
    // of operands matters: 3 *= "ab" leaves "ababab" in left, while a string on the left ends in
    // the type error below.
    if (IsRepeatCount(left->kind) && Value_Kind(right) == VALUE_STRING) {
        Value_RepeatString(left, right);
        return left;
    }
    switch (Value_Kind(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // Only the payload changes, so a bool left stays a bool whatever the product is.
            left->real *= Value_AsReal(right);
            return left;
        case VALUE_INT32:
            switch (Value_Kind(right)) {
                case VALUE_INT32:
                    Operand_SetInt32(left, Int32_WrapMul(left->i32, right->i32));
                    return left;
                case VALUE_INT64:
                    // The int32 is widened with its sign before the product is taken, so 100000
                    // times an int64 100000 gives 10000000000 instead of being cut to 32 bits.
                    Operand_SetInt64(left, Int64_WrapMul(left->i32, right->i64));
                    return left;
                default: {
                    // Converted before left is written, so a conversion that throws leaves left
                    // intact. An int32 3 times 0.5 becomes the number 1.5.
                    const double factor = Value_AsReal(right);
                    Operand_SetNumber(left, left->i32 * factor);
                    return left;
                }
            }
        case VALUE_INT64:
            switch (Value_Kind(right)) {
                case VALUE_INT32:
                    Operand_SetInt64(left, Int64_WrapMul(left->i64, right->i32));
                    return left;
                case VALUE_INT64:
                    Operand_SetInt64(left, Int64_WrapMul(left->i64, right->i64));
                    return left;
                default: {
                    const double factor = Value_AsReal(right);
                    // A double holds 53 significant bits, so an int64 beyond that range is rounded
                    // here.
                    Operand_SetNumber(left, static_cast<double>(left->i64) * factor);
                    return left;
                }
            }
        default:
            Value_OperatorTypeError("*=", left, right);
            return left;
    }
}

// left := the int64 left / divisor, or "divide by zero" leaving left unchanged.
static void Int64_DivideInto(RValue* left, int64_t dividend, int64_t divisor) {
    if (divisor == 0) {
        // When this returns, the early exit keeps the zero from reaching the integer division.
        Runtime_Error("divide by zero");
        return;
    }
    Operand_SetInt64(left, Int64_WrapDiv(dividend, divisor));
}

RValue* Value_DivAssignGeneral(RValue* left, const RValue* right) {
    const uint32_t rightKind = Value_Kind(right);
    switch (Value_Kind(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // IEEE division: a zero divisor gives an infinity or NaN, not an error.
            if (rightKind == VALUE_PTR) break;
            left->real /= Value_AsReal(right);
            return left;
        case VALUE_STRING: {
            // The left string becomes a number before right is read. When both are the same value,
            // right is therefore read as that number, and an error raised by right's conversion
            // finds left already converted.
            const double dividend = Value_GetReal(left);
            Value_SetReal(left, dividend);
            left->real /= Value_AsReal(right);
            return left;
        }
        case VALUE_INT32:
            if (rightKind == VALUE_INT32) {
                if (right->i32 == 0) {
                    Runtime_Error("divide by zero");
                    return left;
                }
                // The quotient stays an int32, so 7 / 2 gives 3, whereas 7 / 2.0 takes the real
                // branch and gives 3.5.
                Operand_SetInt32(left, Int32_WrapDiv(left->i32, right->i32));
            } else if (rightKind == VALUE_INT64) {
                Int64_DivideInto(left, left->i32, right->i64);
            } else {
                const double divisor = Value_AsReal(right);
                // No zero check here: an int32 5 divided by a real 0.0 becomes infinity, while an
                // int32 zero divisor raises.
                Operand_SetNumber(left, left->i32 / divisor);
            }
            return left;
        case VALUE_INT64:
            if (rightKind == VALUE_PTR) break;
            if (rightKind == VALUE_INT32) {
                Int64_DivideInto(left, left->i64, right->i32);
            } else if (rightKind == VALUE_INT64) {
                Int64_DivideInto(left, left->i64, right->i64);
            } else {
                const double divisor = Value_AsReal(right);
                Operand_SetNumber(left, static_cast<double>(left->i64) / divisor);
            }
            return left;
        default:
            break;
    }
    // Each break above lands here: left kinds without a case, and the ptr divisors refused for
    // number, bool and int64 lefts.
    Value_OperatorTypeError("/=", left, right);
    return left;
}

// The right operand of a real remainder: its real value, or "unable to mod by 0" (which,
// when it returns, leaves *ok false so the caller changes nothing).
static double Mod_RealDivisor(const RValue* right, bool* ok) {
    // Negative zero equals 0.0 and is refused too. NaN differs from 0.0, so it passes and makes
    // the remainder NaN.
    const double divisor = Value_AsReal(right);
    *ok = divisor != 0.0;
    if (!*ok) Runtime_Error("unable to mod by 0");
    return divisor;
}

// left := the int64 remainder of dividend by divisor, or "unable to mod by 0".
static void Int64_ModInto(RValue* left, int64_t dividend, int64_t divisor) {
    if (divisor == 0) {
        Runtime_Error("unable to mod by 0");
        return;
    }
    Operand_SetInt64(left, Int64_WrapRem(dividend, divisor));
}

// left := fmod(dividend, right's real value) as a number, for an integer or string left.
static void Real_ModInto(RValue* left, double dividend, const RValue* right) {
    bool ok = false;
    const double divisor = Mod_RealDivisor(right, &ok);
    // Value_SetReal is used because left may be a string, which the Operand_ setters must not
    // overwrite. The remainder takes the sign of the dividend: -7.5 by 2 gives -1.5.
    if (ok) Value_SetReal(left, std::fmod(dividend, divisor));
}

RValue* Value_ModAssign(RValue* left, const RValue* right) {
    const uint32_t rightKind = Value_Kind(right);
    switch (Value_Kind(left)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: {
            if (rightKind == VALUE_PTR) break;
            bool ok = false;
            const double divisor = Mod_RealDivisor(right, &ok);
            if (ok) left->real = std::fmod(left->real, divisor);  // the kind is kept
            return left;
        }
        case VALUE_STRING: {
            // The divisor is read (and checked) before the left.
            bool ok = false;
            const double divisor = Mod_RealDivisor(right, &ok);
            if (!ok) return left;
            const double dividend = Value_GetReal(left);
            Value_SetReal(left, std::fmod(dividend, divisor));
            return left;
        }
        case VALUE_INT32:
            if (rightKind == VALUE_PTR) break;
            if (rightKind == VALUE_INT32) {
                if (right->i32 == 0) {
                    Runtime_Error("unable to mod by 0");
                    return left;
                }
                Operand_SetInt32(left, Int32_WrapRem(left->i32, right->i32));
            } else if (rightKind == VALUE_INT64) {
                // The result takes the wider kind even when it is small: an int32 7 by an int64 4
                // leaves an int64 3.
                Int64_ModInto(left, left->i32, right->i64);
            } else {
                Real_ModInto(left, left->i32, right);
            }
            return left;
        case VALUE_INT64:
            if (rightKind == VALUE_PTR) break;
            if (rightKind == VALUE_INT32) {
                Int64_ModInto(left, left->i64, right->i32);
            } else if (rightKind == VALUE_INT64) {
                Int64_ModInto(left, left->i64, right->i64);
            } else {
                Real_ModInto(left, static_cast<double>(left->i64), right);
            }
            return left;
        default:
            break;
    }
    // Reached for ptr divisors of number, bool, int32 and int64 lefts, and for left kinds without
    // a case.
    Value_OperatorTypeError("%=", left, right);
    return left;
}

// Fills block with count copies of the length bytes of text, doubling what is written.
static void Text_FillRepeated(char* block, const char* text, size_t length, size_t count) {
    const size_t total = length * count;
    // With a count of 0 the first copy would still write length bytes into a block sized for none.
    if (total == 0) return;
    std::memcpy(block, text, length);
    size_t written = length;
    while (written < total) {
        // The chunk never exceeds what is written, so source and destination cannot overlap. For 3
        // bytes and a count of 5, written goes 3, 6, 12, and a last chunk of 3 reaches 15.
        const size_t chunk = written < total - written ? written : total - written;
        std::memcpy(block + written, block, chunk);
        written += chunk;
    }
}

void Value_RepeatString(RValue* number, const RValue* string) {
    // number is both the count and the result, so the count is taken before the string replaces
    // it.
    const int32_t count = Value_GetInt32(number);
    const char* text = Operand_Text(string);
    if (text == nullptr) text = "";
    const size_t length = String_Length(string->str);
    // Zero and negative counts both give an empty string.
    const size_t copies = count > 0 ? static_cast<size_t>(count) : 0;
    // Checked before multiplying, so the size can neither overflow nor pass the cap.
    if (copies != 0 && length > static_cast<size_t>(VALUE_REPEAT_MAX_LENGTH) / copies) {
        Runtime_Error(
            "unable to repeat a string of %zu characters %d times: the result would pass %lld characters",
            length, count, static_cast<long long>(VALUE_REPEAT_MAX_LENGTH));
        return;
    }
    // The rounded-down division above is still exact. With a cap of 100 and 4 copies the limit is
    // 25: length 25 passes with a total of 100, and 26 is refused.
    const size_t total = length * copies;
    // Filled in place in the block the result takes over: one copy, no scan.
    char* block = String_AllocText(total);
    if (block == nullptr) {
        Runtime_Error("unable to repeat a string of %zu characters %d times: out of memory", length, count);
        return;
    }
    Text_FillRepeated(block, text, length, copies);
    // The length is handed over as an int32, so VALUE_REPEAT_MAX_LENGTH has to stay within 31
    // bits.
    if (!Value_SetStringTakeText(number, block, static_cast<int32_t>(total)))
        Runtime_Error("unable to repeat a string of %zu characters %d times: out of memory", length, count);
}
