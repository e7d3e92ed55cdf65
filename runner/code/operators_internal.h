// Helpers shared by the operator sources only: storing a result of a given
// kind into an operand whose old content needs no release (numbers, bools and integers), and reading the
// right operand as a real.
#pragma once

#include <cstdint>

#include "code/value.h"

// v := the int32 i (payload sign-extended so the whole word is defined).
inline void Operand_SetInt32(RValue* v, int32_t i) {
    v->i64 = i;
    v->kind = VALUE_INT32;
}
// v := the int64 i.
inline void Operand_SetInt64(RValue* v, int64_t i) {
    v->i64 = i;
    v->kind = VALUE_INT64;
}
// v := the number d.
inline void Operand_SetNumber(RValue* v, double d) {
    v->real = d;
    v->kind = VALUE_NUMBER;
}
// The 32-bit integer held by an int32 or ref value (the low half of the payload).
inline int32_t Operand_Int32(const RValue* v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->i64)));
}
// The text of a string value, or null when it has no record or no text.
inline const char* Operand_Text(const RValue* v) {
    return v->str != nullptr ? v->str->text : nullptr;
}

// target := a new string holding left's text followed by right's, both string values
// (missing texts count as none; both missing give a string without text). Either may be
// target itself. Raises an error when memory runs out or the result passes 31 bits.
void Operand_SetJoined(RValue* target, const RValue* left, const RValue* right);
