#include "code/str_hash_map.h"

#include <cstring>
#include <utility>

#include "code/ptr_hash_map.h"
#include "code/var_hash_map.h"
#include "platform/numeric.h"

static const char* const kTagCodeVariable = "Files/Code/Code_Variable";
// The smallest capacity: the grow rule keeps at least one empty entry from 8 up.
static constexpr uint32_t kMinCapacity = 8;

// A cleared entry array of capacity entries, or null when memory runs out.
static StrHashEntry* Entries_Make(uint32_t capacity) {
    return static_cast<StrHashEntry*>(
        MemoryManager::Alloc(capacity * sizeof(StrHashEntry), kTagCodeVariable, __LINE__, true));
}

// Distance of the entry at pos from its home position.
static uint32_t Entry_Distance(uint32_t hash, uint32_t pos, uint32_t capacity, uint32_t mask) {
    return (capacity + pos - (hash & mask)) & mask;
}

// The stored hash of a key: 0 marks an empty entry, so a name hashing to 0 is stored as 1
// (its text still tells it apart from names that really hash to 1).
static uint32_t StoredHash(const char* key) {
    const uint32_t hash = String_Hash(key);
    return hash != 0 ? hash : 1u;
}

uint32_t String_Hash(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    return MurmurHash3_x86_32(text != nullptr ? text : "", static_cast<uint32_t>(length), 0) & 0x7FFFFFFFu;
}

StrHashMap::StrHashMap(uint32_t initialCapacity) {
    const uint32_t wanted =
        HashMap_NextPowerOfTwo(initialCapacity < kMinCapacity ? kMinCapacity : initialCapacity);
    entries = Entries_Make(wanted);
    capacity = entries != nullptr ? wanted : 0;
    mask = capacity != 0 ? capacity - 1 : 0;
    growThreshold = HashMap_Threshold(capacity);
}

StrHashMap::~StrHashMap() {
    MemoryManager::Free(entries);
}

int64_t StrHashMap::IndexOf(const char* key, uint32_t hash) const {
    if (capacity == 0) return -1;
    uint32_t pos = hash & mask;
    for (uint32_t dist = 0;; ++dist) {
        const StrHashEntry& e = entries[pos];
        if (e.hash == 0) return -1;
        if (e.hash == hash && std::strcmp(e.key, key) == 0) return pos;
        if (dist > Entry_Distance(e.hash, pos, capacity, mask)) return -1;
        pos = (pos + 1) & mask;
    }
}

bool StrHashMap::Find(const char* key, int32_t* value) const {
    if (key == nullptr) return false;
    const int64_t index = IndexOf(key, StoredHash(key));
    if (index < 0) return false;
    *value = entries[index].value;
    return true;
}

void StrHashMap::Place(StrHashEntry entry) {
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    for (;;) {
        StrHashEntry& e = entries[pos];
        if (e.hash == 0) {
            e = entry;
            return;
        }
        const uint32_t residentDist = Entry_Distance(e.hash, pos, capacity, mask);
        if (residentDist < dist) {
            std::swap(e, entry);
            dist = residentDist;
        }
        pos = (pos + 1) & mask;
        ++dist;
    }
}

void StrHashMap::Grow() {
    const uint32_t newCapacity = capacity == 0 ? kMinCapacity : capacity * 2;
    if (newCapacity <= capacity) return;
    StrHashEntry* fresh = Entries_Make(newCapacity);
    if (fresh == nullptr) return;
    StrHashEntry* old = entries;
    const uint32_t oldCapacity = capacity;
    entries = fresh;
    capacity = newCapacity;
    mask = newCapacity - 1;
    growThreshold = HashMap_Threshold(newCapacity);
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(old[i]);
    MemoryManager::Free(old);
}

bool StrHashMap::Insert(const char* key, int32_t value) {
    if (key == nullptr) return false;
    const uint32_t hash = StoredHash(key);
    const int64_t existing = IndexOf(key, hash);
    if (existing >= 0) {
        entries[existing].value = value;
        return true;
    }
    if (count > growThreshold || capacity == 0) Grow();
    if (count + 1 >= capacity) return false;  // growth failed: out of memory
    ++count;
    Place(StrHashEntry{value, key, hash});
    return true;
}
