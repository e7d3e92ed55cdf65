// The allocator's record of its live system blocks and aligned blocks, keyed by the
// address handed out. Blocks are recognised by this record, never by reading memory
// in front of an address that might not be a block.
#pragma once

#include <cstddef>
#include <cstdint>

enum class BlockKind : uint8_t {
    Tracked,  // a C run-time block with the 32-byte header in front
    Aligned,  // an address inside another block, handed out by AllocAligned
};

struct BlockRecord {
    void* base = nullptr;  // Tracked: the C run-time block; Aligned: the block it lies in
    size_t size = 0;       // the size asked for
    BlockKind kind = BlockKind::Tracked;
    bool holdsAligned = false;  // Tracked: an aligned address inside it was handed out instead
};

// Open-addressing map from address to BlockRecord; storage from the C run-time heap.
// Not locked: the allocator calls it under its own lock.
class BlockRegistry {
public:
    constexpr BlockRegistry() = default;
    BlockRegistry(const BlockRegistry&) = delete;
    BlockRegistry& operator=(const BlockRegistry&) = delete;

    // Adds or replaces the record of address; false when the table cannot grow.
    bool Insert(const void* address, const BlockRecord& record);
    // The record of address, or null when address is not a live block.
    BlockRecord* Find(const void* address);
    // Removes the record of address; false when there was none.
    bool Remove(const void* address);
    // Number of records.
    size_t Count() const { return count_; }

private:
    struct Slot {
        uintptr_t key;  // 0: empty
        BlockRecord record;
    };
    size_t IndexOf(uintptr_t key) const;
    bool Grow();

    Slot* slots_ = nullptr;
    size_t capacity_ = 0;  // a power of two, or 0
    size_t count_ = 0;
};
