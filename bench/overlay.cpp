// What the post-process overlay costs a frame in room 4 (rm_sandbox, 1152 x 432), run as the
// game runs it on the real GL device of the headless context at the game's 1920 x 1080
// window: whole game frames until the room's set-up has made the overlay and its Alarm 0 has
// handed the room's five autotile layers to recolouring instances. Then, frame by frame over
// 600 frames, after an untimed game frame that draws the room into the application surface:
// the five recoloured layers drawn through the palette shader and the overlay's Draw GUI (the
// whole chain with the glitch pass on: its kick held at 1), waited for. Goal: under 3 ms a
// frame (llvmpipe with 4 threads: LP_NUM_THREADS=4). The two halves are also timed alone: the
// layers, and the Draw GUI (whose pass chain is the drawing library's).
//
// The wall figures are the frames alone; the CPU column (the main thread's) also counts each
// frame's untimed game frame before it (the layers alone show more CPU time than wall time).
// RUNNER_BENCH_FRAMES=N times N frames per case instead of 600, for a short run.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_bench_support.h"
#include "game_frame.h"
#include "graphics/draw_pass.h"
#include "graphics_api/vertex_builder.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "qvl.h"
#include "room/room.h"
#include "run/step_events.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kDefaultFrames = 600;
constexpr int32_t kOverlay = game_asset::object_o_PostProcess_Overlay;
constexpr int32_t kRecolour = game_asset::object_o_PostProcess_Tilemaps;

CInstance* g_overlay = nullptr;
std::vector<CInstance*> g_recolour;

void Gather() {
    g_overlay = nullptr;
    g_recolour.clear();
    for (CInstance* inst = g_CurrentRoom->activeList.first; inst != nullptr; inst = inst->next) {
        if ((inst->instanceFlags & INSTANCE_FLAG_DELETED) != 0) continue;
        if (inst->objectIndex == kOverlay) g_overlay = inst;
        if (inst->objectIndex == kRecolour) g_recolour.push_back(inst);
    }
}

// Untimed: a whole game frame (the room drawn into the application surface), the glitch
// kick held at 1.
void Prepare(int) {
    bench::GameFrame();
    Gather();
    if (g_overlay != nullptr) Member_Set(g_overlay, mv::G_intensity, Local(1.0));
}

// The frame, or one of its two halves alone, so a slow frame shows which half costs it.
template <bool kLayers, bool kGui>
void OverlayFrame() {
    if (g_overlay == nullptr) return;
    Start_Frame();
    if (kLayers)
        for (CInstance* layer : g_recolour) Instance_PerformEvent(layer, layer, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
    if (kGui) Instance_PerformEvent(g_overlay, g_overlay, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    GR_D3D_EndFrame();
    bench::SyncScreen();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "4", 0);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_overlay_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(1920, 1080)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    if (!bench::StartGameInFolder(dir)) return 1;
    bench::InstallGameTick();
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    for (int i = 0; i < 120 && (g_overlay == nullptr || g_recolour.size() < 5); ++i) {
        bench::GameFrame();
        Gather();
    }
    std::printf("room %d: %s, %zu recoloured layers\n", g_CurrentRoomIndex,
                g_overlay != nullptr ? "an overlay" : "no overlay", g_recolour.size());
    if (g_overlay == nullptr) return 1;
    const char* frames_text = std::getenv("RUNNER_BENCH_FRAMES");
    const int frames = frames_text != nullptr ? std::max(1, std::atoi(frames_text)) : kDefaultFrames;
    bench::RegisterFrameBenchmark("BM_OverlayFrame", frames, OverlayFrame<true, true>, Prepare);
    bench::RegisterFrameBenchmark("BM_OverlayFrame_RecolouredLayersAlone", frames, OverlayFrame<true, false>,
                                  Prepare);
    bench::RegisterFrameBenchmark("BM_OverlayFrame_DrawGuiAlone", frames, OverlayFrame<false, true>, Prepare);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goal: the median frame (BM_OverlayFrame) under 3 ms (3000 us)\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
