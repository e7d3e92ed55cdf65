// The player's own work in one frame, in room 4 (rm_sandbox) with 300 more floor blocks: its
// Step (input, probes, timers, upkeep, walking and jumping) and its End Step, timed frame by
// frame over 600 frames while it walks right and jumps every 40 frames. The Step is the
// character's own, which runs the player's and then picks the pose, mask and footsteps.
// Goal: the median frame under 50 us.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "code/gc.h"
#include "code/global_struct.h"
#include "function/function_camera.h"
#include "function/function_display.h"
#include "function/function_registry.h"
#include "game.h"
#include "game_bench_support.h"
#include "io/input_state.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "qvl.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/command_line.h"
#include "run/room_flow.h"
#include "run/step_events.h"
#include "script/script_execute.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

namespace {

constexpr int32_t kSandbox = 4;     // rm_sandbox
constexpr double kBlock = 3;        // o_Block
constexpr double kPlayer = 53;      // o_Player_Rora
constexpr double kPlayerMask = 93;  // spr_player_mask
constexpr int kFloorBlocks = 300;
constexpr int kFrames = 600;
constexpr int kRightKey = 39, kJumpKey = 90;

// 300 blocks in rows above the floor, out of the player's way, in the collision tree the
// player's probes search.
void AddFloors() {
    for (int i = 0; i < kFloorBlocks; ++i)
        bench::CreateInstance(16.0 * (i % 60) + 96, 48.0 + 24 * (i / 60), kBlock);
}

QBObjectBase* g_player = nullptr;

void PlayerFrame() {
    // Through the event dispatch, as the frame runs them: the character's Step runs the
    // player's as its inherited event.
    CInstance* player = static_cast<CInstance*>(g_player);
    Instance_PerformEvent(player, player, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
    Instance_PerformEvent(player, player, EVENT_TYPE_STEP, STEP_EVENT_END);
}

// Right held all along; jump pressed on every 40th frame and held for 20.
void HoldKeys(int frame) {
    IO_State().keys.held[kRightKey] = 1;
    IO_State().keys.pressed[kJumpKey] = frame % 40 == 0 ? 1 : 0;
    IO_State().keys.held[kJumpKey] = frame % 40 < 20 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_player_step_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    AddFloors();
    g_player = bench::CreateInstance(96, 384, kPlayer);
    Local mask(kPlayerMask);
    Member_Set(g_player, mv::mask_index, mask);
    // Settled on the floor before the timing starts.
    for (int i = 0; i < 20; ++i) PlayerFrame();
    bench::RegisterFrameBenchmark("BM_PlayerFrame", kFrames, PlayerFrame, HoldKeys);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Local x;
    Member_Get(g_player, mv::x, x);
    std::printf("after %d frames the player stands at x %.2f (goal: the median frame under 50 us)\n", kFrames,
                x.Real());
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
