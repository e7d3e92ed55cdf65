// Entries shared by the allocator's own units (pools, index, thread caches, manager);
// not for the rest of the engine.
#pragma once

#include <bit>
#include <cstddef>

#include "platform/recursive_lock.h"

class CBucketBase;

// The allocator's pools: powers of two from 8 to 512 bytes, then two classes an octave
// (1.5 and 2 times a power of two) from 768 to 32,768 bytes, so that a block past 512
// bytes wastes at most a third of its element.
inline constexpr int kMemoryPoolCount = 19;
inline constexpr size_t kPoolElementSizes[kMemoryPoolCount] = {
    8,    16,   32,   64,   128,  256,   512,   768,   1024,  1536,
    2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576, 32768};
inline constexpr size_t kLargestPoolElement = kPoolElementSizes[kMemoryPoolCount - 1];

// The pool serving a request of size bytes (1 or more): the smallest element that fits,
// or -1 past the largest.
constexpr int MemoryManager_PoolSlotForSize(size_t size) {
    if (size <= 8) return 0;
    // 2^octave is the smallest power of two holding size.
    const int octave = static_cast<int>(std::bit_width(size - 1));
    if (octave <= 9) return octave - 3;
    if (size > kLargestPoolElement) return -1;
    // (2^(octave-1), 2^octave] holds 1.5 x 2^(octave-1) and 2^octave.
    const size_t threeQuarters = size_t{3} << (octave - 2);
    return 7 + 2 * (octave - 10) + (size > threeQuarters ? 1 : 0);
}

static_assert(
    [] {
        for (int slot = 0; slot < kMemoryPoolCount; ++slot) {
            const size_t smallest = slot == 0 ? 1 : kPoolElementSizes[slot - 1] + 1;
            if (MemoryManager_PoolSlotForSize(smallest) != slot ||
                MemoryManager_PoolSlotForSize(kPoolElementSizes[slot]) != slot)
                return false;
        }
        return MemoryManager_PoolSlotForSize(kLargestPoolElement + 1) == -1;
    }(),
    "each pool serves the sizes above the previous pool's up to its own");

// The allocator lock: every allocator entry but the thread caches' fast paths holds it
// (re-entrant).
RecursiveLock& MemoryManager_Lock();
// The allocator pool of a slot (0 to kMemoryPoolCount - 1).
CBucketBase& MemoryManager_Pool(int slot);
// A tracked system block for a pool block: never from a pool, no out-of-memory report;
// aligned to, and padded to a whole number of, pool index chunks. A block of a pool that
// already holds one (grown) lies in the huge-page regions when they have room.
void* MemoryManager_AllocPoolBlock(size_t bytes, bool grown);
// Gives back a pool block that could not be put to use.
void MemoryManager_FreePoolBlock(void* block);
// The memory of a pool block of bytes, not recorded (no lock taken): a spare made ahead of
// need, which counts nowhere until a pool takes it. Spares are made for pools that have
// grown only, so it lies in the huge-page regions when they have room. Null when out of
// memory.
void* MemoryManager_AllocRawPoolBlock(size_t bytes);
// The bytes of that memory a block of bytes uses (its header included).
size_t MemoryManager_RawPoolBlockSpan(size_t bytes);
// Records raw memory from MemoryManager_AllocRawPoolBlock(bytes) as a tracked pool block
// and returns the block; null (the memory freed) when it cannot be recorded.
void* MemoryManager_RecordRawPoolBlock(void* raw, size_t bytes);
// Frees raw memory of a block of bytes that no pool took.
void MemoryManager_FreeRawPoolBlock(void* raw, size_t bytes);
// Sets the corruption flag, reports the text on stderr and the debug console, and
// stops the process.
[[noreturn, gnu::format(printf, 1, 2)]] void MemoryManager_Fatal(const char* format, ...);
