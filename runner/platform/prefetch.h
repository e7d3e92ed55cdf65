// Cache prefetch hints for loops that walk many records spread over the heap (the
// collector's sweep and freeing, the reuse of parked objects): the loop asks for a record
// some iterations before it reads it, so the cache misses overlap instead of following
// one another. A hint only: it never faults, and it changes nothing but timing.
#pragma once

#include <cstddef>
#include <cstdint>

// The cache line size the hints assume.
inline constexpr size_t kPrefetchLineBytes = 64;

// Starts loading every cache line of [address, address + bytes) (nothing for null).
inline void Prefetch_Range(const void* address, size_t bytes) {
    if (address == nullptr || bytes == 0) return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(uintptr_t{kPrefetchLineBytes} - 1);
    const uintptr_t last =
        (reinterpret_cast<uintptr_t>(address) + bytes - 1) & ~(uintptr_t{kPrefetchLineBytes} - 1);
    for (uintptr_t line = first; line <= last; line += kPrefetchLineBytes)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// Starts loading the cache line of address for writing (nothing for null).
inline void Prefetch_ForWrite(const void* address) {
    if (address != nullptr) __builtin_prefetch(address, 1);
}
