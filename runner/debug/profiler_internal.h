// What the profiler's units share beyond the public interface.
#pragma once

#include "debug/profiler.h"

// The process-wide record, writable.
ProfilerRecord& Profiler_State();
// Empties the node table (a new root), the sample stack and the frame statistics.
void Profiler_RestartStatistics();
