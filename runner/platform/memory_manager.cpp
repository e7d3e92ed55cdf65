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
#include "platform/memory_trace.h"
#include "platform/pool_block_regions.h"
#include "platform/pool_index.h"
#include "platform/pool_thread_cache.h"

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
// Read without the lock by allocations that miss their thread cache.
constinit std::atomic<bool> g_PoolsEnabled{false};
constinit std::atomic<bool> g_PoolsInitialised{false};
constinit std::atomic<bool> g_Corrupt{false};
constinit std::atomic<MemoryErrorHandler> g_ErrorHandler{nullptr};

constinit CBucket<8, 131072, true> g_Pool8;
constinit CBucket<16, 262144, true> g_Pool16;
constinit CBucket<32, 262144, true> g_Pool32;
constinit CBucket<64, 524288, true> g_Pool64;
constinit CBucket<128, 524288, true> g_Pool128;
constinit CBucket<256, 1048576, true> g_Pool256;
constinit CBucket<512, 2097152, true> g_Pool512;
// Past 512 bytes: blocks of 512 KiB up to 8 KiB elements, then of 1 MiB (31 to 681
// elements a block), so that a class used a little holds little memory.
constinit CBucket<768, 524288, true> g_Pool768;
constinit CBucket<1024, 524288, true> g_Pool1024;
constinit CBucket<1536, 524288, true> g_Pool1536;
constinit CBucket<2048, 524288, true> g_Pool2048;
constinit CBucket<3072, 524288, true> g_Pool3072;
constinit CBucket<4096, 524288, true> g_Pool4096;
constinit CBucket<6144, 524288, true> g_Pool6144;
constinit CBucket<8192, 524288, true> g_Pool8192;
constinit CBucket<12288, 1048576, true> g_Pool12288;
constinit CBucket<16384, 1048576, true> g_Pool16384;
constinit CBucket<24576, 1048576, true> g_Pool24576;
constinit CBucket<32768, 1048576, true> g_Pool32768;
constinit CBucketBase* const g_Pools[kMemoryPoolCount] = {
    &g_Pool8,    &g_Pool16,   &g_Pool32,    &g_Pool64,    &g_Pool128,   &g_Pool256,   &g_Pool512,
    &g_Pool768,  &g_Pool1024, &g_Pool1536,  &g_Pool2048,  &g_Pool3072,  &g_Pool4096,  &g_Pool6144,
    &g_Pool8192, &g_Pool12288, &g_Pool16384, &g_Pool24576, &g_Pool32768};

// This thread's free elements. Constant-initialised and trivially destructible, so an
// access is a plain thread-local load; its return at thread exit is arranged by the
// cache itself when it starts.
constinit thread_local PoolThreadCache t_Cache;

// The pool serving a request: the smallest element that fits, otherwise none (-1).
int PoolSlotForSize(size_t size) {
    return MemoryManager_PoolSlotForSize(size);
}

// Zeroes a whole element of pool slot. The small sizes are constants the compiler turns into
// a few vector stores: cleared records (managed objects, data-structure records) are mostly
// small, and a library call costs more than the clearing itself.
void ClearElement(void* element, int slot) {
    switch (slot) {
        case 0:
            std::memset(element, 0, 8);
            break;
        case 1:
            std::memset(element, 0, 16);
            break;
        case 2:
            std::memset(element, 0, 32);
            break;
        case 3:
            std::memset(element, 0, 64);
            break;
        case 4:
            std::memset(element, 0, 128);
            break;
        default:
            std::memset(element, 0, kPoolElementSizes[slot]);
            break;
    }
}

// The request AllocAligned makes for size bytes at alignment: room to move the start up
// to the alignment. A pool element must itself be aligned, since no marker may be put
// inside one: elements are aligned to the largest power of two dividing their size, so
// when the pool picked falls short the request grows to the next power of two, whose pool
// (or a tracked block, past the pools) serves it.
size_t AlignedRequestSize(size_t size, size_t alignment) {
    const size_t padded = size + alignment - 1;
    const int slot = PoolSlotForSize(padded);
    if (slot < 0) return padded;
    const size_t elementSize = kPoolElementSizes[slot];
    if ((elementSize & (~elementSize + 1)) >= alignment) return padded;
    return std::bit_ceil(padded);
}

void WriteWord32(unsigned char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

// The pools forget any state on their first use (once, under the lock).
void InitialisePools() {
    if (g_PoolsInitialised.load(std::memory_order_acquire)) return;
    RecursiveLockGuard guard(g_Lock);
    if (g_PoolsInitialised.load(std::memory_order_relaxed)) return;
    for (CBucketBase* pool : g_Pools) pool->Reset();
    g_PoolsInitialised.store(true, std::memory_order_release);
}

// An element from this thread's cache, refilled from the shared pool when empty; null
// when pools are off, no pool serves the size or no pool block can be made.
void* PoolAlloc(size_t size, bool clear) {
    const int slot = PoolSlotForSize(size);
    if (slot < 0) return nullptr;
    void* element = t_Cache.Pop(slot);
    if (element == nullptr) {
        // A cache holds elements only once pools are on, so the switch is read only here.
        if (!g_PoolsEnabled.load(std::memory_order_acquire)) return nullptr;
        InitialisePools();
        element = t_Cache.PopSlow(slot);
        if (element == nullptr) return nullptr;
    }
    if (clear) ClearElement(element, slot);
    return element;
}

// The memory a pool block of size takes: whole pool index chunks, its header included.
size_t PoolBlockRawBytes(size_t size) {
    constexpr size_t kChunk = kPoolIndexChunkBytes;
    return (size + kHeaderBytes + kChunk - 1) & ~(kChunk - 1);
}

// Gives back the memory of a tracked block of size: a grown pool's block goes back to its
// region, anything else to the C run time.
void FreeRaw(unsigned char* raw, size_t size) {
    if (!PoolBlockRegions_Shared().Free(raw, PoolBlockRawBytes(size))) std::free(raw);
}

// Writes the header in front of a new block (C run time or region) and records it (lock held).
void* RecordTracked(unsigned char* raw, size_t size) {
    unsigned char* block = raw + kHeaderBytes;
    std::memset(raw, 0, 8);
    WriteWord32(raw + 8, static_cast<uint32_t>(size));
    WriteWord32(raw + 12, kHeaderMagicA);
    WriteWord32(raw + 16, kHeaderMagicB);
    if (!g_Registry.Insert(block, BlockRecord{nullptr, size, BlockKind::Tracked, false})) {
        FreeRaw(raw, size);
        return nullptr;
    }
    g_TrackedBytes += static_cast<int64_t>(size);
    g_PeakBytes = std::max(g_PeakBytes, g_TrackedBytes);
    ++g_TrackedBlocks;
    return block;
}

void* TrackedAlloc(size_t size, bool clear) {
    if (size > SIZE_MAX - kHeaderBytes) return nullptr;
    auto* raw = static_cast<unsigned char*>(clear ? std::calloc(1, size + kHeaderBytes)
                                                  : std::malloc(size + kHeaderBytes));
    return raw == nullptr ? nullptr : RecordTracked(raw, size);
}

// The memory of a pool block: it starts on a pool index chunk and fills whole chunks, so
// that no other block shares a chunk with it. The blocks of a pool that has grown (grown)
// come from the huge-page regions when there is room; the rest from the C run time. Not
// recorded yet.
unsigned char* PoolBlockRawAlloc(size_t size, bool grown) {
    if (size > SIZE_MAX - kHeaderBytes - kPoolIndexChunkBytes) return nullptr;
    const size_t bytes = PoolBlockRawBytes(size);
    if (grown) {
        if (void* raw = PoolBlockRegions_Shared().Alloc(bytes)) return static_cast<unsigned char*>(raw);
    }
    return static_cast<unsigned char*>(std::aligned_alloc(kPoolIndexChunkBytes, bytes));
}

// A tracked block for a pool block.
void* PoolBlockAlloc(size_t size, bool grown) {
    unsigned char* raw = PoolBlockRawAlloc(size, grown);
    return raw == nullptr ? nullptr : RecordTracked(raw, size);
}

void* SystemAlloc(size_t size, bool clear) {
    if (void* element = PoolAlloc(size, clear)) return element;
    RecursiveLockGuard guard(g_Lock);
    return TrackedAlloc(size, clear);
}

// Uncounts a tracked block whose record is already taken out, and frees it (lock held).
void ReleaseTracked(void* block, const BlockRecord& record) {
    g_TrackedBytes -= static_cast<int64_t>(record.size);
    --g_TrackedBlocks;
    FreeRaw(static_cast<unsigned char*>(block) - kHeaderBytes, record.size);
}

// Frees a pool element without the lock; its in-use flag tells a live element from a
// free one (see bucket.h).
void FreePoolElement(const PoolIndexEntry& entry, void* element) {
    uint8_t* flag = entry.InUseFlag(element);
    if (flag == nullptr)
        MemoryManager_Fatal(
            "MemoryManager::Free: %p is inside a pool block but not the start of an element\n", element);
    t_Cache.Free(static_cast<int>(entry.poolSlot), element, flag);
}

void FreeBlock(void* block);

// Frees a system or aligned block; any other address is a fatal error (never guessed at).
[[gnu::noinline]] void FreeSystemBlock(void* block) {
    RecursiveLockGuard guard(g_Lock);
    // Found and removed in one probe; every path that finds the record wrong stops the
    // process, so nothing needs putting back.
    BlockRecord record;
    if (!g_Registry.Take(block, &record))
        MemoryManager_Fatal(
            "MemoryManager::Free: %p was not handed out by the memory manager or is already freed\n", block);
    if (record.kind == BlockKind::Tracked) {
        if (record.holdsAligned)
            MemoryManager_Fatal("MemoryManager::Free: %p holds an aligned block; free the aligned address\n",
                                block);
        ReleaseTracked(block, record);
        return;
    }
    g_Registry.SetHoldsAligned(record.base, false);
    FreeBlock(record.base);
}

// The full free of any address, with every check spelled out: a pool element, an address
// inside a pool block that is no element's start (fatal), or a system block.
[[gnu::noinline]] void FreeBlock(void* block) {
    if (const PoolIndexEntry* entry = PoolIndex_Find(block))
        FreePoolElement(*entry, block);
    else
        FreeSystemBlock(block);
}

// The size a live block was asked with (a pool element counts as its element size);
// false for an address that is no live block.
bool LiveBlockSize(const void* block, size_t* size) {
    if (const PoolIndexEntry* entry = PoolIndex_Find(block)) {
        uint8_t* flag = entry->InUseFlag(block);
        if (flag == nullptr ||
            ElementFlagIsFree(std::atomic_ref<uint8_t>(*flag).load(std::memory_order_relaxed)))
            return false;
        *size = entry->elementSize;
        return true;
    }
    RecursiveLockGuard guard(g_Lock);
    BlockRecord record;
    if (!g_Registry.Find(block, &record) || (record.kind == BlockKind::Tracked && record.holdsAligned))
        return false;
    *size = record.size;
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

// Alloc past an empty thread cache: refill it, or make a tracked block; the report when
// that fails.
[[gnu::noinline]] void* AllocSlow(size_t size, bool clear) {
    void* block = SystemAlloc(size, clear);
    if (block == nullptr) ReportOutOfMemory(size);
    return block;
}

}  // namespace

ValueCellBucket g_ValueCellPool;
InterpreterStackBucket g_InterpreterStackPool;

RecursiveLock& MemoryManager_Lock() {
    return g_Lock;
}

CBucketBase& MemoryManager_Pool(int slot) {
    return *g_Pools[slot];
}

void* MemoryManager_AllocPoolBlock(size_t bytes, bool grown) {
    RecursiveLockGuard guard(g_Lock);
    return PoolBlockAlloc(bytes, grown);
}

void MemoryManager_FreePoolBlock(void* block) {
    FreeSystemBlock(block);
}

void* MemoryManager_AllocRawPoolBlock(size_t bytes) {
    return PoolBlockRawAlloc(bytes, true);
}

size_t MemoryManager_RawPoolBlockSpan(size_t bytes) {
    return kHeaderBytes + bytes;
}

void* MemoryManager_RecordRawPoolBlock(void* raw, size_t bytes) {
    RecursiveLockGuard guard(g_Lock);
    return RecordTracked(static_cast<unsigned char*>(raw), bytes);
}

void MemoryManager_FreeRawPoolBlock(void* raw, size_t bytes) {
    FreeRaw(static_cast<unsigned char*>(raw), bytes);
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
    // The common case inline: an element from this thread's cache.
    const int slot = PoolSlotForSize(size);
    if (slot >= 0) {
        if (void* element = t_Cache.Pop(slot)) {
            if (clear) ClearElement(element, slot);
            return element;
        }
    }
    return AllocSlow(size, clear);
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* /*file*/, int /*line*/,
                                  bool clear) {
    if (size == 0 || !std::has_single_bit(alignment) || size > SIZE_MAX - (alignment - 1)) return nullptr;
    RecursiveLockGuard guard(g_Lock);
    void* block = SystemAlloc(AlignedRequestSize(size, alignment), false);
    if (block == nullptr) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
    auto* result = reinterpret_cast<unsigned char*>(aligned);
    if (aligned != start) {
        // Pool elements come back aligned (AlignedRequestSize), so only a tracked block
        // can get here; C run-time blocks are at least 8-byte aligned, so the marker lies
        // inside the block.
        if (!g_Registry.Insert(result, BlockRecord{block, size, BlockKind::Aligned, false})) {
            FreeBlock(block);
            return nullptr;
        }
        g_Registry.SetHoldsAligned(block, true);
        WriteWord32(result - 8, kAlignedMarker);
        WriteWord32(result - 4, static_cast<uint32_t>(aligned - start) + kAlignedOffsetFlag);
    }
    if (clear) std::memset(result, 0, size);
    return result;
}

void MemoryManager::Free(void* block) {
    if (block == nullptr) return;
    // The common case inline: the start of an element of a pool block whose chunk the
    // address shares. Anything else (a system block, an interior or foreign address) takes
    // the full path, which tells them apart.
    const PoolIndexEntry* entry = PoolIndex_FindChunk(block);
    // No pool block shares the chunk: a system block or a foreign address.
    if (entry == nullptr) return FreeSystemBlock(block);
    const intptr_t index = entry->ElementIndex(reinterpret_cast<uintptr_t>(block) - entry->firstElement);
    if (index >= 0) {
        t_Cache.Free(static_cast<int>(entry->poolSlot), block, entry->inUse + index);
        return;
    }
    FreeBlock(block);
}

// Needs the lock only to read a system block's record: a block being reallocated
// belongs to the caller, so nothing can change it in between (a racing free of it is
// still caught as a double free).
void* MemoryManager::Realloc(void* block, size_t size, const char* file, int line) {
    if (block == nullptr) return Alloc(size, file, line, true);
    size_t oldSize = 0;
    if (!LiveBlockSize(block, &oldSize))
        MemoryManager_Fatal("Why are we reallocing a block that we didn't alloc?!\n(address %p)\n", block);
    if (size == oldSize) return block;
    if (size == 0) {
        FreeBlock(block);
        return nullptr;
    }
    // Cleared whole: a pool element may be larger than size, and a later growth that stays
    // within it keeps the block, so everything past the copied bytes must read as zero.
    auto* grown = static_cast<unsigned char*>(Alloc(size, file, line, true));
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, std::min(size, oldSize));
    FreeBlock(block);
    return grown;
}

void* MemoryManager::ReallocPtr(void** block, size_t size, const char* file, int line) {
    *block = Realloc(*block, size, file, line);
    return *block;
}

bool MemoryManager::IsManagedBlock(const void* address) {
    size_t size = 0;
    return address != nullptr && LiveBlockSize(address, &size);
}

MemoryBlockInfo MemoryManager::Describe(const void* address) {
    RecursiveLockGuard guard(g_Lock);
    MemoryBlockInfo info;
    if (address == nullptr || !LiveBlockSize(address, &info.size)) return MemoryBlockInfo{};
    BlockRecord record;
    if (PoolIndex_Find(address) != nullptr)
        info.kind = MemoryBlockKind::Pool;
    else
        info.kind = g_Registry.Find(address, &record) && record.kind == BlockKind::Aligned
                        ? MemoryBlockKind::Aligned
                        : MemoryBlockKind::Tracked;
    return info;
}

// Elements in thread caches lie free: they count here, not as handed out.
size_t MemoryManager::GetPoolBytes() {
    RecursiveLockGuard guard(g_Lock);
    size_t bytes = g_InterpreterStackPool.FreeBytes();
    for (int slot = 0; slot < kMemoryPoolCount; ++slot) {
        const int64_t free = g_Pools[slot]->FreeCount() + PoolThreadCache::CachedCount(slot);
        bytes += static_cast<size_t>(free) * kPoolElementSizes[slot];
    }
    return bytes;
}

void MemoryManager::Enable() {
    g_PoolsEnabled.store(true, std::memory_order_release);
}

void MemoryManager::LogEvent(const char* format, ...) {
    if (format == nullptr || !MemoryTrace_IsOpen()) return;
    char text[512];  // 511 characters kept
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written < 0) return;
    const size_t length = std::min(static_cast<size_t>(written), sizeof text - 1);
    MemoryTrace_Record("EVNT", text, static_cast<uint32_t>(length));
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

// The shared pools count what they gave to thread caches as handed out; the caches'
// own counts take those back out.
int64_t MemoryManager::GetPoolElementsInUse() {
    RecursiveLockGuard guard(g_Lock);
    int64_t count = 0;
    for (int slot = 0; slot < kMemoryPoolCount; ++slot)
        count += g_Pools[slot]->HandedOut() - PoolThreadCache::CachedCount(slot);
    return count;
}

bool MemoryManager::IsCorrupt() {
    return g_Corrupt;
}
