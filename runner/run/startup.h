// The runner's life in one process: the entry's restart loop, the early initialisation, the
// start-up sequence with its announced steps, the preparation of the loaded game, the main
// loop, and the shutdown and relaunch that follow it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The process's exit code: 0 at entry; the game-end built-in and the uncaught-error handler
// set it, and every start-up failure sets it to 1.
extern int32_t g_ExitCode;

// The process entry: runs the game (and every relaunch) until no relaunch is due; the first
// pass moves the '@' files of the game's folder once the command line names it. Returns the
// exit code. main() calls this (after Runner_SetDefaultGameFile, where it names one).
int RunnerMain(int argc, char** argv);

// The data file a start without "-game" opens, as a path from the executable's folder
// ("data.win" unless a program built on the runner names its own, before RunnerMain).
void Runner_SetDefaultGameFile(const char* pathFromExecutableFolder);

// Early initialisation of one pass of the restart loop (clock, tables, caption globals,
// built-in variables, pending lists, window messages); false when it failed.
bool Runner_EarlyInit();
// The start-up sequence: loads the game, makes the window and the graphics, prepares the
// game and starts its first room. Failures set g_ExitCode to 1 (see Runner_StartupFailed).
void InitRunner();
// Makes the graphics for the main window; false when it could not.
bool InitGraphics();
// Runs every preparation step of the loaded game; false (after showing the step's
// message) when one failed.
bool PrepareGame();
// The steps right after the main loop (input and profiler ends).
void Runner_EndLoop();
// Frees everything the run made, in a fixed order.
void Runner_Shutdown();
// When "-exit" named a data file: prepares the next pass of the restart loop to run it
// ("-game" and that file as the new arguments) and sets the relaunch flag.
void Runner_PrepareRelaunch();

// ---- State of the restart loop (read by tests and the built-ins) --------------------------

// True when the last InitRunner stopped before the game started (no data file, a damaged
// file, no graphics, a failed preparation step).
bool Runner_StartupFailed();
// True when the last InitRunner started the game (Run_Start ran).
bool Runner_GameStarted();
// True when the next pass of the restart loop is due.
bool Runner_RelaunchRequested();
// The arguments of the current pass as the parser reads them (the program path first).
const std::vector<std::string>& Runner_CommandArgs();
// Replaces the arguments of the current pass (the entry sets them from argv).
void Runner_SetCommandArgs(std::vector<std::string> args);
// Passes of the restart loop run by RunnerMain so far in this process.
int32_t Runner_PassCount();
// Seconds since 1970 taken right after the data file was read (0 before).
int64_t Runner_GetStartTime();

// Test seam: called once per pass of the restart loop, after InitRunner and before the main
// loop, with the pass number (1 for the first). Null removes it. The runner never sets it;
// tests look at each pass of the real start-up from inside through it.
void Runner_SetPassHookForTest(void (*hook)(int32_t pass));
