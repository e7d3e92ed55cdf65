#include "code/compiled_call.h"

#include <array>
#include <cstring>
#include <memory>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/internal_functions.h"
#include "code/method_call.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "extension/dll_call.h"
#include "extension/extension_call.h"
#include "extension/extension_load.h"
#include "function/function_registry.h"
#include "script/script.h"

// Argument arrays up to this size live on the native stack; longer ones (rare) on the heap.
constexpr int kStackArguments = BUILTIN_READABLE_ARGUMENTS;

// Argument i of a caller's pointer array, or null when the caller passed none there.
static const RValue* CallerArgument(RValue** args, int i) {
    return args != nullptr ? args[i] : nullptr;
}

namespace {

// A contiguous array of argc values for a handler: on the stack when short.
class ArgumentBlock {
public:
    explicit ArgumentBlock(int argc) {
        if (argc > kStackArguments) {
            heap_ = std::make_unique<RValue[]>(static_cast<size_t>(argc));
            values_ = heap_.get();
        }
    }
    RValue* Get() { return values_; }

private:
    RValue stack_[kStackArguments];
    std::unique_ptr<RValue[]> heap_;
    RValue* values_ = stack_;
};

// The built-in name current while a handler runs, restored also when an error passes.
class BuiltinNameScope {
public:
    explicit BuiltinNameScope(const char* name) : saved_(CurrentBuiltinName) { CurrentBuiltinName = name; }
    ~BuiltinNameScope() { CurrentBuiltinName = saved_; }
    BuiltinNameScope(const BuiltinNameScope&) = delete;
    BuiltinNameScope& operator=(const BuiltinNameScope&) = delete;

private:
    const char* saved_;
};

// Counted copies of a call's arguments in a contiguous array, released at the end of the
// scope (also when an error passes through).
class ArgumentCopies {
public:
    ArgumentCopies(int argc, RValue** args) : block_(argc), count_(argc) {
        for (int i = 0; i < argc; ++i) {
            const RValue* source = CallerArgument(args, i);
            if (source != nullptr) {
                Value_Copy(&block_.Get()[i], source);
            } else {
                Value_InitUndefined(&block_.Get()[i]);
            }
        }
    }
    ~ArgumentCopies() {
        for (int i = 0; i < count_; ++i) Value_Destroy(&block_.Get()[i]);
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;
    RValue* Get() { return block_.Get(); }

private:
    ArgumentBlock block_;
    int count_;
};

}  // namespace

// ---- Argument lists ----------------------------------------------------------------------

const RValue g_UndefinedArgument{{0}, 0, VALUE_UNDEFINED};

RValue* ArgList_AllocBlock(ArgList* list, int n) {
    list->block = Code_Alloc(static_cast<size_t>(n) * sizeof(RValue));
    return static_cast<RValue*>(list->block);
}

void ArgList_FreeBlock(ArgList* list) {
    Code_Free(list->block);
    list->block = nullptr;
}

// ---- Call stack, locals ------------------------------------------------------------------

const char* CallStack_GetText() {
    return "";
}

void Locals_Create(RValue* value, int32_t n) {
    QBObjectBase* locals =
        Object_Alloc(n > 0 ? static_cast<uint32_t>(n) : 0u, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    locals->className = "Locals";
    Value_Destroy(value);
    value->obj = locals;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

// ---- Depth of compiled calls ---------------------------------------------------------------

CompiledCallState g_CompiledCall;

void CompiledCall_SetMaxDepth(int32_t depth) {
    g_CompiledCall.maxDepth = depth > 0 ? depth : 1;
}

void CompiledCall_Overflow(const char* name) {
    const std::string message =
        Console_Format("Stack overflow: compiled code nested deeper than %d calls in %s",
                       static_cast<int>(g_CompiledCall.maxDepth), name != nullptr ? name : "<unknown>");
    Runtime_ErrorText(message.c_str());
    // Trapped errors return, but the call cannot go on: it must not run.
    throw QBQVLException(message);
}

QBObjectBase* CompiledCall_GetStaticObject() {
    return g_CompiledCall.staticObject;
}

// ---- Built-in functions -------------------------------------------------------------------

// Every frame undefined from the start (see BuiltinArgumentFrames).
static constexpr std::array<RValue, BUILTIN_ARGUMENT_FRAMES * BUILTIN_READABLE_ARGUMENTS> UndefinedSlots() {
    std::array<RValue, BUILTIN_ARGUMENT_FRAMES * BUILTIN_READABLE_ARGUMENTS> slots{};
    for (RValue& slot : slots) slot = RValue{{0}, 0, VALUE_UNDEFINED};
    return slots;
}

constinit static std::array<RValue, BUILTIN_ARGUMENT_FRAMES * BUILTIN_READABLE_ARGUMENTS> g_ArgumentSlots =
    UndefinedSlots();

constinit BuiltinArgumentFrames g_BuiltinArgumentFrames{
    g_ArgumentSlots.data(), g_ArgumentSlots.data() + g_ArgumentSlots.size() - BUILTIN_READABLE_ARGUMENTS};

// The entry of built-in index, or null (the error raised). The argument count is never
// checked: a handler reads what it needs and checks its own arguments.
static const BuiltinFunction* Builtin_CheckedEntry(int32_t index) {
    const BuiltinFunction* entry = Function_GetEntry(index);
    if (entry == nullptr)
        Runtime_Error("attempting to call invalid built-in function with index %d", static_cast<int>(index));
    return entry;
}

// Bit copies of argc arguments into values (no references: the handler borrows them), and
// undefined in the slots after them up to BUILTIN_READABLE_ARGUMENTS, so that a handler
// reading a fixed argument its caller left out reads undefined, never past the list.
static void CopyArgumentBits(RValue* values, int argc, RValue** args) {
    for (int i = 0; i < argc; ++i) {
        const RValue* source = CallerArgument(args, i);
        if (source != nullptr) {
            values[i] = *source;
        } else {
            Value_InitUndefined(&values[i]);
        }
    }
    for (int i = argc; i < BUILTIN_READABLE_ARGUMENTS; ++i) Value_InitUndefined(&values[i]);
}

// True when result is also one of the arguments (x = f(x) written as one value). Resetting
// the result before the call would hand the callee undefined, or a released string, for
// that argument; such calls write a fresh result that the value takes afterwards.
static bool ResultIsArgument(const RValue* result, int argc, RValue** args) {
    if (args == nullptr) return false;
    for (int i = 0; i < argc; ++i) {
        if (args[i] == result) return true;
    }
    return false;
}

// Calls handler with bit copies of the arguments in an array of its own: on the native
// stack, or a heap block for lists too long for it (rare).
static void CallHandlerWithOwnArray(const BuiltinFunction* entry, QBObjectBase* self, QBObjectBase* other,
                                    RValue* result, int argc, RValue** args) {
    ArgumentBlock block(argc);
    CopyArgumentBits(block.Get(), argc, args);
    BuiltinNameScope name(entry->name);
    entry->handler(result, self, other, argc, block.Get());
}

RValue* Builtin_CallRare(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, int32_t index,
                         RValue** args) {
    if (argc < 0) argc = 0;
    if (result == nullptr || ResultIsArgument(result, argc, args)) {
        LocalValue fresh;
        Builtin_CallByIndex(self, other, &fresh.value, argc, index, args);
        if (result == nullptr) return nullptr;
        Value_Assign(result, &fresh.value);
        return result;
    }
    RValue* frame = g_BuiltinArgumentFrames.top;
    if (argc <= BUILTIN_READABLE_ARGUMENTS && frame <= g_BuiltinArgumentFrames.last) {
        // A counted result that is none of the arguments: the common frame, as the fast path.
        if (const BuiltinFunction* entry = Function_GetEntry(index)) {
            for (int i = 0; i < argc; ++i)
                if (const RValue* source = CallerArgument(args, i)) frame[i] = *source;
            return Builtin_CallInFrame(entry, self, other, result, argc, frame, true);
        }
    }
    Value_SetUndefined(result);
    const BuiltinFunction* entry = Builtin_CheckedEntry(index);
    if (entry != nullptr) CallHandlerWithOwnArray(entry, self, other, result, argc, args);
    return result;
}

// ---- Extension functions ----------------------------------------------------------------

RValue* Extension_CallFromCode(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, int32_t id,
                               RValue** args) {
    if (result == nullptr) {
        LocalValue dropped;
        Extension_CallFromCode(self, other, &dropped.value, argc, id, args);
        return nullptr;
    }
    if (id < FUNCTION_ID_EXTENSION_BASE) return result;
    if (argc < 0) argc = 0;
    ArgumentCopies copies(argc, args);
    RValue* values = argc > 0 ? copies.Get() : nullptr;
    const int32_t extensionId = id - FUNCTION_ID_EXTENSION_BASE;
    switch (Extension_GetCallKind(extensionId)) {
        case EXTENSION_CALL_EXTERNAL:
            DLL_Call(self, other, Extension_GetDefinedIndex(extensionId), argc, values, result);
            break;
        case EXTENSION_CALL_SCRIPT:
            Extension_CallById(self, other, id, argc, values, result);
            break;
        default:
            break;
    }
    return result;
}

// ---- Method values -----------------------------------------------------------------------

// True for the kinds that name a function by number.
static bool Value_IsFunctionNumber(const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// True when n names a built-in or an existing script.
static bool FunctionNumber_IsValid(int32_t n) {
    if (n >= 0 && n < Function_GetCount()) return true;
    return n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n);
}

// JS_IsCallable, inline for the common call: a method object held by an object value.
static bool IsMethodValue(const RValue* value) {
    return value != nullptr && Value_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->objectKind == OBJECT_KIND_METHOD;
}

// Calls a compiled method: with its bound self when it has one, and the caller's pointers.
static RValue* CallCompiledMethod(CScriptRef* method, QBObjectBase* self, QBObjectBase* other, RValue* result,
                                  int argc, RValue** args) {
    if (Value_Kind(&method->boundSelf) == VALUE_OBJECT && method->boundSelf.obj != nullptr)
        self = method->boundSelf.obj;
    method->compiledFunction(self, other, result, argc, args);
    return result;
}

// Method_CallValue in full: no result wanted, the result among the arguments, function
// numbers, errors, methods over native code.
[[gnu::noinline]] static RValue* Method_CallValueGeneral(QBObjectBase* self, QBObjectBase* other,
                                                         RValue* result, int argc, const RValue* callee,
                                                         RValue** args) {
    if (result == nullptr || ResultIsArgument(result, argc, args)) {
        LocalValue fresh;
        Method_CallValue(self, other, &fresh.value, argc, callee, args);
        if (result == nullptr) return nullptr;
        Value_Assign(result, &fresh.value);
        return result;
    }
    LocalValue made;
    if (callee != nullptr && Value_IsFunctionNumber(callee)) {
        const int32_t n = Value_GetInt32(callee);
        if (!FunctionNumber_IsValid(n) || !InternalFunctions_MakeMethod(&made.value, n)) {
            Runtime_Error("attempting to call invalid function with script index %d", static_cast<int>(n));
            return result;
        }
        callee = &made.value;
    }
    if (!IsMethodValue(callee)) {
        Runtime_Error("argument is not a method, unable to call");
        return result;
    }
    auto* method = static_cast<CScriptRef*>(callee->obj);
    Value_SetUndefined(result);
    if (method->compiledFunction != nullptr)
        return CallCompiledMethod(method, self, other, result, argc, args);
    ArgumentCopies copies(argc, args);
    Method_Call(self, other, result, method, argc, argc > 0 ? copies.Get() : nullptr);
    return result;
}

// A compiled method called for its effect: its result goes to a value of its own, released
// after the call, as the general path gives it. Out of line, so that the value's clean-up
// costs the common call nothing.
[[gnu::noinline]] static RValue* CallCompiledMethodForEffect(CScriptRef* method, QBObjectBase* self,
                                                             QBObjectBase* other, int argc, RValue** args) {
    LocalValue dropped;
    CallCompiledMethod(method, self, other, &dropped.value, argc, args);
    return nullptr;
}

RValue* Method_CallValue(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                         const RValue* callee, RValue** args) {
    if (argc < 0) argc = 0;
    // The common calls, a method value over compiled code with its result wanted or
    // dropped, go straight to it.
    if (IsMethodValue(callee)) {
        auto* method = static_cast<CScriptRef*>(callee->obj);
        if (method->compiledFunction != nullptr) {
            if (result == nullptr) return CallCompiledMethodForEffect(method, self, other, argc, args);
            if (!ResultIsArgument(result, argc, args)) {
                Value_SetUndefined(result);
                return CallCompiledMethod(method, self, other, result, argc, args);
            }
        }
    }
    return Method_CallValueGeneral(self, other, result, argc, callee, args);
}

QBObjectBase* Script_GetMethodObject(int32_t n) {
    if (n < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    const int32_t index = n - FUNCTION_ID_SCRIPT_BASE;
    // Scripts keep their static object in their record; other code in its code record.
    if (CScript* script = Script_GetByIndex(index)) {
        // Every call of a script asks: once made, the object is read straight from the record.
        return script->staticObject != nullptr ? script->staticObject : Script_MakeStaticObject(script);
    }
    CCode* code = Code_FindByIndex(index);
    return code != nullptr ? code->GetStaticObject() : nullptr;
}

// ---- The runtime's own name records -------------------------------------------------------

SlotRef g_NewQVLObjectRef{"@@NewQVLObject@@", -1};
SlotRef g_NewQVLArrayRef{"@@NewQVLArray@@", -1};

SlotRef* const* CompiledCall_RuntimeReferences() {
    static SlotRef* const kReferences[] = {&g_NewQVLObjectRef, &g_NewQVLArrayRef, nullptr};
    return kReferences;
}
