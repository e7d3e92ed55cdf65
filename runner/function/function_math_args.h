// Reading the arguments of a built-in call whatever count the caller passed: the argument
// count given at registration is never checked, so a handler that reads argument i of a
// call with fewer arguments reads an undefined value (and the reader's own message names
// it) instead of reading past the caller's list. Main thread only.
#pragma once

#include <cstdint>

#include "code/argument_check.h"

struct QBObjectBase;
struct RValue;

// Highest argument index that reads as undefined when missing (handlers read fewer).
constexpr int BUILTIN_MAX_FIXED_ARGUMENTS = BUILTIN_READABLE_ARGUMENTS;

// A list and an index to hand to an Arg_Get* reader for argument i: (args, i) when i < argc,
// else (a list of undefined values, i), the index kept so that messages name argument i.
struct BuiltinArgRef {
    const RValue* list;
    int index;
};
// An argument not passed (i outside 0..argc-1, or no list): a list of undefined values.
BuiltinArgRef Builtin_MissingArgRef(int i);
// Passed arguments, the common case, are resolved inline.
inline BuiltinArgRef Builtin_ArgRef(int argc, const RValue* args, int i) {
    if (i >= 0 && i < argc && args != nullptr) [[likely]] return {args, i};
    return Builtin_MissingArgRef(i);
}
// Argument i itself, or an undefined value when missing.
const RValue* Builtin_Arg(int argc, const RValue* args, int i);

// Argument i read as the Arg_Get* reader of the same name reads it (their messages and neutral results
// included).
inline double Builtin_Real(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetReal(ref.list, ref.index);
}
inline float Builtin_Float(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetFloat(ref.list, ref.index);
}
inline int32_t Builtin_Int32(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetInt32(ref.list, ref.index);
}
inline int64_t Builtin_Number(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetNumber(ref.list, ref.index);
}
inline bool Builtin_Bool(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetBool(ref.list, ref.index);
}
inline uint32_t Builtin_UInt32(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetUInt32(ref.list, ref.index);
}
inline const char* Builtin_String(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetString(ref.list, ref.index);
}

// The head of a built-in handler definition: (result, self, other, argc, args), each
// possibly unused.
#define FUNCTION_HANDLER(name)                                                      \
    void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self, \
              [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)
