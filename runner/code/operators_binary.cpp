#include "code/operators.h"

#include "code/integer_wrap.h"
#include "code/operators_internal.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_text.h"

// Hands over result after assign has applied the right operand to it; a raised error
// releases the partial result before it travels on.
template <class Assign>
static RValue Binary_Finish(RValue result, Assign assign) {
    try {
        assign(&result);
    } catch (...) {
        Value_Destroy(&result);
        throw;
    }
    return result;
}

// A copy of left with the compound assignment applied to it.
template <class Assign>
static RValue Binary_FromCopy(const RValue* left, Assign assign) {
    RValue result;
    Value_Copy(&result, left);
    return Binary_Finish(result, assign);
}

// A number holding left with the compound assignment applied to it.
template <class Assign>
static RValue Binary_FromNumber(double left, Assign assign) {
    RValue result{};
    Value_InitReal(&result, left);
    return Binary_Finish(result, assign);
}

// A number value holding d, for literal right operands.
static RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

RValue Value_Add(const RValue* left, const RValue* right) {
    if (Value_Kind(left) == VALUE_STRING && Value_Kind(right) == VALUE_STRING) {
        // What a copy of left += right gives, without taking and dropping a reference.
        RValue result{};
        Operand_SetJoined(&result, left, right);
        return result;
    }
    return Binary_FromCopy(left, [right](RValue* r) { Value_AddAssign(r, right); });
}
RValue Value_Sub(const RValue* left, const RValue* right) {
    return Binary_FromCopy(left, [right](RValue* r) { Value_SubAssign(r, right); });
}
RValue Value_Mul(const RValue* left, const RValue* right) {
    return Binary_FromCopy(left, [right](RValue* r) { Value_MulAssign(r, right); });
}
RValue Value_Div(const RValue* left, const RValue* right) {
    return Binary_FromCopy(left, [right](RValue* r) { Value_DivAssign(r, right); });
}

RValue Value_AddInt(const RValue* left, int32_t right) {
    return Value_AddReal(left, right);
}
RValue Value_SubInt(const RValue* left, int32_t right) {
    return Value_SubReal(left, right);
}
RValue Value_MulInt(const RValue* left, int32_t right) {
    return Value_MulReal(left, right);
}

RValue Value_AddReal(const RValue* left, double right) {
    const RValue number = Number(right);
    return Binary_FromCopy(left, [&number](RValue* r) { Value_AddAssign(r, &number); });
}
RValue Value_SubReal(const RValue* left, double right) {
    const RValue number = Number(right);
    return Binary_FromCopy(left, [&number](RValue* r) { Value_SubAssign(r, &number); });
}
RValue Value_MulReal(const RValue* left, double right) {
    const RValue number = Number(right);
    return Binary_FromCopy(left, [&number](RValue* r) { Value_MulAssign(r, &number); });
}
RValue Value_DivReal(const RValue* left, double right) {
    const RValue number = Number(right);
    return Binary_FromCopy(left, [&number](RValue* r) { Value_DivAssign(r, &number); });
}

RValue Value_IntAdd(int32_t left, const RValue* right) {
    return Value_RealAdd(left, right);
}
RValue Value_IntSub(int32_t left, const RValue* right) {
    return Value_RealSub(left, right);
}
RValue Value_IntMul(int32_t left, const RValue* right) {
    return Value_RealMul(left, right);
}

RValue Value_RealAdd(double left, const RValue* right) {
    return Binary_FromNumber(left, [right](RValue* r) { Value_AddAssign(r, right); });
}
RValue Value_RealSub(double left, const RValue* right) {
    return Binary_FromNumber(left, [right](RValue* r) { Value_SubAssign(r, right); });
}
RValue Value_RealMul(double left, const RValue* right) {
    return Binary_FromNumber(left, [right](RValue* r) { Value_MulAssign(r, right); });
}
RValue Value_RealDiv(double left, const RValue* right) {
    return Binary_FromNumber(left, [right](RValue* r) { Value_DivAssign(r, right); });
}

// The + of a value and the int64 literal 42, by the whole kind word of the value.
static void Add42_Assign(RValue* v) {
    switch (v->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            v->real += 42.0;
            return;
        case VALUE_STRING:
            Runtime_Error("unable to add a number to string");
            return;
        case VALUE_INT32:
            Operand_SetInt32(v, Int32_WrapAdd(v->i32, 42));
            return;
        case VALUE_INT64:
            Operand_SetInt64(v, Int64_WrapAdd(v->i64, 42));
            return;
        default: {
            RValue literal{};
            Value_InitInt64(&literal, 42);
            Value_OperatorTypeError("+=", v, &literal);
            return;
        }
    }
}

RValue Value_Add42(const RValue* value) {
    return Binary_FromCopy(value, Add42_Assign);
}

// The texts of the two operands of a type error, freed however the report ends.
struct OperandTexts {
    TextBuffer left;
    TextBuffer right;
    ~OperandTexts() {
        TextBuffer_Free(&left);
        TextBuffer_Free(&right);
    }
};

// A text buffer's text, or the empty text when it holds none.
static const char* TextOrEmpty(const TextBuffer& buffer) {
    return buffer.text != nullptr ? buffer.text : "";
}

void Value_OperatorTypeError(const char* op, const RValue* left, const RValue* right) {
    OperandTexts texts;
    TextBuffer_AppendValue(&texts.left, left);
    TextBuffer_AppendValue(&texts.right, right);
    Runtime_Error("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, TextOrEmpty(texts.left),
                  static_cast<int>(Value_Kind(left)), TextOrEmpty(texts.right),
                  static_cast<int>(Value_Kind(right)));
}
