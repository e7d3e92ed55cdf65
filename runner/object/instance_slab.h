// Storage for instances: fixed-size slots in chunks, where a new instance always takes the
// lowest free slot of the lowest chunk (by address). A room's instances, made one after
// another, therefore lie one after another in memory, in the order the step walks its
// active list, and a slot freed by a destroy is the next one reused, so the room stays
// packed. With instances from the general pools (whose per-thread caches hand elements
// back in whatever order they were freed, on whichever thread) each instance of a walk was
// a fresh cache miss, and a tick's cost per instance rose with the room's size.
//
// A chunk that comes near a huge page in size is given whole huge pages, aligned to them,
// and the system is asked to back it with huge pages: a walk over a room of tens of
// thousands of instances then needs a handful of address translations instead of one per
// 4 KB page, more than the processor's translation cache holds.
//
// Every entry is safe on any thread (the collector thread deletes instances).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The slot size for objects of bytes that a walk reads the same field of, slot after slot:
// whole cache lines, and an odd number of them. Every cache level picks a line's set from
// the address bits just above the line offset; at a stride of a power-of-two number of
// lines that field would fall into a fraction of the sets (an eighth of them at 8 lines),
// and a room's walk would be evicting itself from caches it fills only an eighth of. An
// odd stride lands it in every set in turn.
constexpr size_t SlotSlab_SpreadSlotBytes(size_t bytes) {
    size_t lines = (std::max<size_t>(bytes, 1) + 63) / 64;
    if (lines % 2 == 0) ++lines;
    return lines * 64;
}

class SlotSlab {
public:
    static constexpr int32_t kDefaultSlotsPerChunk = 256;

    // Slots of slotBytes, rounded up to a whole number of 64-byte cache lines, in chunks of
    // slotsPerChunk slots (at least 1).
    explicit SlotSlab(size_t slotBytes, int32_t slotsPerChunk = kDefaultSlotsPerChunk);
    // Gives every chunk back (the slots must no longer be in use).
    ~SlotSlab();
    SlotSlab(const SlotSlab&) = delete;
    SlotSlab& operator=(const SlotSlab&) = delete;

    // A cleared slot: the lowest free one of the lowest chunk with room, or one of a new
    // chunk; null when memory runs out.
    void* Alloc();
    // Gives back a slot handed out by Alloc; false (nothing changed) for any other address,
    // an interior or foreign one or a slot already free.
    bool Free(void* block);
    // True for the start of a slot that is in use.
    bool Holds(const void* block) const;

    // How many slots of slotBytes fill one huge page (at least 1).
    static int32_t SlotsPerHugePage(size_t slotBytes);

    size_t SlotBytes() const { return slotBytes_; }
    int32_t SlotsPerChunk() const { return slotsPerChunk_; }
    // True when chunks take whole huge pages (asked for once a second chunk is needed;
    // whether the system grants them is its choice).
    bool UsesHugePages() const { return hugePages_; }
    int32_t UsedSlots() const;
    int32_t ChunkCount() const;

private:
    struct Chunk {
        char* base = nullptr;
        int32_t used = 0;
        // No word before this one has a free bit: a chunk filled from the front is not
        // scanned from its start again for every slot taken.
        size_t firstFreeWord = 0;
        std::vector<uint64_t> busy;  // bit i: slot i is in use (bits past the last slot set)
    };

    // The chunk whose memory holds address, or -1 (lock held).
    int32_t ChunkOf(const void* address) const;
    // The slot index of address in chunks_[chunk], or -1 when it is not a slot's start.
    int32_t SlotOf(int32_t chunk, const void* address) const;
    // A new empty chunk placed in address order; its position, or -1 (lock held).
    int32_t AddChunk();
    // The bytes a chunk's slots span.
    size_t ChunkBytes() const { return slotBytes_ * static_cast<size_t>(slotsPerChunk_); }
    // Takes the lowest free slot of chunks_[chunk] (lock held).
    void* Take(int32_t chunk);
    // An empty chunk is given back when another empty one is kept already, so a room that
    // shrinks returns its memory while one that churns around a chunk edge does not
    // allocate and free a chunk every time (lock held).
    void ReleaseIfSpare(int32_t chunk);

    size_t slotBytes_;
    int32_t slotsPerChunk_;
    bool hugePages_;
    bool adviseHugePages_ = false;  // the slab has needed a second chunk (lock held)
    mutable std::mutex lock_;
    std::vector<Chunk> chunks_;  // ascending base address
    int32_t firstWithRoom_ = 0;  // no chunk before it has a free slot
    int32_t emptyChunks_ = 0;
};

// The instances' slab (made on first use, never destroyed: instances may be freed during
// exit): slots of SlotSlab_SpreadSlotBytes(sizeof(CInstance)), a huge page of them to a
// chunk.
SlotSlab& InstanceSlab();
