// The memory statistics reported by MemoryManager::DumpStats and the out-of-memory report.
#pragma once

#include <cstdint>

struct MemoryStats {
    int64_t used = 0;  // bytes in use by the engine
    int64_t free = 0;  // bytes lying free in the pools
    int64_t peak = 0;  // highest tracked bytes so far
};

// The current figures (takes the allocator lock).
MemoryStats MemoryStats_Compute();
// Writes one output-console line for each non-zero figure.
void MemoryStats_PrintConsole(const MemoryStats& stats);
