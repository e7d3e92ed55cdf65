/*
 * Serves bulk requests from returned cells before turning to the bucket, and takes whole chains
 * back by relinking their ends; list and count change together without a lock.
 */
#include "code/value_cell_pool.h"

#include "platform/bucket.h"

VarPoolFreeList g_VarPoolFreeList;

RValue* VarPool_AllocFromBucket() {
    return static_cast<RValue*>(g_ValueCellPool.Alloc(false));
}

int32_t VarPool_AllocMany(RValue** out, int32_t count) {
    VarPoolFreeList& list = g_VarPoolFreeList;
    int32_t made = 0;
    for (; made < count && list.head != nullptr; ++made) {
        out[made] = static_cast<RValue*>(list.head);
        list.head = VarPool_CellNext(list.head);
        --list.count;
    }
    if (made == count) return made;
    // With 5 cells wanted and 2 listed, made is 2 and the bucket fills out[2] to out[4].
    return made + g_ValueCellPool.AllocMany(reinterpret_cast<void**>(out + made), count - made);
}

void VarPool_PushFreeList(void* head, void* tail, int32_t count) {
    if (head == nullptr || tail == nullptr) return;
    // Must precede the head update, or the chain would link to itself and the old list be lost.
    VarPool_CellNext(tail) = g_VarPoolFreeList.head;
    g_VarPoolFreeList.head = head;
    g_VarPoolFreeList.count += count;
}

size_t VarPool_GetBytes() {
    return g_ValueCellPool.FreeBytes() + static_cast<size_t>(g_VarPoolFreeList.count) * sizeof(RValue);
}

int32_t VarPool_FreeListCount() {
    return g_VarPoolFreeList.count;
}
