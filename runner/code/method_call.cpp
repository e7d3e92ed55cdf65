#include "code/method_call.h"

#include <memory>

#include "code/argument_check.h"
#include "code/gc.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/script_exception.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/vm_run.h"
#include "script/script.h"

// Argument pointer arrays up to this size live on the stack; longer ones (rare) on the heap.
static constexpr int kStackArguments = 16;

namespace {

// The pointers to a call's arguments that compiled functions take.
class ArgumentPointers {
public:
    ArgumentPointers(int argc, RValue* args) {
        if (argc > kStackArguments) {
            heap_ = std::make_unique<RValue*[]>(static_cast<size_t>(argc));
            pointers_ = heap_.get();
        }
        for (int i = 0; i < argc; ++i) pointers_[i] = &args[i];
    }
    RValue** Get() { return pointers_; }

private:
    RValue* stack_[kStackArguments] = {};
    std::unique_ptr<RValue*[]> heap_;
    RValue** pointers_ = stack_;
};

}  // namespace

// The status a call answers once its callee has returned.
static int CallStatus() {
    return Exception_IsUnwinding() ? 2 : 0;
}

// Calls a native handler; a short list is first bit-copied into an array padded with
// undefined up to BUILTIN_READABLE_ARGUMENTS, so that a built-in reached through a method
// value reads undefined for a left-out argument, never past the caller's list.
static void CallNative(BuiltinHandler handler, QBObjectBase* self, QBObjectBase* other, RValue* result,
                       int argc, RValue* args) {
    if (argc >= BUILTIN_READABLE_ARGUMENTS) {
        handler(result, self, other, argc, args);
        return;
    }
    RValue padded[BUILTIN_READABLE_ARGUMENTS];
    for (int i = 0; i < argc; ++i) padded[i] = args[i];
    for (int i = argc; i < BUILTIN_READABLE_ARGUMENTS; ++i) Value_InitUndefined(&padded[i]);
    handler(result, self, other, argc, padded);
}

// Runs a native handler or compiled function with self on the holder stack; false when
// the method has neither.
static bool CallNativeOrCompiled(CScriptRef* function, QBObjectBase* self, QBObjectBase* other,
                                 RValue* result, int argc, RValue* args) {
    if (argc < 0 || args == nullptr) argc = 0;
    if (function->nativeHandler != nullptr) {
        GCRootScope holder(self);
        CallNative(function->nativeHandler, self, other, result, argc, args);
        return true;
    }
    if (function->compiledFunction != nullptr) {
        GCRootScope holder(self);
        ArgumentPointers pointers(argc, args);
        function->compiledFunction(self, other, result, argc, pointers.Get());
        return true;
    }
    return false;
}

// Runs a method over a script whose code is bytecode; nothing for any other method.
static void CallInterpreted(CScriptRef* function, QBObjectBase* self, QBObjectBase* other, RValue* result,
                            int argc, RValue* args) {
    CScript* script = function->script;
    if (script == nullptr || script->code == nullptr || script->code->bytecode == nullptr) return;
    if (argc < 0 || args == nullptr) argc = 0;
    GCRootScope holder(self);
    VM_Exec(script->code.get(), self, other, result, nullptr, argc, args);
}

int Method_Call(QBObjectBase* self, QBObjectBase* other, RValue* result, CScriptRef* function, int argc,
                RValue* args) {
    if (function == nullptr) return 0;
    if (Value_Kind(&function->boundSelf) == VALUE_OBJECT && function->boundSelf.obj != nullptr)
        self = function->boundSelf.obj;
    if (!CallNativeOrCompiled(function, self, other, result, argc, args))
        CallInterpreted(function, self, other, result, argc, args);
    return CallStatus();
}

int Callback_Invoke(QBObjectBase* self, QBObjectBase* other, RValue* result, const RValue* value, int argc,
                    RValue* args) {
    if (!JS_IsCallable(value)) return 1;
    return Method_Call(self, other, result, static_cast<CScriptRef*>(value->obj), argc, args);
}

int Callback_InvokeSelf(QBObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args) {
    return Callback_Invoke(self, self, result, value, argc, args);
}

int Callback_InvokeSelfForEffect(QBObjectBase* self, const RValue* value) {
    RValue result;
    result.i64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    const int status = Callback_InvokeSelf(self, &result, value, 0, nullptr);
    Value_Destroy(&result);
    return status;
}

// ---- Accessors ---------------------------------------------------------------------------

// The method object held by the accessor value's internal slot (0 getter, 1 setter), or
// null when the slot holds none.
static CScriptRef* AccessorFunction(const RValue* accessor, int32_t slot) {
    if (!JS_IsAccessorValue(accessor)) return nullptr;
    const QBObjectBase* object = accessor->obj;
    if (object->slots == nullptr || static_cast<uint32_t>(slot) >= object->slotCount) return nullptr;
    const RValue* cell = &object->slots[slot];
    const uint32_t kind = Value_Kind(cell);
    if ((kind != VALUE_ACCESSOR && kind != VALUE_OBJECT) || !Object_IsScriptRef(cell->obj)) return nullptr;
    return static_cast<CScriptRef*>(cell->obj);
}

// The "[[Call_Cpp_Builtin]]" pointer member of a method object, or null.
static AccessorCppBuiltin CppBuiltinOf(CScriptRef* function) {
    const int32_t id = Variable_FindSlotId("[[Call_Cpp_Builtin]]");
    const RValue* cell = id < 0 ? nullptr : function->FindOwnVar(id);
    if (cell == nullptr || Value_Kind(cell) != VALUE_PTR) return nullptr;
    return reinterpret_cast<AccessorCppBuiltin>(cell->ptr);
}

// Calls an accessor's function with object as self and other: its native handler or
// compiled function, else its "[[Call_Cpp_Builtin]]" pointer as (object, 0, pointerValue).
static int CallAccessor(CScriptRef* function, QBObjectBase* object, RValue* result, int argc, RValue* args,
                        RValue* pointerValue) {
    if (CallNativeOrCompiled(function, object, object, result, argc, args)) return CallStatus();
    if (AccessorCppBuiltin builtin = CppBuiltinOf(function)) {
        GCRootScope holder(object);
        builtin(object, 0, pointerValue);
    }
    return CallStatus();
}

int Accessor_CallGetter(QBObjectBase* object, RValue* out, const RValue* accessor) {
    if (!JS_IsAccessorValue(accessor)) return 0;
    Value_Destroy(out);
    out->i64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    CScriptRef* getter = AccessorFunction(accessor, JS_INTERNAL_SLOT_0);
    if (getter == nullptr) return 0;
    return CallAccessor(getter, object, out, 0, nullptr, out);
}

int Accessor_CallSetter(QBObjectBase* object, const RValue* value, const RValue* accessor) {
    CScriptRef* setter = AccessorFunction(accessor, JS_INTERNAL_SLOT_1);
    if (setter == nullptr || value == nullptr) return 0;
    // Handlers get their arguments bit for bit and never release them: a raw copy.
    RValue argument = *value;
    LocalValue discarded;
    discarded.value.flags = 0;
    discarded.value.kind = VALUE_UNDEFINED;
    return CallAccessor(setter, object, &discarded.value, 1, &argument, &argument);
}
