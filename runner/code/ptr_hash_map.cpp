#include "code/ptr_hash_map.h"

#include <cstring>
#include <utility>

#include "code/var_hash_map.h"

static const char* const kTagCodeMain = "Files/Code/Code_Main";
// The smallest capacity: the grow rule keeps at least one empty entry from 8 up.
static constexpr uint32_t kMinCapacity = 8;

// A cleared entry array of capacity entries, or null when memory runs out.
static PtrHashEntry* Entries_Make(uint32_t capacity) {
    return static_cast<PtrHashEntry*>(
        MemoryManager::Alloc(capacity * sizeof(PtrHashEntry), kTagCodeMain, __LINE__, true));
}

// Distance of the entry at pos from its home position.
static uint32_t Entry_Distance(uint32_t hash, uint32_t pos, uint32_t capacity, uint32_t mask) {
    return (capacity + pos - (hash & mask)) & mask;
}

uint32_t HashMap_NextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

PtrHashMap::PtrHashMap(uint32_t initialCapacity) {
    const uint32_t wanted =
        HashMap_NextPowerOfTwo(initialCapacity < kMinCapacity ? kMinCapacity : initialCapacity);
    entries = Entries_Make(wanted);
    capacity = entries != nullptr ? wanted : 0;
    mask = capacity != 0 ? capacity - 1 : 0;
    growThreshold = HashMap_Threshold(capacity);
}

PtrHashMap::~PtrHashMap() {
    MemoryManager::Free(entries);
}

int64_t PtrHashMap::IndexOf(const void* key) const {
    if (capacity == 0) return -1;
    const uint32_t hash = PtrHashMap_HashOf(key);
    uint32_t pos = hash & mask;
    for (uint32_t dist = 0;; ++dist) {
        const PtrHashEntry& e = entries[pos];
        if (e.hash == 0) return -1;
        if (e.hash == hash && e.key == key) return pos;
        if (dist > Entry_Distance(e.hash, pos, capacity, mask)) return -1;
        pos = (pos + 1) & mask;
    }
}

void* PtrHashMap::Find(const void* key) const {
    const int64_t index = IndexOf(key);
    return index < 0 ? nullptr : entries[index].value;
}

bool PtrHashMap::Contains(const void* key) const {
    return IndexOf(key) >= 0;
}

// Robin Hood placement of an entry known to be absent; the map has an empty entry.
void PtrHashMap::Place(PtrHashEntry entry) {
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    for (;;) {
        PtrHashEntry& e = entries[pos];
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

bool PtrHashMap::Rebuild(uint32_t newCapacity) {
    newCapacity = HashMap_NextPowerOfTwo(newCapacity < kMinCapacity ? kMinCapacity : newCapacity);
    if (count >= newCapacity - 1) return false;
    PtrHashEntry* fresh = Entries_Make(newCapacity);
    if (fresh == nullptr) return false;
    PtrHashEntry* old = entries;
    const uint32_t oldCapacity = capacity;
    entries = fresh;
    capacity = newCapacity;
    mask = newCapacity - 1;
    growThreshold = HashMap_Threshold(newCapacity);
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(old[i]);
    MemoryManager::Free(old);
    return true;
}

void PtrHashMap::Grow() {
    Rebuild(capacity == 0 ? kMinCapacity : capacity * 2);
}

bool PtrHashMap::Insert(void* key, void* value) {
    if (count > growThreshold || capacity == 0) Grow();
    if (count + 1 >= capacity) return false;  // growth failed: out of memory
    ++count;
    PtrHashEntry entry{value, key, PtrHashMap_HashOf(key)};
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    bool placingNew = true;  // false once a displaced resident is being carried on
    for (;;) {
        PtrHashEntry& e = entries[pos];
        if (e.hash == 0) {
            e = entry;
            return true;
        }
        if (placingNew && e.hash == entry.hash && e.key == key) {
            if (callback != nullptr) callback(e.key, e.value);
            e.value = value;
            --count;
            return true;
        }
        const uint32_t residentDist = Entry_Distance(e.hash, pos, capacity, mask);
        if (residentDist < dist) {
            std::swap(e, entry);
            dist = residentDist;
            placingNew = false;
        }
        pos = (pos + 1) & mask;
        ++dist;
    }
}

bool PtrHashMap::Remove(const void* key) {
    const int64_t index = IndexOf(key);
    if (index < 0) return false;
    uint32_t pos = static_cast<uint32_t>(index);
    if (callback != nullptr) callback(entries[pos].key, entries[pos].value);
    // Backward shift: following entries away from home move one step closer.
    for (;;) {
        const uint32_t next = (pos + 1) & mask;
        const PtrHashEntry& e = entries[next];
        if (e.hash == 0 || Entry_Distance(e.hash, next, capacity, mask) == 0) break;
        entries[pos] = e;
        pos = next;
    }
    entries[pos] = PtrHashEntry{nullptr, nullptr, 0};
    --count;
    return true;
}

void PtrHashMap::Clear(bool withCallback) {
    if (entries == nullptr) return;
    if (withCallback && callback != nullptr) {
        for (uint32_t i = 0; i < capacity; ++i)
            if (entries[i].hash != 0) callback(entries[i].key, entries[i].value);
    }
    std::memset(static_cast<void*>(entries), 0, capacity * sizeof(PtrHashEntry));
    count = 0;
}
