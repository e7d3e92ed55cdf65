// The engine allocator: fixed-size pools for small blocks, tracked system blocks
// (a 32-byte header in front) for everything else, aligned blocks, statistics and
// the out-of-memory report. Every entry is safe to call from any thread; a block may be
// freed on a thread other than the one that allocated it. Small blocks come from a
// per-thread cache of pool elements (up to 32 KiB), so the common ones take no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/recursive_lock.h"

// Receives one statistic of MemoryManager::DumpStats ("totalUsed", "free", "peakUsage").
using MemoryStatsCallback = void (*)(void* user, const char* key, int64_t value);
// What kind of block an address is (for diagnostics and tests).
enum class MemoryBlockKind { None, Pool, Tracked, Aligned };
struct MemoryBlockInfo {
    MemoryBlockKind kind = MemoryBlockKind::None;
    size_t size = 0;  // the size asked for; a pool element's element size
};

// Called with the failure text when an allocation fails; the flag asks for a fatal report.
using MemoryErrorHandler = void (*)(const char* text, bool fatal);

class MemoryManager {
public:
    // A block of size bytes (zeroed when clear), or null for size 0 or when memory runs out.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // A block of size bytes whose address is a multiple of alignment (a power of two).
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    // Gives a block back; null is ignored. An address this allocator did not hand out
    // (interior pointer, double free, foreign block) is a fatal error.
    static void Free(void* block);
    // Resizes a block: null allocates (cleared), size 0 frees and gives null, growth zero-fills.
    // On failure the old block stays valid and null is returned.
    static void* Realloc(void* block, size_t size, const char* file, int line);
    // Realloc of *block; stores the result in *block and returns it.
    static void* ReallocPtr(void** block, size_t size, const char* file, int line);
    // True for an address handed out by Alloc, AllocAligned or Realloc and not yet freed.
    static bool IsManagedBlock(const void* address);
    // Reports used, free and peak bytes to the callback (when given) and, unless quiet,
    // on the output console.
    static void DumpStats(MemoryStatsCallback callback, void* user, bool quiet);
    // Bytes lying free in the allocator's pools and the interpreter's stack pool.
    static size_t GetPoolBytes();
    // Turns the pools on (every block is a tracked system block before).
    static void Enable();
    // While a memory trace stream is open (memory_trace.h), formats the text (511
    // characters kept) and appends it as an "EVNT" record; otherwise does nothing.
    [[gnu::format(printf, 1, 2)]] static void LogEvent(const char* format, ...);
    // Installs the out-of-memory handler (MemoryManager_ErrorCallback at start-up; null: none).
    static void SetErrorHandler(MemoryErrorHandler handler);

    // The kind and size of a live block; kind None for any other address.
    static MemoryBlockInfo Describe(const void* address);
    // True once a fatal corruption was found (the process is then stopping).
    static bool IsCorrupt();

    // Current bytes, peak bytes and number of the live tracked system blocks.
    static int64_t GetTrackedBytes();
    static int64_t GetPeakTrackedBytes();
    static int32_t GetTrackedBlockCount();
    // Elements handed out by all the allocator's pools (elements in thread caches are free).
    static int64_t GetPoolElementsInUse();
};

// The out-of-memory handler of the runner: raises the text as a runtime error.
void MemoryManager_ErrorCallback(const char* text, bool fatal);

// The string lock guarding string reference counts (independent of the allocator lock).
// Inline: every release of a shared string takes it.
extern constinit RecursiveLock g_StringLock;
inline void StringLock_Enter() {
    g_StringLock.Lock();
}
inline void StringLock_Leave() {
    g_StringLock.Unlock();
}
// Runs section under the string lock; section must not take the lock again.
template <class Section>
void StringLock_Run(Section section) {
    g_StringLock.RunExclusive(section);
}

// The C-style allocator entries handed to the JSON library.
void* Mem_Malloc(size_t size);
void* Mem_Calloc(size_t count, size_t size);
void* Mem_Realloc(void* block, size_t size);
char* Mem_StrDup(const char* text);
void Mem_Free(void* block);

// Base for engine records that live in the engine allocator: `new T` takes a cleared
// block from MemoryManager::Alloc and `delete` gives it back through MemoryManager::Free.
// (The process-wide operator new stays the C++ library's.)
struct MemoryManaged {
    static void* operator new(size_t size);
    static void* operator new[](size_t size);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
};
