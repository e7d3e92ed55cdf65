// The probe's hold on a runner run. Two seams of the runner carry it: the pass hook (once
// the start-up has started the game) binds the script's names and puts the scripted pads in
// place, and the tick hook wraps the ordinary tick, counting frames and running each frame's
// actions after its tick. A failure stops the main loop and is reported on stderr. The probe
// puts its tick hook back after every tick, so a game that installs a replacement tick of its
// own (a rollback session) cannot run under it.
#pragma once

#include <ostream>

#include "probe_script.h"

// The exit code of a probe whose script failed (a runner start-up failure or an uncaught
// game error ends with the runner's own code, 1).
constexpr int kProbeFailed = 2;

// Installs the hooks for one run of script; records go to out (which must outlive the run).
void ProbeRun_Install(ProbeScript script, std::ostream* out);
// The process's exit code once RunnerMain returned runnerExit: the runner's code when the
// script reached its end; kProbeFailed (with the reason on stderr) when an action failed or
// the run stopped before the script's end; the runner's non-zero code when it failed itself.
int ProbeRun_Finish(int runnerExit);
