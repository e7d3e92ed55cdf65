// Puts the collector and the clock in the state the world tests start from: the real
// clock, the collector on, automatic and unthreaded, with a frame budget no collection
// step reaches, and every generation emptied; and back to the process defaults after.
#pragma once

#include "code/gc.h"
#include "host/clock.h"

// The settings alone, for fixtures that collect what is left before the generations go.
inline void TestCollector_Configure() {
    Host_UseSteppedClock(false);
    GC_SetCollectorOn(true);
    GC_SetHeadless(false);
    GC_SetAutomatic(true);
    GC_SetThreadedFreeingWanted(false);
    GC_SetTargetFrameTime(10'000'000);
    GC_SetCreationGeneration(0);
}

inline void TestCollector_Reset() {
    TestCollector_Configure();
    GC_Reset();
}

// The end of a world test: the collector stopped, what is left collected under the default
// budget, the generations emptied and threaded freeing wanted again.
inline void TestCollector_Restore() {
    GC_Shutdown();
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
    GC_FullCollect();
    GC_Reset();
    GC_SetThreadedFreeingWanted(true);
}
