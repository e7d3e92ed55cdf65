// The runner's process-wide state that exists before start-up, and its teardown.
//
// Most modules give their state its starting shape themselves, at compile time or on first
// use (the random generator holds the sequence of seed 0, the object table 128 empty slots,
// the instance map its buckets). What needs a call is set up here, once per process,
// before the process entry does anything else; and owners that must be torn down in a
// known order queue themselves here and are torn down at exit in the reverse order of
// queuing. A relaunch of the game inside the process sets nothing up again.
#pragma once

struct CFramePeriodSource;

// Sets up the process-wide state that needs a call: the game's frame-period time source
// is reset and handed to the header reader. Once per process: true when this call did
// the set-up, false when it had been done.
bool RunnerGlobals_Init();

// Queues a teardown to run at exit (name for diagnostics; null teardowns are ignored).
void RunnerGlobals_AtExit(const char* name, void (*teardown)());
// Runs the queued teardowns, the latest queued first, each once; one queued while they
// run runs too, before those queued earlier. The process entry calls it as it ends.
void RunnerGlobals_Shutdown();
// Teardowns queued and not yet run.
int RunnerGlobals_PendingCount();

// The game's frame-period time source (it paces frames in the newer timing model).
CFramePeriodSource* Runner_GetFrameTimeSource();
