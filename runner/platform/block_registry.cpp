/*
 * Maps block addresses to records through two open-addressing hash tables, one for tracked blocks
 * and one for aligned addresses. Insertion gets a slot from the table of the record's kind, then
 * erases the address from the other table, so an address has at most one record. Lookups probe the
 * tracked table first and turn to the aligned one only when it has entries. Slot pointers last
 * only until their table next grows or erases, so records are copied out before erasure.
 */
#include "platform/block_registry.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

static constexpr size_t kFirstCapacity = 256;
// The tracked record keeps its holds-aligned flag in the top bit of the size word; no
// block of 2^63 bytes can exist, so no size loses a bit to it.
static constexpr uint64_t kHoldsAlignedBit = uint64_t{1} << 63;

template <class Slot>
size_t BlockRegistry::Table<Slot>::Home(uintptr_t key) const {
    // Multiply-shift: blocks are at least 16-byte aligned, so the low bits carry nothing;
    // the product's top bits depend on every other bit of the address.
    return static_cast<size_t>((static_cast<uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull) >> shift);
}

template <class Slot>
Slot* BlockRegistry::Table<Slot>::Find(uintptr_t key) const {
    // Key 0 marks an empty slot and must not match one. Without storage shift is 64, which would
    // make the shift in Home undefined.
    if (slots == nullptr || key == 0) return nullptr;
    // The loop ends because the table is at most half full, so an empty slot always follows a run.
    for (size_t at = Home(key);; at = (at + 1) & mask) {
        if (slots[at].key == key) return &slots[at];
        if (slots[at].key == 0) return nullptr;
    }
}

template <class Slot>
bool BlockRegistry::Table<Slot>::Grow() {
    const size_t oldCapacity = slots == nullptr ? 0 : mask + 1;
    const size_t newCapacity = oldCapacity == 0 ? kFirstCapacity : oldCapacity * 2;
    if (newCapacity > SIZE_MAX / sizeof(Slot)) return false;
    // Zeroed memory makes every new slot empty. Until this succeeds the old table is untouched, so
    // a failed growth loses nothing.
    auto* newSlots = static_cast<Slot*>(std::calloc(newCapacity, sizeof(Slot)));
    if (newSlots == nullptr) return false;
    Slot* oldSlots = slots;
    slots = newSlots;
    mask = newCapacity - 1;
    // Must be set before rehashing, since Home uses it: 256 slots give 64 - 8 = 56, leaving an
    // 8-bit index.
    shift = 64 - static_cast<unsigned>(std::countr_zero(newCapacity));
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (oldSlots[i].key == 0) continue;
        size_t at = Home(oldSlots[i].key);
        while (slots[at].key != 0) at = (at + 1) & mask;
        slots[at] = oldSlots[i];
    }
    std::free(oldSlots);
    return true;
}

template <class Slot>
void BlockRegistry::Table<Slot>::Release() {
    std::free(slots);
    *this = Table{};
}

// With 256 slots, 128 records fit and the next call doubles the table, even when key is already
// present. The caller fills the slot and raises count if it was empty.
template <class Slot>
Slot* BlockRegistry::Table<Slot>::FindForInsert(uintptr_t key) {
    // Grown before the probe, so the probe that finds the key or its place is the only one.
    if ((count + 1) * 2 > (slots == nullptr ? 0 : mask + 1) && !Grow()) return nullptr;
    size_t at = Home(key);
    while (slots[at].key != 0 && slots[at].key != key) at = (at + 1) & mask;
    return &slots[at];
}

template <class Slot>
void BlockRegistry::Table<Slot>::Erase(Slot* slot) {
    // Backward-shift deletion: later members of the probe run move into the hole when
    // their home lies at or before it, so no tombstones are needed.
    size_t hole = static_cast<size_t>(slot - slots);
    for (size_t next = (hole + 1) & mask; slots[next].key != 0; next = (next + 1) & mask) {
        const size_t home = Home(slots[next].key);
        // Distances are taken modulo the capacity, so runs may wrap. With the hole at 5 and next
        // at 6, home 5 gives 1 >= 1 and moves; home 6 gives 0 >= 1 and stays, as a probe from 6
        // would miss it at 5.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole] = Slot{};
    --count;
}

bool BlockRegistry::Insert(const void* address, const BlockRecord& record) {
    const auto key = reinterpret_cast<uintptr_t>(address);
    if (key == 0) return false;
    if (record.kind == BlockKind::Aligned) {
        AlignedSlot* slot = aligned_.FindForInsert(key);
        if (slot == nullptr) return false;
        // Erased only once a slot is secured, so a failed insertion keeps the old record.
        if (TrackedSlot* other = tracked_.Find(key)) tracked_.Erase(other);
        if (slot->key == 0) ++aligned_.count;
        *slot = AlignedSlot{key, record.base, record.size};
        return true;
    }
    // A size this large would overlap the flag bit.
    if (record.size >= kHoldsAlignedBit) return false;
    TrackedSlot* slot = tracked_.FindForInsert(key);
    if (slot == nullptr) return false;
    if (aligned_.count != 0)
        if (AlignedSlot* other = aligned_.Find(key)) aligned_.Erase(other);
    if (slot->key == 0) ++tracked_.count;
    *slot = TrackedSlot{key, record.size | (record.holdsAligned ? kHoldsAlignedBit : 0)};
    return true;
}

static BlockRecord TrackedRecord(uint64_t sizeAndFlag) {
    return BlockRecord{nullptr, static_cast<size_t>(sizeAndFlag & ~kHoldsAlignedBit), BlockKind::Tracked,
                       (sizeAndFlag & kHoldsAlignedBit) != 0};
}

bool BlockRegistry::Find(const void* address, BlockRecord* record) const {
    const auto key = reinterpret_cast<uintptr_t>(address);
    if (const TrackedSlot* slot = tracked_.Find(key)) {
        *record = TrackedRecord(slot->sizeAndFlag);
        return true;
    }
    if (aligned_.count == 0) return false;
    if (const AlignedSlot* slot = aligned_.Find(key)) {
        *record = BlockRecord{slot->base, slot->size, BlockKind::Aligned, false};
        return true;
    }
    return false;
}

bool BlockRegistry::Take(const void* address, BlockRecord* record) {
    const auto key = reinterpret_cast<uintptr_t>(address);
    if (TrackedSlot* slot = tracked_.Find(key)) {
        *record = TrackedRecord(slot->sizeAndFlag);
        // Comes after the copy, because the backward shift may overwrite this slot.
        tracked_.Erase(slot);
        return true;
    }
    if (aligned_.count == 0) return false;
    if (AlignedSlot* slot = aligned_.Find(key)) {
        *record = BlockRecord{slot->base, slot->size, BlockKind::Aligned, false};
        aligned_.Erase(slot);
        return true;
    }
    return false;
}

bool BlockRegistry::Remove(const void* address) {
    BlockRecord record;
    return Take(address, &record);
}

bool BlockRegistry::SetHoldsAligned(const void* address, bool holds) {
    TrackedSlot* slot = tracked_.Find(reinterpret_cast<uintptr_t>(address));
    if (slot == nullptr) return false;
    // Clears the flag before setting it, leaving the size bits as they were.
    slot->sizeAndFlag = (slot->sizeAndFlag & ~kHoldsAlignedBit) | (holds ? kHoldsAlignedBit : 0);
    return true;
}

void BlockRegistry::Release() {
    tracked_.Release();
    aligned_.Release();
}
