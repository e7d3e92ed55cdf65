// StrHashMap: text key to 32-bit id, the Robin Hood open-addressing design of VarHashMap
// and PtrHashMap (capacity a power of two, doubling once the count passes 60 % of it, a
// stored hash of 0 marking an empty entry). Backs the member-name map and the built-in
// variable name map. Entries match when the hash AND the text are equal: two names whose
// hashes collide are still two names. The map does not own its keys; they must live as
// long as the map (the callers keep name copies for the run).
#pragma once

#include <cstdint>

#include "platform/memory_manager.h"

// The hash of a name: MurmurHash3 (x86, 32-bit, seed 0) of its bytes without the
// terminating zero, top bit cleared. Null hashes as the empty text.
uint32_t String_Hash(const char* text);

struct StrHashEntry {
    int32_t value;
    const char* key;  // not owned
    uint32_t hash;    // 0: empty
};

struct StrHashMap : MemoryManaged {
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t mask = 0;
    uint32_t growThreshold = 0;
    StrHashEntry* entries = nullptr;  // memory-manager block of capacity entries

    // An empty map of the given capacity (rounded up to a power of two, at least 8).
    explicit StrHashMap(uint32_t initialCapacity);
    ~StrHashMap();
    StrHashMap(const StrHashMap&) = delete;
    StrHashMap& operator=(const StrHashMap&) = delete;

    // True and *value for key (compared by hash and text); false when absent or null.
    bool Find(const char* key, int32_t* value) const;
    // Inserts key, or replaces the value of an equal key (the count is then unchanged).
    // False when key is null or the map could not grow (out of memory): nothing stored.
    bool Insert(const char* key, int32_t value);

private:
    // Doubles the capacity and re-places every entry (nothing when out of memory).
    void Grow();
    // Robin Hood placement of an entry whose key is known to be absent.
    void Place(StrHashEntry entry);
    // The entry index of key with hash, or -1.
    int64_t IndexOf(const char* key, uint32_t hash) const;
};
