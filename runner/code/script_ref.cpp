#include "code/script_ref.h"

#include <unordered_map>

#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/value.h"
#include "script/script.h"

CScriptRef::CScriptRef() : QBObjectBase(0, VALUE_UNSET) {
    Value_InitUndefined(&scope);
    Value_InitUndefined(&boundSelf);
    Object_Register(this, OBJECT_KIND_METHOD);
}

CScriptRef::~CScriptRef() {
    Value_Destroy(&scope);
    Value_Destroy(&boundSelf);
}

bool CScriptRef::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    GC_MarkValue(&scope);
    GC_MarkValue(&boundSelf);
    if (staticObject != nullptr) GC_MarkObject(staticObject, false);
    return true;
}

void CScriptRef::Free(bool keepMap) {
    ClearWeakRefs();
    FreeMembers(keepMap, nullptr);
    Object_Delete(this);
}

void CScriptRef::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    // Shared values are released by the main thread; the destructor then finds none.
    if (GCFreeBatch_MustDefer(&scope)) GCFreeBatch_DeferValue(batch, &scope, nullptr);
    if (GCFreeBatch_MustDefer(&boundSelf)) GCFreeBatch_DeferValue(batch, &boundSelf, nullptr);
    Object_Delete(this);
}

// A new method object bound to self when self is not null (with the write barrier).
static CScriptRef* Method_New(QBObjectBase* self) {
    auto* method = new CScriptRef();
    if (self != nullptr) {
        method->boundSelf.obj = self;
        method->boundSelf.kind = VALUE_OBJECT;
        GC_WriteBarrier(method, self);
    }
    return method;
}

// value := kind object holding method, without releasing value.
static void Value_HoldMethod(RValue* value, CScriptRef* method) {
    value->obj = method;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

void Method_Create(RValue* value, BuiltinHandler handler, QBObjectBase* self) {
    CScriptRef* method = Method_New(self);
    method->nativeHandler = handler;
    Value_Destroy(value);
    Value_HoldMethod(value, method);
}

void Method_Create(RValue* value, std::nullptr_t, QBObjectBase* self) {
    CScriptRef* method = Method_New(self);
    Value_Destroy(value);
    Value_HoldMethod(value, method);
}

// ---- Methods over compiled functions ------------------------------------------------------

namespace {

// What the last search for a function found: a script index (checked on use, since the
// table can be rebuilt), or -1 with the table's size at the time of the search.
struct ScriptLookup {
    int32_t index = -1;
    int32_t scriptCount = 0;
};

std::unordered_map<CompiledFunction, ScriptLookup>& ScriptsByFunction() {
    static std::unordered_map<CompiledFunction, ScriptLookup> map;
    return map;
}

// True when script index runs function.
bool Script_Runs(int32_t index, CompiledFunction function) {
    const CScript* script = Script_GetByIndex(index);
    return script != nullptr && script->compiled != nullptr && script->compiled->function == function;
}

}  // namespace

// The first script (lowest index) whose compiled entry runs function, or -1.
static int32_t Script_SearchByFunction(CompiledFunction function) {
    const int32_t count = Script_GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (Script_Runs(i, function)) return i;
    return -1;
}

// The script that runs function, or null; each function is searched for once while the
// table stays the same.
static CScript* Script_ForFunction(CompiledFunction function) {
    auto [it, added] = ScriptsByFunction().try_emplace(function);
    ScriptLookup& lookup = it->second;
    const bool stale =
        lookup.index >= 0 ? !Script_Runs(lookup.index, function) : lookup.scriptCount != Script_GetCount();
    if (added || stale) {
        lookup.index = Script_SearchByFunction(function);
        lookup.scriptCount = Script_GetCount();
    }
    return lookup.index >= 0 ? Script_GetByIndex(lookup.index) : nullptr;
}

// method runs script: its constructor flag and static object.
static void Method_BindScript(CScriptRef* method, CScript* script) {
    method->script = script;
    if (script->IsConstructor()) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    method->staticObject = Script_MakeStaticObject(script);
    GC_WriteBarrier(method, method->staticObject);
}

void Value_InitMethod(RValue* value, CompiledFunction function, QBObjectBase* self) {
    CScriptRef* method = Method_New(self);
    method->compiledFunction = function;
    if (function != nullptr) {
        if (CScript* script = Script_ForFunction(function)) Method_BindScript(method, script);
    }
    Value_HoldMethod(value, method);
}

void Method_Create(RValue* value, CompiledFunction function, QBObjectBase* self) {
    RValue made;
    Value_InitMethod(&made, function, self);
    Value_Destroy(value);
    *value = made;
}

void CScriptRef_Make(RValue* value) {
    auto* method = new CScriptRef();
    Value_Destroy(value);
    value->obj = method;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

bool Object_IsScriptRef(const QBObjectBase* object) {
    return object != nullptr && object->objectKind == OBJECT_KIND_METHOD;
}

bool JS_IsCallable(const RValue* value) {
    return value != nullptr && Value_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->objectKind == OBJECT_KIND_METHOD;
}
