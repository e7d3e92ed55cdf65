// The remote-debugger link as the rest of the runner sees it. No debugger ever connects
// yet: the link's socket service arrives with the remote debugger itself, so this unit
// keeps only the state that the error reports and the interpreter consult.
#pragma once

#include <cstdint>
#include <string>

// The debugger's step mode, set by the debugger and read by the interpreter's breakpoint
// operation.
struct DebugStepState {
    int32_t mode = 0;  // 0: not stepping
    int32_t line = -1;
    int32_t depth = 0;
    const void* code = nullptr;
    bool pauseRequested = false;
};

// Services the link once (nothing to service while no debugger can connect).
void Debug_Tick();
// True while a remote debugger is connected.
bool Debug_IsConnected();
// Records a connect or disconnect.
void Debug_Connected(bool connected);
// The loop run while the debugger holds the game; returns when the debugger resumes
// (at once while nothing can hold the game).
void Debug_WaitWhilePaused();
// The error text the debugger fetches while the game waits for it after an error.
void Debug_SetErrorText(const std::string& text);
const std::string& Debug_GetErrorText();
// The step state, and clearing the step mode (before waiting for an error).
DebugStepState& Debug_StepState();
void Debug_ClearStepMode();
// True while the debugger's commands hold breakpoints suspended.
bool Debug_BreakpointsSuspended();
