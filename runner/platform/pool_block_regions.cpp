#include "platform/pool_block_regions.h"

#include <algorithm>
#include <new>

#include "host/memory_pages.h"
#include "platform/pool_index.h"

namespace {

size_t RoundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) & ~(unit - 1);
}

}  // namespace

PoolBlockRegions::~PoolBlockRegions() {
    for (int i = 0; i < regionCount_; ++i) Host_UnmapZeroedPages(regions_[i].mapped, regions_[i].MappedBytes());
}

void* PoolBlockRegions::Alloc(size_t bytes) {
    if (bytes == 0 || bytes % kPoolIndexChunkBytes != 0 || bytes > SIZE_MAX / 2) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    uintptr_t start = TakeLowestFit(bytes);
    if (start == 0 && AddRegion(bytes)) start = TakeLowestFit(bytes);
    return reinterpret_cast<void*>(start);
}

bool PoolBlockRegions::Free(void* raw, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(raw);
    if (!InBounds(start)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    const Span* region = RegionOf(start);
    if (region == nullptr) return false;
    AddPiece(*region, start, std::min(bytes, static_cast<size_t>(region->End() - start)));
    return true;
}

bool PoolBlockRegions::Contains(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    if (!InBounds(at)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    return RegionOf(at) != nullptr;
}

bool PoolBlockRegions::InBounds(uintptr_t address) const {
    return address >= low_.load(std::memory_order_acquire) && address < high_.load(std::memory_order_acquire);
}

const PoolBlockRegions::Span* PoolBlockRegions::RegionOf(uintptr_t address) const {
    for (int i = 0; i < regionCount_; ++i)
        if (regions_[i].span.Holds(address)) return &regions_[i].span;
    return nullptr;
}

// Maps a region with room for bytes, aligned to huge pages and advised for them, and makes
// it one free piece (lock held). False when the tables are full or the system has no memory.
bool PoolBlockRegions::AddRegion(size_t bytes) {
    if (regionCount_ == kMaxRegions || pieceCount_ == kMaxPieces) return false;
    const size_t regionBytes = std::max(kRegionBytes, RoundUp(bytes, kHostHugePageBytes));
    // The system aligns a mapping to ordinary pages only: a huge page more leaves room to
    // start on a huge page. The pages around the aligned part are never touched.
    void* mapped = Host_MapZeroedPages(regionBytes + kHostHugePageBytes);
    if (mapped == nullptr) return false;
    const uintptr_t start = RoundUp(reinterpret_cast<uintptr_t>(mapped), kHostHugePageBytes);
    Host_AdviseHugePages(reinterpret_cast<void*>(start), regionBytes);
    const Span region{start, regionBytes};
    regions_[regionCount_++] = Region{region, mapped};
    pieces_[pieceCount_++] = region;
    if (start < low_.load(std::memory_order_relaxed)) low_.store(start, std::memory_order_release);
    if (region.End() > high_.load(std::memory_order_relaxed)) high_.store(region.End(), std::memory_order_release);
    return true;
}

// Takes bytes from the front of the lowest free piece that holds them (lock held), which
// keeps the blocks in use packed towards each region's start; 0 when none does.
uintptr_t PoolBlockRegions::TakeLowestFit(size_t bytes) {
    int best = -1;
    for (int i = 0; i < pieceCount_; ++i)
        if (pieces_[i].bytes >= bytes && (best < 0 || pieces_[i].start < pieces_[best].start)) best = i;
    if (best < 0) return 0;
    Span& piece = pieces_[best];
    const uintptr_t start = piece.start;
    piece.start += bytes;
    piece.bytes -= bytes;
    if (piece.bytes == 0) pieces_[best] = pieces_[--pieceCount_];
    return start;
}

// Gives [start, start + bytes) back as free memory of its region, joined with the free
// pieces of the same region on either side of it (lock held). Free pieces never touch, so
// one pass finds both neighbours.
void PoolBlockRegions::AddPiece(const Span& region, uintptr_t start, size_t bytes) {
    Span freed{start, bytes};
    for (int i = 0; i < pieceCount_;) {
        const Span piece = pieces_[i];
        const bool sameRegion = region.Holds(piece.start);
        const bool before = sameRegion && piece.End() == freed.start;
        const bool after = sameRegion && freed.End() == piece.start;
        if (!before && !after) {
            ++i;
            continue;
        }
        freed = before ? Span{piece.start, piece.bytes + freed.bytes} : Span{freed.start, freed.bytes + piece.bytes};
        pieces_[i] = pieces_[--pieceCount_];
    }
    // With the table full the memory stays unused: it is only address space until written,
    // and a block written into it before keeps its pages either way.
    if (pieceCount_ < kMaxPieces) pieces_[pieceCount_++] = freed;
}

PoolBlockRegions& PoolBlockRegions_Shared() {
    // Never destroyed: pool blocks stay in use through static destructors and exit handlers.
    alignas(PoolBlockRegions) static unsigned char storage[sizeof(PoolBlockRegions)];
    static PoolBlockRegions* const shared = new (storage) PoolBlockRegions();
    return *shared;
}
