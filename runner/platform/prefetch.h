// Cache prefetch hints for loops that walk many records spread over the heap (the
// collector's sweep and freeing, the reuse of parked objects): the loop asks for a record
// some iterations before it reads it, so the cache misses overlap instead of following
// one another. A hint only: it never faults, and it changes nothing but timing.
#pragma once

#include <cstddef>
#include <utility>

// The cache line size the hints assume.
inline constexpr size_t kPrefetchLineBytes = 64;

// Starts loading the cache line of address.
inline void Prefetch_Line(const void* address) {
    __builtin_prefetch(address);
    // An empty statement that counts as an effect: a compiler takes a hint alone for no
    // effect at all, and would delete a loop, or a call of a function, that only hints.
    asm volatile("");
}

// Starts loading every cache line of the Bytes bytes at address (nothing for null).
// Straight-line hints, one per line, and one for the last byte (for a record that does
// not start on a line).
template <size_t Bytes>
inline void Prefetch_Record(const void* address) {
    static_assert(Bytes > 0);
    if (address == nullptr) return;
    const char* bytes = static_cast<const char*>(address);
    [bytes]<size_t... Line>(std::index_sequence<Line...>) {
        (Prefetch_Line(bytes + Line * kPrefetchLineBytes), ...);
    }
    (std::make_index_sequence<(Bytes + kPrefetchLineBytes - 1) / kPrefetchLineBytes>{});
    Prefetch_Line(bytes + Bytes - 1);
}
