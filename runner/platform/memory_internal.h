// Entries shared by the allocator's own units (pools, index, thread caches, manager);
// not for the rest of the engine.
#pragma once

#include <cstddef>

#include "platform/recursive_lock.h"

class CBucketBase;

// The allocator's pools: 8, 16, 32, 64, 128, 256 and 512 bytes, then 16,384 bytes.
inline constexpr int kMemoryPoolCount = 8;

// The allocator pool of an element size given as its power of two (8..512, then 16,384):
// the only tracked pools, so the only ones the pool index holds.
inline int MemoryManager_PoolSlotForShift(unsigned shift) {
    return shift <= 9 ? static_cast<int>(shift) - 3 : kMemoryPoolCount - 1;
}

// The allocator lock: every allocator entry but the thread caches' fast paths holds it
// (re-entrant).
RecursiveLock& MemoryManager_Lock();
// The allocator pool of a slot (0 to kMemoryPoolCount - 1).
CBucketBase& MemoryManager_Pool(int slot);
// A tracked system block for a pool block: never from a pool, no out-of-memory report;
// aligned to, and padded to a whole number of, pool index chunks.
void* MemoryManager_AllocPoolBlock(size_t bytes);
// Gives back a pool block that could not be put to use.
void MemoryManager_FreePoolBlock(void* block);
// The C run-time memory of a pool block of bytes, not recorded (no lock taken): a spare
// made ahead of need, which counts nowhere until a pool takes it. Null when out of memory.
void* MemoryManager_AllocRawPoolBlock(size_t bytes);
// The bytes of that memory a block of bytes uses (its header included).
size_t MemoryManager_RawPoolBlockSpan(size_t bytes);
// Records raw memory from MemoryManager_AllocRawPoolBlock(bytes) as a tracked pool block
// and returns the block; null (the memory freed) when it cannot be recorded.
void* MemoryManager_RecordRawPoolBlock(void* raw, size_t bytes);
// Frees raw memory that no pool took.
void MemoryManager_FreeRawPoolBlock(void* raw);
// Sets the corruption flag, reports the text on stderr and the debug console, and
// stops the process.
[[noreturn, gnu::format(printf, 1, 2)]] void MemoryManager_Fatal(const char* format, ...);
