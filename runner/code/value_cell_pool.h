// The value-cell pool: 16-byte cells that hold the members of member maps. Returned
// cells go on a free list (main thread) and are reused; the pool refills from the
// untracked cell bucket and never gives cells back to the bucket's blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/gc_free_batch.h"
#include "code/value.h"
#include "code/var_hash_map.h"

// A cell (contents unspecified), from the free list or else the bucket; null when out of memory.
inline RValue* VarPool_Alloc();
// Up to count cells (contents unspecified) into out: from the free list, the rest from the
// bucket in one go. The number given, short only when out of memory.
int32_t VarPool_AllocMany(RValue** out, int32_t count);
// Releases the cell's value and gives the cell back. Main thread (no batch): the value is
// released and the cell goes onto the pool's free list. Collector thread (batch): a
// string, array or owned pointer is deferred to the main thread with its cell; any other
// value is dropped and the cell joins the batch's cell list. Null is ignored.
inline void VarPool_Free(RValue* cell, GCFreeBatch* batch);
// Frees a cell that map holds or held: VarPool_Free, except for a cell the map lent itself
// (VarHashMap::LendsCell), which goes with the map, so only its value is released: at once
// on the main thread; on the collector thread a string, array or owned pointer is
// deferred to the main thread as a copy (the map may be gone by then) and any other value
// is dropped. Null is ignored.
inline void VarPool_FreeMemberCell(const VarHashMap* map, RValue* cell, GCFreeBatch* batch);
// Puts a chain of cells linked through their first word (head..tail, count cells) in
// front of the pool's free list (main thread).
void VarPool_PushFreeList(void* head, void* tail, int32_t count);
// Bytes held free by the pool: (cells free in the bucket + cells on the free list) x 16.
size_t VarPool_GetBytes();
// Cells on the pool's free list.
int32_t VarPool_FreeListCount();

// ---- Inline definitions ---------------------------------------------------------------------
// Every member a struct gets takes a cell and every member freed gives one back: the
// common paths are inline, the rest stays in the source.

// The pool's own free list of returned cells, linked through their first word. Only the
// main thread touches it; the collector thread builds its batch's list instead.
struct VarPoolFreeList {
    void* head = nullptr;
    int32_t count = 0;
};
extern VarPoolFreeList g_VarPoolFreeList;

// A cell from the bucket (the free list is empty); null when out of memory.
RValue* VarPool_AllocFromBucket();

// The link word of a cell on a list.
inline void*& VarPool_CellNext(void* cell) {
    return *static_cast<void**>(cell);
}

inline RValue* VarPool_Alloc() {
    VarPoolFreeList& list = g_VarPoolFreeList;
    void* cell = list.head;
    if (cell == nullptr) return VarPool_AllocFromBucket();
    list.head = VarPool_CellNext(cell);
    --list.count;
    return static_cast<RValue*>(cell);
}

inline void VarPool_Free(RValue* cell, GCFreeBatch* batch) {
    if (cell == nullptr) return;
    if (batch != nullptr) {
        if (GCFreeBatch_MustDefer(cell)) {
            GCFreeBatch_DeferValue(batch, cell, cell);
        } else {
            GCFreeBatch_AddCell(batch, cell);
        }
        return;
    }
    Value_Free(cell);
    VarPoolFreeList& list = g_VarPoolFreeList;
    VarPool_CellNext(cell) = list.head;
    list.head = cell;
    ++list.count;
}

inline void VarPool_FreeMemberCell(const VarHashMap* map, RValue* cell, GCFreeBatch* batch) {
    if (cell == nullptr) return;
    if (!map->LendsCell(cell)) {
        VarPool_Free(cell, batch);
        return;
    }
    if (batch == nullptr) {
        Value_Free(cell);
    } else if (GCFreeBatch_MustDefer(cell)) {
        GCFreeBatch_DeferValue(batch, cell, nullptr);
    }
}
