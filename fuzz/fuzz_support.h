// What every fuzz target's run shares: a quiet console and a bounded heap over a campaign
// of millions of inputs.
#pragma once

#include "code/console.h"
#include "code/gc.h"

// Inputs between two full collections in a target whose runs make managed objects.
constexpr unsigned kFuzzCollectEvery = 256;

// Called at the end of each run of a target whose runs make managed objects but never
// collect them: every kFuzzCollectEvery runs the collector frees what the earlier runs
// left unreachable, so a long campaign's memory stays flat instead of growing until it
// runs out (a run's garbage is unreachable once the run returns).
inline void FuzzSupport_AfterRun() {
    static unsigned runs = 0;
    if (++runs % kFuzzCollectEvery != 0) return;
    GC_Collect(4);
    GC_WaitForThread();
}

// Runs one input with what it writes on the consoles dropped: refusals are expected by
// the thousand, and a campaign would spend its time on the terminal.
template <class Run>
void FuzzSupport_RunQuietly(Run run) {
    Console_BeginCapture();
    run();
    (void)Console_EndCapture();
}
