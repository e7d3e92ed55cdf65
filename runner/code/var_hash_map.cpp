#include "code/var_hash_map.h"

#include <cstring>
#include <utility>

#include "code/ptr_hash_map.h"

static const char* const kTagCodeMain = "Files/Code/Code_Main";
// The smallest capacity: the grow rule keeps at least one empty entry from 8 up.
static constexpr uint32_t kMinCapacity = 8;

// A cleared entry array of capacity entries, or null when memory runs out.
static VarHashEntry* Entries_Make(uint32_t capacity) {
    return static_cast<VarHashEntry*>(
        MemoryManager::Alloc(capacity * sizeof(VarHashEntry), kTagCodeMain, __LINE__, true));
}

// Distance of the entry at pos from its home position.
static uint32_t Entry_Distance(uint32_t hash, uint32_t pos, uint32_t capacity, uint32_t mask) {
    return (capacity + pos - (hash & mask)) & mask;
}

static_assert(sizeof(VarHashMap::inlineEntries) / sizeof(VarHashEntry) == kMinCapacity);

// Gives back an entry array unless it is the map's own inline one.
static void Entries_Free(VarHashMap* map, VarHashEntry* block) {
    if (block != map->inlineEntries) MemoryManager::Free(block);
}

VarHashMap::VarHashMap(uint32_t initialCapacity) {
    const uint32_t wanted =
        HashMap_NextPowerOfTwo(initialCapacity < kMinCapacity ? kMinCapacity : initialCapacity);
    entries = wanted == kMinCapacity ? inlineEntries : Entries_Make(wanted);
    capacity = entries != nullptr ? wanted : 0;
    mask = capacity != 0 ? capacity - 1 : 0;
    growThreshold = HashMap_Threshold(capacity);
}

VarHashMap::~VarHashMap() {
    Entries_Free(this, entries);
}

RValue* VarHashMap::Find(int32_t id) const {
    if (capacity == 0) return nullptr;
    const uint32_t hash = VarHashMap_HashOf(id);
    uint32_t pos = hash & mask;
    for (uint32_t dist = 0;; ++dist) {
        const VarHashEntry& e = entries[pos];
        if (e.hash == 0) return nullptr;
        // Two ids may share a hash: only the id itself is a hit.
        if (e.hash == hash && e.id == id) return e.cell;
        if (dist > Entry_Distance(e.hash, pos, capacity, mask)) return nullptr;
        pos = (pos + 1) & mask;
    }
}

// Robin Hood placement of an entry known to be absent; the map has an empty entry.
void VarHashMap::Place(VarHashEntry entry) {
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    for (;;) {
        VarHashEntry& e = entries[pos];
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

void VarHashMap::Grow() {
    const uint32_t newCapacity = capacity == 0 ? kMinCapacity : capacity * 2;
    VarHashEntry* fresh = Entries_Make(newCapacity);
    if (fresh == nullptr) return;  // keep the old array; Insert checks for room
    VarHashEntry* old = entries;
    const uint32_t oldCapacity = capacity;
    entries = fresh;
    capacity = newCapacity;
    mask = newCapacity - 1;
    growThreshold = HashMap_Threshold(newCapacity);
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Place(old[i]);
    Entries_Free(this, old);
}

bool VarHashMap::Insert(int32_t id, RValue* cell) {
    if (count > growThreshold || capacity == 0) Grow();
    if (count + 1 >= capacity) return false;  // growth failed: out of memory
    ++count;
    VarHashEntry entry{cell, id, VarHashMap_HashOf(id)};
    uint32_t pos = entry.hash & mask;
    uint32_t dist = 0;
    bool placingNew = true;  // false once a displaced resident is being carried on
    for (;;) {
        VarHashEntry& e = entries[pos];
        if (e.hash == 0) {
            e = entry;
            return true;
        }
        if (placingNew && e.hash == entry.hash && e.id == id) {
            if (callback != nullptr) callback(e.id, e.cell);
            e.cell = cell;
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

bool VarHashMap::Remove(int32_t id) {
    if (capacity == 0) return false;
    const uint32_t hash = VarHashMap_HashOf(id);
    uint32_t pos = hash & mask;
    for (uint32_t dist = 0;; ++dist) {
        const VarHashEntry& e = entries[pos];
        if (e.hash == 0 || dist > Entry_Distance(e.hash, pos, capacity, mask)) return false;
        if (e.hash == hash && e.id == id) break;
        pos = (pos + 1) & mask;
    }
    if (callback != nullptr) callback(entries[pos].id, entries[pos].cell);
    // Backward shift: following entries away from home move one step closer.
    for (;;) {
        const uint32_t next = (pos + 1) & mask;
        const VarHashEntry& e = entries[next];
        if (e.hash == 0 || Entry_Distance(e.hash, next, capacity, mask) == 0) break;
        entries[pos] = e;
        pos = next;
    }
    entries[pos] = VarHashEntry{nullptr, 0, 0};
    --count;
    return true;
}

void VarHashMap::Clear() {
    if (entries != nullptr) std::memset(static_cast<void*>(entries), 0, capacity * sizeof(VarHashEntry));
    count = 0;
}
