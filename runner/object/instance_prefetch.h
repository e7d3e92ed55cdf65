// Read-ahead for the walks over a room's active list. The list is linked, so a walk only
// learns where the next instance is once it has loaded the current one, and each instance
// of a room bigger than the cache costs a full memory round trip. But instances come from
// the instance slab (object/instance_slab.h) one slot after another in creation order, the
// order of the active list: the instance a few places ahead in the walk is most likely a
// few slots ahead in memory, so the walk asks for that slot's hot fields early. When the
// guess is wrong (a slot reused out of order, the end of a chunk) the request is merely
// wasted: a prefetch never faults, and the address is computed as a number, never formed
// as a pointer.
#pragma once

#include <cstdint>

#include "object/instance.h"
#include "object/instance_slab.h"

// The distance of a slot from the next, as the instance slab makes it.
constexpr uintptr_t kInstanceSlotStride = SlotSlab_SpreadSlotBytes(sizeof(CInstance));
// How many slots ahead a walk reads: far enough that a memory round trip (a few hundred
// nanoseconds) is covered by the work on the instances in between.
constexpr uintptr_t kInstanceReadAhead = 8;

// Asks for the line of walk fields (next to instanceFlags, the first line of the instance's
// fields) of the slot kInstanceReadAhead slots after instance.
inline void Instance_PrefetchAhead(const CInstance* instance) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(instance);
    const uintptr_t walk = reinterpret_cast<uintptr_t>(&instance->next) - base;
    __builtin_prefetch(reinterpret_cast<const void*>(base + kInstanceReadAhead * kInstanceSlotStride + walk));
}
