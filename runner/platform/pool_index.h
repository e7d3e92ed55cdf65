// The sorted index of the tracked pools' blocks: which pool owns an address.
// Not locked: the allocator calls it under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>

class CBucketBase;

struct PoolIndexEntry {
    uintptr_t start;  // first byte of the pool block
    uintptr_t last;   // last byte of the pool block
    CBucketBase* owner;
};

// Adds a block; false when the index cannot grow (the block must then not be used).
bool PoolIndex_Insert(uintptr_t start, uintptr_t last, CBucketBase* owner);
// The entry of the block holding address, or null when no pool block holds it.
const PoolIndexEntry* PoolIndex_Find(const void* address);
// Number of blocks indexed.
size_t PoolIndex_Count();
