#include "run/startup.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "code/console.h"
#include "code/gc.h"
#include "host/filesystem.h"
#include "host/memory_pages.h"
#include "host/stop_signals.h"
#include "host/system.h"
#include "platform/installed_services.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "run/crash_report.h"
#include "run/file_move.h"
#include "run/frame_loop.h"
#include "run/room_flow.h"
#include "run/runner_globals.h"
#include "run/startup_internal.h"
#include "run/window_proc.h"

int32_t g_ExitCode = 0;

// The scheduler period asked for in every pass: the finest the system offers.
static constexpr int32_t kSchedulerPeriodMillis = 1;

StartupState& Startup_State() {
    static StartupState state;
    return state;
}

bool Runner_StartupFailed() {
    return Startup_State().startupFailed;
}

bool Runner_GameStarted() {
    return Startup_State().gameStarted;
}

bool Runner_RelaunchRequested() {
    return Startup_State().relaunch;
}

const std::vector<std::string>& Runner_CommandArgs() {
    return Startup_State().args;
}

void Runner_SetCommandArgs(std::vector<std::string> args) {
    Startup_State().args = std::move(args);
}

int32_t Runner_PassCount() {
    return Startup_State().passes;
}

int64_t Runner_GetStartTime() {
    return Startup_State().startTime;
}

void Runner_SetPassHookForTest(void (*hook)(int32_t pass)) {
    Startup_State().passHook = hook;
}

static std::string& DefaultGameFile() {
    static std::string name = "data.win";
    return name;
}

void Runner_SetDefaultGameFile(const char* pathFromExecutableFolder) {
    DefaultGameFile() = pathFromExecutableFolder != nullptr ? pathFromExecutableFolder : "data.win";
}

// The default data file: DefaultGameFile() from the executable's folder, when it exists.
static std::optional<std::string> DefaultGamePath() {
    const std::optional<std::string> executable = Host_ExecutablePath();
    if (!executable.has_value()) return std::nullopt;
    const size_t slash = executable->rfind('/');
    const std::string path =
        (slash == std::string::npos ? std::string() : executable->substr(0, slash + 1)) + DefaultGameFile();
    if (!Host_IsRegularFile(path.c_str())) return std::nullopt;
    return path;
}

// The arguments as one command line that the tokeniser reads back argument for argument.
static std::string JoinedCommandLine(const std::vector<std::string>& args) {
    std::vector<const char*> pointers;
    pointers.reserve(args.size());
    for (const std::string& arg : args) pointers.push_back(arg.c_str());
    return CommandLine_FromArgs(static_cast<int>(pointers.size()), pointers.data());
}

// The game path in full form (an empty path stays empty: nothing to resolve).
static void MakeGamePathFull() {
    std::optional<std::string>& path = g_CommandLineOptions.gamePath;
    if (!path.has_value() || path->empty()) return;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(Host_SystemPath(path->c_str()), error);
    if (!error) *path = full.lexically_normal().string();
}

// The '@' files of the game's folder (the data file's), each move logged. Never those of
// the folder the runner was started from: that may be a home folder with a file such as
// "alice@example.com.txt", which is nobody's game data.
static void MoveAtFilesOfTheGameFolder() {
    const std::optional<std::string>& path = g_CommandLineOptions.gamePath;
    if (!path.has_value() || path->empty()) return;
    const size_t slash = path->rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path->substr(0, slash == 0 ? 1 : slash);
    for (const FileMoveResult& result : FileMove_MoveAtFiles(folder)) {
        if (result.moved) {
            DebugConsole_Printf("Moved \"%s\" to \"%s\" in %s\n", result.name.c_str(), result.target.c_str(),
                                folder.c_str());
        } else {
            DebugConsole_Printf("Left \"%s\" in %s: %s\n", result.name.c_str(), folder.c_str(),
                                result.reason.c_str());
        }
    }
}

// The main loop: one frame per pass, then every waiting window message (a quit request
// clears the running flag).
static void MainLoop() {
    while (g_Running) {
        Window_SavePointerSlots();
        Run_Frame();
        Window_ProcessMessages();
    }
}

// Steps 3a to 3l of the entry: one pass of the restart loop. False when the process must
// end at once (early initialisation failed).
static bool RunPass() {
    StartupState& state = Startup_State();
    state.relaunch = false;
    ++state.passes;
    // Each pass installs its services afresh; the record shows this pass's installers only.
    InstalledServices_Clear();
    if (std::optional<std::string> path = DefaultGamePath()) g_CommandLineOptions.gamePath = std::move(path);
    ParseCommandLine(JoinedCommandLine(state.args).c_str());
    CrashReport_InstallFromCommandLine();
    // "-headless": the collector neither collects by itself nor makes full collections.
    if (g_CommandLineOptions.headless) GC_SetHeadless(true);
    MakeGamePathFull();
    // Once per process, as soon as the game's folder is known.
    if (state.passes == 1) MoveAtFilesOfTheGameFolder();
    if (!Runner_EarlyInit()) return false;
    Timing_SetSchedulerResolution(kSchedulerPeriodMillis);
    InitRunner();
    if (state.passHook != nullptr) state.passHook(state.passes);
    Window_BringToFront();
    if (!g_CommandLineOptions.headless) MainLoop();
    // A game that never started has nothing to end; a headless game is shut down as it stands.
    if (!g_Running && state.gameStarted && !g_CommandLineOptions.headless) Run_End();
    Runner_EndLoop();
    // The quit message for the main window; the next pass's early initialisation starts
    // the window's state afresh, so it cannot stop that pass.
    Window_PostQuit();
    Runner_Shutdown();
    // A start-up that failed ends the process with its exit code; nothing is relaunched.
    if (!state.startupFailed) Runner_PrepareRelaunch();
    Caption_Free();
    return true;
}

int RunnerMain(int argc, char** argv) {
    g_ExitCode = 0;
    StartupState& state = Startup_State();
    state.passes = 0;
    (void)Host_KeepFreedMemory();
    RunnerGlobals_Init();
    // Ctrl+C, kill and a closed terminal end the game the way its window's close button does.
    HostStopSignals_Enable();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        if (argv != nullptr && argv[i] != nullptr) args.emplace_back(argv[i]);
    Runner_SetCommandArgs(std::move(args));
    do {
        // Early initialisation failing is a start-up failure like any other (exit code 1).
        if (!RunPass()) {
            g_ExitCode = 1;
            break;
        }
    } while (state.relaunch);
    if (Timing_GetSchedulerResolution() >= 0) Timing_SetSchedulerResolution(0);
    RunnerGlobals_Shutdown();
    return g_ExitCode;
}
