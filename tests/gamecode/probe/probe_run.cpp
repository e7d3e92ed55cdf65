#include "probe_run.h"

#include <cstdio>
#include <string>
#include <utility>

#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "probe_actions.h"
#include "probe_bind.h"
#include "probe_pads.h"
#include "run/frame_loop.h"
#include "run/startup.h"
#include "run/tick.h"
#include "run/window_proc.h"

namespace {

struct ProbeState {
    ProbeScript script;
    std::ostream* out = nullptr;
    size_t next = 0;    // the next action to run
    int64_t frame = 0;  // ticks completed
    bool failed = false;
    bool ended = false;  // the end action ran
};

ProbeState& State() {
    static ProbeState state;
    return state;
}

void Fail(const std::string& message) {
    ProbeState& s = State();
    std::fprintf(stderr, "game_probe: %s\n", message.c_str());
    std::fflush(stderr);
    s.failed = true;
}

void FailAction(const ProbeAction& a, const std::string& message) {
    Fail("line " + std::to_string(a.line) + " (frame " + std::to_string(a.frame) + ", " +
         ProbeAction_Name(a.kind) + "): " + message);
}

// The actions of the frame just ticked, in script order; false once one failed.
bool RunFrameActions() {
    ProbeState& s = State();
    while (s.next < s.script.actions.size() && s.script.actions[s.next].frame == s.frame) {
        const ProbeAction& a = s.script.actions[s.next++];
        std::string error;
        try {
            if (!ProbeAction_Run(a, *s.out, &error)) {
                FailAction(a, error);
                return false;
            }
        } catch (QBQVLException& exception) {
            FailAction(a, "script error:\n" + Exception_UnhandledText(exception.value()));
            return false;
        }
        if (a.kind == ProbeActionKind::End) s.ended = true;
    }
    return true;
}

void ProbeTick(void* context);

// Runs the ordinary tick with the probe's hook taken out for its length (the hook replaces
// the whole tick), putting it back however the tick ends.
void OrdinaryTick() {
    struct Reinstall {
        ~Reinstall() { Run_SetTickHook(ProbeTick); }
    } reinstall;
    Run_SetTickHook(nullptr);
    Run_Tick();
}

void ProbeTick(void*) {
    OrdinaryTick();
    ProbeState& s = State();
    if (s.failed || s.ended) return;
    ++s.frame;
    // A failed action ends the run as a closed window does: the frame finishes, the loop
    // stops and the game ends its room.
    if (!RunFrameActions()) Window_PostQuit();
}

void ProbePass(int32_t pass) {
    ProbeState& s = State();
    // The script drives one run of the game; a relaunch runs without it.
    if (pass != 1) {
        Run_SetTickHook(nullptr);
        return;
    }
    if (!Runner_GameStarted()) return;
    std::string error;
    if (!ProbeScript_Bind(&s.script, &error) || !ProbePads_Install(&error)) {
        Fail(error);
        g_Running = false;  // no frame runs
        return;
    }
    Run_SetTickHook(ProbeTick);
}

}  // namespace

void ProbeRun_Install(ProbeScript script, std::ostream* out) {
    ProbeState& s = State();
    s = ProbeState{};
    s.script = std::move(script);
    s.out = out;
    Runner_SetPassHookForTest(ProbePass);
}

int ProbeRun_Finish(int runnerExit) {
    ProbeState& s = State();
    Runner_SetPassHookForTest(nullptr);
    Run_SetTickHook(nullptr);
    if (s.failed) return kProbeFailed;
    if (s.ended || s.next >= s.script.actions.size()) return runnerExit;
    const ProbeAction& next = s.script.actions[s.next];
    Fail("the run stopped after frame " + std::to_string(s.frame) + ", before line " +
         std::to_string(next.line) + " (frame " + std::to_string(next.frame) + ")" +
         (runnerExit != 0 ? "; the runner's exit code was " + std::to_string(runnerExit) : ""));
    return runnerExit != 0 ? runnerExit : kProbeFailed;
}
