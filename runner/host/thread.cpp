#include "host/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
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

}  // namespace

HostThread* Host_ThreadStart(HostThreadEntry entry, void* argument, int priorityKind, int32_t* error) {
    auto handle = std::make_unique<HostThread>();
    try {
        handle->thread = std::thread([entry, argument, priorityKind] {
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
