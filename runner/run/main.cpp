// Process entry of the runner. For now it reads the game's data file through both load
// passes and reports what it found; the frame loop that runs the rooms is not built yet.
#include <cstdio>
#include <string>

#include "code/code.h"
#include "code/console.h"
#include "code/gc.h"
#include "demo_game.h"
#include "host/system.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "loader/runner_load_game.h"
#include "option/header.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "run/crash_report.h"
#include "run/runner_globals.h"

static void PrintBanner() {
    const char* stars = "***************************************";
    std::printf("%s\n     Quib Games Runner v%d.%d(%d)[r%d]\n%s\n", stars, 2023, 2, 1, 90, stars);
}

// The default data file: "data.win" beside the executable.
static std::string DefaultGamePath() {
    std::string path = Host_ExecutablePath().value_or("");
    size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "data.win";
}

// Every load failure ends the process with exit code 1. The loader has already said why
// on the debug console; stage adds the start-up's own line.
static int Refuse(const char* stage) {
    if (stage[0] != '\0') DebugConsole_Printf("%s", stage);
    GC_Shutdown();
    Code_Shutdown();
    RunnerGlobals_Shutdown();
    return 1;
}

int main(int argc, char** argv) {
    RunnerGlobals_Init();
    Thread_SetTLS(Thread_AllocTLS(), 1);
    Timing_Init();
    PrintBanner();
    CompiledCode_SetGame(Demo_CompiledCodeInit);
    g_CommandLineOptions.gamePath = DefaultGamePath();
    ParseCommandLine(CommandLine_FromArgs(argc, argv).c_str());
    CrashReport_InstallFromCommandLine();

    if (!RunnerLoadGame()) return Refuse("");
    if (!Code_Load(Loader_GetWritableImage(), Loader_GetImageSize())) return Refuse("");
    if (!LoadGameData()) return Refuse("Failed to load the game\n");

    std::printf("Loaded \"%s\" from %s. Running rooms is not built yet.\n", Header_Get().displayName.c_str(),
                g_CommandLineOptions.gamePath.value_or("").c_str());
    GC_Shutdown();
    Code_Shutdown();
    RunnerGlobals_Shutdown();
    return 0;
}
