#include "platform/block_registry.h"

#include <cstdint>
#include <cstdlib>

static size_t HashAddress(uintptr_t key) {
    // Blocks are at least 16-byte aligned: drop the constant low bits, then mix.
    uint64_t h = static_cast<uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

size_t BlockRegistry::IndexOf(uintptr_t key) const {
    return HashAddress(key) & (capacity_ - 1);
}

bool BlockRegistry::Grow() {
    size_t newCapacity = capacity_ == 0 ? 256 : capacity_ * 2;
    auto* newSlots = static_cast<Slot*>(std::calloc(newCapacity, sizeof(Slot)));
    if (newSlots == nullptr) return false;
    Slot* oldSlots = slots_;
    size_t oldCapacity = capacity_;
    slots_ = newSlots;
    capacity_ = newCapacity;
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (oldSlots[i].key == 0) continue;
        size_t at = IndexOf(oldSlots[i].key);
        while (slots_[at].key != 0) at = (at + 1) & (capacity_ - 1);
        slots_[at] = oldSlots[i];
    }
    std::free(oldSlots);
    return true;
}

bool BlockRegistry::Insert(const void* address, const BlockRecord& record) {
    const auto key = reinterpret_cast<uintptr_t>(address);
    if (BlockRecord* existing = Find(address)) {
        *existing = record;
        return true;
    }
    // Keep the load at or below one half so probes stay short.
    if ((count_ + 1) * 2 > capacity_ && !Grow()) return false;
    size_t at = IndexOf(key);
    while (slots_[at].key != 0) at = (at + 1) & (capacity_ - 1);
    slots_[at] = Slot{key, record};
    ++count_;
    return true;
}

BlockRecord* BlockRegistry::Find(const void* address) {
    const auto key = reinterpret_cast<uintptr_t>(address);
    if (capacity_ == 0 || key == 0) return nullptr;
    for (size_t at = IndexOf(key);; at = (at + 1) & (capacity_ - 1)) {
        if (slots_[at].key == key) return &slots_[at].record;
        if (slots_[at].key == 0) return nullptr;
    }
}

bool BlockRegistry::Remove(const void* address) {
    const auto key = reinterpret_cast<uintptr_t>(address);
    if (capacity_ == 0 || key == 0) return false;
    size_t hole = IndexOf(key);
    while (slots_[hole].key != key) {
        if (slots_[hole].key == 0) return false;
        hole = (hole + 1) & (capacity_ - 1);
    }
    // Backward-shift deletion: move later members of the probe run into the hole so
    // that no tombstones are needed.
    const size_t mask = capacity_ - 1;
    for (size_t next = (hole + 1) & mask; slots_[next].key != 0; next = (next + 1) & mask) {
        size_t home = IndexOf(slots_[next].key);
        // The entry at next may fill the hole when its home is not inside (hole, next].
        bool homeBetween = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!homeBetween) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole].key = 0;
    slots_[hole].record = BlockRecord{};
    --count_;
    return true;
}
