// The interpreter's arithmetic, bitwise and unary operators under the script-object rules
// (a mode other than 0): operands become values, are converted by the script-object
// conversions, and the result is a variable (logical not: a bool entry).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "code/js_convert.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/vm_internal.h"

namespace {

// The texts of one operator's reports.
struct ScriptOpTexts {
    // Raised as a reference error by TakeOperands when the left operand is unset; unsetRight
    // serves the right one.
    const char* unsetLeft;
    const char* unsetRight;
    // Reported through Runtime_Error by ToReal or ToInt32 when the conversion of the left operand
    // does not yield a number; rightNumber serves the right one.
    const char* leftNumber;
    const char* rightNumber;
};

// Null for a slot that is not one of the five arithmetic ones, which VM_DoScriptArith turns into
// an execution error. The mode matters for add alone. The tables are static, so the returned
// pointer stays valid.
const ScriptOpTexts* TextsOf(uint32_t slot, uint32_t mode) {
    static const ScriptOpTexts kAdd = {"could not find variable before '+' operator",
                                       "could not find variable after '+' operator",
                                       "Could not convert left-hand-side of add operator to a number",
                                       "Could not convert right-hand-side of add operator to a number"};
    static const ScriptOpTexts kAddNumeric = {
        "could not find variable before '+'", "could not find variable after '+'",
        "Could not convert left-hand-side of add operator to a number # 2",
        "Could not convert right-hand-side of add operator to a number # 2"};
    static const ScriptOpTexts kSub = {
        "could not find variable before '-'", "could not find variable after '-'",
        "Could not convert left-hand-side of subtraction operator to a number",
        "Could not convert right-hand-side of subtraction operator to a number"};
    static const ScriptOpTexts kMul = {"could not find lhs variable on multiply",
                                       "could not find lhs variable on multiply",
                                       "Could not convert left-hand-side of '*' operator to a number",
                                       "Could not convert right-hand-side of '*' operator to a number"};
    static const ScriptOpTexts kDiv = {"could not find lhs variable on div",
                                       "could not find lhs variable on div",
                                       "Could not convert left-hand-side of '*' operator to a number",
                                       "Could not convert right-hand-side of '*' operator to a number"};
    static const ScriptOpTexts kMod = {"could not find lhs variable on mod",
                                       "could not find lhs variable on mod",
                                       "Could not convert left-hand-side of '%' operator to a number",
                                       "Could not convert right-hand-side of '%' operator to a number"};
    switch (slot) {
        case VM_SLOT_ADD:
            // Mode 2 is the add that goes straight to numbers: VM_DoScriptArith tries the string
            // join in mode 1 only.
            return mode == 2 ? &kAddNumeric : &kAdd;
        case VM_SLOT_SUB:
            return &kSub;
        case VM_SLOT_MUL:
            return &kMul;
        case VM_SLOT_DIV:
            return &kDiv;
        case VM_SLOT_MOD:
            return &kMod;
        default:
            return nullptr;
    }
}

// Null also answers "not a bitwise slot": VM_DoScriptArith calls this just to choose its route. A
// slot added here needs its own case in Bitwise too, whose default is the right shift.
const ScriptOpTexts* BitwiseTextsOf(uint32_t slot, bool isUnsigned) {
    static const ScriptOpTexts kAnd = {"could not find variable before '&'", "could not find variable after '&'",
                                       "DoAdd - could not convert lhs expr to a number",
                                       "DoAdd - could not convert rhs expr to a number"};
    static const ScriptOpTexts kOr = {"could not find variable before '|'", "could not find variable after '|'",
                                      "DoOr - could not convert lhs expr to a number",
                                      "DoOr - could not convert rhs expr to a number"};
    static const ScriptOpTexts kXor = {"could not find variable before '^'", "could not find variable after '^'",
                                       "DoXor - could not convert lhs expr to a number",
                                       "DoXor - could not convert rhs expr to a number"};
    static const ScriptOpTexts kShl = {"could not find variable before '<<'", "could not find variable after '<<'",
                                       "DoOr - could not convert lhs expr to a number",
                                       "DoOr - could not convert rhs expr to a number"};
    static const ScriptOpTexts kShrUnsigned = {
        "could not find variable before '>>'", "could not find variable after '>>'",
        "DoOr - could not convert lhs expr to a number #1", "DoOr - could not convert rhs expr to a number #1"};
    static const ScriptOpTexts kShrSigned = {
        "could not find variable before '>>'", "could not find variable after '>>'",
        "DoOr - could not convert lhs expr to a number #2", "DoOr - could not convert rhs expr to a number #2"};
    switch (slot) {
        case VM_SLOT_AND:
            return &kAnd;
        case VM_SLOT_OR:
            return &kOr;
        case VM_SLOT_XOR:
            return &kXor;
        case VM_SLOT_SHL:
            return &kShl;
        case VM_SLOT_SHR:
            // isUnsigned changes the choice for the right shift alone, so a caller that only tests
            // for null may pass either value.
            return isUnsigned ? &kShrUnsigned : &kShrSigned;
        default:
            return nullptr;
    }
}

// value as a 32-bit integer by the script-object conversion (unsigned or signed); false
// (reported) when it has none.
bool ToInt32(const RValue* value, bool isUnsigned, const char* failure, int64_t* out) {
    LocalValue number;
    // A failed conversion and a result that is not a number end in the same report. The result
    // travels as 64 bits so that both ranges fit: all bits set is -1 when signed and 4294967295
    // when unsigned.
    if ((isUnsigned ? JS_ToUint32(&number.value, value) : JS_ToInt32(&number.value, value)) != 0 ||
        !JS_IsNumberKind(Value_Kind(&number.value))) {
        Runtime_Error("%s", failure);
        return false;
    }
    *out = static_cast<int64_t>(JS_NumberAsReal(&number.value));
    return true;
}

// Works on the low 32 bits of operands that ToInt32 has already brought into range. Each 32-bit
// result, signed or unsigned, fits a double exactly.
double Bitwise(uint32_t slot, bool isUnsigned, int64_t left, int64_t right) {
    const auto a = static_cast<int32_t>(left);
    const auto b = static_cast<int32_t>(right);
    // Just the low five bits count, since C++ leaves a 32-bit shift by 32 or more undefined: a
    // count of 33 shifts by 1, and -1 shifts by 31.
    const uint32_t count = static_cast<uint32_t>(right) & 31u;
    switch (slot) {
        case VM_SLOT_AND:
            return a & b;
        case VM_SLOT_OR:
            return a | b;
        case VM_SLOT_XOR:
            return a ^ b;
        case VM_SLOT_SHL:
            // Shifted as unsigned so that bits may run into the sign position, then read back as
            // signed: 1 << 31 gives -2147483648.
            return static_cast<int32_t>(static_cast<uint32_t>(a) << count);
        default:
            // Zeros come in from the left: 4294967295 >> 28 gives 15, where the signed branch
            // below would keep -1.
            if (isUnsigned) return static_cast<uint32_t>(left) >> count;
            return a >> count;
    }
}

// value as a real by the script-object conversion; false (reported) when it has none.
bool ToReal(const RValue* value, const char* failure, double* out) {
    LocalValue number;
    // A nonzero return ends here without the failure text, which is reported only when the
    // conversion succeeds but leaves something other than a number.
    if (JS_ToNumber(&number.value, value, false) != 0) return false;
    if (!JS_IsNumberKind(Value_Kind(&number.value))) {
        Runtime_Error("%s", failure);
        return false;
    }
    *out = JS_NumberAsReal(&number.value);
    return true;
}

// The NaN the script-object remainder gives: every bit set but the sign.
double ModNaN() {
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    // Copies the bit pattern; a plain assignment would convert the integer to a real of about
    // 9.22e18 instead.
    std::memcpy(&d, &bits, 8);
    return d;
}

// The default case is the remainder: TextsOf has already turned away slots outside the five.
// Division has no zero check, so by the usual floating-point rules 1 / 0 gives infinity and 0 / 0
// gives NaN.
double Compute(uint32_t slot, double left, double right) {
    switch (slot) {
        case VM_SLOT_ADD:
            return left + right;
        case VM_SLOT_SUB:
            return left - right;
        case VM_SLOT_MUL:
            return left * right;
        case VM_SLOT_DIV:
            return left / right;
        default:
            // Tested before the shortcut below, so that 0 % 0 gives NaN and not 0. Going through
            // ModNaN gives each of these cases the same bits, whatever NaN came in.
            if (std::isnan(left) || std::isnan(right) || std::isinf(left) || right == 0) return ModNaN();
            // The dividend comes back untouched, so 5 % infinity is 5 and a negative zero keeps
            // its sign.
            if (std::isinf(right) || left == 0) return left;
            // The result takes the sign of the dividend: -7 % 3 gives -1, and 5.5 % 2 gives 1.5.
            return std::fmod(left, right);
    }
}

// add with a string among the primitives: both as strings, joined. False when a conversion
// failed (nothing to push).
bool JoinAsStrings(const RValue* left, const RValue* right, RValue* out) {
    LocalValue a;
    LocalValue b;
    // The left side is converted first, and a failure there leaves the right side unconverted.
    if (JS_ToString(&a.value, left) != 0 || JS_ToString(&b.value, right) != 0) return false;
    // A result that is not a string, or a string without text, joins as empty text.
    const char* x = Value_Kind(&a.value) == VALUE_STRING && a.value.str != nullptr ? a.value.str->text : "";
    const char* y = Value_Kind(&b.value) == VALUE_STRING && b.value.str != nullptr ? b.value.str->text : "";
    std::string joined = std::string(x != nullptr ? x : "") + (y != nullptr ? y : "");
    Value_InitString(out, joined.c_str());
    return true;
}

// Takes the two operands as values (right on top); false (reported) when one is unset.
bool TakeOperands(uint32_t word, uint8_t** sp, VMRun* run, const ScriptOpTexts& texts, RValue* left,
                  RValue* right) {
    *sp = VM_TakeValue(run, *sp, VM_Type1(word), right);
    *sp = VM_TakeValue(run, *sp, VM_Type2(word), left);
    // Checked only after both operands are off the stack, so *sp is past both even on failure and
    // the caller can return it as it is. When both are unset, the left one is reported.
    if (Value_Kind(left) == VALUE_UNSET) {
        JS_ThrowReferenceError(texts.unsetLeft);
        return false;
    }
    if (Value_Kind(right) == VALUE_UNSET) {
        JS_ThrowReferenceError(texts.unsetRight);
        return false;
    }
    return true;
}

}  // namespace

// Returns the new stack top. On a reported failure both operands are gone and no result is pushed.
uint8_t* VM_DoScriptArith(uint32_t word, uint8_t* sp, VMRun* run) {
    const uint32_t slot = VM_Slot(word);
    if (BitwiseTextsOf(slot, false) != nullptr) return VM_DoScriptBitwise(word, sp, run);
    const ScriptOpTexts* texts = TextsOf(slot, VM_Mode(word));
    // VM_Error has to leave this function, because texts is dereferenced right below.
    if (texts == nullptr) VM_Error("DoArith :: Execution Error - script-object operands are not supported");
    LocalValue right;
    LocalValue left;
    if (!TakeOperands(word, &sp, run, *texts, &left.value, &right.value)) return sp;
    const RValue* a = &left.value;
    const RValue* b = &right.value;
    // Declared outside the add block because a and b may point into them until the numbers are
    // read.
    LocalValue primitiveLeft;
    LocalValue primitiveRight;
    RValue result{};
    result.flags = 0;
    // The string test has to wait until both operands are primitives, because an object can turn
    // into a string here.
    if (slot == VM_SLOT_ADD && VM_Mode(word) == 1) {
        if (F_JS_ToPrimitive(&primitiveLeft.value, a, 0) != 0) {
            Runtime_Error("Could not convert left-hand-side of add operator to a primitive");
            return sp;
        }
        if (F_JS_ToPrimitive(&primitiveRight.value, b, 0) != 0) {
            Runtime_Error("Could not convert right-hand-side of add operator to a primitive");
            return sp;
        }
        // From here on the primitives stand in for the operands, so ToReal does not convert an
        // object a second time.
        a = &primitiveLeft.value;
        b = &primitiveRight.value;
        if (Value_Kind(a) == VALUE_STRING || Value_Kind(b) == VALUE_STRING) {
            if (!JoinAsStrings(a, b, &result)) return sp;
            return VM_PushVariable(run, sp, &result);
        }
    }
    double x = 0;
    double y = 0;
    // The right operand is not converted when the left one fails, so at most one failure is
    // reported.
    if (!ToReal(a, texts->leftNumber, &x) || !ToReal(b, texts->rightNumber, &y)) return sp;
    Value_InitReal(&result, Compute(slot, x, y));
    return VM_PushVariable(run, sp, &result);
}

// The slot must be one that BitwiseTextsOf knows: texts is used without a null test.
// VM_DoScriptArith makes sure of this before it calls.
uint8_t* VM_DoScriptBitwise(uint32_t word, uint8_t* sp, VMRun* run) {
    const uint32_t slot = VM_Slot(word);
    // Bit 0x8000 of the instruction word selects the unsigned shift; on other slots it is ignored.
    const bool isUnsigned = slot == VM_SLOT_SHR && (word & 0x8000u) != 0;
    const ScriptOpTexts* texts = BitwiseTextsOf(slot, isUnsigned);
    LocalValue right;
    LocalValue left;
    if (!TakeOperands(word, &sp, run, *texts, &left.value, &right.value)) return sp;
    // A signed shift still reads its count as unsigned.
    const bool leftUnsigned = isUnsigned;
    // A left shift reads its count as signed, with the same outcome: Bitwise keeps five bits, and
    // -1 and 4294967295 both leave 31.
    const bool rightUnsigned = slot == VM_SLOT_SHR;
    int64_t x = 0;
    int64_t y = 0;
    if (!ToInt32(&left.value, leftUnsigned, texts->leftNumber, &x) ||
        !ToInt32(&right.value, rightUnsigned, texts->rightNumber, &y))
        return sp;
    RValue result{};
    result.flags = 0;
    Value_InitReal(&result, Bitwise(slot, isUnsigned, x, y));
    return VM_PushVariable(run, sp, &result);
}

// Slot and mode together pick the operation: the neg slot works on reals, while any other slot is
// logical not in mode 1 and bitwise complement otherwise. As with two operands, a failure leaves
// the operand taken and pushes nothing.
uint8_t* VM_DoScriptUnary(uint32_t word, uint8_t* sp, VMRun* run) {
    const bool neg = VM_Slot(word) == VM_SLOT_NEG;
    const uint32_t mode = VM_Mode(word);
    LocalValue value;
    sp = VM_TakeValue(run, sp, VM_Type1(word), &value.value);
    if (Value_Kind(&value.value) == VALUE_UNSET) {
        JS_ThrowReferenceError(neg ? (mode == 1 ? "could not find lhs variable in unary-"
                                                : "could not find lhs variable in unary - #2")
                                   : (mode == 1 ? "could not find lhs variable in logical not"
                                                : "could not find lhs variable in binary not"));
        return sp;
    }
    RValue result{};
    result.flags = 0;
    // Leaves before any number conversion, as every set value has a truth value; this is the one
    // path that pushes a bool entry and not a variable.
    if (!neg && mode == 1) return VM_PushBool(run, sp, !JS_ToBoolean(&value.value));
    if (!neg) {
        int64_t x = 0;
        if (!ToInt32(&value.value, false, "Unary ~ could not convert expr to a number", &x)) return sp;
        // The complement is taken on 32 signed bits and stored as a real: 5 becomes -6.
        Value_InitReal(&result, ~static_cast<int32_t>(x));
        return VM_PushVariable(run, sp, &result);
    }
    double x = 0;
    if (!ToReal(&value.value, "Unary - could not convert expr to a number", &x)) return sp;
    // Only mode 1 negates; in other modes the converted number is pushed as it is. A plain minus
    // on NaN could flip its sign bit, so ModNaN supplies the fixed pattern. Zero becomes negative
    // zero.
    if (mode == 1) x = std::isnan(x) ? ModNaN() : -x;
    Value_InitReal(&result, x);
    return VM_PushVariable(run, sp, &result);
}
