/*
 * Takes one snapshot of the memory figures and hands it to a callback, the console or both, so the
 * two outputs agree; figures of zero are left out of either.
 */
#include "platform/memory_stats.h"

#include "code/console.h"
#include "platform/memory_internal.h"
#include "platform/memory_manager.h"

// The format must take a long long, an unsigned long long and a double, in that order: 1572864
// bytes fills them as 1572864, 0x00180000 and 1.50.
static void PrintFigure(const char* format, int64_t bytes) {
    if (bytes == 0) return;
    // The megabyte figure is computed in single precision.
    const float megabytes = static_cast<float>(bytes) / 1048576.0f;
    OutputConsole_Printf(format, static_cast<long long>(bytes), static_cast<unsigned long long>(bytes),
                         static_cast<double>(megabytes));
}

void MemoryStats_PrintConsole(const MemoryStats& stats) {
    PrintFigure("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", stats.used);
    PrintFigure("Free memory = %lld (0x%08llx) bytes %.2fMB\n", stats.free);
    PrintFigure("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", stats.peak);
}

void MemoryManager::DumpStats(MemoryStatsCallback callback, void* user, bool quiet) {
    // Held until the console lines are out, so the callback runs inside the allocator lock and
    // must not wait for a thread that needs it.
    RecursiveLockGuard guard(MemoryManager_Lock());
    const MemoryStats stats = MemoryStats_Compute();
    if (callback != nullptr) {
        if (stats.used != 0) callback(user, "totalUsed", stats.used);
        if (stats.free != 0) callback(user, "free", stats.free);
        if (stats.peak != 0) callback(user, "peakUsage", stats.peak);
    }
    if (!quiet) MemoryStats_PrintConsole(stats);
}
