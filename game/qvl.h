// The form every compiled function of the game is written in: the runtime's compiled-code
// support (frame, locals, calls by table index, variables by slot id) plus the game's own
// name records, generated from names.def:
//   bi::name  a built-in, called with Builtin(f, bi::name, out, args...)
//   gv::name  a global variable, Global_Get / Global_Set
//   mv::name  a member of an instance or struct, Member_Get / Member_Set
//   sr::name  a compiled function's script: its function id (100000 + script index) for
//             `new` on a constructor, bound at load by the script's name (-1 for top-level
//             bodies, which have no script)
//   xf::name  a function of a native extension (id 500000 and up), called with
//             Extension(f, xf::name, out, args...)
// and the small helpers that keep one script statement to one or two lines of C++.
//
//     RValue* qvl_Script_example(QVL_PARAMS) {
//         CompiledFrame f("qvl_Script_example", self, other, result, argc, args, 1);
//         Local ten(10.0);
//         Default(f, 0, ten);                                  // function example(n = 10)
//         Local t;
//         f.line(1); Global_Get(gv::TIME_PLAYED, t);           // step 1 of the algorithm
//         f.line(2); Builtin(f, bi::floor, result, t);         // return floor(t)
//         return result;
//     }
//
// Main thread only, like every compiled function.
#pragma once

#include "code/compiled_support.h"
#include "code/operators.h"
#include "code/script_exception.h"
#include "variable/builtin_variable.h"

// The parameters of every compiled function: RValue* qvl_Script_x(QVL_PARAMS).
#define QVL_PARAMS QBObjectBase *self, QBObjectBase *other, RValue *result, int argc, RValue **args

// ---- Name records --------------------------------------------------------------------------

#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name)
#define QVL_MEMBER(name)
#define QVL_EXTENSION(name)
#define QVL_BUILTIN(name) extern SlotRef name;
namespace bi {
#include "names.def"
}
#undef QVL_BUILTIN
#define QVL_BUILTIN(name)
#undef QVL_GLOBAL
#define QVL_GLOBAL(name) extern SlotRef name;
namespace gv {
#include "names.def"
}
#undef QVL_GLOBAL
#define QVL_GLOBAL(name)
#undef QVL_MEMBER
#define QVL_MEMBER(name) extern SlotRef name;
namespace mv {
#include "names.def"
}
#undef QVL_MEMBER
#define QVL_MEMBER(name)
#undef QVL_EXTENSION
#define QVL_EXTENSION(name) extern SlotRef name;
namespace xf {
#include "names.def"
}
#undef QVL_EXTENSION
#define QVL_EXTENSION(name)
#undef QVL_FUNCTION
#define QVL_FUNCTION(name) extern SlotRef name;
namespace sr {
#include "names.def"
}
#undef QVL_FUNCTION

// ---- The game's compiled functions ---------------------------------------------------------

#define QVL_FUNCTION(name) RValue* name(QVL_PARAMS);
#include "names.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_MEMBER
#undef QVL_BUILTIN
#undef QVL_EXTENSION

// ---- Helpers ---------------------------------------------------------------------------------

// True for a value a script sees as undefined (never assigned included).
inline bool IsUndefined(const RValue& v) {
    return Value_Kind(&v) == VALUE_UNDEFINED || Value_Kind(&v) == VALUE_UNSET;
}

// A parameter that is missing or undefined takes its default (at the top of the function,
// evaluated at the call). i must be below the frame's declared count.
inline void Default(CompiledFrame& f, int i, const RValue& fallback) {
    RValue& a = f.argRef(i);
    if (IsUndefined(a)) Value_Assign(&a, &fallback);
}
inline void Default(CompiledFrame& f, int i, bool fallback) {
    RValue& a = f.argRef(i);
    if (IsUndefined(a)) Value_SetBool(&a, fallback);
}

// out := a bool value (the runtime's own kind, as comparisons give to scripts).
inline Local& SetBool(Local& out, bool b) {
    Value_SetBool(&out.v, b);
    return out;
}

// out := a + b, a - b, a * b, a / b through the runtime's operators (strings join; out may
// be one of the operands). Two numbers, nearly every operation the game makes, are worked
// out here as the operators give them: a copy of a (its flags kept) holding the result.
inline Local& Add(Local& out, const RValue& a, const RValue& b) {
    if (Value_BothNumbers(&a, &b)) [[likely]] {
        RValue r = a;
        r.real = a.real + b.real;
        return out.Take(r);
    }
    return out.Take(Value_Add(&a, &b));
}
inline Local& Sub(Local& out, const RValue& a, const RValue& b) {
    if (Value_BothNumbers(&a, &b)) [[likely]] {
        RValue r = a;
        r.real = a.real - b.real;
        return out.Take(r);
    }
    return out.Take(Value_Sub(&a, &b));
}
inline Local& Mul(Local& out, const RValue& a, const RValue& b) {
    if (Value_BothNumbers(&a, &b)) [[likely]] {
        RValue r = a;
        r.real = a.real * b.real;
        return out.Take(r);
    }
    return out.Take(Value_Mul(&a, &b));
}
inline Local& Div(Local& out, const RValue& a, const RValue& b) {
    if (Value_BothNumbers(&a, &b)) [[likely]] {
        RValue r = a;
        r.real = a.real / b.real;  // IEEE: a zero divisor gives an infinity or NaN
        return out.Take(r);
    }
    return out.Take(Value_Div(&a, &b));
}

// A script function bound to the global of its name as a method value, as every script
// asset's top-level body does for each of its functions.
inline void BindMethod(const SlotRef& global, CompiledFunction fn) {
    Local m;
    MakeMethod(&m.v, fn, nullptr);
    Global_Set(global, m);
}

// `return value`: the frame's result := value (copied); returns the result pointer.
inline RValue* Return(CompiledFrame& f, const RValue& value) {
    if (f.result != nullptr) Value_Assign(f.result, &value);
    return f.result;
}

// The struct or instance a value holds, or null (a member access on null reports the
// runtime's "Unable to get variable" error).
inline QBObjectBase* Struct_Of(const RValue& v) {
    return Value_Kind(&v) == VALUE_OBJECT ? v.obj : nullptr;
}

// `new Constructor(a...)` of a constructor script of the game: out := the new struct.
template <typename... A>
RValue* NewStruct(CompiledFrame& f, RValue* out, const SlotRef& constructor, A&&... a) {
    Local id(static_cast<double>(constructor.id));
    return New(f, out, id, std::forward<A>(a)...);
}

// out := a built-in global variable (working_directory, room, ...), named as a member in
// names.def so that it binds to the runner's built-in variable of that name.
inline RValue* BuiltinGlobal_Get(const SlotRef& var, RValue& out) {
    Value_SetUndefined(&out);
    Variable_GetBuiltin(nullptr, var.id, ARRAY_NO_INDEX, &out);
    return &out;
}

// The instance a value names: an instance reference as it is, else the first instance an id
// or object index selects (null when none, which a member access then reports).
inline QBObjectBase* Instance_Of(CompiledFrame& f, const RValue& v) {
    if (Value_Kind(&v) == VALUE_OBJECT) return v.obj;
    return Instance_GetFirst(f.self, f.other, Value_AsInt32(&v));
}

// member var[index] := value (built-in arrays of instances such as alarm included).
inline void MemberElement_Set(QBObjectBase* object, const SlotRef& var, int32_t index, const RValue& value) {
    Object_SetVar(object, var.id, index, &value);
}

// `return b` for a bool result (the caller may pass no result).
inline RValue* ReturnBool(CompiledFrame& f, bool b) {
    if (f.result != nullptr) Value_SetBool(f.result, b);
    return f.result;
}
inline RValue* ReturnBool(LeafFrame& f, bool b) {
    if (f.result != nullptr) Value_SetBool(f.result, b);
    return f.result;
}

// Extension function fn (an xf:: record) with the frame's self and other: out := its result.
// A library that is missing, lacks the function or declares another argument count answers
// the real 0 and does nothing, so the game goes on without it.
template <typename... A>
RValue* Extension(CompiledFrame& f, const SlotRef& fn, RValue* out, A&&... a) {
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    return Extension_CallFromCode(f.self, f.other, out, static_cast<int>(sizeof...(A)), fn.id,
                                  pack.Pointers());
}
