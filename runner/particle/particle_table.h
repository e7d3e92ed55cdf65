// The index tables of particle types and systems: owned records addressed by slot; a new
// record takes the lowest empty slot, and the table grows by one slot when none is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <class Record>
class ParticleSlotTable {
public:
    // A new default record in the lowest empty slot; its index.
    int32_t Create() {
        size_t slot = 0;
        while (slot < slots_.size() && slots_[slot] != nullptr) ++slot;
        if (slot == slots_.size()) slots_.emplace_back();
        slots_[slot] = std::make_unique<Record>();
        return static_cast<int32_t>(slot);
    }
    // The record at index, or null (outside the table or an empty slot).
    Record* Get(int32_t index) const {
        if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return nullptr;
        return slots_[static_cast<size_t>(index)].get();
    }
    // Frees the record and empties its slot.
    void Free(int32_t index) {
        if (Get(index) != nullptr) slots_[static_cast<size_t>(index)].reset();
    }
    // Frees every record and the table.
    void Clear() {
        slots_.clear();
        slots_.shrink_to_fit();
    }
    int32_t Size() const { return static_cast<int32_t>(slots_.size()); }
    // Non-empty slots; *highest the highest non-empty index (-1 none), *size the table size.
    int32_t CountLive(int32_t* highest, int32_t* size) const {
        int32_t live = 0, top = -1;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i] == nullptr) continue;
            ++live;
            top = static_cast<int32_t>(i);
        }
        if (highest != nullptr) *highest = top;
        if (size != nullptr) *size = Size();
        return live;
    }

private:
    std::vector<std::unique_ptr<Record>> slots_;
};
