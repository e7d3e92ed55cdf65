// What skipping a dialogue costs: "start" pressed on the first line of a 100-line dialogue
// runs the per-line hook over every line up to the end mark, and reads and parses the
// dialogue's whole file once per line (nothing is cached). The game's own compiled scripts on
// its loaded data file; the file stands in a save area of its own. Goal: under 16 ms, one
// frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "code/gc.h"
#include "code/global_struct.h"
#include "game_bench_support.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace {

namespace fs = std::filesystem;

fs::path g_Folder;

// 100 lines of two speakers taking turns, tags and markup as the game's dialogues carry
// them, then the end mark.
std::string HundredLines() {
    std::string json = "[";
    for (int i = 0; i < 100; ++i) {
        const char* speaker = i % 2 == 0 ? "VAVIV" : "MEKA";
        const char* side = i % 2 == 0 ? "LEFT" : "RIGHT";
        json += std::string(i > 0 ? "," : "") + "{\"CHAR\":\"" + speaker + "\",\"POS\":\"" + side +
                "\",\"EMO\":\"HAPPY\",\"TEXT\":{\"ENG\":\"Line " + std::to_string(i) +
                ": the *cave* is cold,<LINE>mind the ~water~.\",\"ESP\":\"Linea\",\"FRA\":\"Ligne\",\"JAP\":\"-\"}}";
    }
    return json + ",{\"CHAR\":\"VAVIV\",\"TEXT\":{\"ENG\":\"<END>\"}}]";
}

bool PrepareFolder() {
    g_Folder = fs::temp_directory_path() / ("bench_dialogue_skip_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(g_Folder / "save" / "DATA" / "DIALOGS", ec);
    if (ec) return false;
    std::ofstream(g_Folder / "save" / "DATA" / "DIALOGS" / "BENCH_SKIP.owo") << HundredLines();
    fs::current_path(g_Folder, ec);
    const std::string dataFile = (g_Folder / "game.win").string();
    g_CommandLineOptions.gamePath = dataFile;
    LoadSave_SetDataFilePath(dataFile.c_str());
    LoadSave_SetSaveDirectory((g_Folder / "save").c_str());
    return !ec;
}

void BM_SkipHundredLineDialogue(benchmark::State& state) {
    Local out, id, first(0.0);
    Value_SetString(&id.v, "BENCH_SKIP");
    for (auto _ : state) qvl_Script_textbox_exec_skip(nullptr, nullptr, &out.v, 2, std::array<RValue*, 2>{&id.v, &first.v}.data());
}

BENCHMARK(BM_SkipHundredLineDialogue)->Unit(benchmark::kMillisecond)->Repetitions(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!bench::LoadGame()) {
        std::fprintf(stderr, "cannot load %s\n", GAME_DATA_FILE);
        return 1;
    }
    if (!PrepareFolder()) {
        std::fprintf(stderr, "cannot prepare a folder for the dialogue\n");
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
