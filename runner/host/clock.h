// The host's monotonic clock and timer waits, with a stepped clock for tests.
#pragma once

#include <cstdint>

// Microseconds of the monotonic clock (or of the stepped clock while it is on).
int64_t Host_ClockMicros();
// Blocks the calling thread for the given microseconds (a stepped clock advances
// instead and records the wait).
void Host_WaitMicros(int64_t micros);
// How late the calling thread's timer waits may end so the system can group wake-ups
// (0: the system's default, 50 us on Linux).
void Host_SetTimerSlackMicros(int64_t micros);

// Stepped clock for tests: time moves only when told to, by timer waits, and by
// `stepPerRead` microseconds on every read (so a spin loop on the clock ends).
void Host_UseSteppedClock(bool on, int64_t stepPerRead = 0);
void Host_AdvanceSteppedClock(int64_t micros);
// Makes every later timer wait on the stepped clock end this many microseconds after its
// time, as a real timer does under load (0 when the stepped clock is switched on).
void Host_SetSteppedWaitLateness(int64_t micros);
// The waits made on the stepped clock since it was switched on, in order.
int Host_SteppedWaitCount();
int64_t Host_SteppedWait(int index);
