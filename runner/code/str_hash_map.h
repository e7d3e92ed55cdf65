// StrHashMap: text key to 32-bit id, on the shared Robin Hood table
// (platform/robin_hood_table.h) like VarHashMap and PtrHashMap. Backs the member-name map
// and the built-in variable name map. Entries match when the hash AND the text are equal:
// two names whose hashes collide are still two names. The map does not own its keys; they
// must live as long as the map (the callers keep name copies for the run).
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/memory_manager.h"
#include "platform/robin_hood_table.h"

// The hash of a name: MurmurHash3 (x86, 32-bit, seed 0) of its bytes without the
// terminating zero, top bit cleared. Null hashes as the empty text.
uint32_t String_Hash(const char* text);

struct StrHashEntry {
    int32_t value;
    const char* key;  // not owned
    uint32_t hash;    // 0: empty
};

// Text keys: String_Hash, with a name hashing to 0 stored as 1 (0 marks an empty entry;
// its text still tells it apart from names that really hash to 1).
struct StrHashTraits {
    using Entry = StrHashEntry;
    using Key = const char*;
    static constexpr const char* kTag = "Files/Code/Code_Variable";
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(const char* key) {
        const uint32_t hash = String_Hash(key);
        return hash != 0 ? hash : 1u;
    }
    static bool Matches(const StrHashEntry& e, const char* key) { return std::strcmp(e.key, key) == 0; }
};

struct StrHashMap : MemoryManaged, private RobinHoodTable<StrHashTraits> {
    using RobinHoodTable::capacity;
    using RobinHoodTable::count;
    using RobinHoodTable::entries;  // memory-manager block of capacity entries
    using RobinHoodTable::growThreshold;
    using RobinHoodTable::mask;

    // An empty map of the given capacity (rounded up to a power of two, at least 8).
    explicit StrHashMap(uint32_t initialCapacity) : RobinHoodTable(initialCapacity) {}

    // True and *value for key (compared by hash and text); false when absent or null.
    bool Find(const char* key, int32_t* value) const;
    // Inserts key, or replaces the value of an equal key (the count is then unchanged).
    // False when key is null or the map could not grow (out of memory): nothing stored.
    bool Insert(const char* key, int32_t value);
};
