#include "code/compiled_call.h"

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
static constexpr int kStackArguments = 16;

// What an argument outside a list reads as.
static const RValue kUndefinedArgument{{0}, 0, VALUE_UNDEFINED};

// v := undefined, flags 0 (fresh storage: nothing released).
static void Value_MakeUndefined(RValue* v) {
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// v := undefined, releasing what it held.
static void Value_ResetUndefined(RValue* v) {
    Value_Destroy(v);
    Value_MakeUndefined(v);
}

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
                Value_MakeUndefined(&block_.Get()[i]);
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

void ArgList_Init(ArgList* list, int argc, int declared, RValue** args) {
    if (argc < 0) argc = 0;
    const int n = argc > declared ? argc : (declared > 0 ? declared : 0);
    list->count = n;
    list->block = nullptr;
    list->pointers = nullptr;
    if (n == 0) return;
    RValue* values = list->inlineValues;
    list->pointers = list->inlinePointers;
    if (n > ARGLIST_INLINE_COUNT) {
        // One block: n pointers followed by n values.
        list->block = Code_Alloc(static_cast<size_t>(n) * (sizeof(RValue*) + sizeof(RValue)));
        list->pointers = static_cast<RValue**>(list->block);
        values = reinterpret_cast<RValue*>(list->pointers + n);
    }
    for (int i = 0; i < n; ++i) {
        const RValue* source = i < argc ? CallerArgument(args, i) : nullptr;
        if (source != nullptr) {
            Value_Copy(&values[i], source);
        } else {
            Value_MakeUndefined(&values[i]);
        }
        list->pointers[i] = &values[i];
    }
}

void ArgList_Free(ArgList* list) {
    for (int i = 0; i < list->count; ++i) Value_ResetUndefined(list->pointers[i]);
    Code_Free(list->block);
    list->block = nullptr;
    list->pointers = nullptr;
    list->count = 0;
}

const RValue* ArgList_Get(const ArgList* list, int i) {
    if (i < 0 || i >= list->count) return &kUndefinedArgument;
    return list->pointers[i];
}

// ---- Array owner, call stack, locals --------------------------------------------------------

void ArrayOwner_Get(ArrayOwner* slot) {
    *slot = Array_GetCurrentOwner();
}

void ArrayOwner_Restore(const ArrayOwner* slot) {
    Array_SetCurrentOwner(*slot);
}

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

static int32_t s_depth = 0;
static int32_t s_maxDepth = COMPILED_CALL_DEFAULT_MAX_DEPTH;

int32_t CompiledCall_GetDepth() {
    return s_depth;
}

int32_t CompiledCall_GetMaxDepth() {
    return s_maxDepth;
}

void CompiledCall_SetMaxDepth(int32_t depth) {
    s_maxDepth = depth > 0 ? depth : 1;
}

void CompiledCall_Enter(const char* name) {
    if (s_depth >= s_maxDepth) {
        const std::string message =
            Console_Format("Stack overflow: compiled code nested deeper than %d calls in %s",
                           static_cast<int>(s_maxDepth), name != nullptr ? name : "<unknown>");
        Runtime_ErrorText(message.c_str());
        // Trapped errors return, but the call cannot go on: it must not run.
        throw QBQVLException(message);
    }
    ++s_depth;
}

void CompiledCall_Leave() {
    if (s_depth > 0) --s_depth;
}

static QBObjectBase* s_staticObject = nullptr;

QBObjectBase* CompiledCall_SwapStaticObject(QBObjectBase* object) {
    QBObjectBase* previous = s_staticObject;
    s_staticObject = object;
    return previous;
}

QBObjectBase* CompiledCall_GetStaticObject() {
    return s_staticObject;
}

// ---- Built-in functions -------------------------------------------------------------------

// The entry of a built-in call after its checks, or null (the error raised).
static const BuiltinFunction* Builtin_CheckedEntry(int32_t index, int argc) {
    const BuiltinFunction* entry = Function_GetEntry(index);
    if (entry == nullptr) {
        Runtime_Error("attempting to call invalid built-in function with index %d", static_cast<int>(index));
        return nullptr;
    }
    // -1 takes any number; 0 is how the internal functions that take a list of any length
    // are registered (and a handler expecting none reads none).
    const int32_t expected = entry->argumentCount;
    if (argc < 0 || (expected > 0 && argc != expected)) {
        Runtime_Error("%s :: wrong number of arguments: %d given, %d expected", entry->name, argc,
                      static_cast<int>(expected));
        return nullptr;
    }
    return entry;
}

RValue* Builtin_CallByIndex(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, int32_t index,
                            RValue** args) {
    if (result == nullptr) {
        LocalValue dropped;
        Builtin_CallByIndex(self, other, &dropped.value, argc, index, args);
        return nullptr;
    }
    Value_ResetUndefined(result);
    const BuiltinFunction* entry = Builtin_CheckedEntry(index, argc);
    if (entry == nullptr) return result;
    ArgumentBlock block(argc);
    RValue* values = block.Get();
    // Bit copies: the handler borrows the caller's values and must not release them.
    for (int i = 0; i < argc; ++i) {
        const RValue* source = CallerArgument(args, i);
        if (source != nullptr) {
            values[i] = *source;
        } else {
            Value_MakeUndefined(&values[i]);
        }
    }
    BuiltinNameScope name(entry->name);
    entry->handler(result, self, other, argc, argc > 0 ? values : nullptr);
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

RValue* Method_CallValue(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                         const RValue* callee, RValue** args) {
    if (argc < 0) argc = 0;
    LocalValue made;
    if (callee != nullptr && Value_IsFunctionNumber(callee)) {
        const int32_t n = Value_GetInt32(callee);
        if (!FunctionNumber_IsValid(n) || !InternalFunctions_MakeMethod(&made.value, n)) {
            Runtime_Error("attempting to call invalid function with script index %d", static_cast<int>(n));
            return result;
        }
        callee = &made.value;
    }
    if (callee == nullptr || !JS_IsCallable(callee)) {
        Runtime_Error("argument is not a method, unable to call");
        return result;
    }
    auto* method = static_cast<CScriptRef*>(callee->obj);
    Value_ResetUndefined(result);
    if (method->compiledFunction != nullptr) {
        if (Value_Kind(&method->boundSelf) == VALUE_OBJECT && method->boundSelf.obj != nullptr)
            self = method->boundSelf.obj;
        method->compiledFunction(self, other, result, argc, args);
        return result;
    }
    ArgumentCopies copies(argc, args);
    Method_Call(self, other, result, method, argc, argc > 0 ? copies.Get() : nullptr);
    return result;
}

QBObjectBase* Script_GetMethodObject(int32_t n) {
    if (n < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    const int32_t index = n - FUNCTION_ID_SCRIPT_BASE;
    // Scripts keep their static object in their record; other code in its code record.
    if (CScript* script = Script_GetByIndex(index)) return Script_MakeStaticObject(script);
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
