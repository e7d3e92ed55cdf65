// What the rooms' instance codes cost: the 36 rooms that carry them (rooms 1 to 37 but 4)
// entered in turn from the start-up room, with the tile work off (the room-start tile work
// runs a frame after the start; no frame runs here).
//
//  - BM_RoomStart/<room>: the room's start alone (built from its definition, its placed
//    instances made, Pre-Create, pre-create code, Create and creation code in turn, the room's
//    start events); the previous room's end is not timed. Goal: each under 2 ms.
//  - BM_AllRoomCodes: every room entered in turn (untimed), then its instances' codes run
//    again on the instances that took them, timed together over the 36 rooms. The codes set
//    the presets of instances already made, so each does the work it did at the room's start
//    (an instance its own code removed is gone and not counted). Goal: all 679 under 1 ms.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/script_error.h"
#include "game_bench_support.h"
#include "object/instance.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/room_flow.h"

namespace {

constexpr int32_t kFirstRoom = 1, kLastRoom = 37, kSandbox = 4;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The previous room ended (untimed), then room index started; the start's seconds.
double EnterRoom(int32_t index) {
    EndRoom(false);
    const auto start = Clock::now();
    StartRoom(index, false);
    const double seconds = Seconds(start);
    RoomChangeCode = -1;  // a room that moves on at once (the intro rooms) stays for the bench
    return seconds;
}

void BM_RoomStart(benchmark::State& state) {
    const auto index = static_cast<int32_t>(state.range(0));
    for (auto _ : state) state.SetIterationTime(EnterRoom(index));
    // Back to the sandbox, which has no codes, so that the next repetition builds it afresh.
    EnterRoom(kSandbox);
}

// The current room's instances' codes run again, as the room start ran them: pre-create code,
// then creation code, each instance in turn. The count of codes run is added to codes.
double RunRoomCodes(int* codes) {
    std::vector<CInstance*> coded;
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        if (i->preCreateCode != nullptr || i->creationCode != nullptr) coded.push_back(i);
    for (CInstance* i = g_CurrentRoom->deactivatedList.first; i != nullptr; i = i->next)
        if (i->preCreateCode != nullptr || i->creationCode != nullptr) coded.push_back(i);
    const auto start = Clock::now();
    for (CInstance* i : coded) {
        for (CCode* code : {i->preCreateCode, i->creationCode}) {
            if (code == nullptr || (i->instanceFlags & INSTANCE_FLAG_DELETED) != 0) continue;
            Local result;
            try {
                Code_ExecuteChecked(i, i, code, &result.v, 0);
            } catch (const QBQVLException&) {
                std::fprintf(stderr, "a code of room %d raised a script error\n", g_CurrentRoomIndex);
            }
            ++*codes;
        }
    }
    return Seconds(start);
}

void BM_AllRoomCodes(benchmark::State& state) {
    int codes = 0;
    for (auto _ : state) {
        codes = 0;
        double seconds = 0;
        for (int32_t index = kFirstRoom; index <= kLastRoom; ++index) {
            if (index == kSandbox) continue;
            EnterRoom(index);
            seconds += RunRoomCodes(&codes);
        }
        EnterRoom(kSandbox);
        state.SetIterationTime(seconds);
    }
    state.counters["codes"] = codes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_room_codes_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    RoomChangeCode = -1;
    static std::vector<std::string> names;
    names.reserve(kLastRoom + 1);
    for (int32_t index = kFirstRoom; index <= kLastRoom; ++index) {
        if (index == kSandbox) continue;
        names.push_back("BM_RoomStart/" + std::to_string(index) + "_" + Room_GetName(index));
        benchmark::RegisterBenchmark(names.back().c_str(), BM_RoomStart)
            ->Arg(index)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ComputeStatistics("max", [](const std::vector<double>& v) {
                double m = 0;
                for (double x : v) m = x > m ? x : m;
                return m;
            })
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_AllRoomCodes", BM_AllRoomCodes)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goals: each BM_RoomStart under 2 ms (2000 us); BM_AllRoomCodes (679 codes) under 1 ms (1000 us)\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
