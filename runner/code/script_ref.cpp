#include "code/script_ref.h"

#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/value.h"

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
