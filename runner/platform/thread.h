// Runner threads: start with a priority kind, join, sleep, and the main-thread marker.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/mutex.h"

struct HostThread;
struct ThreadRecord;

// A thread's work; its result is the thread's exit code.
using ThreadFunction = int (*)(ThreadRecord* record);

// Priority kinds of Thread_Start.
enum ThreadPriority : int {
    ThreadPriority_BelowNormal = 0,
    ThreadPriority_Normal = 1,
    ThreadPriority_TimeCritical = 2,
};

// One per runner thread, owned by the subsystem that starts it.
struct ThreadRecord {
    HostThread* handle = nullptr;       // the started thread, until joined
    int32_t lastError = 0;              // the system error when the start failed
    std::atomic<bool> running{false};   // from the start request until the function returns
    std::atomic<bool> stop{false};      // asks the thread function to return
    void* data = nullptr;               // what the thread function works on
    ThreadFunction function = nullptr;  // called with the record
    int32_t exitCode = 0;               // the function's result, valid after Thread_Join
    Mutex termMutex;                    // "TermMutex": guards shutdown hand-offs of the owner
};

// Starts the thread at once; false (and lastError set) when it cannot be made.
bool Thread_Start(ThreadRecord* record, ThreadFunction function, void* data, const char* name,
                  int priorityKind);
// Waits without limit for the thread to end; does nothing for a thread never started.
void Thread_Join(ThreadRecord* record);
// Asks the thread to stop (sets the stop flag) and joins it.
void Thread_StopAndJoin(ThreadRecord* record);
// Plain sleep in milliseconds.
void Thread_Sleep(int32_t millis);

// The thread-local marker slot: the main thread stores 1, started threads store 0.
int32_t Thread_AllocTLS();
void Thread_SetTLS(int32_t slot, intptr_t value);
intptr_t Thread_GetTLS(int32_t slot);
// True on the thread that stored 1 in the marker slot.
bool Thread_IsMainThread();
