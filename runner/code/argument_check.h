// The argument checks of built-in functions: each reads argument index of the argument
// array as the type a built-in needs and refuses other kinds with a script error naming
// the built-in (CurrentBuiltinName), the argument's position from 1 and its kind, e.g.
// "draw_text argument 2 incorrect type (array) expecting a Number (QBGR)". When error
// raising returns (errors trapped) the caller gets the neutral result given per check.
// Texts that start with a digit (or "-" and a digit, for floats) and objects are read as
// numbers by the script-object rules. Main thread only.
#pragma once

#include <cfloat>
#include <cstdint>

struct QBObjectBase;
struct RValue;
struct RefDynamicArrayOfRValue;

// Every built-in handler can read at least this many argument slots whatever count its
// caller passed: the call paths fill the slots after the given arguments with undefined,
// so a handler reading a fixed argument that was left out reads undefined (and its own
// check names it) instead of reading past the caller's list.
constexpr int BUILTIN_READABLE_ARGUMENTS = 16;

// The name of the built-in being called: set around each built-in call and named by every
// argument-check message ("<unknown>" while null).
extern const char* CurrentBuiltinName;

// A truth value: bools not 0.0, numbers above 0.5, integers above 0, non-null pointers and
// objects; undefined false. Refused: "... expecting a Boolean (QBGB)", false.
inline bool Arg_GetBool(const RValue* args, int index);
// A 32-bit float (out-of-range reals become infinities). Refused: "(QBGF)", 0.
inline float Arg_GetFloat(const RValue* args, int index);
// A 32-bit integer: reals truncated to 64 bits, then the low 32 bits. Refused: "(QBGI32)", 0.
inline int32_t Arg_GetInt32(const RValue* args, int index);
// An unsigned 32-bit integer: negative reals wrap through a 32-bit integer. Refused:
// "(QBGU32)", 0.
inline uint32_t Arg_GetUInt32(const RValue* args, int index);
// A 64-bit integer: reals truncated; hexadecimal texts keep all 64 bits. Refused:
// "... expecting a Number", 0.
int64_t Arg_GetNumber(const RValue* args, int index);
// A double. Refused: "(QBGR)", 0.
inline double Arg_GetReal(const RValue* args, int index);
// A 64-bit pointer or number (bools refused). Refused: "... expecting a Number or Pointer", -1.
int64_t Arg_GetPtrOrNumber(const RValue* args, int index);
// A pointer value's pointer. Refused: "... expecting a Pointer", null.
void* Arg_GetPointer(const RValue* args, int index);
// A text, never null: a string's own text (empty without one), or the text of a number,
// array, undefined, object, integer, bool or reference (valid until the end of the frame).
// Refused: "... expecting a String (QBGS)", the empty text.
const char* Arg_GetString(const RValue* args, int index);
// A struct: a value whose kind word is exactly object, holding an object that is not an
// instance. Refused: "... needs to be a struct", null.
QBObjectBase* Arg_GetStruct(const RValue* args, int index);
// An array record; forWriting also refuses immutable arrays. Refused: "%s :: argument %d is
// not an array" or "%s :: argument %d cannot be an immutable array" (0-based index), null.
RefDynamicArrayOfRValue* Arg_GetArray(const RValue* args, int index, bool forWriting);
// The argument when it is callable (Value_IsCallable): a method value itself, a number,
// int32, int64 or bool naming a function as its unbound method (made by the built-in
// method with undefined and the index, held in a frame cell). Refused: "%s :: argument %d is
// neither a method or a function" (0-based index), null.
const RValue* Arg_GetCallable(const RValue* args, int index, QBObjectBase* self, QBObjectBase* other);

// ---- The readers' number path ------------------------------------------------------------

// Nearly every argument a built-in reads is a plain number, and the hot built-ins read
// several a call: a present number is read here, inline; every other argument (a missing
// one, another kind, a number outside the target's range) takes the full reader, which
// gives the same result for a number, with its conversions and messages for the rest.
bool Arg_ReadBool(const RValue* args, int index);
float Arg_ReadFloat(const RValue* args, int index);
int32_t Arg_ReadInt32(const RValue* args, int index);
uint32_t Arg_ReadUInt32(const RValue* args, int index);
double Arg_ReadReal(const RValue* args, int index);

#include "code/value.h"

// The argument when it is a number, else null.
inline const RValue* Arg_PlainNumber(const RValue* args, int index) {
    const RValue* arg = args != nullptr && index >= 0 ? &args[index] : nullptr;
    return arg != nullptr && Value_Kind(arg) == VALUE_NUMBER ? arg : nullptr;
}

inline bool Arg_GetBool(const RValue* args, int index) {
    if (const RValue* n = Arg_PlainNumber(args, index)) return n->real > 0.5;
    return Arg_ReadBool(args, index);
}

// A number within the float range (NaN is not), which a float reader converts plainly.
inline bool Arg_NumberIsPlainFloat(double d) {
    return d >= -FLT_MAX && d <= FLT_MAX;
}

// A number as the 32-bit integer readers give it: the low 32 bits of its 64-bit truncation.
inline int32_t Arg_NumberToInt32(double d) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Real_TruncToInt64(d))));
}

inline float Arg_GetFloat(const RValue* args, int index) {
    if (const RValue* n = Arg_PlainNumber(args, index); n != nullptr && Arg_NumberIsPlainFloat(n->real))
        return static_cast<float>(n->real);
    return Arg_ReadFloat(args, index);
}

inline int32_t Arg_GetInt32(const RValue* args, int index) {
    if (const RValue* n = Arg_PlainNumber(args, index)) return Arg_NumberToInt32(n->real);
    return Arg_ReadInt32(args, index);
}

inline uint32_t Arg_GetUInt32(const RValue* args, int index) {
    // Not below zero: the low 32 bits of the 64-bit truncation (negatives wrap another way).
    if (const RValue* n = Arg_PlainNumber(args, index); n != nullptr && n->real >= 0.0)
        return static_cast<uint32_t>(static_cast<uint64_t>(Real_TruncToInt64(n->real)));
    return Arg_ReadUInt32(args, index);
}

inline double Arg_GetReal(const RValue* args, int index) {
    if (const RValue* n = Arg_PlainNumber(args, index)) return n->real;
    return Arg_ReadReal(args, index);
}
