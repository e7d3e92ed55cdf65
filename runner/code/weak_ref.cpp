#include "code/weak_ref.h"

#include "code/gc.h"
#include "code/property.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"

// Getter of the "ref" property: the target as an object value, or undefined once the
// target is gone. self is the weak reference (the property's target).
static void WeakRef_GetRef(RValue* result, QBObjectBase* self, QBObjectBase* /*other*/, int argc,
                           RValue* args) {
    if (argc >= 1 && args != nullptr && Value_Kind(&args[0]) == VALUE_INT64 && args[0].i64 != INT32_MIN)
        Runtime_Error("trying to index a property which is not an array");
    CWeakRef* ref = dynamic_cast<CWeakRef*>(self);
    QBObjectBase* target = ref != nullptr ? ref->GetTarget() : nullptr;
    Value_Destroy(result);
    result->flags = 0;
    if (target == nullptr) {
        result->i64 = 0;
        result->kind = VALUE_UNDEFINED;
        return;
    }
    result->obj = target;
    result->kind = VALUE_OBJECT;
    GC_WriteBarrier(GCRoot_Top(), target);
}

CWeakRef::CWeakRef() : QBObjectBase(0, VALUE_UNSET) {
    Object_Register(this, OBJECT_KIND_WEAKREF);
    RValue self{};
    self.obj = this;
    self.kind = VALUE_OBJECT;
    Object_InitPlainStruct(&self);
    className = "WeakRef";
    if ((flags & OBJECT_FLAG_EXTENSIBLE) != 0)
        AddObject("ref", Property_Create(this, WeakRef_GetRef, nullptr), 0);
}

CWeakRef::~CWeakRef() {
    if (target_ != nullptr) target_->RemoveWeakRef(this);
    target_ = nullptr;
}

void CWeakRef::Free(bool keepMap) {
    ClearWeakRefs();
    FreeMembers(keepMap, nullptr);
    Object_Delete(this);
}

void CWeakRef::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    // The sweep already unlinked the reference from its target on the main thread.
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

void CWeakRef::ClearWeakRefs() {
    if (target_ != nullptr) target_->RemoveWeakRef(this);
    target_ = nullptr;
    QBObjectBase::ClearWeakRefs();
}

QBObjectBase* CWeakRef::GetTarget() const {
    return target_ != nullptr && !GC_IsCondemned(target_) ? target_ : nullptr;
}

void CWeakRef::SetTarget(QBObjectBase* newTarget) {
    if (newTarget == target_) return;
    if (target_ != nullptr) target_->RemoveWeakRef(this);
    target_ = nullptr;
    // The target's list is what nulls the reference when the target dies, so the two
    // are set together: a target that cannot list the reference is not taken.
    if (newTarget != nullptr && newTarget->AddWeakRef(this)) target_ = newTarget;
}

CWeakRef* WeakRef_Create(QBObjectBase* target) {
    auto* ref = new CWeakRef();
    ref->SetTarget(target);
    return ref;
}
