// The enemies' own work in one frame, in room 4 (rm_sandbox): 60 enemies of the five kinds (12
// bats, Rodezeres, Lightneers and flowers of each kind) standing side by side along the floor
// with the player among them, so that they wake, charge, walk, rush, dash and grow their vines.
// Each frame runs the Step of every enemy and of every vine the flowers have made, as the frame
// runs them, timed frame by frame over 600 frames; one benchmark a kind (12 of it alone) goes
// beside the whole set, so the kind that costs most shows. The built-in motion, alarms and
// collision events are not part of the timing.
// Goal: the median frame of the 60 under 1 ms.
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

#include "game_assets.h"
#include "game_bench_support.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/step_events.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr double kPlayer = game_asset::object_o_Player_Rora;
constexpr double kVine = game_asset::object_o_enm_hit_vine;
constexpr double kFloorTop = 400;
constexpr int kFrames = 600;
constexpr int kEach = 12;

struct Kind {
    const char* name;
    double object;
    double y;  // flying kinds hover above the floor, the others stand on it
};
constexpr Kind kKinds[] = {
    {"Bat", game_asset::object_o_enm_Bat, kFloorTop - 40},
    {"Rodezere", game_asset::object_o_enm_Rodezere_01, kFloorTop},
    {"Lightneer", game_asset::object_o_enm_Lightneer, kFloorTop - 48},
    {"Flower_00", game_asset::object_o_enm_Flower_00, kFloorTop},
    {"Flower_01", game_asset::object_o_enm_Flower_01, kFloorTop},
};

std::vector<CInstance*> g_stepped;
double g_object = -1;  // the kind stepped, or -1 for all five

// The instances of one object (children included), as instance_find gives them.
void Collect(double object, std::vector<CInstance*>& out) {
    Local count;
    int32_t id = 0;
    Function_Find("instance_number", &id);
    Local which(object);
    RValue* argv[1] = {&which.v};
    Builtin_CallByIndex(nullptr, nullptr, &count.v, 1, id, argv);
    for (int32_t i = 0; i < count.Real(); ++i)
        if (CInstance* inst = Instance_Find(nullptr, nullptr, static_cast<int32_t>(object), i)) out.push_back(inst);
}

// Untimed, before each frame: the destroyed instances leave, then the enemies (of the kind
// timed) and every vine are gathered.
void Gather(int) {
    g_CurrentRoom->RemoveMarkedInstances(false);
    g_stepped.clear();
    if (g_object < 0) {
        for (const Kind& k : kKinds) Collect(k.object, g_stepped);
    } else {
        Collect(g_object, g_stepped);
    }
    Collect(kVine, g_stepped);
}

void EnemiesFrame() {
    for (CInstance* inst : g_stepped)
        if ((inst->instanceFlags & INSTANCE_FLAG_DELETED) == 0)
            Instance_PerformEvent(inst, inst, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
}

// Only the kind object (-1: all five) exists, 12 of a kind side by side every 24 pixels from
// x 40 along the floor, the player standing in their midst.
void Populate(double object) {
    for (const Kind& k : kKinds) {
        Local out, which(k.object);
        int32_t id = 0;
        Function_Find("instance_destroy", &id);
        RValue* argv[1] = {&which.v};
        Builtin_CallByIndex(nullptr, nullptr, &out.v, 1, id, argv);
    }
    Local out, vine(kVine);
    RValue* argv[1] = {&vine.v};
    int32_t id = 0;
    Function_Find("instance_destroy", &id);
    Builtin_CallByIndex(nullptr, nullptr, &out.v, 1, id, argv);
    g_CurrentRoom->RemoveMarkedInstances(false);
    int n = 0;
    for (const Kind& k : kKinds) {
        if (object >= 0 && k.object != object) continue;
        for (int i = 0; i < kEach; ++i, ++n) bench::CreateInstance(40.0 + 24 * (n % 45), k.y - 96 * (n / 45), k.object);
    }
    g_object = object;
}

void Register(const std::string& name, double object) {
    static std::vector<std::string> names;
    names.push_back(name);
    benchmark::RegisterBenchmark(names.back().c_str(), [object](benchmark::State& state) {
        Populate(object);
        for (int i = 0; i < 60; ++i) {  // settled: awake, charging and walking before the timing
            Gather(i);
            EnemiesFrame();
        }
        int frame = 0;
        std::vector<double> times;
        for (auto _ : state) {
            Gather(frame++);
            const auto start = std::chrono::steady_clock::now();
            EnemiesFrame();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            times.push_back(seconds * 1e6);
        }
        std::sort(times.begin(), times.end());
        state.counters["median_us"] = times.empty() ? 0 : times[times.size() / 2];
        state.counters["max_us"] = times.empty() ? 0 : times.back();
        state.counters["stepped"] = static_cast<double>(g_stepped.size());
    })
        ->UseManualTime()
        ->Iterations(kFrames)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_enemies_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    // The start-up room asks to move on when it starts; while that change waits, no Step event
    // runs. The benchmark stays in room 4: the request is dropped.
    if (Room_ChangePending()) std::printf("room change %d asked at the start: dropped\n", RoomChangeCode);
    RoomChangeCode = -1;
    QBObjectBase* player = bench::CreateInstance(200, kFloorTop - 16, kPlayer);
    Local mask(93.0);  // spr_player_mask
    Member_Set(player, mv::mask_index, mask);
    Register("BM_EnemiesFrame/all_60", -1);
    for (const Kind& k : kKinds) Register(std::string("BM_EnemiesFrame/") + k.name + "_12", k.object);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("time: the mean frame of the enemies' Step events; median_us and max_us per frame (goal: the 60 under 1000 us)\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
