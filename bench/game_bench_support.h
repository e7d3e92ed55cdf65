// Benchmarks that run the game's own code: its data file loaded as the runner loads it (the
// compiled code bound, the assets read, every script asset's body run).
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/compiled_support.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/script_exception.h"
#include "function/function_camera.h"
#include "function/function_display.h"
#include "function/function_registry.h"
#include "game.h"
#include "host/memory_pages.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "option/header.h"
#include "platform/memory_manager.h"
#include "platform/time_source.h"
#include "qvl.h"
#include "run/command_line.h"
#include "run/room_flow.h"
#include "run/runner_globals.h"
#include "script/script_execute.h"
#include "sprite/sprite.h"
#include "support/load_save.h"
#include "timesource/time_source.h"
#include "variable/builtin_variable.h"

namespace bench {

// The user's data folder of every benchmark run: a new temporary folder, removed when the
// process ends. Loading the data file points the save area at the game's folder inside the
// user's data folder (and makes it); a benchmark must never read or write the real one.
class SandboxDataHome {
public:
    SandboxDataHome() {
        std::error_code ec;
        path_ = std::filesystem::temp_directory_path(ec) / ("bench_data_home_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_, ec);
        ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
    ~SandboxDataHome() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SandboxDataHome(const SandboxDataHome&) = delete;
    SandboxDataHome& operator=(const SandboxDataHome&) = delete;

private:
    std::filesystem::path path_;
};

inline void UseSandboxDataHome() {
    static SandboxDataHome home;
}

// The game's data file loaded as the runner loads it. The save area is saveDirectory when one
// is given, else the game's folder inside the benchmark's own data folder (never the user's);
// it is in place before any of the game's scripts runs. Small blocks come from the
// allocator's pools, and the C library keeps the memory freed for the next allocations
// (large blocks from the heap), as the runner's start-up has them before it loads a game.
inline bool LoadGame(const char* saveDirectory = nullptr) {
    (void)Host_KeepFreedMemory();
    MemoryManager::Enable();
    std::ifstream in(GAME_DATA_FILE, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.empty()) return false;
    UseSandboxDataHome();
    Variable_BuiltIn_Init();
    Camera_Register();
    CompiledCode_SetGame(Game_CompiledCodeInit);
    if (CompiledCode_Load() == nullptr) return false;
    const size_t size = bytes.size();
    uint8_t* image = Loader_AdoptImage(std::move(bytes));
    if (!Code_Load(image, size)) return false;
    if (saveDirectory != nullptr) LoadSave_SetSaveDirectory(saveDirectory);
    return LoadGameData() && Script_Prepare();
}

// The game started as the runner starts it, with the first room entered, in the folder dir,
// which becomes the working folder, stands as the data file's place (the content file the
// start unpacks copied beside it) and holds the save area. False, with a message, when the
// folder cannot be made or the data file does not load.
inline bool StartGameInFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir / "save", ec);
    const std::filesystem::path content =
        std::filesystem::path(GAME_DATA_FILE).parent_path() / "data_external";
    if (!ec)
        std::filesystem::copy_file(content, dir / "data_external",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::current_path(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // The data file's place is known before the game's scripts first run, as in the runner:
    // a script asset's body may read files beside it (the developer console's).
    g_CommandLineOptions.gamePath = (dir / "game.win").string();
    LoadSave_SetDataFilePath((dir / "game.win").c_str());
    if (!LoadGame((dir / "save").c_str())) {
        std::fprintf(stderr, "cannot load %s\n", GAME_DATA_FILE);
        return false;
    }
    Display_SetSizeOverride(1920, 1080);
    // The time sources the game's delayed events run on (event_set_alarm), as the runner's
    // start-up makes them.
    TimeSource_InitRoots();
    // The game's speed, as the runner's preparation sets it before the first room: without
    // it the game time source reads 30 frames a second, and whatever the game times by
    // room_speed (repaints, thresholds) runs at half its rate.
    if (Header_IsNewerRuntime() && Header_Get().hasGameSpeed)
        TimeSource_SetRate(Runner_GetFrameTimeSource(), Header_Get().gameSpeed);
    Object_BuildEventLists();
    StartRoom(0, true);
    return true;
}

// A new instance of the object at (x, y), depth 0, made as the game's code makes one (its
// Create event run).
inline QBObjectBase* CreateInstance(double x, double y, double object) {
    Local made;
    Local ax(x), ay(y), depth(0.0), which(object);
    RValue* argv[4] = {&ax.v, &ay.v, &depth.v, &which.v};
    int32_t id = 0;
    Function_Find("instance_create_depth", &id);
    Builtin_CallByIndex(nullptr, nullptr, &made.v, 4, id, argv);
    return Instance_GetFirst(nullptr, nullptr, Value_AsInt32(&made.v));
}

// The game that StartGameInFolder started ends: the room ends, the runtime's objects go, and
// the working folder returns to previous while dir is removed.
inline void StopGameInFolder(const std::filesystem::path& previous, const std::filesystem::path& dir) {
    EndRoom(true);
    TimeSource_FreeRoots();
    GlobalStruct_Clear();
    GC_Shutdown();
    // The sprites go now, as the runner's shutdown frees them: left to the process's exit, the
    // sprite table's destructor would free textures (the game's own sprites made from surfaces)
    // in a texture table that exit has already destroyed.
    Sprite_FreeAll();
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(dir, ec);
}

// Registers name: frame() timed once a repetition over frames repetitions, reported in
// microseconds as the median, the mean and the slowest frame. prepare(i), untimed, sets up
// the i-th frame.
inline void RegisterFrameBenchmark(const char* name, int frames, void (*frame)(),
                                   void (*prepare)(int) = nullptr) {
    benchmark::RegisterBenchmark(
        name,
        [frame, prepare, next = 0](benchmark::State& state) mutable {
            for (auto _ : state) {
                if (prepare != nullptr) prepare(next++);
                const auto start = std::chrono::steady_clock::now();
                frame();
                state.SetIterationTime(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        })
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(frames)
        ->ComputeStatistics(
            "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
