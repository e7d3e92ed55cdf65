#include "code/object_prototype.h"

#include "code/gc.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/struct_text.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "platform/prefetch.h"

// Member flags of "toString": configurable and writable, not enumerable.
static constexpr uint32_t kHiddenMemberFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

static QBObjectBase* s_defaultPrototype = nullptr;
static QBObjectBase* s_methodPrototype = nullptr;

// The construct hook of native constructor functions: `new` of them gives a plain object
// without calling the function.
static void Function_ConstructPlain(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Object_CreatePlain(result);
}

QBObjectBase* Function_CreateObject(BuiltinHandler handler, int32_t length, bool isConstructor) {
    QBObjectBase* prototype = MethodPrototype_Get();
    RValue made{};
    Value_InitUnset(&made);
    CScriptRef_Make(&made);
    auto* function = static_cast<CScriptRef*>(made.obj);
    function->nativeHandler = handler;
    JS_SetPrototype(function, prototype);
    function->className = "Function";
    function->flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryHooks(function);
    function->hasInstance = JS_HasInstance;
    if (isConstructor) {
        function->flags |= OBJECT_FLAG_CONSTRUCTOR;
        function->construct = Function_ConstructPlain;
    }
    function->AddReal("length", length, 0);
    return function;
}

QBObjectBase* ObjectPrototype_Create() {
    QBObjectBase* prototype = Struct_CreateObject();
    prototype->className = "Object";
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryHooks(prototype);
    prototype->AddObject("toString", Function_CreateObject(Object_ToString, 0, false), kHiddenMemberFlags);
    return prototype;
}

QBObjectBase* ObjectPrototype_Get() {
    if (s_defaultPrototype == nullptr) {
        s_defaultPrototype = ObjectPrototype_Create();
        GCContainer_KeepForRun(s_defaultPrototype);
        GC_AddShutdownHook(ObjectPrototype_Forget);
    }
    return s_defaultPrototype;
}

void ObjectPrototype_Forget() {
    s_defaultPrototype = nullptr;
}

QBObjectBase* MethodPrototype_Get() {
    if (s_methodPrototype == nullptr) {
        QBObjectBase* prototype = Struct_CreateObject();
        prototype->className = "[[Method]]";
        prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
        prototype->getOwnProperty = JS_OrdinaryGetOwnProperty;
        GCContainer_KeepForRun(prototype);
        GC_AddShutdownHook(MethodPrototype_Forget);
        // Kept before its "toString" is made: that function object takes it as prototype.
        s_methodPrototype = prototype;
        prototype->AddObject("toString", Function_CreateObject(Method_ToString, 0, false),
                             kHiddenMemberFlags);
    }
    return s_methodPrototype;
}

void MethodPrototype_Forget() {
    s_methodPrototype = nullptr;
}

// Plain objects are made in runs (a constructor called in a loop), mostly from parked
// objects whose records and member maps went cold while they waited. While one is built,
// this starts loading the parked object three places on, and the member map of the one
// two places on (whose record the previous call brought in): by the time they are handed
// out, the loads are done.
static void Object_PrefetchParked() {
    const QBObjectBase* first = Object_FreeListHead(OBJECT_KIND_PLAIN);
    const QBObjectBase* second = first != nullptr ? first->nextFree : nullptr;
    if (second == nullptr) return;
    if (second->members != nullptr) second->members->Prefetch();
    Prefetch_Record<sizeof(QBObjectBase)>(second->nextFree);
}

void Object_CreatePlain(RValue* out) {
    QBObjectBase* prototype = ObjectPrototype_Get();
    Struct_Create(out);
    QBObjectBase* object = out->obj;
    // A new object cannot be on the default prototype's chain: no cycle test is needed.
    object->SetPrototype(prototype);
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    JS_SetOrdinaryHooks(object);
    Object_PrefetchParked();
}
