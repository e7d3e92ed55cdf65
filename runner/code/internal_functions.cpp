#include "code/internal_functions.h"

#include "code/argument_check.h"
#include "code/array.h"
#include "code/console.h"
#include "code/exception_unhandled.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/js_object.h"
#include "code/method_call.h"
#include "code/object_prototype.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_text.h"
#include "function/function_registry.h"
#include "script/script.h"

namespace {

// What a handler reads for an argument the caller did not pass.
const RValue kMissingArgument{{0}, 0, VALUE_UNSET};

// Lends a constructor's bound self to the object being constructed for the call, and
// gives the old payload back afterwards: a shared constructor must not keep the last
// object it made (that object would stay alive and be the self of its next plain call).
class BoundSelfLoan {
public:
    BoundSelfLoan(CScriptRef* function, QBObjectBase* object)
        : function_(function), saved_(function->boundSelf.obj) {
        Store(object);
    }
    ~BoundSelfLoan() { Store(saved_); }
    BoundSelfLoan(const BoundSelfLoan&) = delete;
    BoundSelfLoan& operator=(const BoundSelfLoan&) = delete;

private:
    // The payload only: the kind says whether the method is bound, and stays.
    void Store(QBObjectBase* object) {
        function_->boundSelf.obj = object;
        if (Value_Kind(&function_->boundSelf) == VALUE_OBJECT) GC_WriteBarrier(function_, object);
    }
    CScriptRef* function_;
    QBObjectBase* saved_;
};

}  // namespace

// v := undefined (fresh storage: nothing released).
static void Value_MakeUndefined(RValue* v) {
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// Argument i, or an unset value when the caller passed fewer.
static const RValue* Arg(int argc, const RValue* args, int i) {
    return i < argc && args != nullptr ? &args[i] : &kMissingArgument;
}

// The number of arguments a handler may read (none without an argument array).
static int ArgCount(int argc, const RValue* args) {
    return args == nullptr || argc < 0 ? 0 : argc;
}

// result := kind object holding object (null allowed); result was reset by the caller.
static void Result_SetObject(RValue* result, QBObjectBase* object) {
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// The method object an object value holds, or null.
static CScriptRef* Value_MethodObject(const RValue* value) {
    if (Value_Kind(value) != VALUE_OBJECT || !Object_IsScriptRef(value->obj)) return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

// True for the kinds that name a function by index.
static bool Value_IsFunctionIndexKind(const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// ---- Methods from function indices ----------------------------------------------------------

// value := a new unbound method running script.
static void Method_MakeForScript(RValue* value, CScript* script) {
    CScriptRef_Make(value);
    auto* method = static_cast<CScriptRef*>(value->obj);
    method->className = "method";
    method->SetPrototype(MethodPrototype_Get());
    method->script = script;
    method->compiledFunction = script->compiled != nullptr ? script->compiled->function : nullptr;
    method->staticObject = Script_MakeStaticObject(script);
    GC_WriteBarrier(method, method->staticObject);
    if (script->IsConstructor()) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
}

bool InternalFunctions_MakeMethod(RValue* value, int32_t n) {
    if (n >= FUNCTION_ID_SCRIPT_BASE) {
        CScript* script = Script_GetByIndex(n - FUNCTION_ID_SCRIPT_BASE);
        if (script == nullptr) return false;
        Method_MakeForScript(value, script);
        return true;
    }
    const BuiltinFunction* entry = Function_GetEntry(n);
    if (entry == nullptr) return false;
    Result_SetObject(value, Function_CreateObject(entry->handler, entry->argumentCount, false));
    return true;
}

// ---- new -------------------------------------------------------------------------------------

// The constructor value of "@@NewQVLObject@@" for a script index n: the global member
// named after the script, made from the script's method when the global has none yet.
// Null when n names no script.
static const RValue* NewQVLObject_ScriptConstructor(int32_t n, RValue* scratch) {
    if (n < FUNCTION_ID_SCRIPT_BASE || !Script_Exists(n)) return nullptr;
    QBObjectBase* global = GlobalStruct_Get();
    const char* name = Script_GetName(n);
    if (global != nullptr) {
        RValue* member = global->FindVarRefByName(name);
        // A name can own a slot id before the game stores the script's method in it.
        if (member != nullptr && Value_Kind(member) != VALUE_UNSET) return member;
    }
    if (!InternalFunctions_MakeMethod(scratch, n)) return nullptr;
    if (global != nullptr) global->AddValue(name, scratch, 0);
    return scratch;
}

// "@@NewQVLObject@@": `new` of compiled code: argument 0 the constructor, the rest its
// arguments; result the new object.
static void F_NewQVLObject(RValue* result, QBObjectBase* self, QBObjectBase* /*other*/, int argc,
                           RValue* args) {
    argc = ArgCount(argc, args);
    Object_CreatePlain(result);
    QBObjectBase* object = result->obj;
    const RValue* constructor = Arg(argc, args, 0);
    LocalValue scratch;
    if (Value_Kind(constructor) != VALUE_OBJECT) {
        if (Value_Kind(constructor) == VALUE_UNSET) {
            JS_ThrowReferenceError("Trying to find a constructor which does not exist");
            if (Exception_IsUnwinding()) return;
        } else {
            const RValue* found = NewQVLObject_ScriptConstructor(Value_GetInt32(constructor), &scratch.value);
            if (found != nullptr) constructor = found;
        }
    }
    CScriptRef* function = Value_MethodObject(constructor);
    if (function == nullptr) {
        Runtime_Error("Trying to construct something that isn't a function");
        return;
    }
    object->SetPrototype(function->staticObject);
    GCRootScope holder(object);
    BoundSelfLoan loan(function, object);
    if (function->script != nullptr && function->script->name != nullptr) {
        object->className = function->script->name;
        if (object->prototype != nullptr) object->prototype->className = function->script->name;
    }
    if ((function->flags & OBJECT_FLAG_CONSTRUCTOR) == 0) {
        Runtime_Error("target function for 'new' must be a constructor");
    }
    LocalValue dropped;
    Value_MakeUndefined(&dropped.value);
    const int count = argc > 1 ? argc - 1 : 0;
    Method_Call(object, self, &dropped.value, function, count, count > 0 ? args + 1 : nullptr);
}

// "@@new@@": `new` through the function's construct hook.
static void F_New(RValue* result, QBObjectBase* /*self*/, QBObjectBase* other, int argc, RValue* args) {
    argc = ArgCount(argc, args);
    const RValue* target = Arg(argc, args, 0);
    if (Value_Kind(target) == VALUE_OBJECT) {
        CScriptRef* function = Value_MethodObject(target);
        if (function == nullptr) {
            Runtime_Error("Trying to construct something that isn't a function");
        } else if (function->construct == nullptr) {
            Runtime_Error("Trying to construct something that does not have a constructor");
        } else {
            GCRootScope holder(function);
            function->construct(result, function, other, argc - 1, argc > 1 ? args + 1 : nullptr);
        }
        return;
    }
    if (Value_Kind(target) == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    Runtime_Error("Trying to construct something which isn't an object");
}

// ---- Literals ----------------------------------------------------------------------------------

// "@@NewQVLArray@@": result = a new array of the arguments in order.
static void F_NewQVLArray(RValue* result, QBObjectBase* self, QBObjectBase* /*other*/, int argc,
                          RValue* args) {
    argc = ArgCount(argc, args);
    RefDynamicArrayOfRValue* array = Array_Create();
    Value_Destroy(result);
    result->arr = array;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    Array_IncRef(array);
    const ArrayOwner savedOwner = Array_GetCurrentOwner();
    Array_SetCurrentOwner(0);
    GCRoot_Push(self);
    // From the last argument down, so the array grows once.
    for (int i = argc - 1; i >= 0; --i) Array_SetElementAt(result, &args[i], self, i);
    GCRoot_Pop(1);
    Array_SetCurrentOwner(savedOwner);
}

// "@@NewObject@@": object literal from (name, value) pairs, members with flags 7.
static void F_NewObject(RValue* result, QBObjectBase* /*self*/, QBObjectBase* /*other*/, int argc,
                        RValue* args) {
    argc = ArgCount(argc, args);
    Object_CreatePlain(result);
    QBObjectBase* object = result->obj;
    GCRootScope holder(object);
    constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    for (int i = 0; i < argc; i += 2) {
        const RValue* name = &args[i];
        if (Value_Kind(name) != VALUE_STRING || name->str == nullptr || name->str->text == nullptr) continue;
        // A name without its value (odd count) gets undefined.
        RValue undefined{};
        Value_MakeUndefined(&undefined);
        const RValue* value = i + 1 < argc ? &args[i + 1] : &undefined;
        object->AddValue(name->str->text, value, kMemberFlags);
    }
}

// "@@NewProperty@@": an accessor object with argument 1 as getter and argument 0 as setter.
static void F_NewProperty(RValue* result, QBObjectBase* /*self*/, QBObjectBase* /*other*/, int argc,
                          RValue* args) {
    // Only objects can be accessors: any other payload would be read as a pointer.
    const RValue* getter = Arg(argc, args, 1);
    const RValue* setter = Arg(argc, args, 0);
    QBObjectBase* get = Value_Kind(getter) == VALUE_OBJECT ? getter->obj : nullptr;
    QBObjectBase* set = Value_Kind(setter) == VALUE_OBJECT ? setter->obj : nullptr;
    Result_SetObject(result, Accessor_Create(get, set));
}

// "@@CopyStatic@@": constructor inheritance: self's prototype chains to the static object
// of the script that argument 0 names.
static void F_CopyStatic(RValue* /*result*/, QBObjectBase* self, QBObjectBase* /*other*/, int argc,
                         RValue* args) {
    int32_t n = Arg_GetInt32(Arg(argc, args, 0), 0);
    if (n >= FUNCTION_ID_SCRIPT_BASE) n -= FUNCTION_ID_SCRIPT_BASE;
    CScript* script = Script_GetByIndex(n);
    if (script == nullptr || self == nullptr || self->prototype == nullptr) return;
    QBObjectBase* staticObject = Script_MakeStaticObject(script);
    if (staticObject != nullptr) JS_SetPrototype(self->prototype, staticObject);
}

// ---- Self, other, global, null ------------------------------------------------------------

static void F_This(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    Result_SetObject(result, self);
}

static void F_Other(RValue* result, QBObjectBase*, QBObjectBase* other, int, RValue*) {
    Result_SetObject(result, other);
}

static void F_Global(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Result_SetObject(result, GlobalStruct_Get());
}

static void F_Null(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_Destroy(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_NULL;
}

static void F_NullObject(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Result_SetObject(result, nullptr);
}

// "@@GetInstance@@": the first instance that argument 0 selects, or a null object.
static void F_GetInstance(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    const int32_t selector = Arg_GetInt32(Arg(argc, args, 0), 0);
    Result_SetObject(result, Instance_GetFirst(self, other, selector));
}

// ---- try, throw, catch, finally ----------------------------------------------------------------

static void F_TryHook(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ExceptionRun* run = Exception_GetCurrentRun();
    if (run == nullptr) return;
    const int32_t catchPosition = Arg_GetInt32(Arg(argc, args, 0), 0);
    const int32_t finallyPosition = Arg_GetInt32(Arg(argc, args, 1), 0);
    run->PushTryRecord(catchPosition, finallyPosition);
}

static void F_TryUnhook(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    ExceptionRun* run = Exception_GetCurrentRun();
    if (run != nullptr) run->PopTryRecord();
}

static void F_Throw(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Exception_Throw(Arg(argc, args, 0));
}

static void F_FinishCatch(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Exception_FinishCatch();
}

// "@@finish_finally@@": a still-pending exception goes on unwinding; result receives the
// pending value (a counted copy: the caller releases its result).
static void F_FinishFinally(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    if (!Exception_IsPending()) return;
    Value_Assign(result, Exception_GetPending());
    Exception_Unwind();
}

// ---- Printing and failing -----------------------------------------------------------------------

static void F_Print(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    DebugConsole_Printf("%s", Arg_GetString(Arg(argc, args, 0), 0));
}

static void F_Fail(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Runtime_ErrorText(Arg_GetString(Arg(argc, args, 0), 0));
}

// ---- typeof, delete, instanceof ---------------------------------------------------------------

static void F_TypeOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_Destroy(result);
    Value_MakeString(result, Value_TypeOfName(Arg(argc, args, 0)));
    result->flags = 0;
}

static void F_Delete(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (argc < 1 || args == nullptr) return;
    Value_Destroy(&args[0]);
    Value_MakeUndefined(&args[0]);
    args[0].flags = 0;
}

static void F_InstanceOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const RValue* function = Arg(argc, args, 0);
    const RValue* value = Arg(argc, args, 1);
    if (Value_Kind(value) == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (Value_Kind(function) == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    Value_SetBool(result, false);
    if (Value_Kind(function) != VALUE_OBJECT) {
        Runtime_Error("Trying to look for instances of something which isn't an object");
        return;
    }
    if (function->obj == nullptr) return;
    CScriptRef* method = Value_MethodObject(function);
    if (method == nullptr) {
        Runtime_Error("Trying to find instances of something which isn't a function (2)");
        return;
    }
    if (method->hasInstance == nullptr) {
        Runtime_Error("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int answer = method->hasInstance(method, &args[1]);
    // An exception thrown inside the test is unwinding: pass it on, report nothing.
    if (Exception_IsUnwinding()) return;
    if (answer == 2) {
        Runtime_Error("Left-hand side of instanceof is not an object");
        return;
    }
    Value_SetBool(result, answer == 1);
}

// ---- The unhandled-exception handler ----------------------------------------------------------

static void F_ExceptionUnhandledHandler(RValue* result, QBObjectBase*, QBObjectBase*, int argc,
                                        RValue* args) {
    const RValue* handler = Arg(argc, args, 0);
    LocalValue method;
    if (Value_IsFunctionIndexKind(handler)) {
        const int32_t n = Value_GetInt32(handler);
        if (!InternalFunctions_MakeMethod(&method.value, n)) {
            Runtime_Error("attempting to call invalid function with script index %d", n);
            return;
        }
        handler = &method.value;
    } else if (Value_Kind(handler) != VALUE_UNDEFINED && !JS_IsCallable(handler)) {
        Runtime_Error("argument needs to be callable");
        return;
    }
    Exception_SetUnhandledHandler(handler, result);
}

// ---- Registration ----------------------------------------------------------------------------------

namespace {

// In registration order.
constexpr BuiltinRow kInternalFunctions[] = {
    {"@@NewQVLObject@@", F_NewQVLObject, 0},
    {"@@NewQVLArray@@", F_NewQVLArray, 0},
    {"@@This@@", F_This, 0},
    {"@@Global@@", F_Global, 0},
    {"@@try_hook@@", F_TryHook, 2},
    {"@@try_unhook@@", F_TryUnhook, 0},
    {"@@throw@@", F_Throw, 1},
    {"@@finish_catch@@", F_FinishCatch, 0},
    {"@@finish_finally@@", F_FinishFinally, 0},
    {"$PRINT", F_Print, 1},
    {"$FAIL", F_Fail, 1},
    {"$ERROR", F_Fail, 1},
    {"ERROR", F_Fail, 1},
    {"testFailed", F_Fail, 1},
    {"@@typeof@@", F_TypeOf, 1},
    {"@@new@@", F_New, 1},
    {"@@delete@@", F_Delete, 1},
    {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
    {"@@instanceof@@", F_InstanceOf, 2},
    {"@@Null@@", F_Null, 0},
    {"@@NullObject@@", F_NullObject, 0},
    {"@@Other@@", F_Other, 0},
    {"@@GetInstance@@", F_GetInstance, 1},
    {"@@GlobalScope@@", F_Global, 0},
    {"@@NewObject@@", F_NewObject, 0},
    {"@@NewProperty@@", F_NewProperty, 0},
    {"@@CopyStatic@@", F_CopyStatic, 1},
};

}  // namespace

void InternalFunctions_Register() {
    Function_AddRows(kInternalFunctions);
}
