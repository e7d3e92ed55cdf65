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
    void* base = nullptr;  // Aligned: the block it lies in; Tracked: not kept (always null)
    size_t size = 0;       // the size asked for
    BlockKind kind = BlockKind::Tracked;
    bool holdsAligned = false;  // Tracked: an aligned address inside it was handed out instead
};

// Open-addressing tables from address to record, storage from the C run-time heap. Every
// live system block has a record, so the tracked table is kept small (16 bytes a record:
// the address, the size and one flag) and each operation probes it once; the rare aligned
// records, which also need the block they lie in, have a table of their own.
// Not locked: the allocator calls it under its own lock.
class BlockRegistry {
public:
    constexpr BlockRegistry() = default;
    BlockRegistry(const BlockRegistry&) = delete;
    BlockRegistry& operator=(const BlockRegistry&) = delete;

    // Adds or replaces the record of address; false when the table cannot grow or the
    // size cannot be recorded (2^63 bytes or more).
    bool Insert(const void* address, const BlockRecord& record);
    // Copies the record of address to *record; false when address is not a live block.
    bool Find(const void* address, BlockRecord* record) const;
    // Removes the record of address and copies it to *record, in one probe; false when
    // there was none.
    bool Take(const void* address, BlockRecord* record);
    // Removes the record of address; false when there was none.
    bool Remove(const void* address);
    // Sets the holds-aligned flag of the tracked block at address; false when there is none.
    bool SetHoldsAligned(const void* address, bool holds);
    // Number of records.
    size_t Count() const { return tracked_.count + aligned_.count; }
    // Drops every record and gives the storage back. The allocator's own registry never
    // does (blocks may be freed until the process ends), so there is no destructor; a
    // registry that ends earlier calls this.
    void Release();

private:
    struct TrackedSlot {
        uintptr_t key;  // 0: empty
        uint64_t sizeAndFlag;
    };
    struct AlignedSlot {
        uintptr_t key;  // 0: empty
        void* base;
        size_t size;
    };
    // Linear probing over a power-of-two array with backward-shift deletion; at most half
    // full, so probe runs stay short.
    template <class Slot>
    struct Table {
        Slot* slots = nullptr;
        size_t mask = 0;  // capacity - 1; 0 with no storage
        size_t count = 0;
        unsigned shift = 64;  // 64 - log2(capacity): the hash keeps the product's top bits

        Slot* Find(uintptr_t key) const;
        // The slot holding key, or the empty slot where it belongs (grown first when
        // needed); null when the table cannot grow.
        Slot* FindForInsert(uintptr_t key);
        void Release();
        void Erase(Slot* slot);
        bool Grow();
        size_t Home(uintptr_t key) const;
    };

    Table<TrackedSlot> tracked_;
    Table<AlignedSlot> aligned_;
};
