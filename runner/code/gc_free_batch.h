// The free batch: what the collector thread leaves for the main thread when it frees a
// batch of dead objects. String and array releases touch counts that only the main
// thread may change, and the free lists of objects and value cells belong to the main
// thread, so the thread only records them here; GC_ProcessFreedBatch finishes them.
//
// The thread fills the batch while a batch is out; the main thread reads it only after
// the thread has counted the batch as freed. Nothing else touches it.
#pragma once

#include <cstdint>
#include <vector>

#include "code/gc.h"
#include "code/value.h"
#include "code/var_hash_map.h"

// A value whose release must happen on the main thread. The value is copied, because
// the storage it came from (a slot array, an array's elements) may be freed before the
// main thread gets to it.
struct GCDeferredValue {
    RValue value;
};

// Released objects of one kind waiting to be parked on the kind's free list, linked
// through their next-free / previous-free fields, newest first.
struct GCKindBatchList {
    QBObjectBase* head = nullptr;
    QBObjectBase* tail = nullptr;
    int32_t count = 0;
};

struct GCFreeBatch {
    // Set while the main thread frees through the batch (the collector thread is off):
    // values that would be deferred to the main thread are released at once instead.
    bool releaseAtOnce = false;
    int64_t releasedAtOnce = 0;  // values so released, for the step's account of its work
    // Value cells to give back to the value-cell pool, linked through their first word.
    void* cellHead = nullptr;
    void* cellTail = nullptr;
    int32_t cellCount = 0;
    // Releases of strings, arrays and owned pointers, done by the main thread, last first.
    std::vector<GCDeferredValue> deferred;
    // Arrays freed in this batch. They are deleted only once every batch of the same
    // collection has been finished by the main thread, whose deferred releases may still
    // name them (a dead struct holding a dead array may sit in a later batch).
    std::vector<QBObjectBase*> arrays;
    // Kinds 0, 2 and 4 are parked instead of deleted.
    GCKindBatchList kinds[GC_OBJECT_KIND_COUNT];
    // Member maps of the spare capacity, emptied, for the main thread's spare maps (at most
    // as many as that list holds): instances made and destroyed every frame are freed on the
    // collector thread, and without these the spares never refilled.
    std::vector<VarHashMap*> maps;

    GCFreeBatch() = default;
    GCFreeBatch(const GCFreeBatch&) = delete;
    GCFreeBatch& operator=(const GCFreeBatch&) = delete;
    // Maps nobody took are deleted.
    ~GCFreeBatch() {
        for (VarHashMap* map : maps) VarHashMap_Destroy(map);
    }
};

// True when the batch takes the emptied map of a dead object for the spare maps.
inline bool GCFreeBatch_TakesMap(const GCFreeBatch* batch, const VarHashMap* map) {
    return map->capacity == kVarHashMapSpareCapacity &&
           batch->maps.size() < static_cast<size_t>(kVarHashMapMaxSpares);
}

// True when releasing v must wait for the main thread: strings, arrays and owned
// pointers (whose destructors may touch engine state).
inline bool GCFreeBatch_MustDefer(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    return kind == VALUE_STRING || kind == VALUE_ARRAY ||
           (kind == VALUE_PTR && (v->flags & VALUE_FLAG_OWNED) != 0);
}

// Adds a value cell to the batch's cell list (its first word becomes the link).
inline void GCFreeBatch_AddCell(GCFreeBatch* batch, void* cell) {
    *static_cast<void**>(cell) = nullptr;
    if (batch->cellTail == nullptr) {
        batch->cellHead = cell;
    } else {
        *static_cast<void**>(batch->cellTail) = cell;
    }
    batch->cellTail = cell;
    ++batch->cellCount;
}

// Records v for release by the main thread (or, with releaseAtOnce, releases it now) and
// leaves v undefined. When cell is not null it is the pool cell v lives in: it joins the
// cell list at once (v is copied).
inline void GCFreeBatch_DeferValue(GCFreeBatch* batch, RValue* v, void* cell) {
    if (batch->releaseAtOnce) {
        Value_Free(v);
        ++batch->releasedAtOnce;
    } else {
        batch->deferred.push_back(GCDeferredValue{*v});
    }
    Value_InitUndefined(v);
    if (cell != nullptr) GCFreeBatch_AddCell(batch, cell);
}

// Queues an array object for deletion when the next batch starts.
inline void GCFreeBatch_AddArray(GCFreeBatch* batch, QBObjectBase* array) {
    batch->arrays.push_back(array);
}

// Puts a released object of kind 0, 2 or 4 at the head of its kind's batch list; other
// kinds (and out-of-range kinds) are refused with false and stay the caller's.
bool GCFreeBatch_ParkObject(GCFreeBatch* batch, QBObjectBase* object);
