#include "code/value_cell_pool.h"

#include "code/gc_free_batch.h"
#include "code/value.h"
#include "platform/bucket.h"

// The pool's own free list of returned cells, linked through their first word. Only
// the main thread touches it; the collector thread builds its batch's list instead.
static void* s_freeHead = nullptr;
static int32_t s_freeCount = 0;

// The link word of a cell on a list.
static void*& Cell_Next(void* cell) {
    return *static_cast<void**>(cell);
}

RValue* VarPool_Alloc() {
    if (s_freeHead != nullptr) {
        void* cell = s_freeHead;
        s_freeHead = Cell_Next(cell);
        --s_freeCount;
        return static_cast<RValue*>(cell);
    }
    return static_cast<RValue*>(g_ValueCellPool.Alloc(false));
}

void VarPool_Free(RValue* cell, GCFreeBatch* batch) {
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
    Cell_Next(cell) = s_freeHead;
    s_freeHead = cell;
    ++s_freeCount;
}

void VarPool_PushFreeList(void* head, void* tail, int32_t count) {
    if (head == nullptr || tail == nullptr) return;
    Cell_Next(tail) = s_freeHead;
    s_freeHead = head;
    s_freeCount += count;
}

size_t VarPool_GetBytes() {
    return g_ValueCellPool.FreeBytes() + static_cast<size_t>(s_freeCount) * sizeof(RValue);
}

int32_t VarPool_FreeListCount() {
    return s_freeCount;
}
