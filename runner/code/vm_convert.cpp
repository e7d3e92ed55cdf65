// The interpreter's conversion instruction and its unary operators (negation and not).
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "code/js_convert.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/value_convert.h"
#include "code/vm_internal.h"
#include "code/vm_string_convert.h"

namespace {

// A source read for conversion: what it acts as and its value.
struct Source {
    // After ReadSource this is never VM_VAR: a variable entry is resolved by its kind into one of
    // the typed forms, so the helpers below need no case for variables.
    uint32_t acts = VM_NONE;  // VM_DOUBLE, VM_FLOAT, VM_INT, VM_LONG, VM_BOOL or VM_STRING
    // Doubles and floats are both held here, a float widened. Typed ints, bools and longs use
    // integer instead, sign-extended to 64 bits.
    double real = 0;
    int64_t integer = 0;
    // Borrowed from the stack entry without taking a reference, so it must be used before that
    // entry is released.
    CountedString* text = nullptr;
};

// Reads the entry without popping it, and the caller releases and drops it later. The target
// matters for undefined and null alone, which are accepted on the way to a bool and raise an error
// otherwise.
Source ReadSource(VMRun* run, const uint8_t* sp, uint32_t type, uint32_t target) {
    Source s;
    VM_Expect(run, const_cast<uint8_t*>(sp), type);
    s.acts = type;
    switch (type) {
        case VM_DOUBLE:
            // The stack is raw bytes, so typed entries are read with memcpy rather than through a
            // cast pointer.
            std::memcpy(&s.real, sp, 8);
            return s;
        case VM_FLOAT: {
            float f;
            std::memcpy(&f, sp, 4);
            s.real = f;
            return s;
        }
        case VM_INT:
        // A typed bool is stored as a 4-byte integer like an int. Keeping acts as VM_BOOL is what
        // later makes it print as "true" or "false".
        case VM_BOOL: {
            int32_t i;
            std::memcpy(&i, sp, 4);
            s.integer = i;
            return s;
        }
        case VM_LONG:
            std::memcpy(&s.integer, sp, 8);
            return s;
        case VM_STRING:
            std::memcpy(&s.text, sp, sizeof s.text);
            return s;
        default:
            break;
    }
    // Any type not handled above is read as a variable, and acts is replaced according to its
    // kind.
    const RValue* v = reinterpret_cast<const RValue*>(sp);
    switch (v->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // A bool variable keeps its value in real and therefore acts as a double. One holding
            // 1.0 converts to the text "1", while a typed bool entry gives "true".
            s.acts = VM_DOUBLE;
            s.real = v->real;
            return s;
        case VALUE_STRING:
            s.acts = VM_STRING;
            s.text = v->str;
            return s;
        case VALUE_INT32:
        case VALUE_REF:
            s.acts = VM_INT;
            s.integer = v->i32;
            return s;
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT64:
            // Pointers and objects are read through i64 and convert as 64-bit integers.
            s.acts = VM_LONG;
            s.integer = v->i64;
            return s;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            if (target != VM_BOOL) VM_Error("DoConv :1: illegal undefined/null use");
            s.acts = VM_BOOL;
            s.integer = v->i32;
            return s;
        case VALUE_ARRAY:
            VM_Error("DoConv :1: illegal array use");
        case VALUE_UNSET:
            VM_Error("DoConv :1: Could not find variable");
        default:
            VM_Error("DoConv :1: Malformed variable");
    }
}

// A null record and a record with null text both read as an empty string, so the result can be
// copied without a check.
const char* TextOf(const CountedString* record) {
    return record != nullptr && record->text != nullptr ? record->text : "";
}

// The attribute lets the compiler check arguments against the format string. It sits on a separate
// declaration because GCC does not accept it in this position on a definition.
CountedString* Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
CountedString* Format(const char* format, ...) {
    // The longest results are a signed 64-bit integer, 20 characters, and a %g number, about 13,
    // so 64 bytes hold them with the terminator. vsnprintf would cut anything longer instead of
    // overrunning.
    char text[64];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    return VM_NewString(text);
}

double SourceReal(const Source& s) {
    switch (s.acts) {
        case VM_DOUBLE:
        case VM_FLOAT:
            return s.real;
        case VM_BOOL:
            return s.integer != 0 ? 1.0 : 0.0;
        case VM_STRING: {
            bool failed = false;
            return VM_StringToFloat(s.text != nullptr ? s.text->text : nullptr, true, &failed);
        }
        default:
            // Integers beyond 2^53 lose precision here: 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(s.integer);
    }
}

// Gives the 64-bit result for both integer targets. VM_DoConv bypasses it for a real going to a
// 32-bit int and narrows the other int results when pushing them.
int64_t SourceInteger(const Source& s) {
    switch (s.acts) {
        case VM_DOUBLE:
        case VM_FLOAT:
            return Real_TruncToInt64(s.real);
        case VM_BOOL:
            return s.integer != 0 ? 1 : 0;
        case VM_STRING: {
            bool failed = false;
            return VM_StringToInt64(s.text != nullptr ? s.text->text : nullptr, true, &failed);
        }
        default:
            return s.integer;
    }
}

// The threshold depends on what the source acts as. A real is true above 0.5, so 0.5 and -1.0 are
// false. An int or long must be above zero, so -1 is false. A typed bool is true for any nonzero
// value.
bool SourceBool(const Source& s) {
    switch (s.acts) {
        case VM_DOUBLE:
        case VM_FLOAT:
            return s.real > 0.5;
        case VM_BOOL:
            return s.integer != 0;
        case VM_STRING: {
            bool failed = false;
            return VM_StringToBool(s.text != nullptr ? s.text->text : nullptr, true, &failed);
        }
        default:
            return s.integer > 0;
    }
}

CountedString* SourceText(const Source& s) {
    switch (s.acts) {
        case VM_DOUBLE:
        case VM_FLOAT:
            // %g keeps six significant digits and drops trailing zeros: 0.1 gives "0.1" and
            // 1234567.0 gives "1.23457e+06".
            return Format("%g", s.real);
        case VM_INT:
            // The cast matches the %d argument type and loses nothing, since a VM_INT source was
            // read from 32 bits.
            return Format("%d", static_cast<int32_t>(s.integer));
        case VM_LONG:
            return Format("%" PRId64, s.integer);
        case VM_BOOL:
            return VM_NewString(s.integer != 0 ? "true" : "false");
        default:
            return VM_NewString(TextOf(s.text));
    }
}

// The conversions of script-object values (mode bits 8 and 9).
uint8_t* ConvertScriptObject(uint32_t word, uint8_t* sp, VMRun* run) {
    LocalValue taken;
    // The entry leaves the stack here, before any check, so the early returns below hand back a
    // stack with the operand gone and no result pushed.
    sp = VM_TakeValue(run, sp, VM_Type1(word), &taken.value);
    if (Value_Kind(&taken.value) == VALUE_UNSET) {
        JS_ThrowReferenceError("could not find lhs variable on conv");
        return sp;
    }
    // Bit 8 is tested first, so it decides when both bits are set. With bit 9 alone the value goes
    // on to become a number.
    if ((word & 0x100u) != 0) return VM_PushBool(run, sp, JS_ToBoolean(&taken.value));
    LocalValue number;
    // A nonzero return means the conversion failed, and nothing is pushed.
    if (JS_ToNumber(&number.value, &taken.value, false) != 0) return sp;
    if (!JS_IsNumberKind(Value_Kind(&number.value))) {
        Runtime_Error("DoConv - could not convert expr to a number");
        return sp;
    }
    RValue result{};
    result.flags = 0;
    // The result is pushed as a real whichever number kind JS_ToNumber produced.
    Value_InitReal(&result, JS_NumberAsReal(&number.value));
    return VM_PushVariable(run, sp, &result);
}

// Negation and not under the typed rules, in place (a string entry grows to a variable).
enum class Unary { Neg, Not };

// Not on a real works on its 64-bit integer form: 5.0 becomes ~5, stored back as -6.0.
double UnaryReal(Unary op, double d) {
    if (op == Unary::Neg) return -d;
    return static_cast<double>(~Real_TruncToInt64(d));
}

// Fixed-width entries and variables are rewritten where they lie and sp comes back unchanged. A
// typed string entry is replaced by a variable, which can move the top, so callers must continue
// with the returned pointer.
uint8_t* UnaryOperate(Unary op, uint32_t word, uint8_t* sp, VMRun* run) {
    const uint32_t type = VM_Type1(word);
    const char* name = op == Unary::Neg ? "DoNeg" : "DoNot";
    // A type without an entry size has nothing on the stack to work on.
    if (VM_EntrySize(type) == 0) return sp;
    VM_Expect(run, sp, type);
    switch (type) {
        case VM_DOUBLE: {
            double d;
            std::memcpy(&d, sp, 8);
            d = UnaryReal(op, d);
            std::memcpy(sp, &d, 8);
            return sp;
        }
        case VM_FLOAT: {
            float f;
            std::memcpy(&f, sp, 4);
            // Not on a float goes through a 32-bit integer, while doubles and variables use 64
            // bits in UnaryReal.
            f = op == Unary::Neg ? -f : static_cast<float>(~Real_TruncToInt32(f));
            std::memcpy(sp, &f, 4);
            return sp;
        }
        case VM_INT:
        case VM_BOOL: {
            uint32_t i;
            std::memcpy(&i, sp, 4);
            if (op == Unary::Neg) {
                // Unsigned arithmetic wraps where signed negation would overflow: 0x80000000, the
                // smallest int, stays 0x80000000.
                i = 0u - i;
            } else {
                // Not is logical for a typed bool (0 gives 1, nonzero gives 0) but bitwise for an
                // int (0 gives -1).
                i = type == VM_BOOL ? (i == 0 ? 1u : 0u) : ~i;
            }
            std::memcpy(sp, &i, 4);
            return sp;
        }
        case VM_LONG: {
            uint64_t i;
            std::memcpy(&i, sp, 8);
            i = op == Unary::Neg ? 0u - i : ~i;
            std::memcpy(sp, &i, 8);
            return sp;
        }
        case VM_STRING: {
            CountedString* record;
            std::memcpy(&record, sp, sizeof record);
            bool failed = false;
            // The number is parsed while the record is still held. After the release below its
            // text may be gone.
            const double d = VM_StringToFloat(record != nullptr ? record->text : nullptr, true, &failed);
            if (failed) VM_Error("%s :: Execution Engine - Cannot operate on string type", name);
            VM_ReleaseString(record);
            // Dropping an entry does not release its record, which is why VM_ReleaseString comes
            // first.
            sp = VM_DropEntry(run, sp, VM_STRING);
            RValue v{};
            v.flags = 0;
            Value_InitReal(&v, UnaryReal(op, d));
            return VM_PushVariable(run, sp, &v);
        }
        default:
            break;
    }
    RValue* v = reinterpret_cast<RValue*>(sp);
    switch (v->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            v->real = UnaryReal(op, v->real);
            return sp;
        case VALUE_INT32:
            v->i32 = static_cast<int32_t>(op == Unary::Neg ? 0u - static_cast<uint32_t>(v->i32)
                                                           : ~static_cast<uint32_t>(v->i32));
            return sp;
        case VALUE_INT64:
            v->i64 = static_cast<int64_t>(op == Unary::Neg ? 0u - static_cast<uint64_t>(v->i64)
                                                           : ~static_cast<uint64_t>(v->i64));
            return sp;
        case VALUE_STRING: {
            bool failed = false;
            const double d = VM_StringToFloat(v->str != nullptr ? v->str->text : nullptr, true, &failed);
            if (failed) VM_Error("%s :: Execution Engine - Cannot operate on string type", name);
            // The string is given up only after d has been parsed from it, and before its storage
            // is overwritten by the number.
            Value_Destroy(v);
            v->flags = 0;
            Value_InitReal(v, UnaryReal(op, d));
            return sp;
        }
        // The error cases from here on rely on VM_Error not returning. If it did, control would
        // run on into the next case.
        case VALUE_ARRAY:
            if (op == Unary::Neg) VM_Error("DoNeg :1: illegal array use");
            VM_Error("DoNot :: illegal array use");
        case VALUE_PTR:
            if (op == Unary::Neg) VM_Error("DoNeg :1: illegal pointer use");
            VM_Error("DoNot :: Malformed variable");
        case VALUE_UNDEFINED:
            if (op == Unary::Neg) VM_Error("DoNeg :1: undefined value");
            VM_Error("DoNot :: Malformed variable");
        default:
            if (op == Unary::Neg) VM_Error("DoNeg :1: Malformed variable");
            VM_Error("DoNot :: Malformed variable");
    }
}

}  // namespace

// Converts the top entry from the word's first type to its second. The general path computes the
// whole result while the source is still on the stack, then releases and drops the source, then
// pushes. That order matters because the source text is borrowed from the entry.
uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    // Numbers becoming variables: the common case, without the general table.
    if ((word & 0x00FF0300u) == 0x00500000u && run->TagAt(sp) == VM_TAG_ENTRY + VM_DOUBLE) {
        // The mask requires first type nibble 0, second type nibble 5 and clear bits 8 and 9. An
        // entry whose tag is not a double goes to the general path, where VM_Expect deals with the
        // mismatch.
        double d;
        std::memcpy(&d, sp, 8);
        return VM_ReplaceWithReal(run, sp, VM_DOUBLE, d);
    }
    if ((word & 0x300u) != 0) return ConvertScriptObject(word, sp, run);
    const uint32_t from = VM_Type1(word);
    const uint32_t to = VM_Type2(word);
    if (VM_EntrySize(from) == 0 || VM_EntrySize(to) == 0 || to == VM_DEBUG_STRING)
        VM_Error("DoConv :: Execution Error");
    const Source s = ReadSource(run, sp, from, to);
    // A string that stays a string or becomes a variable passes its record on unchanged.
    const bool keepsRecord = s.acts == VM_STRING && (to == VM_STRING || to == VM_VAR);
    // One of these four variables is filled according to the target type, and the matching push at
    // the end reads it.
    RValue converted{};
    converted.flags = 0;
    double real = 0;
    int64_t integer = 0;
    CountedString* text = nullptr;
    switch (to) {
        case VM_DOUBLE:
        case VM_FLOAT:
            real = SourceReal(s);
            break;
        case VM_INT:
        case VM_LONG:
            if (to == VM_INT && (s.acts == VM_DOUBLE || s.acts == VM_FLOAT)) {
                // A real headed for a 32-bit int is truncated straight to 32 bits instead of going
                // through 64 bits and losing its upper half.
                integer = Real_TruncToInt32(s.real);
            } else {
                integer = SourceInteger(s);
            }
            break;
        case VM_BOOL:
            integer = SourceBool(s) ? 1 : 0;
            break;
        case VM_STRING:
            text = keepsRecord ? s.text : SourceText(s);
            break;
        default:
            if (keepsRecord) {
                // The pointer moves into the result without a new reference. This is balanced by
                // skipping VM_ReleaseEntry below.
                converted.str = s.text;
                converted.kind = VALUE_STRING;
            } else if (s.acts == VM_LONG) {
                Value_InitInt64(&converted, s.integer);
            } else if (s.acts == VM_BOOL) {
                Value_InitBool(&converted, s.integer != 0);
            } else {
                // Ints and floats become real variables: an int entry 7 turns into 7.0. Longs and
                // typed bools keep their own kinds through the branches above.
                Value_InitReal(&converted, SourceReal(s));
            }
            break;
    }
    // The source entry goes (its record too, unless the result carries it).
    if (!keepsRecord) VM_ReleaseEntry(run, sp);
    // The drop removes the entry without touching its record, so a string passed on unchanged
    // survives it.
    sp = VM_DropEntry(run, sp, from);
    switch (to) {
        case VM_DOUBLE:
            return VM_PushDouble(run, sp, real);
        case VM_FLOAT: {
            sp = VM_PushEntry(run, sp, VM_FLOAT);
            const float f = static_cast<float>(real);
            std::memcpy(sp, &f, 4);
            return sp;
        }
        case VM_INT:
            // Keeps the low 32 bits of a wider result: the long 4294967297 becomes 1.
            return VM_PushInt(run, sp, static_cast<int32_t>(static_cast<uint64_t>(integer)));
        case VM_LONG:
            return VM_PushLong(run, sp, integer);
        case VM_BOOL:
            return VM_PushBool(run, sp, integer != 0);
        case VM_STRING:
            return VM_PushString(run, sp, text);
        default:
            return VM_PushVariable(run, sp, &converted);
    }
}

// Modes 1 and 2 go to the script-object rules; other modes use the typed rules, which work in
// place.
uint8_t* VM_DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    if (VM_Mode(word) == 1 || VM_Mode(word) == 2) return VM_DoScriptUnary(word, sp, run);
    return UnaryOperate(Unary::Neg, word, sp, run);
}

// Splits by mode as VM_DoNeg does.
uint8_t* VM_DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    if (VM_Mode(word) == 1 || VM_Mode(word) == 2) return VM_DoScriptUnary(word, sp, run);
    return UnaryOperate(Unary::Not, word, sp, run);
}
