/*
 * Ties an object callback's lifetime to its time source. StoreCallback wraps the object in a proxy
 * and keeps that proxy, and the collector's marking passes through it to the callback. The keep
 * and release pair also serves the cloned argument array, which needs no proxy.
 */
#include "timesource/callback_proxy.h"

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object_container.h"
#include "code/value.h"

TSCallback_GCProxy::TSCallback_GCProxy(QBObjectBase* held) : QBObjectBase(0, VALUE_UNSET), held_(held) {
    Object_Register(this, OBJECT_KIND_CONTAINER);
    GC_WriteBarrier(this, held_);
}

TSCallback_GCProxy::~TSCallback_GCProxy() = default;

bool TSCallback_GCProxy::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    if (held_ != nullptr) GC_MarkObject(held_, false);
    return true;
}

void TSCallback_GCProxy::Free(bool keepMap) {
    // held_ is left alone here and in ThreadFree: the proxy refers to the callback without owning
    // it.
    QBObjectBase::Free(keepMap);
    Object_Delete(this);
}

void TSCallback_GCProxy::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

void TimeSource_KeepObject(QBObjectBase* object) {
    GCContainer_KeepForRun(object);
}

void TimeSource_ReleaseObject(QBObjectBase* object) {
    if (object == nullptr) return;
    // Kept by whichever holder existed when it was kept: leave both.
    GCContainer_Remove(object);
    GCRoots_Unregister(object);
}
