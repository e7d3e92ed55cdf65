// The interpreter's two-operand operators under the typed rules: the two type fields say
// what each entry is, numbers keep their machine types (real, 32-bit and 64-bit integer),
// and the result is a typed entry, or a variable when either operand was one.
#include <cmath>
#include <cstring>
#include <limits>

#include "code/integer_wrap.h"
#include "code/operators.h"
#include "code/script_error.h"
#include "code/value_convert.h"
#include "code/vm_internal.h"
#include "code/vm_string_convert.h"

namespace {

// What an operand acts as.
enum class Acts { Real, Float, Int, Long, Bool, String, None };

// Which field is meaningful depends on acts: real for Real and Float, integer for Int, Long and
// Bool, text for String. With None, no value was read.
struct Operand {
    Acts acts = Acts::None;
    double real = 0;
    int64_t integer = 0;
    // Borrowed from the stack entry without taking a count, so it may be used only until that
    // entry is released; can be null.
    const CountedString* text = nullptr;
    // True when the entry was an RValue; one such operand is enough to make the result a variable
    // too.
    bool variable = false;
    uint32_t size = 0;  // bytes on the stack
};

// The words of one operator's reports.
struct OpNames {
    const char* name;       // "DoAdd"
    const char* right;      // prefix of right-operand errors: "DoAdd :1: "
    const char* left;       // prefix of left-operand errors
    const char* malformed;  // "Malformed variable"
    const char* pairError;  // "DoAdd :: Execution Error"
};

// Indexed by VM_Slot(word), so a row's position matters: DoMul stands at 8, DoAdd at 12, DoShr at
// 20. A new operator has to go in the row of its slot number.
const OpNames kNames[32] = {
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {"DoMul", "", "", "Variable is malformed", "DoMul :: Execution Error"},
    {"DoDiv", "DoDiv :1: ", "DoDiv :2: ", "Malformed variable", "DoDiv :: Execution Error"},
    {"DoRem", "DoRem :1: ", "DoRem :2: ", "Malformed variable", "DoRem :: Execution Error"},
    {"DoMod", "DoMod :1: ", "DoMod :2: ", "Malformed variable", "DoMod :: Execution Error"},
    {"DoAdd", "DoAdd :1: ", "DoAdd :2: ", "Malformed variable", "DoAdd :: Execution Error"},
    {"DoSub", "DoSub :1: ", "DoSub :2: ", "Malformed variable", "DoSub:: Execution Error"},
    {"DoAnd", "DoAnd :1: ", "DoAnd :2: ", "Malformed variable", "DoAnd :: Execution Error"},
    {"DoOr", "DoOr :1: ", "DoOr :2: ", "Malformed variable", "DoOr :: Execution Error"},
    {"DoXor", "DoXor :1: ", "DoXor :2: ", "Malformed variable", "DoXor :: Execution Error"},
    {},
    {},
    {"DoShl", "DoShl :: ", "DoShl :2: ", "Malformed variable", "DoShl :: Execution Error"},
    {"DoShr", "DoShr :1: ", "DoShr :2: ", "Malformed variable", "DoShr :: Execution Error"},
};

// Reads the operand entry of type at p (not taken off the stack).
Operand ReadOperand(VMRun* run, const uint8_t* p, uint32_t type, const OpNames& names, bool right) {
    Operand op;
    op.size = VM_EntrySize(type);
    // A type without a stack size leaves acts at None and size at 0: the operators then refuse the
    // pair, and VM_DoArith has no entry to drop for it.
    if (op.size == 0) return op;
    VM_Expect(run, const_cast<uint8_t*>(p), type);
    switch (type) {
        case VM_DOUBLE:
            std::memcpy(&op.real, p, 8);
            op.acts = Acts::Real;
            return op;
        case VM_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            // Widened to double but still marked Float, which IsNumber does not accept, so a typed
            // float operand ends in an error rather than in real arithmetic.
            op.real = f;
            op.acts = Acts::Float;
            return op;
        }
        case VM_INT:
        case VM_BOOL: {
            int32_t i;
            std::memcpy(&i, p, 4);
            // Sign-extends to 64 bits, so -1 stays -1 when the other operand is a Long.
            op.integer = i;
            // A typed bool keeps its raw 32-bit value; Bitwise later tells 1 from other nonzero
            // values.
            op.acts = type == VM_INT ? Acts::Int : Acts::Bool;
            return op;
        }
        case VM_LONG:
            std::memcpy(&op.integer, p, 8);
            op.acts = Acts::Long;
            return op;
        case VM_STRING:
            std::memcpy(&op.text, p, sizeof op.text);
            op.acts = Acts::String;
            return op;
        default:
            break;
    }
    // The types not handled above are read as a variable, whose own kind decides what the operand
    // acts as.
    const RValue* v = reinterpret_cast<const RValue*>(p);
    op.variable = true;
    const char* prefix = right ? names.right : names.left;
    switch (v->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // A bool inside a variable acts as Real, unlike a typed bool: variable true plus typed
            // int 2 gives real 3, where a typed bool would be refused.
            op.real = v->real;
            op.acts = Acts::Real;
            return op;
        case VALUE_STRING:
            op.text = v->str;
            op.acts = Acts::String;
            return op;
        case VALUE_INT32:
            op.integer = v->i32;
            op.acts = Acts::Int;
            return op;
        case VALUE_INT64:
            op.integer = v->i64;
            op.acts = Acts::Long;
            return op;
        // The error cases need no break or return, since VM_Error does not come back.
        case VALUE_PTR:
            VM_Error("%sillegal pointer use", prefix);
        case VALUE_UNDEFINED:
            VM_Error("%sundefined value", prefix);
        case VALUE_ARRAY:
            // The multiply reports an array on its left as malformed.
            if (right || names.right[0] != '\0') VM_Error("%sillegal array use", prefix);
            VM_Error("%s%s", prefix, names.malformed);
        default:
            VM_Error("%s%s", prefix, names.malformed);
    }
}

// A string operand read as a real (operators other than add and multiply).
void StringToReal(Operand* op, const OpNames& names) {
    // Other kinds pass through untouched, so callers can apply this to both operands without
    // testing them first.
    if (op->acts != Acts::String) return;
    const char* text = op->text != nullptr ? op->text->text : nullptr;
    bool failed = false;
    const double value = VM_StringToFloat(text, true, &failed);
    if (failed) {
        // Only DoDiv and DoRem word the error differently for a string held in a variable; typed
        // strings and the other operators get the general text.
        if (op->variable && (std::strcmp(names.name, "DoDiv") == 0 || std::strcmp(names.name, "DoRem") == 0))
            VM_Error("%s :1: Execution Engine - Cannot operate on string type", names.name);
        VM_Error("%s :: Execution Engine - Cannot operate on string type", names.name);
    }
    // From here on the operand counts as Real, which makes the whole operation real: "6" divided
    // by typed int 3 gives real 2, not an int.
    op->real = value;
    op->acts = Acts::Real;
}

// The result of an operator before it is pushed.
struct Result {
    uint32_t type = VM_DOUBLE;  // VM_DOUBLE, VM_INT, VM_LONG, VM_BOOL or VM_STRING
    double real = 0;
    int64_t integer = 0;
    // Carries the count on a newly made string; PushResult hands it on to the stack, so nothing
    // here releases it.
    CountedString* text = nullptr;
};

// The type needs no assignment because Result starts out as VM_DOUBLE.
Result RealResult(double d) {
    Result r;
    r.real = d;
    return r;
}

// A narrow result keeps only the low 32 bits, read as signed: 2147483647 + 1 arrives as 2147483648
// and leaves as -2147483648.
Result IntResult(bool wide, int64_t value) {
    Result r;
    r.type = wide ? VM_LONG : VM_INT;
    r.integer = wide ? value : static_cast<int32_t>(static_cast<uint32_t>(value));
    return r;
}

// Float and Bool are left out on purpose of the test: operators that take a bool must ask for it
// separately, as Bitwise does.
bool IsNumber(Acts a) {
    return a == Acts::Real || a == Acts::Int || a == Acts::Long;
}

// A Long beyond 2^53 can lose its lowest digits here: 9007199254740993 becomes 9007199254740992.
double AsReal(const Operand& op) {
    return op.acts == Acts::Real || op.acts == Acts::Float ? op.real : static_cast<double>(op.integer);
}

// Wrapping integer arithmetic at 64 bits (32-bit results are cut by IntResult).
int64_t Wrap(uint64_t value) {
    return static_cast<int64_t>(value);
}

[[noreturn]] void PairError(const OpNames& names) {
    VM_Error("%s", names.pairError);
}

// Builds a new text from both operands and leaves them unchanged, as their stack entries still own
// the strings.
Result Concatenate(const Operand& left, const Operand& right) {
    const char* a = left.text != nullptr && left.text->text != nullptr ? left.text->text : "";
    const char* b = right.text != nullptr && right.text->text != nullptr ? right.text->text : "";
    const size_t la = String_Length(left.text);
    const size_t lb = String_Length(right.text);
    // The sum is formed as size_t and checked first, because the length is handed on as an int32_t
    // below.
    if (la + lb > static_cast<size_t>(INT32_MAX)) VM_Error("DoAdd :: Execution Error - string too long");
    RValue made{};
    made.flags = 0;
    Value_InitUndefined(&made);
    char* text = String_AllocText(la + lb);
    if (text == nullptr) VM_Error("DoAdd :: Execution Error - out of memory");
    std::memcpy(text, a, la);
    std::memcpy(text + la, b, lb);
    if (!Value_SetStringTakeText(&made, text, static_cast<int32_t>(la + lb)))
        VM_Error("DoAdd :: Execution Error - out of memory");
    Result r;
    r.type = VM_STRING;
    // The string moves out of the local value, which is deliberately not destroyed: doing so would
    // release the string the Result now carries.
    r.text = made.str;
    return r;
}

// The order of operands matters with strings: 5 + "7" parses the text and gives 12, "5" + "7"
// joins to "57", and "5" + 7 is a pair error.
Result Add(Operand& left, Operand& right, const OpNames& names) {
    if (left.acts == Acts::String && right.acts == Acts::String) return Concatenate(left, right);
    if (right.acts == Acts::String && IsNumber(left.acts)) {
        const char* text = right.text != nullptr ? right.text->text : nullptr;
        bool failed = false;
        // With a real on the left the parsed text is cut to a 32-bit integer before adding: 1.5 +
        // "2.7" gives 3.5.
        if (left.acts == Acts::Real)
            return RealResult(left.real + Real_TruncToInt32(VM_StringToFloat(text, true, &failed)));
        const int64_t value = VM_StringToInt64(text, true, &failed);
        // The width follows the left operand alone, whatever the text holds: Int 2147483647 + "1"
        // wraps to -2147483648, while a Long on the left gives 2147483648.
        return IntResult(left.acts == Acts::Long,
                         Wrap(static_cast<uint64_t>(left.integer) + static_cast<uint64_t>(value)));
    }
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    if (left.acts == Acts::Real || right.acts == Acts::Real) return RealResult(AsReal(left) + AsReal(right));
    const bool wide = left.acts == Acts::Long || right.acts == Acts::Long;
    // The sum is formed unsigned because signed overflow is undefined in C++; IntResult then cuts
    // it when neither side is a Long.
    return IntResult(wide, Wrap(static_cast<uint64_t>(left.integer) + static_cast<uint64_t>(right.integer)));
}

// Value_RepeatString works in place: count goes in as the number of repeats and comes back as the
// finished string.
Result Repeat(const Operand& left, const Operand& right) {
    RValue count{};
    count.flags = 0;
    // A real count is truncated, so 2.9 repeats twice. Multiply admits just Int and Real on the
    // left, which is why two cases are enough.
    Value_InitInt(&count,
                  left.acts == Acts::Int ? static_cast<int32_t>(left.integer) : Real_TruncToInt32(left.real));
    RValue text{};
    text.flags = 0;
    text.kind = VALUE_STRING;
    // Borrows the right operand's string without adding a count, so this local must not be
    // destroyed; the stack entry keeps the string alive meanwhile.
    text.str = const_cast<CountedString*>(right.text);
    Value_RepeatString(&count, &text);
    Result r;
    r.type = VM_STRING;
    // Anything but a string means the repeat did not work; count is cleaned up before the error
    // because VM_Error does not return.
    if (Value_Kind(&count) != VALUE_STRING) {
        Value_Destroy(&count);
        VM_Error("DoMul :: Execution Error");
    }
    r.text = count.str;
    return r;
}

// A string is repeated only when it is on the right: 3 * "ab" gives "ababab", while "ab" * 3, or a
// Long times a string, is a pair error.
Result Multiply(Operand& left, Operand& right, const OpNames& names) {
    if (right.acts == Acts::String && (left.acts == Acts::Real || left.acts == Acts::Int))
        return Repeat(left, right);
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    if (left.acts == Acts::Real || right.acts == Acts::Real) return RealResult(AsReal(left) * AsReal(right));
    const bool wide = left.acts == Acts::Long || right.acts == Acts::Long;
    // Two 32-bit factors cannot overflow a 64-bit product, so it is exact before IntResult cuts
    // it: 65536 * 65536 is 2^32, which leaves 0.
    if (!wide)
        return IntResult(false, static_cast<int64_t>(static_cast<int32_t>(left.integer)) *
                                    static_cast<int32_t>(right.integer));
    return IntResult(true, Wrap(static_cast<uint64_t>(left.integer) * static_cast<uint64_t>(right.integer)));
}

// Integer quotient truncated toward zero; the most negative integer by -1 wraps.
int64_t Quotient(int64_t a, int64_t b, bool wide) {
    // The narrow case must divide at 32 bits so that the wrap happens at the 32-bit limit. Callers
    // rule out a zero divisor beforehand.
    return wide ? Int64_WrapDiv(a, b) : Int32_WrapDiv(static_cast<int32_t>(a), static_cast<int32_t>(b));
}

// Picks the width as Quotient does and likewise relies on the caller having refused zero.
int64_t Remainder(int64_t a, int64_t b, bool wide) {
    return wide ? Int64_WrapRem(a, b) : Int32_WrapRem(static_cast<int32_t>(a), static_cast<int32_t>(b));
}

// The right string is converted first, so when both texts are bad the right one is reported.
Result Divide(Operand& left, Operand& right, const OpNames& names) {
    StringToReal(&right, names);
    StringToReal(&left, names);
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    // Real division has no zero check: 1.0 / 0 follows IEEE rules and gives infinity. Only the
    // integer path below raises the error.
    if (left.acts == Acts::Real || right.acts == Acts::Real) return RealResult(AsReal(left) / AsReal(right));
    if (right.integer == 0) VM_Error("DoDiv :: Divide by zero");
    const bool wide = left.acts == Acts::Long || right.acts == Acts::Long;
    return IntResult(wide, Quotient(left.integer, right.integer, wide));
}

// Yields a whole quotient, not a remainder, and truncates real operands before dividing: 7.9 by
// 2.5 becomes 7 by 2, giving 3.
Result IntegerQuotient(Operand& left, Operand& right, const OpNames& names) {
    StringToReal(&right, names);
    StringToReal(&left, names);
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    const bool leftReal = left.acts == Acts::Real;
    const bool rightReal = right.acts == Acts::Real;
    // The truncated divisor is what counts, so 0.5 is refused as zero.
    if (rightReal && Real_TruncToInt32(right.real) == 0) VM_Error("DoRem :: Divide by zero");
    if (!rightReal && right.integer == 0) VM_Error("DoRem :: Divide by zero");
    if (!leftReal && !rightReal) {
        const bool wide = left.acts == Acts::Long || right.acts == Acts::Long;
        return IntResult(wide, Quotient(left.integer, right.integer, wide));
    }
    // An Int over a real is divided at 32 bits and returned as a real; the other mixed pairs go
    // through the 64-bit path below.
    if (left.acts == Acts::Int && rightReal)
        return RealResult(static_cast<double>(Quotient(left.integer, Real_TruncToInt32(right.real), false)));
    const int64_t a = leftReal ? Real_TruncToInt64(left.real) : left.integer;
    const int64_t b = rightReal ? Real_TruncToInt64(right.real) : right.integer;
    if (b == 0) VM_Error("DoRem :: Divide by zero");
    const int64_t q = Quotient(a, b, true);
    // The result type is not symmetric: real 7 by Long 2 gives Long 3, but Long 7 by real 2 gives
    // real 3.
    if (leftReal && right.acts == Acts::Long) return IntResult(true, q);
    return RealResult(static_cast<double>(q));
}

Result Modulo(Operand& left, Operand& right, const OpNames& names) {
    StringToReal(&right, names);
    StringToReal(&left, names);
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    if (left.acts == Acts::Real || right.acts == Acts::Real) {
        const double divisor = AsReal(right);
        // An integer divisor is tested exactly; the test after it treats a divisor closer to zero
        // than 1e-10 as zero as well.
        if (right.acts != Acts::Real && right.integer == 0) VM_Error("DoMod :: Divide by zero");
        if (std::fabs(divisor) < 1e-10) VM_Error("DoMod :: Divide by zero");
        // fmod keeps the sign of the left operand: -7.5 by 2 gives -1.5.
        return RealResult(std::fmod(AsReal(left), divisor));
    }
    if (right.integer == 0) VM_Error("DoMod :: Divide by zero");
    const bool wide = left.acts == Acts::Long || right.acts == Acts::Long;
    return IntResult(wide, Remainder(left.integer, right.integer, wide));
}

// Unlike Add, a string is accepted on either side and keeps its fraction: 1 - "0.5" gives real
// 0.5.
Result Subtract(Operand& left, Operand& right, const OpNames& names) {
    StringToReal(&right, names);
    StringToReal(&left, names);
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    if (left.acts == Acts::Real || right.acts == Acts::Real) return RealResult(AsReal(left) - AsReal(right));
    const bool wide = left.acts == Acts::Long || right.acts == Acts::Long;
    return IntResult(wide, Wrap(static_cast<uint64_t>(left.integer) - static_cast<uint64_t>(right.integer)));
}

// and, or, xor: reals are truncated to 64 bits; a bool counts as 1 only when it holds 1.
Result Bitwise(uint32_t slot, Operand& left, Operand& right, const OpNames& names) {
    StringToReal(&right, names);
    StringToReal(&left, names);
    const bool leftBool = left.acts == Acts::Bool;
    const bool rightBool = right.acts == Acts::Bool;
    // Typed bools are let through here, which the other operators do not do; a converted string
    // already counts as Real.
    if ((!IsNumber(left.acts) && !leftBool) || (!IsNumber(right.acts) && !rightBool)) PairError(names);
    // And and or accept a bool beside a number, but xor needs two bools or two numbers.
    if (slot == VM_SLOT_XOR && leftBool != rightBool) PairError(names);
    auto bits = [](const Operand& op) -> int64_t {
        if (op.acts == Acts::Real) return Real_TruncToInt64(op.real);
        if (op.acts == Acts::Bool) return op.integer == 1 ? 1 : 0;
        return op.integer;
    };
    const int64_t a = bits(left);
    const int64_t b = bits(right);
    int64_t value = slot == VM_SLOT_AND ? (a & b) : slot == VM_SLOT_OR ? (a | b) : (a ^ b);
    // Two bools are judged by nonzero instead of by the bits above: values 2 and 1 under "and"
    // give true, although their bits value is 0.
    if (leftBool && rightBool) {
        const bool x = left.integer != 0;
        const bool y = right.integer != 0;
        Result r;
        r.type = VM_BOOL;
        r.integer = slot == VM_SLOT_AND ? (x && y) : slot == VM_SLOT_OR ? (x || y) : (x != y);
        return r;
    }
    // A real on either side makes the answer real: 6.9 and 3 is computed as 6 & 3 and returned as
    // 2.0.
    if (left.acts == Acts::Real || right.acts == Acts::Real) return RealResult(static_cast<double>(value));
    return IntResult(left.acts == Acts::Long || right.acts == Acts::Long, value);
}

// Takes the whole instruction word, not just the slot, because bit 0x8000 makes a right shift
// logical.
Result Shift(uint32_t word, Operand& left, Operand& right, const OpNames& names) {
    StringToReal(&right, names);
    StringToReal(&left, names);
    if (!IsNumber(left.acts) || !IsNumber(right.acts)) PairError(names);
    const bool real = left.acts == Acts::Real || right.acts == Acts::Real;
    // A real operand is shifted at 64 bits, even when the other one is an Int.
    const bool wide = real || left.acts == Acts::Long || right.acts == Acts::Long;
    const int64_t value = left.acts == Acts::Real ? Real_TruncToInt64(left.real) : left.integer;
    const int64_t countRaw = right.acts == Acts::Real ? Real_TruncToInt64(right.real) : right.integer;
    // Masking keeps the count below the width, beyond which a C++ shift is undefined: an Int
    // shifted by 33 moves by 1, and a count of -1 becomes 31.
    const unsigned count = static_cast<unsigned>(countRaw) & (wide ? 63u : 31u);
    const bool left_shift = VM_Slot(word) == VM_SLOT_SHL;
    const bool logical = (word & 0x8000u) != 0;
    if (!wide) {
        const uint32_t u = static_cast<uint32_t>(value);
        const int32_t s = static_cast<int32_t>(u);
        // The left and logical shifts work on the unsigned copy, the arithmetic one on the signed
        // copy: -8 right by 1 gives -4, or 2147483644 when logical.
        const uint32_t shifted = left_shift ? u << count
                                 : logical  ? u >> count
                                            : static_cast<uint32_t>(s >> count);
        return IntResult(false, static_cast<int32_t>(shifted));
    }
    const uint64_t u = static_cast<uint64_t>(value);
    const uint64_t shifted = left_shift ? u << count
                             : logical  ? u >> count
                                        : static_cast<uint64_t>(value >> count);
    // The logical result is converted as unsigned. This shows only for a negative value with count
    // 0, since a larger count clears the top bit.
    if (real)
        return RealResult(logical && !left_shift ? static_cast<double>(shifted)
                                                 : static_cast<double>(static_cast<int64_t>(shifted)));
    return IntResult(true, static_cast<int64_t>(shifted));
}

// Pushes a result: a variable when either operand was one, else a typed entry.
uint8_t* PushResult(VMRun* run, uint8_t* sp, const Result& r, bool variable) {
    if (variable) {
        RValue v{};
        v.flags = 0;
        switch (r.type) {
            case VM_DOUBLE:
                Value_InitReal(&v, r.real);
                break;
            case VM_INT:
                v.i64 = 0;
                v.i32 = static_cast<int32_t>(r.integer);
                v.kind = VALUE_INT32;
                break;
            case VM_LONG:
                Value_InitInt64(&v, r.integer);
                break;
            case VM_BOOL:
                Value_InitBool(&v, r.integer != 0);
                break;
            default:
                // The string's count moves into the variable; no second one is taken.
                v.str = r.text;
                v.kind = VALUE_STRING;
                break;
        }
        return VM_PushVariable(run, sp, &v);
    }
    switch (r.type) {
        case VM_DOUBLE:
            return VM_PushDouble(run, sp, r.real);
        case VM_INT:
            return VM_PushInt(run, sp, static_cast<int32_t>(r.integer));
        case VM_LONG:
            return VM_PushLong(run, sp, r.integer);
        case VM_BOOL:
            return VM_PushBool(run, sp, r.integer != 0);
        default:
            return VM_PushString(run, sp, r.text);
    }
}

// The operands are not const because StringToReal rewrites them in place.
Result Compute(uint32_t word, Operand& left, Operand& right, const OpNames& names) {
    switch (VM_Slot(word)) {
        case VM_SLOT_ADD:
            return Add(left, right, names);
        case VM_SLOT_SUB:
            return Subtract(left, right, names);
        case VM_SLOT_MUL:
            return Multiply(left, right, names);
        case VM_SLOT_DIV:
            return Divide(left, right, names);
        case VM_SLOT_REM:
            return IntegerQuotient(left, right, names);
        case VM_SLOT_MOD:
            return Modulo(left, right, names);
        case VM_SLOT_SHL:
        case VM_SLOT_SHR:
            return Shift(word, left, right, names);
        // And, or and xor share Bitwise, which needs the slot to tell them apart.
        default:
            return Bitwise(VM_Slot(word), left, right, names);
    }
}

// Two variable reals: the common case of script arithmetic, without the general path.
bool FastReals(uint32_t word, uint8_t* sp, VMRun* run) {
    // Bits 16 to 23 must read 0x55 and bits 8 to 11 must be clear; the tag test below then
    // confirms that both entries are variables before they are read as such.
    if ((word & 0x00FF0F00u) != 0x00550000u) return false;
    if (run->TagAt(sp) != VM_TAG_ENTRY + VM_VAR || run->TagAt(sp + 16) != VM_TAG_ENTRY + VM_VAR) return false;
    const RValue* right = reinterpret_cast<const RValue*>(sp);
    RValue* left = reinterpret_cast<RValue*>(sp + 16);
    // One test covers both kinds: a bit in either one that VALUE_NUMBER does not have sends the
    // pair to the general path.
    if ((left->kind | right->kind) != VALUE_NUMBER) return false;
    switch (VM_Slot(word)) {
        case VM_SLOT_ADD:
            left->real += right->real;
            break;
        case VM_SLOT_SUB:
            left->real -= right->real;
            break;
        case VM_SLOT_MUL:
            left->real *= right->real;
            break;
        case VM_SLOT_DIV:
            left->real /= right->real;
            break;
        default:
            // Nothing has been changed yet, so the general path can start from the same stack.
            return false;
    }
    // The left entry now holds the result. The right one is only unmarked, as a real owns nothing
    // that would need releasing.
    left->flags = 0;
    run->TagAt(sp) = VM_TAG_INSIDE;
    return true;
}

}  // namespace

// The right operand lies on top at sp and the left one above it in memory. Reading does not move
// sp, so an error in Compute is raised with both entries still in place.
uint8_t* VM_DoArith(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    if (FastReals(word, sp, run)) return sp + 16;
    // A nonzero mode hands the operation to VM_DoScriptArith, except for the REM slot, which is
    // handled here in every mode.
    if (VM_Mode(word) != 0 && VM_Slot(word) != VM_SLOT_REM) return VM_DoScriptArith(word, sp, run);
    const OpNames& names = kNames[VM_Slot(word)];
    Operand right = ReadOperand(run, sp, VM_Type1(word), names, true);
    Operand left = ReadOperand(run, sp + right.size, VM_Type2(word), names, false);
    // Must come before the releases below, because string operands still point into their entries.
    const Result result = Compute(word, left, right, names);
    // The operands' entries go; what they held is released once the result is made.
    if (right.size != 0) {
        // Release comes before drop, while the entry is still in place; afterwards sp points at
        // the left operand.
        VM_ReleaseEntry(run, sp);
        sp = VM_DropEntry(run, sp, VM_Type1(word));
    }
    if (left.size != 0) {
        VM_ReleaseEntry(run, sp);
        sp = VM_DropEntry(run, sp, VM_Type2(word));
    }
    return PushResult(run, sp, result, left.variable || right.variable);
}
