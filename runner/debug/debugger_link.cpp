#include "debug/debugger_link.h"

// Main thread only, like every user of the link.
struct DebuggerLinkState {
    bool connected = false;
    bool breakpointsSuspended = false;
    std::string errorText;
    DebugStepState step;
};

static DebuggerLinkState& Link() {
    static DebuggerLinkState state;
    return state;
}

void Debug_Tick() {}

bool Debug_IsConnected() {
    return Link().connected;
}

void Debug_Connected(bool connected) {
    Link().connected = connected;
}

void Debug_WaitWhilePaused() {}

void Debug_SetErrorText(const std::string& text) {
    Link().errorText = text;
}

const std::string& Debug_GetErrorText() {
    return Link().errorText;
}

DebugStepState& Debug_StepState() {
    return Link().step;
}

void Debug_ClearStepMode() {
    Link().step.mode = 0;
}

bool Debug_BreakpointsSuspended() {
    return Link().breakpointsSuspended;
}
