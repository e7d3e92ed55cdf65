#include "code/js_compare.h"

#include <cmath>
#include <cstring>

#include "code/js_convert.h"
#include "code/js_utf8.h"
#include "code/script_error.h"
#include "code/value.h"

// The kind a value compares as: the number kinds all read as number.
static uint32_t CompareKind(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    return JS_IsNumberKind(kind) ? static_cast<uint32_t>(VALUE_NUMBER) : kind;
}

// Text and byte length of a string value (a missing record or text is the empty text).
static const char* StringText(const RValue* v, size_t* length) {
    *length = String_Length(v->str);
    return *length == 0 ? "" : v->str->text;
}

static bool StringBytesEqual(const RValue* x, const RValue* y) {
    size_t lengthX, lengthY;
    const char* textX = StringText(x, &lengthX);
    const char* textY = StringText(y, &lengthY);
    return lengthX == lengthY && std::memcmp(textX, textY, lengthX) == 0;
}

// Equality of two values of the same comparison kind (shared by == and same-value).
static bool SameKindEqual(const RValue* x, const RValue* y, uint32_t kind) {
    switch (kind) {
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_NUMBER:
            return JS_NumberAsReal(x) == JS_NumberAsReal(y);  // NaN is never equal, +0 == -0
        case VALUE_BOOL:
            return x->real == y->real;
        case VALUE_STRING:
            return StringBytesEqual(x, y);
        case VALUE_OBJECT:
            return x->obj == y->obj;
        default:
            return false;
    }
}

bool JS_SameValue(const RValue* x, const RValue* y) {
    const uint32_t kind = CompareKind(x);
    return kind == CompareKind(y) && SameKindEqual(x, y, kind);
}

bool JS_StrictEquals(const RValue* x, const RValue* y) {
    const uint32_t kindX = CompareKind(x);
    const uint32_t kindY = CompareKind(y);
    const bool numericX = kindX == VALUE_NUMBER || kindX == VALUE_BOOL;
    const bool numericY = kindY == VALUE_NUMBER || kindY == VALUE_BOOL;
    if (numericX && numericY) {
        const double realX = kindX == VALUE_BOOL ? x->real : JS_NumberAsReal(x);
        return realX == Value_GetReal(y);
    }
    return kindX == kindY && SameKindEqual(x, y, kindX);
}

// ---- Abstract equality ------------------------------------------------------------

enum class EqualsStep { Equal, Unequal, NumberX, NumberY, PrimitiveX, PrimitiveY };

// What the abstract equality does with two operands of different comparison kinds.
static EqualsStep DifferentKindStep(uint32_t kindX, uint32_t kindY) {
    const bool nullishX = kindX == VALUE_UNDEFINED || kindX == VALUE_NULL;
    const bool nullishY = kindY == VALUE_UNDEFINED || kindY == VALUE_NULL;
    if (nullishX && nullishY) return EqualsStep::Equal;
    if (kindX == VALUE_NUMBER && kindY == VALUE_STRING) return EqualsStep::NumberY;
    if (kindX == VALUE_STRING && kindY == VALUE_NUMBER) return EqualsStep::NumberX;
    if (kindY == VALUE_BOOL) return EqualsStep::NumberY;
    if (kindX == VALUE_BOOL) return EqualsStep::NumberX;
    const bool scalarX = kindX == VALUE_NUMBER || kindX == VALUE_STRING;
    const bool scalarY = kindY == VALUE_NUMBER || kindY == VALUE_STRING;
    if (scalarX && kindY == VALUE_OBJECT) return EqualsStep::PrimitiveY;
    if (kindX == VALUE_OBJECT && scalarY) return EqualsStep::PrimitiveX;
    return EqualsStep::Unequal;
}

// Replaces *side by its conversion (a number, or a primitive with the number hint) kept in
// held. A failure raises errorText (when given) and answers 1; 2 is passed on.
static int ConvertSide(const RValue** side, RValue* held, bool toNumber, const char* errorText) {
    LocalValue converted;
    const int status = toNumber ? JS_ToNumber(&converted.value, *side, false)
                                : F_JS_ToPrimitive(&converted.value, *side, JS_HINT_NUMBER);
    if (status == JS_STATUS_UNWINDING) return status;
    if (status != JS_STATUS_OK) {
        if (errorText != nullptr) Runtime_ErrorText(errorText);
        return JS_STATUS_FAILED;
    }
    // The conversion went to its own value first: *side may be held itself.
    Value_Assign(held, &converted.value);
    *side = held;
    return JS_STATUS_OK;
}

static constexpr const char* kRightNumberError = "Failed to convert right-hand-side of == to a number.";
static constexpr const char* kLeftNumberError = "Failed to convert left-hand-side of == to a number.";
static constexpr const char* kRightPrimitiveError = "Failed to convert right-hand-side of == to a primitive.";
static constexpr const char* kLeftPrimitiveError = "Failed to convert left-hand-side of == to a primitive.";

// Carries out one conversion step of the abstract equality.
static int ConvertForEquals(EqualsStep step, const RValue** x, const RValue** y, RValue* heldX,
                            RValue* heldY) {
    switch (step) {
        case EqualsStep::NumberX:
            return ConvertSide(x, heldX, true, kLeftNumberError);
        case EqualsStep::NumberY:
            return ConvertSide(y, heldY, true, kRightNumberError);
        case EqualsStep::PrimitiveY:
            return ConvertSide(y, heldY, false, kRightPrimitiveError);
        default: {
            // The left-hand object gets a second chance before its failure is reported.
            const int status = ConvertSide(x, heldX, false, nullptr);
            return status == JS_STATUS_FAILED ? ConvertSide(x, heldX, false, kLeftPrimitiveError) : status;
        }
    }
}

int JS_Equals(RValue* out, const RValue* x, const RValue* y) {
    LocalValue heldX;
    LocalValue heldY;
    // Every conversion turns an operand into a number or a primitive, so the loop ends
    // after at most three conversions.
    for (;;) {
        const uint32_t kindX = CompareKind(x);
        const uint32_t kindY = CompareKind(y);
        EqualsStep step;
        if (kindX == kindY) {
            step = SameKindEqual(x, y, kindX) ? EqualsStep::Equal : EqualsStep::Unequal;
        } else {
            step = DifferentKindStep(kindX, kindY);
        }
        if (step == EqualsStep::Equal || step == EqualsStep::Unequal) {
            Value_SetReal(out, step == EqualsStep::Equal ? 1.0 : 0.0);
            return JS_STATUS_OK;
        }
        const int status = ConvertForEquals(step, &x, &y, &heldX.value, &heldY.value);
        if (status != JS_STATUS_OK) return status;
    }
}

// ---- Abstract relational comparison ------------------------------------------------------

// True when the first prefixLength bytes of text equal prefix (prefixLength <= length).
static bool HasPrefix(const char* text, size_t length, const char* prefix, size_t prefixLength) {
    return prefixLength <= length && std::memcmp(text, prefix, prefixLength) == 0;
}

// x < y for two strings: prefixes first, then the first differing code point.
static bool StringLessThan(const RValue* x, const RValue* y) {
    size_t lengthX, lengthY;
    const char* textX = StringText(x, &lengthX);
    const char* textY = StringText(y, &lengthY);
    if (HasPrefix(textX, lengthX, textY, lengthY)) return false;
    if (HasPrefix(textY, lengthY, textX, lengthX)) return true;
    const char* endX = textX + lengthX;
    const char* endY = textY + lengthY;
    while (textX < endX && textY < endY) {
        const auto codeX = static_cast<int32_t>(UTF8_DecodeNext(&textX));
        const auto codeY = static_cast<int32_t>(UTF8_DecodeNext(&textY));
        if (codeX != codeY) return codeX < codeY;
    }
    // Texts whose bytes differ only in ignored bits of continuation bytes decode alike.
    Runtime_ErrorText("I don't think we should get here...");
    return true;
}

// Converts both operands to primitives in the order asked for.
static int ToPrimitives(RValue* px, RValue* py, const RValue* x, const RValue* y, bool leftFirst) {
    RValue* first = leftFirst ? px : py;
    RValue* second = leftFirst ? py : px;
    const RValue* firstSource = leftFirst ? x : y;
    const RValue* secondSource = leftFirst ? y : x;
    int status = F_JS_ToPrimitive(first, firstSource, JS_HINT_NUMBER);
    if (status == JS_STATUS_OK) status = F_JS_ToPrimitive(second, secondSource, JS_HINT_NUMBER);
    if (status == JS_STATUS_FAILED)
        Runtime_ErrorText("Comparison failed to convert left argument to primitive value.");
    return status;
}

int JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst) {
    LocalValue primitiveX;
    LocalValue primitiveY;
    const int status = ToPrimitives(&primitiveX.value, &primitiveY.value, x, y, leftFirst);
    if (status != JS_STATUS_OK) return status;
    if (Value_Kind(&primitiveX.value) == VALUE_STRING && Value_Kind(&primitiveY.value) == VALUE_STRING) {
        const bool less = StringLessThan(&primitiveX.value, &primitiveY.value);
        Value_SetReal(out, less ? 1.0 : 0.0);
        return JS_STATUS_OK;
    }
    // Primitives always convert to numbers, so these statuses need no look.
    LocalValue numberX;
    LocalValue numberY;
    JS_ToNumber(&numberX.value, &primitiveX.value, false);
    JS_ToNumber(&numberY.value, &primitiveY.value, false);
    const double realX = JS_NumberAsReal(&numberX.value);
    const double realY = JS_NumberAsReal(&numberY.value);
    if (std::isnan(realX) || std::isnan(realY)) {
        Value_Destroy(out);
        out->i64 = 0;
        out->kind = VALUE_UNDEFINED;
        return JS_STATUS_OK;
    }
    // The ordered comparison already gives what the infinity rules spell out: equal values
    // (both zeros, both infinities of one sign) are not less, +infinity is never less,
    // -infinity is less than everything but itself.
    Value_SetReal(out, realX < realY ? 1.0 : 0.0);
    return JS_STATUS_OK;
}
