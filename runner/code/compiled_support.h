// The form every hand-written compiled function follows. A frame declared first does the
// whole entry and exit protocol; locals declared after it are released before it ends;
// built-ins, scripts and methods are called through small helpers; variables are read and
// written by slot id. A script error passing through leaves the runtime as it was.
//
//     RValue* qvl_Script_add_bonus(QBObjectBase* self, QBObjectBase* other, RValue* result,
//                                  int argc, RValue** args) {
//         CompiledFrame f("qvl_Script_add_bonus", self, other, result, argc, args, 1,
//                         kScript_add_bonus.id);
//         Local hp;
//         f.line(3); Member_Get(f.self, kVar_hp, hp);                  // var hp = self.hp
//         f.line(4); Builtin(f, kFn_max, result, hp, f.arg(0));        // return max(hp, bonus)
//         return result;
//     }
//
// Object events and room creation code take the short form: CompiledFrame f(name, self, other).
// Main thread only.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "code/array.h"
#include "code/code.h"
#include "code/compiled_call.h"
#include "code/gc.h"
#include "code/script_arguments.h"
#include "code/script_ref.h"
#include "code/stack_trace.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "code/with_block.h"
#include "multiplayer/rollback_protection.h"

// ---- The frame ---------------------------------------------------------------------------

namespace compiled_detail {

// The parts of a frame's entry and exit that every frame makes. Each undoes its own step,
// so a part that fails leaves the earlier ones undone too.
struct FrameDepth {
    explicit FrameDepth(const char* name) { CompiledCall_Enter(name); }
    ~FrameDepth() { CompiledCall_Leave(); }
};
struct FrameTrace {
    FrameTrace(const char* name, QBObjectBase* self) {
        ArrayOwner_Get(&savedOwner);
        StackTrace_Push(&frame, name, 0);
        Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(self));
        savedStatic = CompiledCall_SwapStaticObject(nullptr);
    }
    ~FrameTrace() {
        CompiledCall_SwapStaticObject(savedStatic);
        StackTrace_Pop(&frame);
        ArrayOwner_Restore(&savedOwner);
    }
    void SetStaticObject(QBObjectBase* object) { CompiledCall_SwapStaticObject(object); }
    // All three are written by the constructor before anything can read them.
    StackTraceFrame frame;
    ArrayOwner savedOwner;
    QBObjectBase* savedStatic;
};

// A call's result starts undefined.
inline void ResetResult(RValue* result) {
    if (result != nullptr) {
        Value_Destroy(result);
        result->i64 = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
    }
}

}  // namespace compiled_detail

class CompiledFrame {
public:
    // A script or global script: entry protocol with declared parameters; scriptRef
    // (100000 + script index, or -1) makes the script's static object exist.
    CompiledFrame(const char* name, QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                  RValue** args, int declared, int32_t scriptRef = -1)
        : self(self), other(other), result(result), depth_(name), trace_(name, self) {
        ArgList_Init(&args_.list, argc, declared, args);
        // argument0.. and argument_count read this call's own copies while it runs.
        current_.Enter(args_.list.values, argc, args_.list.count);
        compiled_detail::ResetResult(result);
        if (scriptRef >= 0) trace_.SetStaticObject(Script_GetMethodObject(scriptRef));
    }
    // Object event or room creation code: self and other only.
    CompiledFrame(const char* name, QBObjectBase* self, QBObjectBase* other)
        : self(self), other(other), depth_(name), trace_(name, self) {}
    CompiledFrame(const CompiledFrame&) = delete;
    CompiledFrame& operator=(const CompiledFrame&) = delete;

    // Records the source line of the statement about to run (error reports show it).
    void line(int32_t n) { trace_.frame.line = n; }
    // Argument i; beyond the list a shared undefined value.
    const RValue& arg(int i) const { return *ArgList_Get(&args_.list, i); }
    // Argument i for writing (a parameter assigned to); i must be below argCount().
    RValue& argRef(int i) { return args_.list.values[i]; }
    // The arguments the function holds: max(passed, declared).
    int argCount() const { return args_.list.count; }

    QBObjectBase* self;  // changes inside with-blocks
    QBObjectBase* other;
    RValue* result = nullptr;  // script form only

private:
    // Members end in reverse order: the caller's current arguments come back, then the
    // argument list, then frame and array owner, then depth.
    struct Args {
        ArgList list;  // not value-initialised: ArgList_Init writes only what is used
        ~Args() { ArgList_Free(&list); }
    };

    compiled_detail::FrameDepth depth_;
    compiled_detail::FrameTrace trace_;
    Args args_;
    ScriptArgumentsScope current_;  // the caller's arguments come back before the list is freed
};

// The frame of a script that only reads its parameters and calls nothing: no built-in,
// script or method, so no other code runs while it does. It makes the same depth, stack
// frame, array owner and result as CompiledFrame and reads the caller's arguments in place
// instead of copying them: nothing can write or release them meanwhile, and nothing that
// would read argument0.. or argument_count runs, so the copies and the switch of the
// current arguments would show nowhere. The one argument it does copy is the result itself
// passed as an argument (x = f(x)), which the result's reset would otherwise change.
class LeafFrame {
public:
    LeafFrame(const char* name, QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
              RValue** args)
        : self(self),
          other(other),
          result(result),
          depth_(name),
          trace_(name, self),
          args_(args),
          argc_(args != nullptr && argc > 0 ? argc : 0) {
        if (result != nullptr) {
            for (int i = 0; i < argc_; ++i) {
                if (args_[i] != result) continue;
                Value_Copy(&resultAsArgument_, result);
                aliased_ = result;
                break;
            }
        }
        compiled_detail::ResetResult(result);
    }
    ~LeafFrame() {
        if (aliased_ != nullptr) Value_Destroy(&resultAsArgument_);
    }
    LeafFrame(const LeafFrame&) = delete;
    LeafFrame& operator=(const LeafFrame&) = delete;

    // As CompiledFrame's.
    void line(int32_t n) { trace_.frame.line = n; }
    // Argument i as the caller passed it (the result's copy where the result was passed);
    // missing (beyond the call or a null pointer) the shared undefined value, as a copied
    // list reads it.
    const RValue& arg(int i) const {
        const RValue* passed = static_cast<uint32_t>(i) < static_cast<uint32_t>(argc_) ? args_[i] : nullptr;
        if (passed == nullptr) return g_UndefinedArgument;
        return passed != aliased_ ? *passed : resultAsArgument_;
    }

    QBObjectBase* const self;
    QBObjectBase* const other;
    RValue* const result;

private:
    compiled_detail::FrameDepth depth_;
    compiled_detail::FrameTrace trace_;
    RValue** args_;
    int argc_;
    const RValue* aliased_ = nullptr;  // the result, when it was passed as an argument
    RValue resultAsArgument_;          // its value as passed (set only when aliased_ is)
};

// ---- Locals and temporaries -----------------------------------------------------------------

// A local value: unset at first, released when it goes out of scope.
class Local {
public:
    Local() {
        Value_InitUnset(&v);
        v.flags = 0;
    }
    explicit Local(double d) {
        v.flags = 0;
        Value_InitReal(&v, d);
    }
    explicit Local(int32_t i) {
        v.flags = 0;
        Value_InitInt(&v, i);
    }
    // A string literal, used in place (never copied or freed).
    template <size_t N>
    explicit Local(const char (&text)[N]) {
        v.flags = 0;
        Value_InitUnset(&v);
        Value_MakeString(&v, text);
    }
    ~Local() { Value_Destroy(&v); }
    Local(const Local&) = delete;

    // Assignment copies (references taken).
    Local& operator=(const RValue& other) {
        Value_Assign(&v, &other);
        return *this;
    }
    Local& operator=(const Local& other) {
        Value_Assign(&v, &other.v);
        return *this;
    }
    Local& operator=(double d) {
        Value_SetReal(&v, d);
        return *this;
    }
    // Takes over a value an operator produced (its reference is not taken again).
    Local& Take(RValue produced) {
        Value_Destroy(&v);
        v = produced;
        return *this;
    }

    RValue* operator&() { return &v; }
    const RValue* operator&() const { return &v; }
    operator RValue&() { return v; }
    operator const RValue&() const { return v; }
    // The value as a number and as a truth value (conversion errors are script errors).
    double Real() const { return Value_AsReal(&v); }
    bool Truthy() const { return Value_AsBool(&v); }

    RValue v;
};

// ---- Argument packs (internal) ------------------------------------------------------------------

namespace compiled_detail {

// True for the arguments a call makes a temporary value for: numbers, bools and string
// literals (everything else is a value passed by reference and used in place).
template <typename T>
constexpr bool kIsTemporaryArgument =
    std::is_arithmetic_v<std::remove_cvref_t<T>> || std::is_array_v<std::remove_cvref_t<T>>;

// The argument pointers of one call: values passed by reference are used in place, numbers
// and string literals become temporaries released after the call. Arguments are taken in
// the order written (they are evaluated before the call, left to right as listed). Which
// arguments are temporaries is known when the call compiles, so a call of values only
// makes and releases nothing.
template <typename... A>
class ArgPack {
public:
    explicit ArgPack(A&&... a) {
        size_t i = 0;
        (Put(i++, std::forward<A>(a)), ...);
    }
    ~ArgPack() {
        for (size_t i = 0; i < N; ++i) {
            if (kTemporary[i]) Value_Destroy(&temps_[i]);
        }
    }
    ArgPack(const ArgPack&) = delete;
    ArgPack& operator=(const ArgPack&) = delete;
    RValue** Pointers() { return N == 0 ? nullptr : pointers_.data(); }

private:
    static constexpr size_t N = sizeof...(A);
    static constexpr std::array<bool, N> kTemporary{kIsTemporaryArgument<A>...};

    void Put(size_t i, RValue* v) { pointers_[i] = v; }
    // Callees never write their arguments: handlers get bit copies, compiled code copies.
    void Put(size_t i, const RValue* v) { pointers_[i] = const_cast<RValue*>(v); }
    void Put(size_t i, RValue& v) { pointers_[i] = &v; }
    void Put(size_t i, const RValue& v) { pointers_[i] = const_cast<RValue*>(&v); }
    void Put(size_t i, Local& v) { pointers_[i] = &v.v; }
    void Put(size_t i, const Local& v) { pointers_[i] = const_cast<RValue*>(&v.v); }
    void Put(size_t i, double d) {
        Temp(i, [d](RValue* t) { Value_InitReal(t, d); });
    }
    void Put(size_t i, int d) {
        Temp(i, [d](RValue* t) { Value_InitInt(t, d); });
    }
    // Exactly a bool: a text pointer (or any other pointer) would convert to true silently.
    template <typename B>
        requires std::same_as<B, bool>
    void Put(size_t i, B b) {
        Temp(i, [b](RValue* t) { Value_InitBool(t, b); });
    }
    template <size_t M>
    void Put(size_t i, const char (&text)[M]) {
        Temp(i, [&text](RValue* t) { Value_MakeString(t, text); });
    }
    template <typename Init>
    void Temp(size_t i, Init init) {
        temps_[i].flags = 0;
        init(&temps_[i]);
        pointers_[i] = &temps_[i];
    }

    std::array<RValue, N> temps_;  // entry i is made only for a temporary argument i
    std::array<RValue*, N> pointers_;
};

// ---- Arguments written straight into a built-in's argument frame (internal) ----------------

// Values are bit copies the handler borrows, numbers and bools are made in their slot:
// neither leaves anything to release after the call. A string literal's value is a record
// released afterwards, so a call with one takes the general path.
template <typename T>
constexpr bool kInFrameArgument = !std::is_array_v<std::remove_cvref_t<T>>;

// The frame's slots start undefined with flags 0, so a number only sets its payload and kind,
// and a null value pointer leaves its slot undefined.
inline void PutInFrame(RValue* slot, const RValue& v) {
    *slot = v;
}
inline void PutInFrame(RValue* slot, const RValue* v) {
    if (v != nullptr) *slot = *v;
}
inline void PutInFrame(RValue* slot, const Local& v) {
    *slot = v.v;
}
inline void PutInFrame(RValue* slot, double d) {
    Value_InitReal(slot, d);
}
inline void PutInFrame(RValue* slot, int i) {
    Value_InitInt(slot, i);
}
// Exactly a bool, as in ArgPack::Put.
template <typename B>
    requires std::same_as<B, bool>
inline void PutInFrame(RValue* slot, B b) {
    Value_InitBool(slot, b);
}

// True when the argument is the value the result goes to (x = f(x)): that call must read the
// argument before the result is released, which the general path does.
inline bool IsResult(const RValue* out, const RValue& v) {
    return &v == out;
}
inline bool IsResult(const RValue* out, const RValue* v) {
    return v == out;
}
inline bool IsResult(const RValue* out, const Local& v) {
    return &v.v == out;
}
inline bool IsResult(const RValue*, double) {
    return false;
}
inline bool IsResult(const RValue*, int) {
    return false;
}
template <typename B>
    requires std::same_as<B, bool>
inline bool IsResult(const RValue*, B) {
    return false;
}

// ---- Numbers handed to a built-in's fast form (internal) -------------------------------------

// The arguments BuiltinFast takes: values (handed to the fast form when they hold a
// number) and numbers.
template <typename T>
constexpr bool kFastFormArgument =
    std::is_same_v<std::remove_cvref_t<T>, RValue> || std::is_same_v<std::remove_cvref_t<T>, Local> ||
    std::is_same_v<std::remove_cvref_t<T>, double> || std::is_same_v<std::remove_cvref_t<T>, int>;

// *slot := the argument's number; false when it is a value holding another kind. A number
// is the value the general path would make of it (Value_InitReal, Value_InitInt).
inline bool NumberOf(const RValue& v, double* slot) {
    *slot = v.real;
    return Value_Kind(&v) == VALUE_NUMBER;
}
inline bool NumberOf(const Local& v, double* slot) {
    return NumberOf(v.v, slot);
}
inline bool NumberOf(double d, double* slot) {
    *slot = d;
    return true;
}
inline bool NumberOf(int i, double* slot) {
    *slot = static_cast<double>(i);
    return true;
}

}  // namespace compiled_detail

// ---- Calls -----------------------------------------------------------------------------------

namespace compiled_detail {

// Builtin's general path, out of line: its argument pack and the call by index would make
// every caller of the common path save and restore more registers.
template <typename... A>
[[gnu::noinline]] RValue* BuiltinByIndex(CompiledFrame& f, const SlotRef& fn, RValue* out, A&&... a) {
    ArgPack<A...> pack(std::forward<A>(a)...);
    return Builtin_CallByIndex(f.self, f.other, out, static_cast<int>(sizeof...(A)), fn.id, pack.Pointers());
}

}  // namespace compiled_detail

// Built-in fn (by its bound id) with the frame's self and other: out := its result (null
// drops it). The common call writes its arguments straight into the built-in's argument
// frame, which is all a call by index does after its checks; a dropped result goes to a
// value of its own, released after the call, as the call by index gives it. The rest (the
// result among the arguments, a string literal, too many arguments, an id outside the
// table, calls nested past the frames) goes through Builtin_CallByIndex with the same
// checks and errors.
template <typename... A>
RValue* Builtin(CompiledFrame& f, const SlotRef& fn, RValue* out, A&&... a) {
    constexpr int kCount = static_cast<int>(sizeof...(A));
    if constexpr (kCount <= BUILTIN_READABLE_ARGUMENTS && (compiled_detail::kInFrameArgument<A> && ...)) {
        RValue* frame = g_BuiltinArgumentFrames.top;
        if (out == nullptr && static_cast<uint32_t>(fn.id) < static_cast<uint32_t>(g_FunctionTable.count) &&
            frame <= g_BuiltinArgumentFrames.last) {
            LocalValue dropped;
            [[maybe_unused]] RValue* slot = frame;
            (compiled_detail::PutInFrame(slot++, a), ...);
            Builtin_CallInFrame(&g_FunctionTable.entries[fn.id], f.self, f.other, &dropped.value, kCount,
                                frame, false);
            return nullptr;
        }
        // A result among the arguments matters only when it holds a counted value, which its
        // reset would release (see Builtin_CallByIndex).
        const bool counted = out != nullptr && Value_IsCountedKind(out->kind);
        if (out != nullptr && static_cast<uint32_t>(fn.id) < static_cast<uint32_t>(g_FunctionTable.count) &&
            frame <= g_BuiltinArgumentFrames.last && !(counted && (compiled_detail::IsResult(out, a) || ...))) {
            [[maybe_unused]] RValue* slot = frame;
            (compiled_detail::PutInFrame(slot++, a), ...);
            return Builtin_CallInFrame(&g_FunctionTable.entries[fn.id], f.self, f.other, out, kCount, frame,
                                       counted);
        }
    }
    return compiled_detail::BuiltinByIndex(f, fn, out, std::forward<A>(a)...);
}

namespace compiled_detail {

// Where BuiltinFast's fast forms write a result the call drops (never read).
inline RValue g_droppedFastResult;

// BuiltinFast's way to the handler, out of line so that the fast path stays small.
template <typename... A>
[[gnu::noinline]] RValue* BuiltinThroughHandler(CompiledFrame& f, const SlotRef& fn, RValue* out, A&&... a) {
    return Builtin(f, fn, out, std::forward<A>(a)...);
}

}  // namespace compiled_detail

// Builtin for the calls a frame makes thousands of times: a built-in with a fast form,
// called with numbers only, runs that form directly (no argument frame, no name to set);
// anything else is the call Builtin makes. The result goes straight to out, which never
// holds a counted value on that path (its release the general path orders before the
// call). Only hot call sites use it: each one carries the fast path in line.
template <typename... A>
[[gnu::always_inline]] inline RValue* BuiltinFast(CompiledFrame& f, const SlotRef& fn, RValue* out,
                                                  A&&... a) {
    constexpr int kCount = static_cast<int>(sizeof...(A));
    static_assert((compiled_detail::kFastFormArgument<A> && ...), "a fast form takes numbers only");
    if (static_cast<uint32_t>(fn.id) < static_cast<uint32_t>(g_FunctionTable.count)) {
        const BuiltinFunction& entry = g_FunctionTable.entries[fn.id];
        if (entry.fast != nullptr && entry.argumentCount == kCount &&
            (out == nullptr || !Value_IsCountedKind(out->kind))) {
            double numbers[kCount > 0 ? kCount : 1] = {};
            bool allNumbers = true;
            [[maybe_unused]] int i = 0;
            ((allNumbers &= compiled_detail::NumberOf(a, &numbers[i++])), ...);
            if (out == nullptr) {
                // A dropped result holds nothing counted either, so nothing reads or releases
                // it: the fast form writes it where the dropped ones go.
                if (allNumbers && entry.fast(f.self, numbers, &compiled_detail::g_droppedFastResult))
                    return nullptr;
            } else {
                RValue produced{{0}, 0, VALUE_UNDEFINED};
                if (allNumbers && entry.fast(f.self, numbers, &produced)) {
                    // Field by field: the form has just stored the value and the kind apart,
                    // and a load of both (or of the kind with the flags) would wait for the
                    // stores to reach the cache instead of taking each from the store queue.
                    // The form sets the result with Value_Init*, which leave the flags as
                    // they start, 0.
                    out->i64 = produced.i64;
                    out->flags = 0;
                    out->kind = produced.kind;
                    return out;
                }
            }
        }
    }
    return compiled_detail::BuiltinThroughHandler(f, fn, out, std::forward<A>(a)...);
}

// A script called directly by its compiled function: out := its result.
template <typename... A>
RValue* Script(CompiledFrame& f, CompiledFunction fn, RValue* out, A&&... a) {
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    return fn(f.self, f.other, out, static_cast<int>(sizeof...(A)), pack.Pointers());
}

// A method value (or a function number) called with the frame's self and other.
template <typename... A>
RValue* CallValue(CompiledFrame& f, const RValue& callee, RValue* out, A&&... a) {
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    return Method_CallValue(f.self, f.other, out, static_cast<int>(sizeof...(A)), &callee, pack.Pointers());
}

// `new constructor(a...)`: out := the new struct.
template <typename... A>
RValue* New(CompiledFrame& f, RValue* out, const RValue& constructor, A&&... a) {
    return Builtin(f, g_NewQVLObjectRef, out, constructor, std::forward<A>(a)...);
}

// `[a...]`: out := a new array of the values in order.
template <typename... A>
RValue* NewArray(CompiledFrame& f, RValue* out, A&&... a) {
    return Builtin(f, g_NewQVLArrayRef, out, std::forward<A>(a)...);
}

// `function () {...}` / `method(self, fn)`: out := a method over fn, bound to self when given.
inline RValue* MakeMethod(RValue* out, CompiledFunction fn, QBObjectBase* boundSelf) {
    Method_Create(out, fn, boundSelf);
    return out;
}

// ---- Variables by slot id --------------------------------------------------------------------

// The member reads and writes that are no plain own cell, out of line: a built-in variable
// of an instance straight through the built-in table (its hot variables without the call
// through it), everything else through Object_GetVar (with Member_Get's error when it
// produced nothing) and Object_SetVar.
void Member_GetOther(QBObjectBase* object, int32_t id, RValue& out);
void Member_SetOther(QBObjectBase* object, int32_t id, const RValue& value);

// out := member var of object (a struct or instance; built-in variables of instances
// included); a member that does not exist raises "Unable to get variable ...".
inline RValue* Member_Get(QBObjectBase* object, const SlotRef& var, RValue& out) {
    if (const RValue* cell = Object_PlainMemberCell(object, var.id, var.hint)) [[likely]] {
        Value_Destroy(&out);
        out = *cell;
        return &out;
    }
    Member_GetOther(object, var.id, out);
    return &out;
}
// member var of object := value.
inline void Member_Set(QBObjectBase* object, const SlotRef& var, const RValue& value) {
    if (!Value_IsCountedKind(value.kind) && !Rollback_IsProtectionOn()) [[likely]] {
        if (RValue* cell = Object_PlainMemberCell(object, var.id, var.hint)) {
            *cell = value;
            return;
        }
    }
    Member_SetOther(object, var.id, value);
}
// out := var of the first active instance that target selects (object index, instance
// id, -3 all) or of the global struct (-5).
inline RValue* Target_Get(int32_t target, const SlotRef& var, RValue& out) {
    Variable_GetOnInstances(target, var.id, ARRAY_NO_INDEX, &out);
    return &out;
}
// var := value on every instance target selects.
inline void Target_Set(int32_t target, const SlotRef& var, const RValue& value) {
    Variable_SetOnInstances(target, var.id, ARRAY_NO_INDEX, &value);
}
// out := global var (unset when it was never written).
inline RValue* Global_Get(const SlotRef& var, RValue& out) {
    Variable_GetGlobalValue(var.id, &out);
    return &out;
}
// global var := value.
inline void Global_Set(const SlotRef& var, const RValue& value) {
    Variable_SetGlobalValue(var.id, &value);
}

// ---- Arrays ------------------------------------------------------------------------------------

// array[index] := value: the array is made writable (a private copy of a shared array the
// code does not own) and held on the collector's holder stack for the write.
inline void Element_Set(RValue& array, int32_t index, const RValue& value) {
    RValue* element = Value_ArrayWritableRef(&array, index);
    struct Pop {
        ~Pop() { GCRoot_Pop(1); }
    } pop;
    Value_Assign(element, &value);
}
// out := array[index] (an index outside the array raises a script error).
inline RValue* Element_Get(RValue& array, int32_t index, RValue& out) {
    Value_Assign(&out, Value_ArrayElementRef(&array, index));
    return &out;
}

// ---- With-blocks -----------------------------------------------------------------------------

// `with (target)`: for (WithScope w(f, target); w.Next();) { ...f.self is each one... }
// Self and other are put back when the scope ends, also when an error passes through.
class WithScope {
public:
    WithScope(CompiledFrame& f, const RValue& target) : f_(f) {
        remaining_ = With_Begin(&block_, &f.self, &f.other, &target) > 0;
    }
    ~WithScope() { With_End(&block_, &f_.self, &f_.other); }
    WithScope(const WithScope&) = delete;
    WithScope& operator=(const WithScope&) = delete;

    // True while there is an instance to run the body for (the first call gives the first).
    bool Next() {
        if (first_) {
            first_ = false;
            return remaining_;
        }
        return remaining_ && (remaining_ = With_Next(&block_, &f_.self));
    }

private:
    CompiledFrame& f_;
    WithBlock block_;
    bool first_ = true;
    bool remaining_ = false;
};
