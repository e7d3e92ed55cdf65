// What every data structure (list, map, grid, stack, queue, priority queue) shares: the
// kind numbers, how a value is held inside a structure (a whole value with its own
// reference, marks travelling in the upper bits of the kind word), the comparison
// tolerance, the lock "DsMutex", and the collector proxy that keeps the managed values of
// a structure alive while no managed holder refers to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/gc_roots.h"
#include "code/value.h"

struct Mutex;

// The kind numbers of the structures (index tables, proxies, ds_exists).
enum DsKind : int32_t {
    DS_KIND_NONE = -1,  // a detached proxy
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// Marks in the kind word of a list entry or map value: the number is the index of a
// nested list (bit 30) or map (bit 31), destroyed with the structure that holds it.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_BITS = DS_MARK_LIST | DS_MARK_MAP;
// The top byte of a kind word: cleared whenever a stored value is handed to a script.
constexpr uint32_t DS_KIND_TOP_BYTE = 0xFF000000u;

// ---- Tolerance -------------------------------------------------------------------------

// The tolerance of every comparison inside the data structures; 1e-08 at start.
extern double DsPrecision;
// DsPrecision := |x| (ds_set_precision).
void DsPrecision_Set(double x);
// Value_Compare(a, b, DsPrecision) in equality mode: 0 means equal.
int DsValue_Compare(const RValue* a, const RValue* b);

// ---- The lock "DsMutex" -----------------------------------------------------------------

// The holder of "DsMutex"; the lock is made before the first caller can use it, so two
// threads locking it first can never make two locks.
Mutex* DsMutex_Get();
// Locks and unlocks "DsMutex" (re-entrant on the holding thread).
void DsMutex_Lock();
void DsMutex_Unlock();

// Holds "DsMutex" for a scope (released also when a script error unwinds through it).
class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

// ---- Records -----------------------------------------------------------------------------

// A block of the engine allocator for a structure record whose constructor writes every
// field it later reads: not cleared (std::bad_alloc when there is none).
void* DsRecord_Alloc(size_t size);
// Gives such a block back.
void DsRecord_Free(void* block) noexcept;

// ---- Stored values ------------------------------------------------------------------------

// True for the kinds the collector must see: array, object and accessor. (Inline: every
// store into a structure asks, and almost every answer is no.)
inline bool DsValue_IsManaged(const RValue* value) {
    constexpr uint32_t kManagedKinds = (1u << VALUE_ARRAY) | (1u << VALUE_OBJECT) | (1u << VALUE_ACCESSOR);
    const uint32_t kind = value->kind & VALUE_KIND_MASK;
    return kind <= VALUE_ACCESSOR && ((1u << kind) & kManagedKinds) != 0;
}
// Copy-constructs slot (which holds no reference) from value: the whole kind word and the
// flags, the reference of a counted kind taken.
void DsValue_Store(RValue* slot, const RValue* value);
// Releases slot when its kind is counted and leaves it undefined (kind 5, payload 0, flags 0).
inline void DsValue_Release(RValue* slot) {
    Value_Destroy(slot);
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNDEFINED;
}
// Copies a stored value to a script: result released, a counted copy made, marks removed.
void DsValue_Return(RValue* result, const RValue* stored);

// ---- The collector proxy --------------------------------------------------------------------

// The managed object that makes the collector see what a structure holds. It is a root of
// every collection step while it is bound (code/gc_roots.h), and marks the structure's
// live values through the structure's own mark function.
class DS_GCProxy : public GCRootProxy {
public:
    DS_GCProxy(int32_t dsKind, void* structure, GCRootMarkFunction mark);

    // The structure is cleared or destroyed: kind -1, no longer a root; the collector frees
    // the proxy once nothing refers to it.
    void DetachFromStructure();
    // The kind of the bound structure, -1 once detached.
    int32_t DsKindOf() const { return dsKind_; }

private:
    int32_t dsKind_;
};

// Binds a new proxy to structure when *proxy is null and a or b (may be null) is managed.
void DsProxy_Ensure(DS_GCProxy** proxy, int32_t dsKind, void* structure, GCRootMarkFunction mark,
                    const RValue* a, const RValue* b = nullptr);
// Detaches the proxy *proxy (not null) and nulls the structure's pointer.
void DsProxy_DetachBound(DS_GCProxy** proxy);
// Detaches *proxy (when there is one) and nulls the structure's pointer. (Inline: most
// structures never have a proxy, and every clear and destruction asks.)
inline void DsProxy_Detach(DS_GCProxy** proxy) {
    if (*proxy != nullptr) DsProxy_DetachBound(proxy);
}

// Keeps the proxy on the collector's holder stack while values are stored (nothing for null).
class DsStoreScope {
public:
    explicit DsStoreScope(DS_GCProxy* proxy);
    ~DsStoreScope();
    DsStoreScope(const DsStoreScope&) = delete;
    DsStoreScope& operator=(const DsStoreScope&) = delete;

private:
    bool pushed_;
};
