#include "platform/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/console.h"
#include "platform/block_registry.h"
#include "platform/bucket.h"
#include "platform/memory_internal.h"
#include "platform/memory_stats.h"
#include "platform/pool_index.h"

namespace {

// Header of a tracked system block, in front of the address handed out. Its layout is
// kept for anyone inspecting memory; the allocator itself recognises blocks through
// the registry.
constexpr size_t kHeaderBytes = 32;
constexpr uint32_t kHeaderMagicA = 0xDEADC0DE;
constexpr uint32_t kHeaderMagicB = 0xBAADB00B;
// Marker in the 8 bytes before an aligned address that is not its block's start.
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedOffsetFlag = 0x80000000;

constinit RecursiveLock g_Lock;
constinit BlockRegistry g_Registry;
constinit int64_t g_TrackedBytes = 0;
constinit int64_t g_PeakBytes = 0;
constinit int32_t g_TrackedBlocks = 0;
constinit bool g_PoolsEnabled = false;
constinit bool g_PoolsInitialised = false;
constinit std::atomic<bool> g_Corrupt{false};
constinit std::atomic<MemoryErrorHandler> g_ErrorHandler{nullptr};

constinit CBucket<8, 131072, true> g_Pool8;
constinit CBucket<16, 262144, true> g_Pool16;
constinit CBucket<32, 262144, true> g_Pool32;
constinit CBucket<64, 524288, true> g_Pool64;
constinit CBucket<128, 524288, true> g_Pool128;
constinit CBucket<256, 1048576, true> g_Pool256;
constinit CBucket<512, 2097152, true> g_Pool512;
constinit CBucket<16384, 262144, true> g_Pool16384;
constinit CBucketBase* const g_Pools[] = {&g_Pool8,   &g_Pool16,  &g_Pool32,  &g_Pool64,
                                          &g_Pool128, &g_Pool256, &g_Pool512, &g_Pool16384};

// The pool serving a request: the smallest of 8..512 that fits, the 16,384-byte pool
// for exactly that size, otherwise none (-1).
int PoolSlotForSize(size_t size) {
    if (size > 512) return size == 16384 ? 7 : -1;
    if (size <= 8) return 0;
    return std::bit_width(size - 1) - 3;
}

void WriteWord32(unsigned char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

void* PoolAlloc(size_t size, bool clear) {
    if (!g_PoolsEnabled) return nullptr;
    if (!g_PoolsInitialised) {
        for (CBucketBase* pool : g_Pools) pool->Reset();
        g_PoolsInitialised = true;
    }
    const int slot = PoolSlotForSize(size);
    return slot < 0 ? nullptr : g_Pools[slot]->AllocUnderLock(clear);
}

void* TrackedAlloc(size_t size, bool clear) {
    if (size > SIZE_MAX - kHeaderBytes) return nullptr;
    auto* raw = static_cast<unsigned char*>(clear ? std::calloc(1, size + kHeaderBytes)
                                                  : std::malloc(size + kHeaderBytes));
    if (raw == nullptr) return nullptr;
    unsigned char* block = raw + kHeaderBytes;
    std::memset(raw, 0, 8);
    WriteWord32(raw + 8, static_cast<uint32_t>(size));
    WriteWord32(raw + 12, kHeaderMagicA);
    WriteWord32(raw + 16, kHeaderMagicB);
    if (!g_Registry.Insert(block, BlockRecord{raw, size, BlockKind::Tracked, false})) {
        std::free(raw);
        return nullptr;
    }
    g_TrackedBytes += static_cast<int64_t>(size);
    g_PeakBytes = std::max(g_PeakBytes, g_TrackedBytes);
    ++g_TrackedBlocks;
    return block;
}

void* SystemAlloc(size_t size, bool clear) {
    if (void* element = PoolAlloc(size, clear)) return element;
    return TrackedAlloc(size, clear);
}

void ReleaseTracked(void* block, const BlockRecord& record) {
    void* raw = record.base;
    g_TrackedBytes -= static_cast<int64_t>(record.size);
    --g_TrackedBlocks;
    g_Registry.Remove(block);
    std::free(raw);
}

// Frees any live block; everything else is a fatal error (never guessed at).
void FreeLocked(void* block) {
    if (const PoolIndexEntry* entry = PoolIndex_Find(block)) {
        entry->owner->FreeInBlock(entry->start, block);
        return;
    }
    BlockRecord* record = g_Registry.Find(block);
    if (record == nullptr)
        MemoryManager_Fatal(
            "MemoryManager::Free: %p was not handed out by the memory manager or is already freed\n", block);
    if (record->kind == BlockKind::Tracked) {
        if (record->holdsAligned)
            MemoryManager_Fatal("MemoryManager::Free: %p holds an aligned block; free the aligned address\n",
                                block);
        ReleaseTracked(block, *record);
        return;
    }
    void* base = record->base;
    g_Registry.Remove(block);
    if (BlockRecord* under = g_Registry.Find(base)) under->holdsAligned = false;
    FreeLocked(base);
}

// The size a live block was asked with (a pool element counts as its element size);
// false for an address that is no live block.
bool LiveBlockSize(const void* block, size_t* size) {
    if (const PoolIndexEntry* entry = PoolIndex_Find(block)) {
        if (!entry->owner->IsElementInUse(entry->start, block)) return false;
        *size = entry->owner->GetElementSize();
        return true;
    }
    const BlockRecord* record = g_Registry.Find(block);
    if (record == nullptr || (record->kind == BlockKind::Tracked && record->holdsAligned)) return false;
    *size = record->size;
    return true;
}

void ReportOutOfMemory(size_t size) {
    MemoryErrorHandler handler = g_ErrorHandler.load();
    if (handler == nullptr) return;
    char text[1024];
    {
        RecursiveLockGuard guard(g_Lock);
        MemoryStats_PrintConsole(MemoryStats_Compute());
    }
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    handler(text, true);
}

}  // namespace

ValueCellBucket g_ValueCellPool;
InterpreterStackBucket g_InterpreterStackPool;

RecursiveLock& MemoryManager_Lock() {
    return g_Lock;
}

void* MemoryManager_AllocPoolBlock(size_t bytes) {
    RecursiveLockGuard guard(g_Lock);
    return TrackedAlloc(bytes, false);
}

void MemoryManager_FreePoolBlock(void* block) {
    RecursiveLockGuard guard(g_Lock);
    FreeLocked(block);
}

void MemoryManager_Fatal(const char* format, ...) {
    g_Corrupt = true;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stderr);
    std::fflush(stderr);
    DebugConsole_Printf("%s", text);
    std::abort();
}

MemoryStats MemoryStats_Compute() {
    RecursiveLockGuard guard(g_Lock);
    MemoryStats stats;
    const int64_t poolFree = static_cast<int64_t>(MemoryManager::GetPoolBytes());
    const int64_t cellFree = static_cast<int64_t>(g_ValueCellPool.FreeBytes());
    // Every pool block is itself a tracked block, so the tracked bytes hold the pools;
    // what lies free in them is not in use.
    stats.used = std::max<int64_t>(0, g_TrackedBytes - poolFree - cellFree);
    stats.free = poolFree + cellFree;
    stats.peak = g_PeakBytes;
    return stats;
}

void* MemoryManager::Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear) {
    if (size == 0) return nullptr;
    void* block;
    {
        RecursiveLockGuard guard(g_Lock);
        block = SystemAlloc(size, clear);
    }
    if (block == nullptr) ReportOutOfMemory(size);
    return block;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* /*file*/, int /*line*/,
                                  bool clear) {
    if (size == 0 || !std::has_single_bit(alignment) || size > SIZE_MAX - (alignment - 1)) return nullptr;
    RecursiveLockGuard guard(g_Lock);
    void* block = SystemAlloc(size + alignment - 1, false);
    if (block == nullptr) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
    auto* result = reinterpret_cast<unsigned char*>(aligned);
    if (aligned != start) {
        // Pool elements are aligned to their size, which covers the alignment, so only a
        // tracked block can get here; C run-time blocks are at least 8-byte aligned, so
        // the marker lies inside the block.
        if (!g_Registry.Insert(result, BlockRecord{block, size, BlockKind::Aligned, false})) {
            FreeLocked(block);
            return nullptr;
        }
        g_Registry.Find(block)->holdsAligned = true;
        WriteWord32(result - 8, kAlignedMarker);
        WriteWord32(result - 4, static_cast<uint32_t>(aligned - start) + kAlignedOffsetFlag);
    }
    if (clear) std::memset(result, 0, size);
    return result;
}

void MemoryManager::Free(void* block) {
    if (block == nullptr) return;
    RecursiveLockGuard guard(g_Lock);
    FreeLocked(block);
}

void* MemoryManager::Realloc(void* block, size_t size, const char* file, int line) {
    if (block == nullptr) return Alloc(size, file, line, true);
    RecursiveLockGuard guard(g_Lock);
    size_t oldSize = 0;
    if (!LiveBlockSize(block, &oldSize))
        MemoryManager_Fatal("Why are we reallocing a block that we didn't alloc?!\n(address %p)\n", block);
    if (size == oldSize) return block;
    if (size == 0) {
        FreeLocked(block);
        return nullptr;
    }
    auto* grown = static_cast<unsigned char*>(Alloc(size, file, line, false));
    if (grown == nullptr) return nullptr;
    if (size > oldSize) std::memset(grown + oldSize, 0, size - oldSize);
    std::memcpy(grown, block, std::min(size, oldSize));
    FreeLocked(block);
    return grown;
}

void* MemoryManager::ReallocPtr(void** block, size_t size, const char* file, int line) {
    *block = Realloc(*block, size, file, line);
    return *block;
}

bool MemoryManager::IsManagedBlock(const void* address) {
    if (address == nullptr) return false;
    RecursiveLockGuard guard(g_Lock);
    size_t size = 0;
    return LiveBlockSize(address, &size);
}

MemoryBlockInfo MemoryManager::Describe(const void* address) {
    RecursiveLockGuard guard(g_Lock);
    MemoryBlockInfo info;
    if (address == nullptr || !LiveBlockSize(address, &info.size)) return MemoryBlockInfo{};
    if (PoolIndex_Find(address) != nullptr)
        info.kind = MemoryBlockKind::Pool;
    else
        info.kind = g_Registry.Find(address)->kind == BlockKind::Aligned ? MemoryBlockKind::Aligned
                                                                         : MemoryBlockKind::Tracked;
    return info;
}

size_t MemoryManager::GetPoolBytes() {
    RecursiveLockGuard guard(g_Lock);
    size_t bytes = g_InterpreterStackPool.FreeBytes();
    for (const CBucketBase* pool : g_Pools) bytes += pool->FreeBytes();
    return bytes;
}

void MemoryManager::Enable() {
    RecursiveLockGuard guard(g_Lock);
    g_PoolsEnabled = true;
}

void MemoryManager::LogEvent(const char* /*format*/, ...) {
    // This runner opens no memory trace stream, so there is nowhere to record the event.
}

void MemoryManager::SetErrorHandler(MemoryErrorHandler handler) {
    g_ErrorHandler = handler;
}

int64_t MemoryManager::GetTrackedBytes() {
    RecursiveLockGuard guard(g_Lock);
    return g_TrackedBytes;
}

int64_t MemoryManager::GetPeakTrackedBytes() {
    RecursiveLockGuard guard(g_Lock);
    return g_PeakBytes;
}

int32_t MemoryManager::GetTrackedBlockCount() {
    RecursiveLockGuard guard(g_Lock);
    return g_TrackedBlocks;
}

int64_t MemoryManager::GetPoolElementsInUse() {
    RecursiveLockGuard guard(g_Lock);
    int64_t count = 0;
    for (const CBucketBase* pool : g_Pools) count += pool->HandedOut();
    return count;
}

bool MemoryManager::IsCorrupt() {
    return g_Corrupt;
}
