// The runner's clock and frame sleep.
#pragma once

#include <cstdint>

// Starts the clock; Timing_Time counts from here. Never restarted.
void Timing_Init();
// Microseconds since Timing_Init, from the monotonic clock (exact for centuries).
int64_t Timing_Time();
// Sleeps up to 3 seconds. A precise sleep ends its timer wait early by the sleep margin
// (in whole milliseconds), naps through the margin up to the last stretch
// (Timing_SpinMicros), pumps the window messages once and spins the rest.
void Timing_Sleep(int64_t micros, bool precise);
// The stretch the next precise sleep spins: how late its naps have been ending (a high
// quantile, learnt from the final nap of every precise sleep), at least 10 us and at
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
