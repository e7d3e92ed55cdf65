// PtrHashMap: pointer key to pointer value, on the shared Robin Hood table
// (platform/robin_hood_table.h) like VarHashMap. Backs the object container, the
// collector's remembered sets and engine caches.
#pragma once

#include <cstdint>

#include "platform/memory_manager.h"
#include "platform/robin_hood_table.h"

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

// Pointer keys, compared as addresses; entries always in a memory-manager block.
struct PtrHashTraits {
    using Entry = PtrHashEntry;
    using Key = const void*;
    static constexpr const char* kTag = "Files/Code/Code_Main";
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(const void* key) { return PtrHashMap_HashOf(key); }
    static bool Matches(const PtrHashEntry& e, const void* key) { return e.key == key; }
};

struct PtrHashMap : MemoryManaged, private RobinHoodTable<PtrHashTraits> {
    using RobinHoodTable::capacity;
    using RobinHoodTable::count;
    using RobinHoodTable::entries;  // memory-manager block of capacity entries
    using RobinHoodTable::growThreshold;
    using RobinHoodTable::mask;
    PtrHashMapCallback callback = nullptr;

    // An empty map of the given capacity (rounded up to a power of two, at least 8).
    explicit PtrHashMap(uint32_t initialCapacity) : RobinHoodTable(initialCapacity) {}

    // The value stored for key, or null.
    void* Find(const void* key) const {
        const int64_t index = IndexOf(key);
        return index < 0 ? nullptr : entries[index].value;
    }
    // True when key is present.
    bool Contains(const void* key) const { return IndexOf(key) >= 0; }
    // The entry that holds key, or -1.
    int64_t EntryOf(const void* key) const { return IndexOf(key); }
    // True when entry `at` (any number) is live and holds key.
    bool EntryHolds(uint32_t at, const void* key) const {
        return at < capacity && entries[at].hash != 0 && entries[at].key == key;
    }
    // Inserts or replaces (the callback sees the replaced entry; the count is unchanged);
    // false when the map could not grow (out of memory) and nothing was stored.
    bool Insert(void* key, void* value);
    // Removes key (callback on its entry, later entries shifted back); false when absent.
    bool Remove(const void* key);
    // Empties every entry (with callbacks on the live ones when asked); capacity kept.
    void Clear(bool withCallback);
    // Re-inserts every entry into a new array of the given capacity (a power of two, at
    // least 8 and above the count); false and unchanged when that cannot hold the entries.
    using RobinHoodTable::Rebuild;

    // Calls f(key, value) for every live entry in entry order. f must not change the map.
    template <class F>
    void ForEach(F&& f) const {
        ForEachEntry([&f](const PtrHashEntry& e) { f(e.key, e.value); });
    }
};
