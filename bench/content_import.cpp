// What the content import costs at every start: the world's packed content file unpacked
// into an empty save area (its table files and every record file), through the game's own
// compiled import on the loaded data file. Each repetition starts from an empty "DATA/";
// the median of 20 repetitions is the figure, its goal under 200 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "function/function_camera.h"
#include "game.h"
#include "game_bench_support.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "qvl.h"
#include "run/command_line.h"
#include "script/script_execute.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

namespace {

namespace fs = std::filesystem;

// The game's data file loaded as at start: the built-in variables and the camera built-ins
// are registered early, before the data file's names bind.

// A folder of its own: the content file where the data file would stand, and the save area.
fs::path g_Folder;

bool PrepareFolder() {
    g_Folder = fs::temp_directory_path() / ("bench_content_import_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(g_Folder / "save", ec);
    fs::copy_file(GAME_CONTENT_FILE, g_Folder / "data_external", fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    const std::string dataFile = (g_Folder / "game.win").string();
    g_CommandLineOptions.gamePath = dataFile;
    LoadSave_SetDataFilePath(dataFile.c_str());
    LoadSave_SetSaveDirectory((g_Folder / "save").c_str());
    return true;
}

void BM_ImportWorldContent(benchmark::State& state) {
    Local out;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(g_Folder / "save" / "DATA");
        Console_BeginCapture();  // the import's ~450 log lines are kept, not printed
        state.ResumeTiming();
        qvl_Script_import_data_external(nullptr, nullptr, &out.v, 0, nullptr);
        state.PauseTiming();
        (void)Console_EndCapture();
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(std::distance(
        fs::recursive_directory_iterator(g_Folder / "save" / "DATA"), fs::recursive_directory_iterator()));
}

BENCHMARK(BM_ImportWorldContent)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!bench::LoadGame()) {
        std::fprintf(stderr, "cannot load %s\n", GAME_DATA_FILE);
        return 1;
    }
    if (!PrepareFolder()) {
        std::fprintf(stderr, "cannot prepare a folder with %s\n", GAME_CONTENT_FILE);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_Folder, ec);
    GlobalStruct_Clear();
    GC_Shutdown();
    return 0;
}
