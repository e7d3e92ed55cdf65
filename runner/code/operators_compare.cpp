#include <cmath>
#include <cstring>

#include "code/operators.h"
#include "code/operators_internal.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/vm_string_convert.h"

double MathEpsilon = 1e-05;

// -1, 0 or 1 by the order of two integers (no subtraction, so no overflow).
static int Order(int64_t a, int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// 0 when |d| is within tolerance, else -1 or 1 by the sign of d (NaN gives 1).
static int OrderWithin(double d, double tolerance) {
    if (std::fabs(d) <= tolerance) return 0;
    return d < 0 ? -1 : 1;
}

// A real rounded to single precision as IEEE conversion does it; the magnitudes that
// round past the largest float become infinities explicitly, never by an undefined cast.
static float Real_ToFloat(double d) {
    constexpr double kRoundsToInfinity = 0x1.ffffffp+127;  // halfway past FLT_MAX
    if (d >= kRoundsToInfinity) return HUGE_VALF;
    if (d <= -kRoundsToInfinity) return -HUGE_VALF;
    return static_cast<float>(d);
}

// A number against an int32 or ref: both in single precision.
static int Compare_AsFloats(double left, double right, double tolerance) {
    const float d = Real_ToFloat(left) - Real_ToFloat(right);
    return OrderWithin(d, tolerance);
}

// A string against a number: the text read as a real; equal only when exactly equal.
static int Compare_ExactReals(double left, double right) {
    return Value_CompareReals(left, right, 0.0);
}

// 0 for the same address, else 1 when left's is the lower one and -1 otherwise.
static int Compare_Addresses(const RValue* left, const RValue* right) {
    const auto a = static_cast<uint64_t>(left->i64);
    const auto b = static_cast<uint64_t>(right->i64);
    if (a == b) return 0;
    return a < b ? 1 : -1;
}

// Two strings: byte-wise, a missing text equal to the empty one and unequal (1) to any other.
static int Compare_Strings(const RValue* left, const RValue* right) {
    const char* a = Operand_Text(left);
    const char* b = Operand_Text(right);
    if (a == nullptr || b == nullptr) {
        const bool aEmpty = a == nullptr || *a == '\0';
        const bool bEmpty = b == nullptr || *b == '\0';
        return aEmpty && bEmpty ? 0 : 1;
    }
    const int c = std::strcmp(a, b);  // compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// What a string operand reads as when compared with a non-string of the given kind.
struct StringReading {
    bool failed;
    double real;      // against a number
    int64_t integer;  // against an integer, ref or bool
};

// Reads the text of a string operand for a comparison with a value of kind otherKind.
static StringReading String_ReadFor(const RValue* string, uint32_t otherKind, bool report) {
    StringReading reading{};
    const char* text = Operand_Text(string);
    switch (otherKind) {
        case VALUE_NUMBER:
            reading.real = VM_StringToFloat(text, report, &reading.failed);
            break;
        case VALUE_BOOL:
            reading.integer = VM_StringToBool(text, report, &reading.failed) ? 1 : 0;
            break;
        case VALUE_INT32:
        case VALUE_REF:
            reading.integer = static_cast<int32_t>(static_cast<uint32_t>(
                static_cast<uint64_t>(VM_StringToInt64(text, report, &reading.failed))));
            break;
        default:  // int64
            reading.integer = VM_StringToInt64(text, report, &reading.failed);
            break;
    }
    return reading;
}

// The integer a non-string scalar compares with a string's reading as.
static int64_t Scalar_Integer(const RValue* v) {
    switch (Value_Kind(v)) {
        case VALUE_BOOL:
            return Real_TruncToInt64(v->real);
        case VALUE_INT64:
            return v->i64;
        default:  // int32, ref
            return Operand_Int32(v);
    }
}

// A string against a number, bool, int32, int64 or ref (stringLeft tells the order).
static int Compare_StringScalar(const RValue* string, const RValue* scalar, bool stringLeft, bool report) {
    const uint32_t scalarKind = Value_Kind(scalar);
    const StringReading reading = String_ReadFor(string, scalarKind, report);
    if (reading.failed) return 1;
    if (scalarKind == VALUE_NUMBER) {
        return stringLeft ? Compare_ExactReals(reading.real, scalar->real)
                          : Compare_ExactReals(scalar->real, reading.real);
    }
    const int64_t other = Scalar_Integer(scalar);
    return stringLeft ? Order(reading.integer, other) : Order(other, reading.integer);
}

// True for the kinds that are incomparable with undefined and illegal against arrays.
static bool IsScalarOrObject(uint32_t kind) {
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
        case VALUE_OBJECT:
            return true;
        default:
            return false;
    }
}

// True for the kinds that raise "Cannot compare unset variables" against unset.
static bool IsUnsetComparable(uint32_t kind) {
    return kind == VALUE_UNSET || kind == VALUE_ARRAY || IsScalarOrObject(kind);
}

// True for the kinds a string compares with by reading its text.
static bool IsStringComparable(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64 ||
           kind == VALUE_REF;
}

// Pairs of the numeric kinds (number, bool, int32, int64, ref); false when the pair is not one.
static bool Compare_Numeric(const RValue* left, const RValue* right, double tolerance, int* result) {
    const uint32_t l = Value_Kind(left);
    const uint32_t r = Value_Kind(right);
    const bool lReal = l == VALUE_NUMBER || l == VALUE_BOOL;
    const bool rReal = r == VALUE_NUMBER || r == VALUE_BOOL;
    const bool lSmall = l == VALUE_INT32 || l == VALUE_REF;
    const bool rSmall = r == VALUE_INT32 || r == VALUE_REF;
    if (lReal && rReal) {
        *result = Value_CompareReals(left->real, right->real, tolerance);
    } else if ((l == VALUE_NUMBER && rSmall) || (lSmall && r == VALUE_NUMBER)) {
        const double a = l == VALUE_NUMBER ? left->real : Operand_Int32(left);
        const double b = r == VALUE_NUMBER ? right->real : Operand_Int32(right);
        *result = Compare_AsFloats(a, b, tolerance);
    } else if (l == VALUE_NUMBER && r == VALUE_INT64) {
        *result = OrderWithin(left->real - static_cast<double>(right->i64), tolerance);
    } else if (l == VALUE_INT64 && r == VALUE_NUMBER) {
        *result = OrderWithin(static_cast<double>(left->i64) - right->real, tolerance);
    } else if ((l == VALUE_BOOL && rSmall) || (lSmall && r == VALUE_BOOL)) {
        const int32_t a = l == VALUE_BOOL ? Real_TruncToInt32(left->real) : Operand_Int32(left);
        const int32_t b = r == VALUE_BOOL ? Real_TruncToInt32(right->real) : Operand_Int32(right);
        *result = Order(a, b);
    } else if ((l == VALUE_BOOL && r == VALUE_INT64) || (l == VALUE_INT64 && r == VALUE_BOOL)) {
        const int64_t a = l == VALUE_BOOL ? Real_TruncToInt64(left->real) : left->i64;
        const int64_t b = r == VALUE_BOOL ? Real_TruncToInt64(right->real) : right->i64;
        *result = Order(a, b);
    } else if (l == VALUE_INT32 && r == VALUE_INT32) {
        *result = Order(Operand_Int32(left), Operand_Int32(right));
    } else if ((lSmall && r == VALUE_INT64) || (l == VALUE_INT64 && rSmall)) {
        const int64_t a = lSmall ? Operand_Int32(left) : left->i64;
        const int64_t b = rSmall ? Operand_Int32(right) : right->i64;
        *result = Order(a, b);
    } else if ((l == VALUE_INT64 && r == VALUE_INT64) || (l == VALUE_REF && r == VALUE_REF)) {
        *result = Order(left->i64, right->i64);
    } else {
        return false;  // int32 with ref, and every non-numeric kind
    }
    return true;
}

// Pairs with an array or undefined on either side; false when the pair has neither.
static bool Compare_ArrayOrUndefined(const RValue* left, const RValue* right, bool ordering, int* result) {
    const uint32_t l = Value_Kind(left);
    const uint32_t r = Value_Kind(right);
    if (l == VALUE_ARRAY && r == VALUE_ARRAY) {
        *result = (left->arr != nullptr && left->arr == right->arr) ? 0 : 1;
    } else if (l == VALUE_ARRAY && r == VALUE_UNDEFINED) {
        *result = left->arr == nullptr ? 0 : 1;
    } else if (l == VALUE_UNDEFINED && r == VALUE_ARRAY) {
        *result = right->arr == nullptr ? 0 : 1;
    } else if (l == VALUE_UNDEFINED && r == VALUE_UNDEFINED) {
        *result = 0;
    } else if ((l == VALUE_UNDEFINED && IsScalarOrObject(r)) ||
               (IsScalarOrObject(l) && r == VALUE_UNDEFINED)) {
        *result = VALUE_COMPARE_INCOMPARABLE;
    } else if ((l == VALUE_ARRAY && IsScalarOrObject(r)) || (IsScalarOrObject(l) && r == VALUE_ARRAY)) {
        if (ordering) Runtime_Error("Illegal array use");
        *result = 1;
    } else {
        return false;
    }
    return true;
}

int Value_Compare(const RValue* left, const RValue* right, double tolerance, bool ordering) {
    const uint32_t l = Value_Kind(left);
    const uint32_t r = Value_Kind(right);
    if (l == VALUE_NUMBER && r == VALUE_NUMBER) return Value_CompareReals(left->real, right->real, tolerance);
    int result = 0;
    if (Compare_Numeric(left, right, tolerance, &result)) return result;
    if ((l == VALUE_UNSET && IsUnsetComparable(r)) || (r == VALUE_UNSET && IsUnsetComparable(l))) {
        Runtime_Error("Cannot compare unset variables");
        return 0;
    }
    if (Compare_ArrayOrUndefined(left, right, ordering, &result)) return result;
    if ((l == VALUE_PTR && r == VALUE_PTR) || (l == VALUE_OBJECT && r == VALUE_OBJECT))
        return Compare_Addresses(left, right);
    if (l == VALUE_STRING && r == VALUE_STRING) return Compare_Strings(left, right);
    if (l == VALUE_STRING && IsStringComparable(r)) return Compare_StringScalar(left, right, true, ordering);
    if (IsStringComparable(l) && r == VALUE_STRING) return Compare_StringScalar(right, left, false, ordering);
    return l == VALUE_NUMBER ? -1 : 1;
}

// The tolerance of the comparison operators.
static int Compare(const RValue* left, const RValue* right, bool ordering) {
    return Value_Compare(left, right, MathEpsilon, ordering);
}

// A number value holding d and an int64 value holding i, for literal right operands.
static RValue Literal_Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}
static RValue Literal_Int64(int64_t i) {
    RValue v{};
    Value_InitInt64(&v, i);
    return v;
}

bool Value_EqualsGeneral(const RValue* left, const RValue* right) {
    return Compare(left, right, false) == 0;
}
// A whole-number value (an int64) against a literal, the commonest test of a state
// variable, takes the comparison's own int64-with-real case directly instead of working
// through the general order of kinds to it.
bool Value_EqualsInt(const RValue* left, int32_t right) {
    if (Value_Kind(left) == VALUE_INT64) return OrderWithin(static_cast<double>(left->i64) - right, MathEpsilon) == 0;
    const RValue literal = Literal_Number(right);
    return Value_Equals(left, &literal);
}
bool Value_EqualsInt64(const RValue* left, int64_t right) {
    const RValue literal = Literal_Int64(right);
    return Value_Equals(left, &literal);
}

bool Value_NotEqualsGeneral(const RValue* left, const RValue* right) {
    return Compare(left, right, false) != 0;
}
bool Value_NotEqualsInt(const RValue* left, int32_t right) {
    if (Value_Kind(left) == VALUE_INT64) return OrderWithin(static_cast<double>(left->i64) - right, MathEpsilon) != 0;
    const RValue literal = Literal_Number(right);
    return Value_NotEquals(left, &literal);
}
bool Value_NotEqualsInt64(const RValue* left, int64_t right) {
    const RValue literal = Literal_Int64(right);
    return Value_NotEquals(left, &literal);
}

bool Value_LessGeneral(const RValue* left, const RValue* right) {
    return Compare(left, right, true) == VALUE_COMPARE_LESS;
}
bool Value_LessInt(const RValue* left, int32_t right) {
    const RValue literal = Literal_Number(right);
    return Value_Less(left, &literal);
}
bool Value_LessReal(const RValue* left, double right) {
    const RValue literal = Literal_Number(right);
    return Value_Less(left, &literal);
}

bool Value_LessEqualGeneral(const RValue* left, const RValue* right) {
    const int result = Compare(left, right, true);
    return result == VALUE_COMPARE_LESS || result == VALUE_COMPARE_EQUAL;
}
bool Value_LessEqualInt(const RValue* left, int32_t right) {
    const RValue literal = Literal_Number(right);
    return Value_LessEqual(left, &literal);
}

bool Value_GreaterGeneral(const RValue* left, const RValue* right) {
    return Compare(left, right, true) == VALUE_COMPARE_GREATER;
}
bool Value_GreaterInt(const RValue* left, int32_t right) {
    const RValue literal = Literal_Number(right);
    return Value_Greater(left, &literal);
}

bool Value_GreaterEqualGeneral(const RValue* left, const RValue* right) {
    const int result = Compare(left, right, true);
    return result == VALUE_COMPARE_EQUAL || result == VALUE_COMPARE_GREATER;
}
bool Value_GreaterEqualInt(const RValue* left, int32_t right) {
    const RValue literal = Literal_Number(right);
    return Value_GreaterEqual(left, &literal);
}
