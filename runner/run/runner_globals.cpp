#include "run/runner_globals.h"

#include <string>
#include <vector>

#include "option/header.h"
#include "platform/time_source.h"

namespace {

struct Teardown {
    std::string name;
    void (*run)();
};

bool g_Initialised = false;

// Built on first use, so that a module may queue from its own static set-up.
std::vector<Teardown>& Teardowns() {
    static std::vector<Teardown> teardowns;
    return teardowns;
}

}  // namespace

bool RunnerGlobals_Init() {
    if (g_Initialised) return false;
    g_Initialised = true;
    TimeSource_Reset(&GameTimeSource);
    Header_SetFrameTimeSource(&GameTimeSource);
    return true;
}

void RunnerGlobals_AtExit(const char* name, void (*teardown)()) {
    if (teardown == nullptr) return;
    Teardowns().push_back({name != nullptr ? name : "", teardown});
}

void RunnerGlobals_Shutdown() {
    std::vector<Teardown>& teardowns = Teardowns();
    // Taken off the queue before it runs: a teardown may queue another, which then runs next.
    while (!teardowns.empty()) {
        const Teardown last = teardowns.back();
        teardowns.pop_back();
        last.run();
    }
}

int RunnerGlobals_PendingCount() {
    return static_cast<int>(Teardowns().size());
}

CFramePeriodSource* Runner_GetFrameTimeSource() {
    return &GameTimeSource;
}
