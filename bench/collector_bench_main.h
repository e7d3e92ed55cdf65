// The main of benchmarks that make managed objects: the pools are on as at start-up, and
// the collector thread is stopped and joined before the process ends.
#pragma once

#include <benchmark/benchmark.h>

#include "code/gc.h"
#include "platform/memory_manager.h"

inline int CollectorBench_Main(int argc, char** argv) {
    MemoryManager::Enable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    GC_Shutdown();
    benchmark::Shutdown();
    return 0;
}
