/*
 * Resizes, releases and blanks raw RValue blocks, leaving it to the caller to track how many slots
 * are in use.
 */
#include "support/ds_slots.h"

#include "support/ds_common.h"

bool DsSlots_Resize(RValue** slots, int32_t* capacity, int32_t wanted) {
    void* grown = Code_Realloc(*slots, static_cast<size_t>(wanted) * sizeof(RValue));
    // A null block for zero wanted slots counts as success.
    if (grown == nullptr && wanted > 0) return false;
    *slots = static_cast<RValue*>(grown);
    *capacity = wanted;
    return true;
}

void DsSlots_Release(RValue* slots, int32_t n) {
    for (int32_t i = 0; i < n; ++i) DsValue_Release(&slots[i]);
}

void DsSlot_SetRealZero(RValue* slot) {
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_NUMBER;
}
