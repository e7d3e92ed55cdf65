// What a room's living scenery costs a frame: room 4 (rm_sandbox, 1152 x 432) run as the game
// runs it, whole frames (step, the room drawn through its view, the GUI, the collector) on the
// real GL device of the headless context at the game's 1920 x 1080 window. First the room as
// it is ("bare": its own few tufts, firefly and glowing cap), then with scenery added until it
// holds 200 grass tufts, 30 fireflies, 20 glowing mushroom caps (outlined by the room's
// mushroom generator), 4 mist bands and 6 parallax layers (blurred by distance). Each is timed
// frame by frame over 600 frames after 60 frames to settle; the difference of the medians is
// what the scenery's Step and Draw (and its layers' drawing) cost. Goal: that difference under
// 2 ms a frame (llvmpipe with 4 threads: LP_NUM_THREADS=4).
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "code/struct.h"
#include "game_assets.h"
#include "game_bench_support.h"
#include "game_frame.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "qvl.h"
#include "room/room.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kFrames = 600;
constexpr int32_t kGrass = game_asset::object_o_env_Grass;
constexpr int32_t kFirefly = game_asset::object_o_env_Firefly_00;
constexpr int32_t kMushroom = game_asset::object_o_Mushroom;
constexpr int32_t kMist = game_asset::object_o_evn_Mist;
constexpr int32_t kBackground = game_asset::object_o_rm_background;

double g_bareMedian = 0;

int Count(int32_t object) {
    int n = 0;
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        if (i->objectIndex == object && (i->instanceFlags & INSTANCE_FLAG_DELETED) == 0) ++n;
    return n;
}

// A new instance with values set between its Pre-Create and Create, as a room's code sets them.
CInstance* Make(int32_t object, double x, double y, double depth,
                std::initializer_list<std::pair<const char*, double>> values = {}) {
    Local record;
    Struct_Create(&record.v);
    for (const auto& [name, value] : values) {
        Local v(value);
        Object_SetVar(record.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    return Instance_CreateDepth(object, static_cast<float>(x), static_cast<float>(y), static_cast<int32_t>(depth),
                                nullptr, record.v.obj);
}

// The room filled up to the counts of the benchmark.
void AddScenery() {
    for (int i = Count(kGrass); i < 200; ++i) Make(kGrass, 8 + (i * 1136.0) / 200, 392 - 96 * (i % 3), -5);
    for (int i = Count(kFirefly); i < 30; ++i) Make(kFirefly, 24 + i * 37, 90 + (i % 5) * 50, -50);
    for (int i = Count(kMushroom); i < 20; ++i) {
        CInstance* cap = Make(kMushroom, 40 + i * 56, 240 + (i % 2) * 32, -25, {{"image_index", static_cast<double>(i % 8)}});
        Local colour, out;
        CompiledFrame f("bench_scenery", nullptr, nullptr, &out.v, 0, nullptr, 0);
        NewArray(f, &colour.v, 0.0, 1.0, 0.8313725490196078);
        Member_Set(cap, mv::glow_col, colour);
    }
    for (int i = Count(kMist); i < 4; ++i) Make(kMist, 0, 120 + 80 * i, -60);
    // The background sprites 80 to 87 but the mist band (85), nearest first.
    const double sprites[6] = {80, 81, 82, 83, 84, 86};
    for (int i = Count(kBackground); i < 6; ++i)
        Make(kBackground, 0, 0, 0, {{"bg_name", sprites[i]}, {"bg_layer", static_cast<double>(i)}, {"pos_x_offset", -0.075 * (i + 1)}});
}

void BM_RoomFrame(benchmark::State& state) {
    const bool scenery = state.range(0) != 0;
    if (scenery) AddScenery();
    for (int i = 0; i < 60; ++i) bench::GameFrame();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::GameFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? 0 : times[times.size() / 2];
    state.counters["median_us"] = median;
    state.counters["max_us"] = times.empty() ? 0 : times.back();
    state.counters["tufts"] = Count(kGrass);
    state.counters["fireflies"] = Count(kFirefly);
    state.counters["caps"] = Count(kMushroom);
    state.counters["mist"] = Count(kMist);
    state.counters["layers"] = Count(kBackground);
    if (!scenery) {
        g_bareMedian = median;
    } else {
        std::printf("the scenery's share of the median frame: %.0f us (goal: under 2000 us)\n", median - g_bareMedian);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_scenery_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(1920, 1080)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    if (!bench::StartGameInFolder(dir)) return 1;
    bench::InstallGameTick();
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    // The bare room first, then the same room with the scenery added (the order matters).
    benchmark::RegisterBenchmark("BM_Room4Frame/bare", BM_RoomFrame)
        ->Arg(0)
        ->UseManualTime()
        ->Iterations(kFrames)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Room4Frame/scenery", BM_RoomFrame)
        ->Arg(1)
        ->UseManualTime()
        ->Iterations(kFrames)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
