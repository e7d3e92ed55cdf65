// What skipping a dialogue costs: "start" pressed on the first line of a 100-line dialogue
// runs the per-line hook over every line up to the end mark and expands each line's text (its
// tags and the player's name) to find that mark; the dialogue's file is read and parsed once
// for the skip, where loading one line at a time would parse the whole file per line. The
// game's own compiled scripts on the game started in a folder of its own; the file stands in
// its dialogue folders. Goal: under 16 ms, one frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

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

// The dialogue's file where the game reads its dialogues: in the save area and in the data
// folder the start-up unpacks.
bool WriteDialogue() {
    for (const fs::path& folder : {g_Folder / "save" / "DATA" / "DIALOGS", g_Folder / "DATA" / "DIALOGS"}) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return false;
        std::ofstream(folder / "BENCH_SKIP.owo") << HundredLines();
    }
    return true;
}

void BM_SkipHundredLineDialogue(benchmark::State& state) {
    Local out, id, first(0.0);
    Value_SetString(&id.v, "BENCH_SKIP");
    for (auto _ : state) qvl_Script_textbox_exec_skip(nullptr, nullptr, &out.v, 2, std::array<RValue*, 2>{&id.v, &first.v}.data());
}

BENCHMARK(BM_SkipHundredLineDialogue)->Unit(benchmark::kMillisecond)->Repetitions(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The game started as the runner starts it (its settings, texts and controllers made), in a
    // folder of its own.
    g_Folder = fs::temp_directory_path() / ("bench_dialogue_skip_" + std::to_string(::getpid()));
    const fs::path previous = fs::current_path();
    if (!bench::StartGameInFolder(g_Folder)) return 1;
    if (!WriteDialogue()) {
        std::fprintf(stderr, "cannot write the dialogue's file\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goal: skipping the 100-line dialogue under 16 ms\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, g_Folder);
    return 0;
}
