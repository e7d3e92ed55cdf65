// The index of the tracked pools' blocks: which pool block holds an address.
// Lookups take no lock (Free of a pool element must not), so the index is a two-level
// map from address chunks to block records that only ever grows: pool blocks are
// never returned. Insertions are made under the allocator lock.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

class CBucketBase;

// Pool blocks are allocated aligned to this and in whole multiples of it, so a chunk
// of the address space holds at most one pool block and the map needs no search.
inline constexpr size_t kPoolIndexChunkBytes = size_t{1} << 14;

// The record of one pool block, with the layout of its elements so that freeing an
// element reads this record and the element's flag, nothing else.
struct PoolIndexEntry {
    uintptr_t start;  // first byte of the pool block
    uintptr_t last;   // last byte of the pool block
    CBucketBase* owner;
    uintptr_t firstElement;
    uint8_t* inUse;  // one flag per element
    uint32_t elementCount;
    uint32_t elementShift;  // element sizes are powers of two

    // The in-use flag of the element starting at address, or null when address lies in
    // the block but is not an element's start.
    uint8_t* InUseFlag(const void* address) const {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - firstElement;
        const uintptr_t index = offset >> elementShift;
        if ((offset & ((uintptr_t{1} << elementShift) - 1)) != 0 || index >= elementCount) return nullptr;
        return inUse + index;
    }
};

// Adds a block whose first and last chunks hold no other block; false when the index
// cannot take it (address out of range, no memory): the block must then not be used.
bool PoolIndex_Insert(const PoolIndexEntry& entry);
// The entry of the block holding address, or null when no pool block holds it.
// Safe from any thread without the allocator lock.
inline const PoolIndexEntry* PoolIndex_Find(const void* address);
// Number of blocks indexed.
size_t PoolIndex_Count();

// The map, exposed only so that lookups inline into the allocator's free path: user
// addresses below 2^47, a root slot per 4 GiB, a leaf slot per chunk. Leaf slots hold
// entry addresses and are accessed atomically because lookups race with insertions.
namespace pool_index_map {
inline constexpr unsigned kChunkShift = std::countr_zero(kPoolIndexChunkBytes);
inline constexpr unsigned kLeafBits = 18;
inline constexpr unsigned kAddressBits = 47;
inline constexpr size_t kLeafSlots = size_t{1} << kLeafBits;
inline constexpr size_t kRootSlots = size_t{1} << (kAddressBits - kChunkShift - kLeafBits);
extern std::atomic<uintptr_t*> g_Root[kRootSlots];
}  // namespace pool_index_map

inline const PoolIndexEntry* PoolIndex_Find(const void* address) {
    using namespace pool_index_map;
    const auto p = reinterpret_cast<uintptr_t>(address);
    const uintptr_t rootSlot = p >> (kChunkShift + kLeafBits);
    if (rootSlot >= kRootSlots) return nullptr;
    uintptr_t* leaf = g_Root[rootSlot].load(std::memory_order_acquire);
    if (leaf == nullptr) return nullptr;
    const uintptr_t slot = (p >> kChunkShift) & (kLeafSlots - 1);
    const auto* entry = reinterpret_cast<const PoolIndexEntry*>(
        std::atomic_ref<uintptr_t>(leaf[slot]).load(std::memory_order_acquire));
    // The chunk may also hold the block's system header or the padding after it.
    if (entry == nullptr || p < entry->start || p > entry->last) return nullptr;
    return entry;
}
