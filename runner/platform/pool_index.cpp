#include "platform/pool_index.h"

#include <cstdlib>
#include <new>

#include "host/memory_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The leak checker reads no mapped pages of their own: a leaf is named to it as a place
// that holds pointers, or the block records it alone points to would count as leaked.
#define INDEX_LEAF_MAPPED(leaf, bytes) __lsan_register_root_region(leaf, bytes)
#else
#define INDEX_LEAF_MAPPED(leaf, bytes) ((void)(leaf), (void)(bytes))
#endif

using namespace pool_index_map;

// Leaves are fresh zero pages from the system, so a leaf (2 MiB of slots) costs only the
// pages its blocks' slots fall in. From the C library's heap, which keeps large blocks
// too, a leaf would be zeroed wherever it reused freed memory.
constinit std::atomic<uintptr_t*> pool_index_map::g_Root[kRootSlots] = {};

static constinit std::atomic<size_t> g_Count{0};

static size_t RootSlot(uintptr_t address) {
    return address >> (kChunkShift + kLeafBits);
}

static size_t LeafSlot(uintptr_t address) {
    return (address >> kChunkShift) & (kLeafSlots - 1);
}

// The leaf covering address, made when missing (allocator lock held); null on no memory.
static uintptr_t* LeafFor(uintptr_t address) {
    std::atomic<uintptr_t*>& root = g_Root[RootSlot(address)];
    uintptr_t* leaf = root.load(std::memory_order_acquire);
    if (leaf != nullptr) return leaf;
    constexpr size_t kLeafBytes = kLeafSlots * sizeof(uintptr_t);
    leaf = static_cast<uintptr_t*>(Host_MapZeroedPages(kLeafBytes));
    if (leaf != nullptr)
        INDEX_LEAF_MAPPED(leaf, kLeafBytes);
    else
        leaf = static_cast<uintptr_t*>(std::calloc(kLeafSlots, sizeof(uintptr_t)));
    if (leaf != nullptr) root.store(leaf, std::memory_order_release);
    return leaf;
}

bool PoolIndex_Insert(const PoolIndexEntry& entry) {
    if (entry.last < entry.start || RootSlot(entry.last) >= kRootSlots) return false;
    const uintptr_t firstChunk = entry.start & ~(kPoolIndexChunkBytes - 1);
    for (uintptr_t chunk = firstChunk; chunk <= entry.last; chunk += kPoolIndexChunkBytes) {
        uintptr_t* leaf = LeafFor(chunk);
        if (leaf == nullptr ||
            std::atomic_ref<uintptr_t>(leaf[LeafSlot(chunk)]).load(std::memory_order_relaxed) != 0)
            return false;
    }
    void* storage = std::aligned_alloc(alignof(PoolIndexEntry), sizeof(PoolIndexEntry));
    if (storage == nullptr) return false;
    auto* record = new (storage) PoolIndexEntry(entry);
    // The record is complete before any slot names it (release), so a lookup that finds
    // it also sees its fields.
    for (uintptr_t chunk = firstChunk; chunk <= entry.last; chunk += kPoolIndexChunkBytes) {
        uintptr_t* leaf = g_Root[RootSlot(chunk)].load(std::memory_order_relaxed);
        std::atomic_ref<uintptr_t>(leaf[LeafSlot(chunk)])
            .store(reinterpret_cast<uintptr_t>(record), std::memory_order_release);
    }
    g_Count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

size_t PoolIndex_Count() {
    return g_Count.load(std::memory_order_relaxed);
}
