// The player's attack dealers' collision steps in room 4 (rm_sandbox) with 100 enemies in the
// view: three sword slashes over the enemies, each making its collision tests in every timed
// frame (the worst frame: the three tests, which run every third step, fall together). The
// enemies in the slashes were hit before the timing starts, so a timed test queries, pairs and
// skips them as the same dealer's later tests do; a first hit also runs the enemy's hit-stop,
// a 16 ms wait by design, which is not the dealer's cost. Each frame times the three dealers'
// Step events through the event dispatch.
// Goal: the three collision steps under 0.3 ms a frame.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "game_assets.h"
#include "game_bench_support.h"
#include "object/event_dispatch.h"
#include "qvl.h"
#include "run/step_events.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr double kDealer = 86;   // o_vfx_attack_dealer
constexpr double kSlashSprite = 21;
constexpr int kEnemyColumns = 10, kEnemyRows = 10;
constexpr int kFrames = 600;

// 100 enemies in a grid over the 384 x 216 view at the room's top-left corner, 36 pixels
// apart across and 20 down (their 24-pixel bodies overlap a little in each column).
void AddEnemies() {
    for (int row = 0; row < kEnemyRows; ++row)
        for (int column = 0; column < kEnemyColumns; ++column)
            bench::CreateInstance(28.0 + 36 * column, 16.0 + 20 * row, game_asset::object_o_enm_Shade);
}

std::vector<QBObjectBase*> g_dealers;

// Each dealer tests in this frame: its counter is one below the test.
void DealerFrame() {
    for (QBObjectBase* d : g_dealers) {
        Member_Set(d, mv::varcheck_collision_t, Local(2.0));
        CInstance* dealer = static_cast<CInstance*>(d);
        Instance_PerformEvent(dealer, dealer, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
    }
}

// The number of entries in the dealer's hitted_enemies (the -4 it starts with included).
int Recorded(QBObjectBase* dealer) {
    Local list;
    Member_Get(dealer, mv::hitted_enemies, list);
    return Value_Kind(&list.v) == VALUE_ARRAY ? list.v.arr->length : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_attack_dealer_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    AddEnemies();
    // Three slashes that live through the timing (no animation runs here), strong enough
    // that no enemy dies of the first hits.
    for (double x : {80.0, 190.0, 300.0}) {
        QBObjectBase* d = bench::CreateInstance(x, 100, kDealer);
        Member_Set(d, mv::sprite_index, Local(kSlashSprite));
        Member_Set(d, mv::ATK, Local(1.0));
        Member_Set(d, mv::KIND, Local(1.0));
        g_dealers.push_back(d);
    }
    DealerFrame();  // the first hits, with their hit-stops
    bench::RegisterFrameBenchmark("BM_DealerCollisionSteps", kFrames, DealerFrame);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "enemies hit by the three dealers: %d, %d, %d (goal: the three collision steps under 300 us a "
        "frame)\n",
        Recorded(g_dealers[0]) - 1, Recorded(g_dealers[1]) - 1, Recorded(g_dealers[2]) - 1);
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
