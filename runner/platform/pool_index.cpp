#include "platform/pool_index.h"

#include <cstdlib>
#include <cstring>

namespace {

constinit PoolIndexEntry* g_Entries = nullptr;
constinit size_t g_Count = 0;
constinit size_t g_Capacity = 0;

// Starts at 16 entries and grows by half when the next insertion would fill it.
bool EnsureRoom() {
    if (g_Count + 1 < g_Capacity) return true;
    size_t capacity = g_Capacity == 0 ? 16 : g_Capacity + g_Capacity / 2;
    auto* entries = static_cast<PoolIndexEntry*>(std::realloc(g_Entries, capacity * sizeof(PoolIndexEntry)));
    if (entries == nullptr) return false;
    g_Entries = entries;
    g_Capacity = capacity;
    return true;
}

}  // namespace

bool PoolIndex_Insert(uintptr_t start, uintptr_t last, CBucketBase* owner) {
    if (!EnsureRoom()) return false;
    size_t at = 0;
    while (at < g_Count && g_Entries[at].start <= start) ++at;
    std::memmove(&g_Entries[at + 1], &g_Entries[at], (g_Count - at) * sizeof(PoolIndexEntry));
    g_Entries[at] = PoolIndexEntry{start, last, owner};
    ++g_Count;
    return true;
}

const PoolIndexEntry* PoolIndex_Find(const void* address) {
    const auto p = reinterpret_cast<uintptr_t>(address);
    // Binary search for the first block whose last byte is not below p; blocks do
    // not overlap, so p lies in that block exactly when the block starts at or before p.
    size_t low = 0;
    size_t high = g_Count;
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (g_Entries[mid].last < p)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < g_Count && g_Entries[low].start <= p) return &g_Entries[low];
    return nullptr;
}

size_t PoolIndex_Count() {
    return g_Count;
}
