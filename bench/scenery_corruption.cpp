// What the corrupted scenery costs a frame: six corruption patches at density 2 (each 64 x 48
// pixels, scale 4, so 48 pieces a repaint, repainted every 4th frame) and, where the world
// has volumetric light shafts with a Draw event, four of them, in room 4 (rm_sandbox) on the
// real GL device of the headless context (llvmpipe, 4 threads unless LP_NUM_THREADS says
// otherwise). A frame is the Draw events of those instances with the batch flushed and the
// device waited on, timed over 600 frames, so repaint frames and plain ones both count.
// Goal: the frame under 1 ms.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "game_assets.h"
#include "game_bench_support.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "qvl.h"
#include "run/room_flow.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kFrames = 600;
constexpr int kPatches = 6, kShafts = 4;

std::vector<CInstance*> g_drawn;

void SetReal(CInstance* o, const SlotRef& var, double value) {
    Member_Set(o, var, Local(value));
}

void DrawFrame() {
    for (CInstance* o : g_drawn) Instance_PerformEvent(o, o, EVENT_TYPE_DRAW, 0);
    VertexBuilder_Flush();
    bench::SyncScreen();
    VertexBuilder_EndFrame();
}

// Volumetric shafts join the scene only when the world's object draws (its events built).
bool ShaftsDraw() {
    const CObjectKW* shaft =
        Object_FindRecord(static_cast<int32_t>(game_asset::object_o_rm_light_volumetric));
    return shaft != nullptr && shaft->HasEvent(EVENT_TYPE_DRAW, 0);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "4", 0);
    if (!bench::StartHeadlessDevice(384, 216)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_scenery_corruption_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    for (int i = 0; i < kPatches; ++i) {
        auto* patch = static_cast<CInstance*>(bench::CreateInstance(24 + (i % 3) * 120, 40 + (i / 3) * 90,
                                                                    game_asset::object_o_env_corruption));
        SetReal(patch, mv::qty, 2);
        SetReal(patch, mv::image_xscale, 4);
        SetReal(patch, mv::image_yscale, 3);
        SetReal(patch, mv::width, 64);
        SetReal(patch, mv::height, 48);
        g_drawn.push_back(patch);
    }
    const bool shafts = ShaftsDraw();
    if (shafts)
        for (int i = 0; i < kShafts; ++i)
            g_drawn.push_back(static_cast<CInstance*>(
                bench::CreateInstance(48 + i * 96, 0, game_asset::object_o_rm_light_volumetric)));
    Start_Frame();
    for (int i = 0; i < 60; ++i) DrawFrame();  // surfaces made, fonts and pages warm
    bench::RegisterFrameBenchmark("BM_CorruptedSceneryDraw", kFrames, DrawFrame);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "%d corruption patches at qty 2 and %d light shafts%s (goal: the median frame under 1000 us)\n",
        kPatches, shafts ? kShafts : 0, shafts ? "" : ", the shaft object not built in this world");
    std::fflush(stdout);
    benchmark::Shutdown();
    GR_D3D_EndFrame();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
