#include "support/ds_common.h"

#include <cmath>
#include <new>

#include "code/gc.h"
#include "code/operators.h"
#include "platform/memory_manager.h"
#include "platform/mutex.h"

double DsPrecision = 1e-08;

void DsPrecision_Set(double x) {
    DsPrecision = std::fabs(x);
}

int DsValue_Compare(const RValue* a, const RValue* b) {
    return Value_Compare(a, b, DsPrecision, false);
}

// Made during static initialisation of the first use (thread-safe in C++), so no second
// thread can race to create it.
Mutex* DsMutex_Get() {
    static Mutex holder;
    static Mutex* const made = Mutex_Create(&holder, "DsMutex");
    return made;
}

// How many holds of "DsMutex" this thread has open. The lock itself is taken only by the
// outermost one: a conversion that makes a map or list per JSON object, or a clear that
// destroys nested structures, re-enters it thousands of times while already holding it.
static thread_local int32_t t_dsHolds = 0;

void DsMutex_Lock() {
    if (t_dsHolds == 0) Mutex_Lock(DsMutex_Get());
    ++t_dsHolds;
}

void DsMutex_Unlock() {
    if (--t_dsHolds == 0) Mutex_Unlock(DsMutex_Get());
}

void* DsRecord_Alloc(size_t size) {
    void* block = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void DsRecord_Free(void* block) noexcept {
    MemoryManager::Free(block);
}

void DsValue_Store(RValue* slot, const RValue* value) {
    Value_Copy(slot, value);
}

void DsValue_Return(RValue* result, const RValue* stored) {
    // Copy first: stored may be reachable only through what result held.
    RValue copy;
    Value_Copy(&copy, stored);
    Value_Destroy(result);
    *result = copy;
    result->kind &= ~DS_KIND_TOP_BYTE;
}

DS_GCProxy::DS_GCProxy(int32_t dsKind, void* structure, GCRootMarkFunction mark)
    : GCRootProxy(mark, structure), dsKind_(dsKind) {}

void DS_GCProxy::DetachFromStructure() {
    dsKind_ = DS_KIND_NONE;
    Detach();
}

void DsProxy_Ensure(DS_GCProxy** proxy, int32_t dsKind, void* structure, GCRootMarkFunction mark,
                    const RValue* a, const RValue* b) {
    if (*proxy != nullptr) return;
    const bool managed = (a != nullptr && DsValue_IsManaged(a)) || (b != nullptr && DsValue_IsManaged(b));
    if (managed) *proxy = new DS_GCProxy(dsKind, structure, mark);
}

void DsProxy_DetachBound(DS_GCProxy** proxy) {
    (*proxy)->DetachFromStructure();
    *proxy = nullptr;
}

DsStoreScope::DsStoreScope(DS_GCProxy* proxy) : pushed_(proxy != nullptr) {
    if (pushed_) GCRoot_Push(proxy);
}

DsStoreScope::~DsStoreScope() {
    if (pushed_) GCRoot_Pop(1);
}
