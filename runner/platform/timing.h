// The runner's clock and frame sleep.
#pragma once

#include <cstdint>

// Starts the clock; Timing_Time counts from here. Never restarted.
void Timing_Init();
// Microseconds since Timing_Init, from the monotonic clock (exact for centuries).
int64_t Timing_Time();
// Sleeps up to 3 seconds. A precise sleep with a sleep margin above 1 ms ends its timer
// wait early by the margin (in whole milliseconds) and naps through the margin; with a
// margin of 1 ms or less it naps from the start. The nap ends at the last stretch
// (Timing_SpinMicros); then the window messages are pumped once and the rest is spun.
void Timing_Sleep(int64_t micros, bool precise);
// The stretch the next precise sleep spins: how late the timer waits have been ending (a
// high quantile, learnt from every timer wait of a precise sleep), at least 10 us and at
// most 100 us with a scheduler resolution set (1 us timer slack), 200 us without.
// Timing_Init starts it at the cap.
int64_t Timing_SpinMicros();
// The entry used by the frame loop, the collector thread and the display code.
void Timing_Wait(int64_t micros, bool precise);
// Sets the scheduler period in milliseconds (0 or less only ends the current one).
void Timing_SetSchedulerResolution(int32_t millis);
// The period set, or -1.
int32_t Timing_GetSchedulerResolution();

// Sleep margin in milliseconds (10 at start).
int32_t Timing_GetSleepMargin();
void Timing_SetSleepMargin(int32_t millis);

// The window's message pump, run once in each precise sleep, just before its spin. The
// window installs it; it must return at once on threads other than the main thread.
using MessagePumpFunction = void (*)();
void Timing_SetMessagePump(MessagePumpFunction pump);
