#include "function/function_type_method_cache.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

struct Entry {
    QBObjectBase* object = nullptr;
    int32_t key = 0;
    uint32_t hash = 0;  // 0: empty
};

std::vector<Entry> s_entries;
int32_t s_count = 0;

constexpr size_t kInitialCapacity = 16;

// Fibonacci hashing of the key; never 0, which marks an empty entry.
uint32_t HashOf(int32_t key) {
    const uint64_t mixed = static_cast<uint64_t>(static_cast<int64_t>(key)) * 0x9E3779B97F4A7C55ull;
    const uint32_t hash = (static_cast<uint32_t>(mixed >> 32) + 1) & 0x7FFFFFFFu;
    return hash != 0 ? hash : 1;
}

// How far slot is from the entry's home slot.
size_t Distance(uint32_t hash, size_t slot, size_t mask) {
    return (slot - (hash & mask)) & mask;
}

// Places an entry whose key is not in the table (Robin Hood: a richer resident moves on).
void Place(std::vector<Entry>& table, Entry entry) {
    const size_t mask = table.size() - 1;
    size_t slot = entry.hash & mask;
    for (size_t distance = 0;; slot = (slot + 1) & mask, ++distance) {
        Entry& resident = table[slot];
        if (resident.hash == 0) {
            resident = entry;
            return;
        }
        const size_t residentDistance = Distance(resident.hash, slot, mask);
        if (residentDistance < distance) {
            std::swap(resident, entry);
            distance = residentDistance;
        }
    }
}

// The slot holding key, or -1.
int64_t FindSlot(int32_t key) {
    if (s_entries.empty()) return -1;
    const uint32_t hash = HashOf(key);
    const size_t mask = s_entries.size() - 1;
    size_t slot = hash & mask;
    for (size_t distance = 0; distance <= mask; slot = (slot + 1) & mask, ++distance) {
        const Entry& e = s_entries[slot];
        // An empty slot, or a resident closer to its home than we are, ends the search.
        if (e.hash == 0 || Distance(e.hash, slot, mask) < distance) return -1;
        if (e.hash == hash && e.key == key) return static_cast<int64_t>(slot);
    }
    return -1;
}

void Grow() {
    std::vector<Entry> bigger(s_entries.empty() ? kInitialCapacity : s_entries.size() * 2);
    for (const Entry& e : s_entries)
        if (e.hash != 0) Place(bigger, e);
    s_entries.swap(bigger);
}

}  // namespace

QBObjectBase* MethodCache_Find(int32_t key) {
    const int64_t slot = FindSlot(key);
    return slot >= 0 ? s_entries[static_cast<size_t>(slot)].object : nullptr;
}

void MethodCache_Insert(int32_t key, QBObjectBase* method) {
    const int64_t slot = FindSlot(key);
    if (slot >= 0) {
        s_entries[static_cast<size_t>(slot)].object = method;
        return;
    }
    // Doubles once the count would pass 0.6 of the capacity.
    if (s_entries.empty() || (s_count + 1) * 10 > static_cast<int64_t>(s_entries.size()) * 6) Grow();
    Place(s_entries, Entry{method, key, HashOf(key)});
    ++s_count;
}

void MethodCache_Clear() {
    std::vector<Entry>().swap(s_entries);
    s_count = 0;
}

int32_t MethodCache_Count() {
    return s_count;
}

int32_t MethodCache_Capacity() {
    return static_cast<int32_t>(s_entries.size());
}
