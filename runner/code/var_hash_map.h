// VarHashMap: an object's member map from slot id to value cell. Open addressing with
// Robin Hood probing; the capacity is a power of two and doubles once the count passes
// 60 % of it. A stored hash of 0 marks an empty entry, so real hashes are never 0.
#pragma once

#include <cstdint>

#include "platform/memory_manager.h"

struct RValue;

// The 32-bit integer hash shared with the interpreter: 1 - k x 0x61C8864F.
inline uint32_t Hash_Int(uint32_t k) {
    return 1u - k * 0x61C8864Fu;
}
// The stored hash of a slot id: Hash_Int with the top bit cleared, never 0.
inline uint32_t VarHashMap_HashOf(int32_t id) {
    const uint32_t hash = Hash_Int(static_cast<uint32_t>(id)) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}
// The grow threshold of a capacity: capacity x 0.6 in single precision, truncated.
inline uint32_t HashMap_Threshold(uint32_t capacity) {
    return static_cast<uint32_t>(static_cast<float>(capacity) * 0.6f);
}

struct VarHashEntry {
    RValue* cell;   // the member's value cell
    int32_t id;     // slot id
    uint32_t hash;  // 0: empty
};

// Called with an entry that is replaced by an insertion of the same id, or removed.
using VarHashMapCallback = void (*)(int32_t id, RValue* cell);

struct VarHashMap : MemoryManaged {
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t mask = 0;
    uint32_t growThreshold = 0;
    VarHashEntry* entries = nullptr;  // inlineEntries, or a memory-manager block once grown
    VarHashMapCallback callback = nullptr;
    // Most objects have a few members: a map of 8 keeps its entries in place, so making
    // and freeing one costs a single allocation.
    VarHashEntry inlineEntries[8] = {};

    // An empty map of the given capacity (rounded up to a power of two, at least 8).
    explicit VarHashMap(uint32_t initialCapacity);
    ~VarHashMap();
    VarHashMap(const VarHashMap&) = delete;
    VarHashMap& operator=(const VarHashMap&) = delete;

    // The cell stored for id, or null. Ids are compared, not just their hashes.
    RValue* Find(int32_t id) const;
    // Inserts or replaces (the callback sees the replaced entry; the count is unchanged);
    // false when the map could not grow (out of memory) and nothing was stored.
    bool Insert(int32_t id, RValue* cell);
    // Removes id (callback on its entry, later entries shifted back); false when absent.
    bool Remove(int32_t id);
    // Empties every entry without callbacks; capacity kept.
    void Clear();

    // Calls f(id, cell) for every live entry in entry order.
    template <class F>
    void ForEach(F&& f) const {
        for (uint32_t i = 0; i < capacity; ++i)
            if (entries[i].hash != 0) f(entries[i].id, entries[i].cell);
    }

private:
    // Doubles the capacity and re-places every entry (nothing when out of memory).
    void Grow();
    // Robin Hood placement of an entry whose key is known to be absent.
    void Place(VarHashEntry entry);
};
