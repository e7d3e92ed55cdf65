// The interpreter's calls: built-in functions, scripts and extension functions by index,
// and function values (methods) taken from the stack. A call's arguments are the top
// entries (argument 0 on top); its result replaces them as one variable entry.
#include <cstring>
#include <vector>

#include "code/array.h"
#include "code/compiled_call.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/script_ref.h"
#include "code/vm_internal.h"
#include "debug/profiler.h"
#include "function/function_event.h"
#include "function/function_registry.h"
#include "script/script.h"

uint8_t* CallNative(VMRun* run, uint8_t* sp, int32_t function, int32_t argc);

namespace {

constexpr int32_t kScriptBase = 100000;
constexpr int32_t kScriptOnStack = 499999;
constexpr int32_t kExtensionBase = 500000;

// Pointers to the argc variable entries at sp, for the calls that take pointer lists.
class ArgumentPointers {
public:
    ArgumentPointers(uint8_t* sp, int32_t argc) {
        RValue** pointers = inline_;
        if (argc > kInline) {
            many_.resize(static_cast<size_t>(argc));
            pointers = many_.data();
        }
        for (int32_t i = 0; i < argc; ++i) pointers[i] = reinterpret_cast<RValue*>(sp + 16 * i);
        pointers_ = argc > 0 ? pointers : nullptr;
    }
    RValue** Get() { return pointers_; }

private:
    static constexpr int32_t kInline = 16;
    RValue* inline_[kInline];
    std::vector<RValue*> many_;
    RValue** pointers_ = nullptr;
};

// Releases count variable entries at sp and pushes result in their place.
uint8_t* PlaceResult(VMRun* run, uint8_t* sp, int32_t count, RValue* result) {
    for (int32_t i = 0; i < count; ++i) {
        VM_ReleaseEntry(run, sp);
        sp = VM_DropEntry(run, sp, VM_VAR);
    }
    uint8_t* top = VM_PushVariable(run, sp, result);
    Value_InitUndefined(result);
    return top;
}

void CheckArguments(VMRun* run, uint8_t* sp, int32_t count) {
    for (int32_t i = 0; i < count; ++i) VM_Expect(run, sp + 16 * static_cast<size_t>(i), VM_VAR);
}

uint8_t* CallScript(VMRun* run, uint8_t* sp, int32_t index, int32_t argc) {
    CScript* script = Script_GetByIndex(index);
    if (script == nullptr) VM_Error("call to non-existent script\n");
    if (script->code != nullptr && script->code->bytecode != nullptr)
        return VM_EnterCall(run, sp, script->code.get(), argc);
    LocalValue result;
    Value_InitUndefined(&result.value);
    if (script->compiled != nullptr && script->compiled->function != nullptr) {
        ArgumentPointers pointers(sp, argc);
        ProfilerScope sample(PROFILER_KIND_CODE, script->CodeIndex());
        script->compiled->function(run->self, run->other, &result.value, argc, pointers.Get());
        if (Exception_IsUnwinding()) return VM_AfterCall(run, sp);
    }
    return PlaceResult(run, sp, argc, &result.value);
}

uint8_t* CallByIndex(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    if (!VM_HasOperand(word)) VM_Error("DoCall :: Execution Engine type error");
    int32_t function;
    std::memcpy(&function, operand, 4);
    int32_t argc = VM_Immediate(word);
    if (argc < 0) VM_Error("DoCall :: Execution Engine - negative argument count");
    if (function == kScriptOnStack) {
        RValue index{};
        sp = VM_TakeValue(run, VM_Expect(run, sp, VM_VAR), VM_VAR, &index);
        const int32_t script = Value_GetInt32(&index);
        Value_Destroy(&index);
        --argc;
        if (argc < 0) VM_Error("DoCall :: Execution Engine - negative argument count");
        CheckArguments(run, sp, argc);
        return CallScript(run, sp, script, argc);
    }
    CheckArguments(run, sp, argc);
    if (function >= kScriptBase && function <= kExtensionBase)
        return CallScript(run, sp, function - kScriptBase, argc);
    return CallNative(run, sp, function, argc);
}

}  // namespace

// A built-in (below 100000) or extension function (above 500000) with argc checked
// variable arguments on top.
uint8_t* CallNative(VMRun* run, uint8_t* sp, int32_t function, int32_t argc) {
    LocalValue result;
    Value_InitUndefined(&result.value);
    ArgumentPointers pointers(sp, argc);
    if (function > kExtensionBase) {
        Extension_CallFromCode(run->self, run->other, &result.value, argc, function, pointers.Get());
    } else {
        StackTraceFrame frame;
        const BuiltinFunction* entry = function >= 0 ? Function_GetEntry(function) : nullptr;
        StackTrace_Push(&frame, entry != nullptr ? entry->name : "<built-in>", -1);
        run->callBase = static_cast<size_t>(run->Top() - (sp + 16 * static_cast<size_t>(argc)));
        ProfilerScope sample(PROFILER_KIND_BUILTIN, function);
        Builtin_CallByIndex(run->self, run->other, &result.value, argc, function, pointers.Get());
        StackTrace_Pop(&frame);
    }
    if (Exception_IsUnwinding()) return VM_AfterCall(run, sp);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(run->self));
    return PlaceResult(run, sp, argc, &result.value);
}

namespace {

// The member of a method object by name (slot id looked up once), or null.
const RValue* MethodMember(QBObjectBase* method, int32_t* id, const char* name) {
    if (*id < 0) *id = Variable_FindSlotId(name);
    return *id >= 0 ? method->FindOwnVar(*id) : nullptr;
}

// The arguments of a method call when the method asks for more than the stack gives: a
// bound method's "[[BoundArgs]]" values come first, and a "length" above the count pads
// the list with undefined. Copies; Used() is false when the stack's own list serves.
class MethodArguments {
public:
    MethodArguments(const RValue* callee, uint8_t* sp, int32_t argc) {
        if (!JS_IsCallable(callee)) return;
        auto* method = static_cast<CScriptRef*>(callee->obj);
        static int32_t boundId = -1;
        static int32_t lengthId = -1;
        const RValue* bound = nullptr;
        if (Value_Kind(&method->boundSelf) == VALUE_OBJECT && method->boundSelf.obj != nullptr) {
            bound = MethodMember(method, &boundId, "[[BoundArgs]]");
            if (bound != nullptr && (Value_Kind(bound) != VALUE_ARRAY || bound->arr == nullptr)) bound = nullptr;
        }
        const int32_t boundCount = bound != nullptr ? Array_GetLength(bound->arr) : 0;
        int64_t count = int64_t{boundCount} + argc;
        // Native handlers take the list as given; script methods are padded to their length.
        const RValue* length =
            method->nativeHandler == nullptr ? MethodMember(method, &lengthId, "length") : nullptr;
        if (length != nullptr && Value_Kind(length) == VALUE_NUMBER && length->real > static_cast<double>(count))
            count = length->real > kMaxArguments ? kMaxArguments : static_cast<int64_t>(length->real);
        if (count == argc) return;
        values_.resize(static_cast<size_t>(count));
        for (RValue& value : values_) Value_InitUndefined(&value);
        for (int32_t i = 0; i < boundCount; ++i) Value_Copy(&values_[i], Array_GetElementPtr(bound->arr, i));
        for (int32_t i = 0; i < argc; ++i)
            Value_Copy(&values_[static_cast<size_t>(boundCount + i)], reinterpret_cast<RValue*>(sp + 16 * i));
        for (RValue& value : values_) pointers_.push_back(&value);
    }
    ~MethodArguments() {
        for (RValue& value : values_) Value_Destroy(&value);
    }
    MethodArguments(const MethodArguments&) = delete;
    MethodArguments& operator=(const MethodArguments&) = delete;
    bool Used() const { return !values_.empty(); }
    int Count() const { return static_cast<int>(values_.size()); }
    RValue** Pointers() { return pointers_.data(); }

private:
    // A "length" is a script value: the padding stops at a count no call could use.
    static constexpr int64_t kMaxArguments = 65535;
    std::vector<RValue> values_;
    std::vector<RValue*> pointers_;
};

// callv: the function value on top, the self value below it, then the arguments.
uint8_t* CallValue(uint32_t word, uint8_t* sp, VMRun* run) {
    const int32_t argc = VM_Immediate(word);
    if (argc < 0) VM_Error("DoCall :: Execution Engine - negative argument count");
    CheckArguments(run, sp, argc + 2);
    LocalValue callee;
    LocalValue selfValue;
    sp = VM_TakeValue(run, sp, VM_VAR, &callee.value);
    sp = VM_TakeValue(run, sp, VM_VAR, &selfValue.value);
    const uint32_t kind = Value_Kind(&callee.value);
    if (kind == VALUE_UNSET) JS_ThrowReferenceError("Invalid callv target");
    const bool number =
        kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    if (!number && !JS_IsCallable(&callee.value)) {
        // Nothing to call: the call is skipped and leaves one slot as its result.
        if (DebugEvent_BadRefsFatal()) Runtime_Error("Invalid callv target #2");
        LocalValue skipped;
        Value_InitUndefined(&skipped.value);
        return PlaceResult(run, sp, argc, &skipped.value);
    }
    QBObjectBase* self = run->self;
    if (Value_Kind(&selfValue.value) == VALUE_OBJECT && selfValue.value.obj != nullptr)
        self = selfValue.value.obj;
    LocalValue result;
    Value_InitUndefined(&result.value);
    MethodArguments extended(&callee.value, sp, argc);
    if (extended.Used()) {
        Method_CallValue(self, run->other, &result.value, extended.Count(), &callee.value, extended.Pointers());
    } else {
        ArgumentPointers pointers(sp, argc);
        Method_CallValue(self, run->other, &result.value, argc, &callee.value, pointers.Get());
    }
    if (Exception_IsUnwinding()) return VM_AfterCall(run, sp);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(run->self));
    return PlaceResult(run, sp, argc, &result.value);
}

}  // namespace

// The function number and argument count of a call by index whose arguments are checked.
int32_t DecodeCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run, int32_t* argc) {
    int32_t function;
    std::memcpy(&function, operand, 4);
    *argc = VM_Immediate(word);
    if (*argc < 0) VM_Error("DoCall :: Execution Engine - negative argument count");
    CheckArguments(run, sp, *argc);
    return function;
}

uint8_t* VM_DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    int32_t argc = 0;
    const int32_t function = DecodeCall(word, sp, operand, run, &argc);
    return CallNative(run, sp, function, argc);
}

uint8_t* VM_DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    int32_t argc = 0;
    const int32_t function = DecodeCall(word, sp, operand, run, &argc);
    return CallScript(run, sp, function - kScriptBase, argc);
}

uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    switch (VM_Type1(word)) {
        case VM_INT:
            return CallByIndex(word, sp, operand, run);
        case VM_VAR:
            return CallValue(word, sp, run);
        default:
            VM_Error("DoCall :: Execution Engine type error");
    }
}
