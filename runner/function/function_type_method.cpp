// method, method_get_index, method_get_self and method_call, with Method_GetIndex and the
// per-index cache of unbound methods.
#include <algorithm>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/compiled_call.h"
#include "code/gc.h"
#include "code/object_container.h"
#include "code/object_prototype.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_callable.h"
#include "code/variable_targets.h"
#include "function/function_registry.h"
#include "function/function_string_support.h"
#include "function/function_type.h"
#include "function/function_type_handlers.h"
#include "function/function_type_method_cache.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "script/script.h"

namespace {

// The context id that binds nothing.
constexpr int32_t kNoContextId = -16;
// Bit 24 of a function index: it names no function here.
constexpr int32_t kNotAFunctionBit = 0x1000000;

// result := kind object holding object (null allowed).
void SetObjectResult(RValue* result, QBObjectBase* object) {
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// What a method's context id binds, by the instance-selection rules; null for none. Unlike
// a plain lookup, an instance id binds only an active instance: a deactivated one is not
// found.
QBObjectBase* ResolveContextId(int32_t id, QBObjectBase* self, QBObjectBase* other) {
    if (id >= TARGET_FIRST_INSTANCE_ID) {
        CInstance* instance = Instance_FindById(id);
        return Instance_IsActive(instance) ? instance : nullptr;
    }
    return Object_FirstSelected(id, self, other);
}

// A new method running script, bound to self when self is not null.
QBObjectBase* NewScriptMethod(CScript* script, QBObjectBase* self) {
    RValue made{};
    Value_InitUnset(&made);
    CScriptRef_Make(&made);
    auto* method = static_cast<CScriptRef*>(made.obj);
    method->className = "method";
    method->SetPrototype(Method_GetPrototype());
    method->script = script;
    method->compiledFunction = script->compiled != nullptr ? script->compiled->function : nullptr;
    method->staticObject = Script_MakeStaticObject(script);
    GC_WriteBarrier(method, method->staticObject);
    if (script->IsConstructor()) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    if (self != nullptr) {
        method->boundSelf.obj = self;
        method->boundSelf.flags = 0;
        method->boundSelf.kind = VALUE_OBJECT;
        GC_WriteBarrier(method, self);
    }
    return method;
}

// The script a function index names: by code index below 100000, else by script index.
CScript* ScriptForIndex(int32_t index) {
    if (index >= FUNCTION_ID_SCRIPT_BASE) return Script_GetByIndex(index - FUNCTION_ID_SCRIPT_BASE);
    return Script_FindByCodeIndex(index);
}

// method() from a function index (steps 3, 4 and 6).
void MethodFromIndex(RValue* result, int32_t index, QBObjectBase* bound, bool unbound) {
    if (unbound) {
        if (QBObjectBase* cached = MethodCache_Find(index)) {
            SetObjectResult(result, cached);
            return;
        }
    }
    if (index == -1 || (index & kNotAFunctionBit) != 0) return;
    if ((index & 0xFFFFFF) < Function_GetCount()) {
        const BuiltinFunction* entry = Function_GetEntry(index & 0xFFFFFF);
        auto* function =
            static_cast<CScriptRef*>(Function_CreateObject(entry->handler, entry->argumentCount, false));
        if (bound != nullptr) {
            function->boundSelf.obj = bound;
            function->boundSelf.flags = 0;
            function->boundSelf.kind = VALUE_OBJECT;
            GC_WriteBarrier(function, bound);
        }
        SetObjectResult(result, function);
        return;
    }
    CScript* script = ScriptForIndex(index);
    if (script == nullptr) {
        SetObjectResult(result, nullptr);
        return;
    }
    QBObjectBase* method = NewScriptMethod(script, bound);
    SetObjectResult(result, method);
    if (unbound) {
        // The collector frees the cached methods at its shutdown: the cache forgets them then.
        static bool hookAdded = false;
        if (!hookAdded) {
            GC_AddShutdownHook(MethodCache_Clear);
            hookAdded = true;
        }
        GCContainer_KeepForRun(method);
        MethodCache_Insert(index, method);
    }
}

// The bound self of a callable value's method, or null.
QBObjectBase* BoundSelfOf(const RValue* value) {
    if (!JS_IsCallable(value)) return nullptr;
    const auto* method = static_cast<const CScriptRef*>(value->obj);
    return Value_Kind(&method->boundSelf) == VALUE_OBJECT ? method->boundSelf.obj : nullptr;
}

}  // namespace

QBObjectBase* Method_GetPrototype() {
    return MethodPrototype_Get();
}

void TypeFunctions_ClearMethodCache() {
    MethodCache_Clear();
}

int32_t Method_GetIndex(QBObjectBase* object) {
    if (object == nullptr || object->objectKind != OBJECT_KIND_METHOD) return -1;
    const auto* method = static_cast<const CScriptRef*>(object);
    if (method->script != nullptr || method->compiledFunction != nullptr) {
        for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
            const CScript* script = Script_GetByIndex(i);
            if (script == nullptr) continue;
            const bool runsIt = script == method->script ||
                                (method->compiledFunction != nullptr && script->compiled != nullptr &&
                                 script->compiled->function == method->compiledFunction);
            if (runsIt) return i + FUNCTION_ID_SCRIPT_BASE;
        }
        return -1;
    }
    for (int32_t i = Function_GetCount() - 1; i >= 0; --i) {
        if (method->nativeHandler != nullptr && Function_GetEntry(i)->handler == method->nativeHandler)
            return i;
    }
    return -1;
}

void F_Method(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    if (args == nullptr || argc < 2) return;
    // Step 1: the context.
    QBObjectBase* bound = nullptr;
    const RValue* context = &args[0];
    if (Value_Kind(context) == VALUE_OBJECT) {
        bound = context->obj;
    } else if (Value_Kind(context) != VALUE_UNDEFINED) {
        const int32_t id = Arg_GetInt32(args, 0);
        if (id != kNoContextId) {
            bound = ResolveContextId(id, self, other);
            if (bound == nullptr) {
                Runtime_Error("Unable to find instance for id %d", id);
                return;
            }
        }
    }
    // Step 2: a method value given as the function.
    const RValue* function = &args[1];
    if (Value_Kind(function) == VALUE_OBJECT) {
        if (!JS_IsCallable(function)) return;
        auto* method = static_cast<CScriptRef*>(function->obj);
        CScript* script = method->script;
        if (script == nullptr && method->compiledFunction != nullptr)
            script = Script_FindByFunction(method->compiledFunction);
        if (script == nullptr) {
            // A built-in's function object is handed back as it is, not rebound.
            SetObjectResult(result, method);
            return;
        }
        SetObjectResult(result, NewScriptMethod(script, bound));
        return;
    }
    MethodFromIndex(result, Arg_GetInt32(args, 1), bound, bound == nullptr);
}

void F_MethodGetIndex(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc < 1 || !Value_IsCallable(&args[0])) return;
    if (JS_IsCallable(&args[0])) {
        StringResult_SetReal(result, Method_GetIndex(args[0].obj));
    } else {
        StringResult_SetReal(result, Value_AsInt32(&args[0]));
    }
}

void F_MethodGetSelf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc < 1) return;
    QBObjectBase* bound = BoundSelfOf(&args[0]);
    if (bound == nullptr) return;
    if (bound->objectKind == OBJECT_KIND_INSTANCE) {
        StringResult_SetReal(result, static_cast<CInstance*>(bound)->id);
    } else {
        Value_Destroy(result);
        result->obj = bound;
        result->flags = 0;
        result->kind = VALUE_OBJECT;
    }
}

// The array elements method_call passes: from start, count of them stepping forward or
// backward; indices outside the array are never named.
static void CallWindow(int32_t length, int32_t offset, int32_t count, int32_t* first, int32_t* n, int* step) {
    int64_t start = offset < 0 ? static_cast<int64_t>(offset) + length : offset;
    start = std::min<int64_t>(start, length);
    if (count < 0) {
        const int64_t magnitude = -static_cast<int64_t>(count);
        int64_t visits = magnitude > start ? start + 1 : magnitude;
        // A start at the end (or before the first element) names nothing that exists there.
        if (start >= length) {
            visits -= start - (length - 1);
            start = length - 1;
        }
        if (start < 0) visits = 0;
        *first = static_cast<int32_t>(start);
        *n = static_cast<int32_t>(std::max<int64_t>(visits, 0));
        *step = -1;
        return;
    }
    if (start < 0) start = 0;
    *first = static_cast<int32_t>(start);
    *n = static_cast<int32_t>(std::min<int64_t>(count, length - start));
    *step = 1;
}

void F_MethodCall(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    if (args == nullptr || argc < 2) return;
    if (Value_Kind(&args[1]) != VALUE_ARRAY) {
        Runtime_Error("method_call : argument 1 must be an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[1].arr;
    const int32_t length = array != nullptr ? array->length : 0;
    const int32_t offset = argc > 2 ? Arg_GetInt32(args, 2) : 0;
    const int32_t count = argc > 3 ? Arg_GetInt32(args, 3) : length;
    int32_t first = 0, n = 0;
    int step = 1;
    CallWindow(length, offset, count, &first, &n, &step);
    // The arguments are copies: the callee may resize the array, which would move its
    // elements from under references into it.
    std::vector<RValue> values(static_cast<size_t>(std::max(n, 0)));
    for (int32_t k = 0; k < n; ++k)
        Value_Copy(&values[static_cast<size_t>(k)], &array->elements[first + k * step]);
    struct Release {
        std::vector<RValue>& values;
        ~Release() {
            for (RValue& v : values) Value_Destroy(&v);
        }
    } release{values};
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    Method_CallValue(self, other, result, n, &args[0], pointers.empty() ? nullptr : pointers.data());
}
