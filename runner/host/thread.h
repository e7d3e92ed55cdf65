// Host threads with the runner's three priority kinds.
#pragma once

#include <cstdint>

struct HostThread;

using HostThreadEntry = void (*)(void* argument);

// Starts a thread running entry(argument) at the given priority kind (0 below
// normal, 1 normal, 2 time critical, others the default), named `name` for the system's
// tools (cut to the 15 characters the system keeps; null keeps the process's name). Returns
// null and sets *error to the system error when the thread cannot be made.
HostThread* Host_ThreadStart(HostThreadEntry entry, void* argument, int priorityKind, int32_t* error,
                             const char* name = nullptr);
// Waits for the thread to end and frees its handle.
void Host_ThreadJoin(HostThread* thread);
// Plain sleep of the calling thread.
void Host_SleepMillis(int32_t millis);
