// PtrHashMap: pointer key to pointer value, the same Robin Hood design as VarHashMap.
// Backs the object container, the collector's remembered sets and engine caches.
#pragma once

#include <cstdint>

#include "platform/memory_manager.h"

// The stored hash of a pointer key: ((key >> 6) x 7 + 1) with the top bit cleared, never 0.
inline uint32_t PtrHashMap_HashOf(const void* key) {
    const uint64_t bits = reinterpret_cast<uintptr_t>(key);
    const uint32_t hash = static_cast<uint32_t>((bits >> 6) * 7u + 1u) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1u;
}

struct PtrHashEntry {
    void* value;
    void* key;
    uint32_t hash;  // 0: empty
};

// Called with (key, value) of an entry that is replaced, removed, or cleared with callbacks.
using PtrHashMapCallback = void (*)(void* key, void* value);

struct PtrHashMap : MemoryManaged {
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t mask = 0;
    uint32_t growThreshold = 0;
    PtrHashEntry* entries = nullptr;  // memory-manager block of capacity entries
    PtrHashMapCallback callback = nullptr;

    // An empty map of the given capacity (rounded up to a power of two, at least 8).
    explicit PtrHashMap(uint32_t initialCapacity);
    ~PtrHashMap();
    PtrHashMap(const PtrHashMap&) = delete;
    PtrHashMap& operator=(const PtrHashMap&) = delete;

    // The value stored for key, or null.
    void* Find(const void* key) const;
    // True when key is present.
    bool Contains(const void* key) const;
    // Inserts or replaces (the callback sees the replaced entry; the count is unchanged);
    // false when the map could not grow (out of memory) and nothing was stored.
    bool Insert(void* key, void* value);
    // Removes key (callback on its entry, later entries shifted back); false when absent.
    bool Remove(const void* key);
    // Empties every entry (with callbacks on the live ones when asked); capacity kept.
    void Clear(bool withCallback);
    // Re-inserts every entry into a new array of the given capacity (a power of two, at
    // least 8 and above the count); false and unchanged when that cannot hold the entries.
    bool Rebuild(uint32_t newCapacity);

    // Calls f(key, value) for every live entry in entry order. f must not change the map.
    template <class F>
    void ForEach(F&& f) const {
        for (uint32_t i = 0; i < capacity; ++i)
            if (entries[i].hash != 0) f(entries[i].key, entries[i].value);
    }

private:
    // Doubles the capacity and re-places every entry (nothing when out of memory).
    void Grow();
    // Robin Hood placement of an entry whose key is known to be absent.
    void Place(PtrHashEntry entry);
    // The entry index of key, or -1.
    int64_t IndexOf(const void* key) const;
};

// The next power of two at or above n (n = 0 gives 1).
uint32_t HashMap_NextPowerOfTwo(uint32_t n);
