// State shared by the units of the start-up (entry, initialisation, shutdown, relaunch).
// Not for other areas: they read it through run/startup.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StartupState {
    std::vector<std::string> args;  // the arguments of the current pass, program path first
    bool relaunch = false;          // a further pass of the restart loop is due
    bool startupFailed = false;     // the last InitRunner stopped before the game started
    bool gameStarted = false;       // the last InitRunner ran Run_Start
    int32_t passes = 0;             // passes of the restart loop so far
    int64_t startTime = 0;          // seconds since 1970, after the data file was read
    int32_t tlsSlot = -1;           // the main-thread marker slot (allocated once)
    void (*passHook)(int32_t pass) = nullptr;
};
StartupState& Startup_State();

// Marks the start-up as failed: exit code 1, no game.
void Startup_Fail();
// Shows a start-up failure's message in a message box, unless the run is headless (a box
// never waits where nobody can answer it). Logging the message is the caller's business.
void Startup_ShowMessage(const char* text);
// Installs what the frame loop, the error reports and the timer call in the systems
// around them.
void Startup_InstallServices();
