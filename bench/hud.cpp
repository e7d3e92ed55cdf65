// The HUD's own work in one frame, in room 4 (rm_sandbox) with the player standing still: its
// Step (the periodic refresh every half second, the minimap's timers and redraw every 0.75 s,
// the bars, the air, stamina regeneration and the souls counter) and its Draw GUI End, timed
// frame by frame over 600 frames, with nothing asking for the text surface to be redrawn.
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
#include <vector>

#include "code/gc.h"
#include "code/global_struct.h"
#include "function/function_registry.h"
#include "game_bench_support.h"
#include "graphics/draw_pass.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "qvl.h"
#include "run/room_flow.h"
#include "run/step_events.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr double kPlayer = 53;   // o_Player_Rora, whose Create makes the HUD
constexpr double kHud = 37;      // o_GUI_HUD
constexpr int kFrames = 600;

CInstance* g_hud = nullptr;

void HudFrame() {
    Instance_PerformEvent(g_hud, g_hud, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
    Instance_PerformEvent(g_hud, g_hud, EVENT_TYPE_DRAW, DRAW_EVENT_GUI_END);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_hud_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    bench::CreateInstance(96, 384, kPlayer);
    g_hud = static_cast<CInstance*>(Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kHud)));
    if (g_hud == nullptr) {
        std::fprintf(stderr, "the player made no HUD\n");
        return 1;
    }
    // Shown values caught up with the record before the timing starts.
    for (int i = 0; i < 120; ++i) HudFrame();
    bench::RegisterFrameBenchmark("BM_HudFrame", kFrames, HudFrame);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Local redraw;
    Member_Get(g_hud, mv::redraw_HUD_text, redraw);
    std::printf("after %d frames a redraw is %s (goal: the median frame under 50 us)\n", kFrames,
                redraw.Truthy() ? "asked" : "not asked");
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
