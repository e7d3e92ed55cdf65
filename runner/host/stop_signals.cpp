#include "host/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Signals received so far in the process, and the one waiting for the main thread. Lock-free
// atomics: the handler runs on whichever thread the system picks.
std::atomic<int32_t> g_StopCount{0};
std::atomic<int32_t> g_StopPending{0};
static_assert(std::atomic<int32_t>::is_always_lock_free);

void WriteError(const char* text) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

void StopSignalEntry(int signalNumber) {
    if (g_StopCount.fetch_add(1) == 0) {
        g_StopPending.store(signalNumber);
        return;
    }
    // Only async-signal-safe calls from here on: the main thread may be anywhere.
    WriteError(HostStopSignals_Name(signalNumber));
    WriteError(" again: the game ends at once.\n");
    _exit(128 + signalNumber);
}

}  // namespace

void HostStopSignals_Enable() {
    struct sigaction action {};
    action.sa_handler = StopSignalEntry;
    // A blocking read or sleep resumes: the close is taken between frames anyway.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kStopSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kStopSignals) sigaction(signalNumber, &action, nullptr);
}

int32_t HostStopSignals_Take() {
    return g_StopPending.exchange(0);
}

const char* HostStopSignals_Name(int32_t signalNumber) {
    switch (signalNumber) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal";
    }
}
