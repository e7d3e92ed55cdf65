// The value-cell pool: 16-byte cells that hold the members of member maps. Returned
// cells go on a free list (main thread) and are reused; the pool refills from the
// untracked cell bucket and never gives cells back to the bucket's blocks.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
struct GCFreeBatch;

// A cell (contents unspecified), from the free list or else the bucket; null when out of memory.
RValue* VarPool_Alloc();
// Releases the cell's value and gives the cell back. Main thread (no batch): the value is
// released and the cell goes onto the pool's free list. Collector thread (batch): a
// string, array or owned pointer is deferred to the main thread with its cell; any other
// value is dropped and the cell joins the batch's cell list. Null is ignored.
void VarPool_Free(RValue* cell, GCFreeBatch* batch);
// Puts a chain of cells linked through their first word (head..tail, count cells) in
// front of the pool's free list (main thread).
void VarPool_PushFreeList(void* head, void* tail, int32_t count);
// Bytes held free by the pool: (cells free in the bucket + cells on the free list) x 16.
size_t VarPool_GetBytes();
// Cells on the pool's free list.
int32_t VarPool_FreeListCount();
