/*
 * Runs a ThreadRecord's function on a host thread and reports its state back through that record,
 * which must therefore outlive the thread. Stopping is cooperative: the flag is only set, and the
 * thread function has to check it.
 */
#include "platform/thread.h"

#include "host/crash_handler.h"
#include "host/thread.h"

namespace {

constexpr int32_t kMarkerSlot = 0;
thread_local intptr_t t_Marker = 0;

void Thread_Entry(void* argument) {
    auto* record = static_cast<ThreadRecord*>(argument);
    Thread_SetTLS(kMarkerSlot, 0);
    // A stack overflow on this thread must still reach the crash report.
    Host_CrashHandlerPrepareThread();
    record->exitCode = record->function(record);
    // Cleared after the exit code is stored, so whoever sees running false finds the result in
    // place.
    record->running = false;
}

}  // namespace

bool Thread_Start(ThreadRecord* record, ThreadFunction function, void* data, const char* name,
                  int priorityKind) {
    record->data = data;
    record->function = function;
    record->stop = false;
    // Set before the start, since a short thread may finish and clear it before Host_ThreadStart
    // returns.
    record->running = true;
    int32_t error = 0;
    record->handle = Host_ThreadStart(Thread_Entry, record, priorityKind, &error, name);
    if (record->handle == nullptr) {
        record->lastError = error;
        record->running = false;
        return false;
    }
    return true;
}

void Thread_Join(ThreadRecord* record) {
    Host_ThreadJoin(record->handle);
    record->handle = nullptr;
}

void Thread_StopAndJoin(ThreadRecord* record) {
    record->stop = true;
    Thread_Join(record);
}

void Thread_Sleep(int32_t millis) {
    Host_SleepMillis(millis);
}

int32_t Thread_AllocTLS() {
    return kMarkerSlot;
}

// The slot is ignored: each thread has one marker value.
void Thread_SetTLS(int32_t /*slot*/, intptr_t value) {
    t_Marker = value;
}

intptr_t Thread_GetTLS(int32_t /*slot*/) {
    return t_Marker;
}

bool Thread_IsMainThread() {
    return t_Marker == 1;
}
