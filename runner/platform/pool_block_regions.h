// Memory for the blocks of pools that have grown past their first block, carved from
// regions that the system is asked to back with huge pages. A pool that keeps growing
// holds its elements (member maps, value cells) across many blocks, which the walks that
// step from element to element (an instance to its members, the collector's marking) reach
// in no order: on 4 KiB pages nearly every such step needs an address translation of its
// own, on a huge page one serves 2 MiB. A pool's first block stays on ordinary pages: most
// pools never grow, and a huge page each would multiply what the process holds at
// start-up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/memory_pages.h"

class PoolBlockRegions {
public:
    // Each region holds several of the largest pool blocks (a little over 2 MiB each), so
    // that the tail a region is left with when the next block does not fit is a small share
    // of it (and stays for a smaller block).
    static constexpr size_t kRegionBytes = size_t{16} << 20;

    constexpr PoolBlockRegions() = default;
    // Unmaps every region: nothing may use their memory any more.
    ~PoolBlockRegions();
    PoolBlockRegions(const PoolBlockRegions&) = delete;
    PoolBlockRegions& operator=(const PoolBlockRegions&) = delete;

    // Memory of bytes (a whole number of pool index chunks), aligned to a pool index chunk
    // and lying in a region; null for any other size or when no region can be made (the
    // caller then takes ordinary memory).
    void* Alloc(size_t bytes);
    // Keeps raw (Alloc's memory of bytes) for a later block and returns true; false, with
    // nothing done, for an address in no region.
    bool Free(void* raw, size_t bytes);
    // Whether address lies in a region.
    bool Contains(const void* address);

private:
    static constexpr int kMaxRegions = 256;
    static constexpr int kMaxPieces = 1024;

    struct Span {
        uintptr_t start = 0;
        size_t bytes = 0;

        uintptr_t End() const { return start + bytes; }
        bool Holds(uintptr_t address) const { return address >= start && address - start < bytes; }
    };
    // A region's huge-page-aligned span and the mapping it lies in, which is one huge page
    // longer than the span (MappedBytes).
    struct Region {
        Span span;
        void* mapped = nullptr;

        size_t MappedBytes() const { return span.bytes + kHostHugePageBytes; }
    };

    bool InBounds(uintptr_t address) const;
    const Span* RegionOf(uintptr_t address) const;
    bool AddRegion(size_t bytes);
    uintptr_t TakeLowestFit(size_t bytes);
    void AddPiece(const Span& region, uintptr_t start, size_t bytes);

    // Every function takes the lock, so callers may hold the allocator lock or not.
    std::mutex lock_;
    Region regions_[kMaxRegions] = {};
    int regionCount_ = 0;
    // The memory in regions that no block uses, taken lowest first.
    Span pieces_[kMaxPieces] = {};
    int pieceCount_ = 0;
    // Bounds over every region, so that an address outside all of them (every block that is
    // no grown pool's) is told apart without the lock.
    std::atomic<uintptr_t> low_{UINTPTR_MAX};
    std::atomic<uintptr_t> high_{0};
};

// The regions the allocator's pools use; they last as long as the process.
PoolBlockRegions& PoolBlockRegions_Shared();
