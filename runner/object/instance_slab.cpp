#include "object/instance_slab.h"

#include <algorithm>
#include <cstring>

#include "host/memory_pages.h"
#include "platform/memory_manager.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free slot is poisoned, so that a use after an instance was freed is still reported in a
// sanitized build, as it would be for memory given back to the system.
#define SLAB_POISON(address, bytes) __asan_poison_memory_region(address, bytes)
#define SLAB_UNPOISON(address, bytes) __asan_unpoison_memory_region(address, bytes)
#else
#define SLAB_POISON(address, bytes) ((void)(address), (void)(bytes))
#define SLAB_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {

constexpr size_t kLine = 64;

size_t RoundToLines(size_t bytes) {
    const size_t lines = (std::max<size_t>(bytes, 1) + kLine - 1) / kLine;
    return lines * kLine;
}

}  // namespace

SlotSlab::SlotSlab(size_t slotBytes, int32_t slotsPerChunk)
    : slotBytes_(RoundToLines(slotBytes)),
      slotsPerChunk_(std::max(slotsPerChunk, 1)),
      // A chunk of half a huge page or more is worth a whole one: the rest of the page is
      // never touched, so it costs address space only.
      hugePages_(ChunkBytes() >= kHostHugePageBytes / 2) {}

int32_t SlotSlab::SlotsPerHugePage(size_t slotBytes) {
    return static_cast<int32_t>(std::max<size_t>(kHostHugePageBytes / RoundToLines(slotBytes), 1));
}

SlotSlab::~SlotSlab() {
    for (Chunk& chunk : chunks_) {
        SLAB_UNPOISON(chunk.base, ChunkBytes());
        MemoryManager::Free(chunk.base);
    }
}

int32_t SlotSlab::ChunkOf(const void* address) const {
    const auto* at = static_cast<const char*>(address);
    // The last chunk starting at or before the address.
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                               [](const char* a, const Chunk& chunk) { return a < chunk.base; });
    if (it == chunks_.begin()) return -1;
    --it;
    if (at >= it->base + ChunkBytes()) return -1;
    return static_cast<int32_t>(it - chunks_.begin());
}

int32_t SlotSlab::SlotOf(int32_t chunk, const void* address) const {
    const auto offset = static_cast<size_t>(static_cast<const char*>(address) - chunks_[chunk].base);
    if (offset % slotBytes_ != 0) return -1;
    return static_cast<int32_t>(offset / slotBytes_);
}

int32_t SlotSlab::AddChunk() {
    const size_t bytes = ChunkBytes();
    const size_t alignment = hugePages_ ? kHostHugePageBytes : kLine;
    const size_t reserved = hugePages_ ? (bytes + alignment - 1) / alignment * alignment : bytes;
    auto* base =
        static_cast<char*>(MemoryManager::AllocAligned(reserved, alignment, __FILE__, __LINE__, false));
    if (base == nullptr) return -1;
    // A slab that has not outgrown its first chunk has not shown that it needs huge pages:
    // most rooms hold a few dozen instances, and a huge page would make the whole chunk
    // resident for them. From the second chunk on, every chunk is advised, the first one
    // too (the system gathers its pages into a huge one later). Declined advice leaves
    // ordinary pages, which work the same.
    if (hugePages_ && !chunks_.empty()) {
        if (!adviseHugePages_)
            for (const Chunk& older : chunks_) Host_AdviseHugePages(older.base, reserved);
        adviseHugePages_ = true;
        Host_AdviseHugePages(base, reserved);
    }
    SLAB_POISON(base, bytes);
    Chunk chunk;
    chunk.base = base;
    const auto slots = static_cast<size_t>(slotsPerChunk_);
    chunk.busy.assign((slots + 63) / 64, 0);
    if (slots % 64 != 0) chunk.busy.back() = ~uint64_t{0} << (slots % 64);
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), base,
                               [](const char* a, const Chunk& c) { return a < c.base; });
    it = chunks_.insert(it, chunk);
    ++emptyChunks_;
    const auto position = static_cast<int32_t>(it - chunks_.begin());
    firstWithRoom_ = std::min(firstWithRoom_, position);
    return position;
}

void* SlotSlab::Take(int32_t index) {
    Chunk& chunk = chunks_[index];
    for (size_t w = chunk.firstFreeWord; w < chunk.busy.size(); ++w) {
        const uint64_t free = ~chunk.busy[w];
        if (free == 0) continue;
        const int32_t bit = __builtin_ctzll(free);
        chunk.busy[w] |= uint64_t{1} << bit;
        chunk.firstFreeWord = w;
        if (chunk.used++ == 0) --emptyChunks_;
        char* slot = chunk.base + (w * 64 + static_cast<size_t>(bit)) * slotBytes_;
        SLAB_UNPOISON(slot, slotBytes_);
        std::memset(slot, 0, slotBytes_);
        return slot;
    }
    return nullptr;  // not reached: the caller picked a chunk with room
}

void* SlotSlab::Alloc() {
    std::lock_guard<std::mutex> guard(lock_);
    const auto count = static_cast<int32_t>(chunks_.size());
    int32_t index = firstWithRoom_;
    while (index < count && chunks_[index].used == slotsPerChunk_) ++index;
    firstWithRoom_ = index;
    if (index == count) {
        index = AddChunk();
        if (index < 0) return nullptr;
    }
    return Take(index);
}

void SlotSlab::ReleaseIfSpare(int32_t index) {
    if (emptyChunks_ < 2) return;
    // Of the two empty chunks, the one higher in memory goes: allocation prefers low
    // addresses, so that is the one least likely to be wanted again.
    int32_t other = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(chunks_.size()); ++i)
        if (i != index && chunks_[i].used == 0) other = i;
    const int32_t release = std::max(index, other);
    SLAB_UNPOISON(chunks_[release].base, ChunkBytes());
    MemoryManager::Free(chunks_[release].base);
    chunks_.erase(chunks_.begin() + release);
    --emptyChunks_;
    if (firstWithRoom_ > release) --firstWithRoom_;
}

bool SlotSlab::Free(void* block) {
    std::lock_guard<std::mutex> guard(lock_);
    const int32_t index = ChunkOf(block);
    if (index < 0) return false;
    const int32_t slot = SlotOf(index, block);
    if (slot < 0) return false;
    Chunk& chunk = chunks_[index];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if ((chunk.busy[slot / 64] & bit) == 0) return false;
    chunk.busy[slot / 64] &= ~bit;
    chunk.firstFreeWord = std::min(chunk.firstFreeWord, static_cast<size_t>(slot / 64));
    SLAB_POISON(block, slotBytes_);
    firstWithRoom_ = std::min(firstWithRoom_, index);
    if (--chunk.used == 0) {
        ++emptyChunks_;
        ReleaseIfSpare(index);
    }
    return true;
}

bool SlotSlab::Holds(const void* block) const {
    std::lock_guard<std::mutex> guard(lock_);
    const int32_t index = ChunkOf(block);
    if (index < 0) return false;
    const int32_t slot = SlotOf(index, block);
    return slot >= 0 && (chunks_[index].busy[slot / 64] & (uint64_t{1} << (slot % 64))) != 0;
}

int32_t SlotSlab::UsedSlots() const {
    std::lock_guard<std::mutex> guard(lock_);
    int32_t used = 0;
    for (const Chunk& chunk : chunks_) used += chunk.used;
    return used;
}

int32_t SlotSlab::ChunkCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int32_t>(chunks_.size());
}
