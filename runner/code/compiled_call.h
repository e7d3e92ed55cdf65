// The calls of compiled code: the pieces of every compiled function's entry and exit
// (argument list, array owner, call depth), and how compiled code calls built-in
// functions by table index, extension functions, method values and scripts' function
// objects. code/compiled_support.h wraps these in the form hand-written functions use.
//
// Main thread only: the stack-trace head, the current array owner, the call depth and
// CurrentBuiltinName are process-wide and follow the nesting of calls.
#pragma once

#include <cstdint>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/code.h"
#include "code/object.h"
#include "code/value.h"
#include "function/function_registry.h"

// ---- Argument lists -------------------------------------------------------------------

// Arguments a list keeps inside itself before it takes a memory-manager block: enough for
// nearly every script, small enough that deep recursion still fits the native stack.
constexpr int32_t ARGLIST_INLINE_COUNT = 6;

// A compiled function's own copy of its arguments: max(argc, declared) values, the first
// argc copied from the caller (references taken), the rest undefined. The inline values
// are left uninitialised until ArgList_Init fills the ones in use.
struct ArgList {
    int32_t count = 0;                          // values in the list
    RValue* values = nullptr;                   // value i is values[i]
    void* block = nullptr;                      // memory-manager block of a long list, else null
    RValue inlineValues[ARGLIST_INLINE_COUNT];  // a short list's values
};

// Fills list with max(argc, declared) values: copies of args[0..argc) (a null args or
// pointer reads as undefined), then undefined ones. A negative count counts as 0.
inline void ArgList_Init(ArgList* list, int argc, int declared, RValue** args);
// Releases every value and frees the block; the list becomes empty.
inline void ArgList_Free(ArgList* list);
// Argument i, or a shared undefined value for i outside the list (never written).
inline const RValue* ArgList_Get(const ArgList* list, int i);

// ---- Array owner and call stack -----------------------------------------------------------

// Writes the current array owner into slot.
inline void ArrayOwner_Get(ArrayOwner* slot);
// The current array owner := the slot's content.
inline void ArrayOwner_Restore(const ArrayOwner* slot);
// The text given where a call-stack text is asked for: always empty.
const char* CallStack_GetText();
// value := kind object holding a struct of n unset slots with class text "Locals" (the
// local-variable object of interpreted and method calls). Old content released.
void Locals_Create(RValue* value, int32_t n);

// ---- Depth of compiled calls -------------------------------------------------------------

// Compiled calls nested at most this deep by default: deep enough for any game, shallow
// enough that the native stack holds it (sanitizer builds included).
constexpr int32_t COMPILED_CALL_DEFAULT_MAX_DEPTH = 1000;

// Compiled function calls running now.
inline int32_t CompiledCall_GetDepth();
// The depth limit (at least 1).
inline int32_t CompiledCall_GetMaxDepth();
void CompiledCall_SetMaxDepth(int32_t depth);
// Enters one compiled call named name: past the limit, raises the script error "Stack
// overflow: compiled code nested deeper than %d calls in %s" (thrown even while errors
// are trapped, since the call cannot go on) and changes nothing.
inline void CompiledCall_Enter(const char* name);
// Leaves one compiled call.
inline void CompiledCall_Leave();

// The static object of the code running now (where a member read continues when the
// object has no prototype): the innermost compiled frame's. Makes object current and
// returns the one it replaces (frames put it back when they end).
inline QBObjectBase* CompiledCall_SwapStaticObject(QBObjectBase* object);
// The current one, or null.
QBObjectBase* CompiledCall_GetStaticObject();

// ---- Calls ---------------------------------------------------------------------------------

// Calls built-in index with argc values: the arguments are copied bit for bit into a
// contiguous array (no references taken; the handler must not release them) followed by
// undefined slots up to BUILTIN_READABLE_ARGUMENTS, result is released and set to
// undefined, and CurrentBuiltinName is the entry's name for the call. The argument count
// is never checked (a negative one counts as 0): each handler reads what it needs and
// checks its own arguments. An index outside the table raises "attempting to call invalid
// built-in function with index %d". Returns result (a null result drops the built-in's
// result, as in the other calls). A result that is also one of the arguments (x = f(x))
// is replaced only after the call, so the handler reads that argument as it was.
inline RValue* Builtin_CallByIndex(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                                   int32_t index, RValue** args);
// Calls extension function id (500000 and above) with copies of the arguments: an
// external-library function through DLL_Call, a function bound to script code through
// Extension_CallById; any other id calls nothing. Returns result.
RValue* Extension_CallFromCode(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, int32_t id,
                               RValue** args);
// Calls a method value: a number-like callee names a built-in (0 to count - 1) or a
// script (100000 + index) and becomes its unbound method, else "attempting to call
// invalid function with script index %d"; a callee that is no method object raises
// "argument is not a method, unable to call". result is reset to undefined; a compiled
// method is called directly with its bound self (when bound) and the caller's argument
// pointers, any other through Method_Call with copies. Returns result (a null result
// drops the callee's result; a result that is also an argument is replaced only after the
// call, as in Builtin_CallByIndex).
RValue* Method_CallValue(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                         const RValue* callee, RValue** args);
// The static object of script reference n (a script's, else the code record's with code
// index n - 100000), made on first use and kept; null below 100000 or when nothing has
// that number.
QBObjectBase* Script_GetMethodObject(int32_t n);

// ---- The runtime's own name records ------------------------------------------------------

// The internal functions the compiled-code helpers call ("@@NewQVLObject@@" for `new`,
// "@@NewQVLArray@@" for array literals); bound with the game's references.
extern SlotRef g_NewQVLObjectRef;
extern SlotRef g_NewQVLArrayRef;
// The null-terminated list of those records (CompiledCode_BindReferences binds it).
SlotRef* const* CompiledCall_RuntimeReferences();

// ---- Inline definitions --------------------------------------------------------------------
// Every compiled function runs the pieces above on entry and exit, so they are a handful
// of loads and stores here; only the rare cases (a long argument list, runaway recursion)
// leave for the source file.

// What an argument outside a list reads as.
extern const RValue g_UndefinedArgument;

// The state compiled frames save and restore. Process-wide, main thread only; read and
// written only through the functions above.
struct CompiledCallState {
    int32_t depth = 0;                                   // compiled calls running now
    int32_t maxDepth = COMPILED_CALL_DEFAULT_MAX_DEPTH;  // the limit, at least 1
    QBObjectBase* staticObject = nullptr;                // the innermost frame's static object
};
extern CompiledCallState g_CompiledCall;

// Gives a list of n values (more than fit inside it) a memory-manager block; returns it.
RValue* ArgList_AllocBlock(ArgList* list, int n);
// Frees a long list's block.
void ArgList_FreeBlock(ArgList* list);
// Raises the stack-overflow error of CompiledCall_Enter.
[[noreturn]] void CompiledCall_Overflow(const char* name);

inline void ArgList_Init(ArgList* list, int argc, int declared, RValue** args) {
    if (argc < 0) argc = 0;
    const int n = argc > declared ? argc : (declared > 0 ? declared : 0);
    list->count = n;
    list->block = nullptr;
    RValue* values = n > ARGLIST_INLINE_COUNT ? ArgList_AllocBlock(list, n) : list->inlineValues;
    list->values = values;
    // The arguments given (a missing pointer reads as undefined), then undefined ones for
    // the declared parameters beyond them.
    const int given = args != nullptr ? argc : 0;
    int i = 0;
    for (; i < given; ++i) {
        const RValue* source = args[i] != nullptr ? args[i] : &g_UndefinedArgument;
        // Value_Copy as one 16-byte move, then the reference of a counted kind.
        values[i] = *source;
        if (Value_IsCountedKind(values[i].kind)) Value_CopyCounted(&values[i], source);
    }
    for (; i < n; ++i) values[i] = g_UndefinedArgument;
}

inline void ArgList_Free(ArgList* list) {
    for (RValue *value = list->values, *end = value + list->count; value != end; ++value)
        Value_Destroy(value);
    if (list->block != nullptr) ArgList_FreeBlock(list);
    list->count = 0;
}

inline const RValue* ArgList_Get(const ArgList* list, int i) {
    // One unsigned comparison also sends negative indices to the shared value.
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(list->count)) return &g_UndefinedArgument;
    return &list->values[i];
}

inline void ArrayOwner_Get(ArrayOwner* slot) {
    *slot = Array_GetCurrentOwner();
}

inline void ArrayOwner_Restore(const ArrayOwner* slot) {
    Array_SetCurrentOwner(*slot);
}

inline int32_t CompiledCall_GetDepth() {
    return g_CompiledCall.depth;
}

inline int32_t CompiledCall_GetMaxDepth() {
    return g_CompiledCall.maxDepth;
}

inline void CompiledCall_Enter(const char* name) {
    if (g_CompiledCall.depth >= g_CompiledCall.maxDepth) CompiledCall_Overflow(name);
    ++g_CompiledCall.depth;
}

inline void CompiledCall_Leave() {
    if (g_CompiledCall.depth > 0) --g_CompiledCall.depth;
}

inline QBObjectBase* CompiledCall_SwapStaticObject(QBObjectBase* object) {
    QBObjectBase* previous = g_CompiledCall.staticObject;
    g_CompiledCall.staticObject = object;
    return previous;
}

// ---- The built-in call -----------------------------------------------------------------------
// A built-in call is one indirect call plus a handful of loads and stores here; only the
// rare forms leave for the source file.

// Built-in calls nested this deep take their argument arrays from the frames below; deeper
// ones (rare) make their own.
constexpr int32_t BUILTIN_ARGUMENT_FRAMES = 256;

// The argument arrays of built-in calls: frames of BUILTIN_READABLE_ARGUMENTS slots taken
// in call order (the calls a handler makes take the frames above its own). Every slot
// outside the running calls' arguments is undefined, so a call writes only its own
// arguments and puts them back to undefined when it ends, instead of filling every slot a
// handler may read. Handlers never write past their own arguments.
struct BuiltinArgumentFrames {
    RValue* top;   // the next free frame
    RValue* last;  // the last frame
};
extern BuiltinArgumentFrames g_BuiltinArgumentFrames;

// The forms of a built-in call kept out of line: no result wanted, a result holding a
// counted value (which may be among the arguments), more arguments than a frame holds, an
// index outside the table, calls nested deeper than the frames. Same contract as
// Builtin_CallByIndex.
RValue* Builtin_CallRare(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, int32_t index,
                         RValue** args);

// Sets slots[0..count) back to undefined, each as one 16-byte store (a copy of an RValue
// is split into its fields, twice the stores).
inline void BuiltinArguments_Clear(RValue* slots, int count) {
    using Slot = int64_t __attribute__((vector_size(16)));
    static_assert(sizeof(Slot) == sizeof(RValue));
    constexpr RValue kUndefined{{0}, 0, VALUE_UNDEFINED};
    Slot undefined;
    __builtin_memcpy(&undefined, &kUndefined, sizeof undefined);
    for (int i = 0; i < count; ++i) __builtin_memcpy(&slots[i], &undefined, sizeof undefined);
}

// Holds the top frame for one call (its arguments already written) and the built-in's name
// as CurrentBuiltinName; when the call ends, also through an error, the name is put back,
// the arguments become undefined and the frame is free.
class BuiltinCallScope {
public:
    BuiltinCallScope(RValue* frame, int argc, const char* name)
        : frame_(frame), argc_(argc), savedName_(CurrentBuiltinName) {
        g_BuiltinArgumentFrames.top = frame + BUILTIN_READABLE_ARGUMENTS;
        CurrentBuiltinName = name;
    }
    ~BuiltinCallScope() {
        CurrentBuiltinName = savedName_;
        BuiltinArguments_Clear(frame_, argc_);
        g_BuiltinArgumentFrames.top = frame_;
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

private:
    RValue* frame_;
    int argc_;
    const char* savedName_;
};

// The end every fast built-in call shares: entry's handler runs on the top frame, which
// holds its argc arguments already; result is not null, and it is among them only when it
// holds nothing counted. mayHoldCounted false says the caller has seen that it holds
// nothing counted, so its reset releases nothing.
inline RValue* Builtin_CallInFrame(const BuiltinFunction* entry, QBObjectBase* self, QBObjectBase* other,
                                   RValue* result, int argc, RValue* frame, bool mayHoldCounted) {
    // The frame is taken before the result is released: whatever that release runs finds
    // the arguments already in use.
    BuiltinCallScope scope(frame, argc, entry->name);
    if (mayHoldCounted) {
        Value_SetUndefined(result);
    } else {
        BuiltinArguments_Clear(result, 1);  // undefined in one store, as the frame's slots
    }
    entry->handler(result, self, other, argc, frame);
    return result;
}

inline RValue* Builtin_CallByIndex(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                                   int32_t index, RValue** args) {
    RValue* frame = g_BuiltinArgumentFrames.top;
    // Unsigned comparisons also send a negative count or index to the rare path. A result
    // that holds nothing counted releases nothing when it is reset, so it may be among the
    // arguments: each argument is copied before the reset, and the handler reads it as it
    // was. Only a counted result needs the search for itself among the arguments.
    if (result == nullptr || Value_IsCountedKind(result->kind) ||
        static_cast<uint32_t>(argc) > BUILTIN_READABLE_ARGUMENTS ||
        static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_FunctionTable.count) ||
        frame > g_BuiltinArgumentFrames.last)
        return Builtin_CallRare(self, other, result, argc, index, args);
    if (args != nullptr) {
        for (int i = 0; i < argc; ++i) {
            // A bit copy: the handler borrows the caller's value; a missing one stays undefined.
            if (const RValue* source = args[i]; source != nullptr) frame[i] = *source;
        }
    }
    return Builtin_CallInFrame(&g_FunctionTable.entries[index], self, other, result, argc, frame, false);
}
