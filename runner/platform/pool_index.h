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

// The product of two 64-bit words, for division by multiplication.
__extension__ typedef unsigned __int128 PoolIndexWide;

// The record of one pool block, with the layout of its elements so that freeing an
// element reads this record and the element's flag, nothing else. The fields a free reads
// come first, in one cache line (records are allocated aligned to it).
struct alignas(64) PoolIndexEntry {
    uintptr_t firstElement;
    uintptr_t payloadBytes;  // elementCount * elementSize: the span of the elements
    uintptr_t elementMask;   // element size - 1 for a power-of-two size
    uint8_t* inUse;          // one flag per element
    uint32_t elementShift;   // log2 of a power-of-two element size
    uint32_t poolSlot;       // the allocator pool (and thread-cache list) it belongs to
    // Other sizes divide by multiplying: ceil(2^64 / elementSize), 0 for a power of two.
    uint64_t reciprocal;
    uintptr_t elementSize;
    uintptr_t start;  // first byte of the pool block
    uintptr_t last;   // last byte of the pool block
    CBucketBase* owner;
    uint32_t elementCount;

    // The reciprocal for an element size that is not a power of two. The quotient of an
    // offset below 2^64 / size^2 (2^34 for the largest pool element) is then exact, and
    // a pool block's payload is far smaller.
    static uint64_t ReciprocalOf(uintptr_t size) {
        return std::has_single_bit(size) ? 0 : ~uint64_t{0} / size + 1;
    }

    // The index of the element starting offset bytes past the first element, or -1 when
    // no element starts there (inside one, or past the last).
    intptr_t ElementIndex(uintptr_t offset) const {
        if (offset >= payloadBytes) return -1;
        if (reciprocal == 0) {
            if ((offset & elementMask) != 0) return -1;
            return static_cast<intptr_t>(offset >> elementShift);
        }
        const auto index = static_cast<uintptr_t>((static_cast<PoolIndexWide>(offset) * reciprocal) >> 64);
        return index * elementSize == offset ? static_cast<intptr_t>(index) : -1;
    }

    // The in-use flag of the element starting at address, or null when address is not an
    // element's start (inside the block or outside it). One unsigned comparison covers
    // both ends: an address before the first element wraps to a huge offset.
    uint8_t* InUseFlag(const void* address) const {
        const intptr_t index = ElementIndex(reinterpret_cast<uintptr_t>(address) - firstElement);
        return index < 0 ? nullptr : inUse + index;
    }
};

// Adds a block whose first and last chunks hold no other block; false when the index
// cannot take it (address out of range, no memory): the block must then not be used.
bool PoolIndex_Insert(const PoolIndexEntry& entry);
// The entry of the block holding address, or null when no pool block holds it.
// Safe from any thread without the allocator lock.
inline const PoolIndexEntry* PoolIndex_Find(const void* address);
// The entry of the block sharing address's chunk, or null: a pool block's chunk may also
// hold the block's system header or the padding after it, so the address may lie outside
// the block. For a free's fast path, whose element check rejects such addresses anyway.
inline const PoolIndexEntry* PoolIndex_FindChunk(const void* address);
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

inline const PoolIndexEntry* PoolIndex_FindChunk(const void* address) {
    using namespace pool_index_map;
    const auto p = reinterpret_cast<uintptr_t>(address);
    const uintptr_t rootSlot = p >> (kChunkShift + kLeafBits);
    if (rootSlot >= kRootSlots) return nullptr;
    uintptr_t* leaf = g_Root[rootSlot].load(std::memory_order_acquire);
    if (leaf == nullptr) return nullptr;
    const uintptr_t slot = (p >> kChunkShift) & (kLeafSlots - 1);
    return reinterpret_cast<const PoolIndexEntry*>(
        std::atomic_ref<uintptr_t>(leaf[slot]).load(std::memory_order_acquire));
}

inline const PoolIndexEntry* PoolIndex_Find(const void* address) {
    const PoolIndexEntry* entry = PoolIndex_FindChunk(address);
    const auto p = reinterpret_cast<uintptr_t>(address);
    if (entry == nullptr || p < entry->start || p > entry->last) return nullptr;
    return entry;
}
