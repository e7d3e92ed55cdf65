#include "code/script_ref.h"

#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/value.h"

// Keeps the holder stack balanced when a handler raises a script error.
struct HolderScope {
    explicit HolderScope(QBObjectBase* holder) { GCRoot_Push(holder); }
    ~HolderScope() { GCRoot_Pop(1); }
    HolderScope(const HolderScope&) = delete;
    HolderScope& operator=(const HolderScope&) = delete;
};

// value := undefined, without releasing (fresh storage).
static void Value_InitUndefined(RValue* v) {
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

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

void Method_Create(RValue* value, BuiltinHandler handler, QBObjectBase* self) {
    auto* method = new CScriptRef();
    method->nativeHandler = handler;
    if (self != nullptr) {
        method->boundSelf.obj = self;
        method->boundSelf.kind = VALUE_OBJECT;
        GC_WriteBarrier(method, self);
    }
    Value_Destroy(value);
    value->obj = method;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

bool JS_IsCallable(const RValue* value) {
    return value != nullptr && Value_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->objectKind == OBJECT_KIND_METHOD;
}

int Callback_Invoke(QBObjectBase* self, QBObjectBase* other, RValue* result, const RValue* value, int argc,
                    RValue* args) {
    if (!JS_IsCallable(value)) return 1;
    auto* method = static_cast<CScriptRef*>(value->obj);
    if (Value_Kind(&method->boundSelf) == VALUE_OBJECT && method->boundSelf.obj != nullptr)
        self = method->boundSelf.obj;
    // result is left as the caller gave it: a handler that writes nothing leaves it so.
    if (method->nativeHandler != nullptr) {
        HolderScope holder(self);
        method->nativeHandler(result, self, other, argc, args);
    }
    return 0;
}

int Callback_InvokeSelf(QBObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args) {
    return Callback_Invoke(self, self, result, value, argc, args);
}
