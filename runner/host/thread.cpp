#include "host/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "host/clock.h"

struct HostThread {
    std::thread thread;
};

namespace {

// Nice levels standing for the priority kinds. Raising priority needs privileges
// that a game rarely has, so a refusal is not an error: the thread keeps the default.
void ApplyPriority(int priorityKind) {
    int nice = 0;
    switch (priorityKind) {
        case 0: nice = 5; break;
        case 2: nice = -10; break;
        default: return;
    }
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

// Names the calling thread so per-thread tools (top, /proc/PID/task) tell the threads apart.
void ApplyName(const std::string& name) {
    if (name.empty()) return;
    (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace

HostThread* Host_ThreadStart(HostThreadEntry entry, void* argument, int priorityKind, int32_t* error,
                             const char* name) {
    auto handle = std::make_unique<HostThread>();
    try {
        handle->thread = std::thread([entry, argument, priorityKind, label = std::string(name ? name : "")] {
            ApplyName(label);
            ApplyPriority(priorityKind);
            entry(argument);
        });
    } catch (const std::system_error& e) {
        if (error) *error = e.code().value();
        return nullptr;
    }
    if (error) *error = 0;
    return handle.release();
}

void Host_ThreadJoin(HostThread* thread) {
    std::unique_ptr<HostThread> owned(thread);
    if (owned && owned->thread.joinable()) owned->thread.join();
}

void Host_SleepMillis(int32_t millis) {
    if (millis <= 0) return;
    Host_WaitMicros(static_cast<int64_t>(millis) * 1000);
}
