// The value slots of the stack, queue and priority queue: memory-manager blocks of RValue
// that grow in steps, are released slot by slot, and hand a value out by moving it.
#pragma once

#include <cstdint>

#include "code/value.h"

// Resizes *slots to wanted slots (growth reads as real 0) and sets *capacity; false, both
// untouched, when the memory cannot be had.
bool DsSlots_Resize(RValue** slots, int32_t* capacity, int32_t wanted);
// Releases the first n slots (each left undefined).
void DsSlots_Release(RValue* slots, int32_t n);
// Leaves a slot whose value was moved out holding real 0 and no reference.
void DsSlot_SetRealZero(RValue* slot);
