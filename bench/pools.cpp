// What four pools cost to draw: room 4 (rm_sandbox) run as the game runs it, whole frames on
// the real GL device of the headless context at the game's 1920 x 1080 window, with four
// pools in the view, each with its scrolling texture and its reflection on. The pools' Draw
// event (with the user events it calls: the texture surface and the mirrored strip) is timed
// each time it runs, through the compiled-function table; a frame's figure is the sum over
// the four pools. Goal: under 1 ms a frame (llvmpipe with 4 threads: LP_NUM_THREADS=4).
// Beside the wall time, the main thread's CPU time in the same calls: what the draws cost
// this thread, without the time it sat waiting for the rasteriser's threads, which a loaded
// machine stretches.
//
// The reflection samples the application surface, and the software rasteriser, asked to sample
// a texture that queued draws still write, first finishes every draw queued before: the room's
// own drawing, which the first pool would otherwise pay for. So the application surface is
// read back (one pixel) before the frame's first pool, outside the timing, and that wait is
// reported on its own; RUNNER_BENCH_POOLS_IN_FRAME=1 leaves it in the pools' figure instead.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game.h"
#include "game_assets.h"
#include "game_bench_support.h"
#include "game_frame.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "objects/member_numbers.h"
#include "qvl.h"
#include "room/room.h"
#include "sprite/texture_table.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kFrames = 600;
constexpr int32_t kPool = game_asset::object_o_Block_Water;

CompiledFunction g_draw = nullptr;
double g_drawSeconds = 0, g_drawCpuSeconds = 0, g_waitSeconds = 0;
int g_drawCalls = 0;
int32_t g_deviceDraws = 0, g_textureBinds = 0;  // issued inside the pools' Draw events
bool g_inFrame = false;  // the earlier drawing's wait stays in the first pool's figure

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const DeviceTexture* AppSurfaceTexture() {
    return Texture_GetDeviceTexture(GR_Surface_Get_Texture(AppSurface_GetId()));
}

// Everything drawn into the application surface so far, drawn: one pixel read back.
void FinishEarlierDrawing() {
    const auto start = std::chrono::steady_clock::now();
    const DeviceTexture* app = AppSurfaceTexture();
    if (app != nullptr) benchmark::DoNotOptimize(GR_Texture_ReadRect(app, 0, 0, 1, 1));
    g_waitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

RValue* TimedDraw(QVL_PARAMS) {
    if (g_drawCalls == 0 && !g_inFrame) FinishEarlierDrawing();
    VertexBuilder_TakeDrawCalls();
    GR_D3D_TakeTextureBinds();
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RValue* out = g_draw(self, other, result, argc, args);
    g_drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_drawCpuSeconds += ThreadCpuSeconds() - cpu;
    g_deviceDraws += VertexBuilder_TakeDrawCalls();
    g_textureBinds += GR_D3D_TakeTextureBinds();
    ++g_drawCalls;
    return out;
}

double Median(std::vector<double>& values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The pools' Draw event, wherever the runner calls it from, runs through TimedDraw.
void WrapPoolDraw() {
    int32_t count = 0;
    auto* table = const_cast<CompiledFunctionEntry*>(Game_GetFunctionTable(&count));
    const int32_t index = game_asset::code_qvl_Object_o_Block_Water_Draw_0;
    g_draw = table[index].function;
    table[index].function = TimedDraw;
}

double ViewValue(CompiledFunction fn) {
    Local out;
    CompiledFrame f("bench_pools", nullptr, nullptr, &out.v, 0, nullptr, 0);
    Script(f, fn, &out.v);
    return out.Real();
}

// The room's pool gone, and four new ones side by side across the lower half of the view,
// texture and reflection on. The number of pools whose box lies in the view.
int FourPoolsInView() {
    Local out;
    CompiledFrame f("bench_pools", nullptr, nullptr, &out.v, 0, nullptr, 0);
    Builtin(f, bi::instance_destroy, nullptr, static_cast<double>(kPool));
    const double cx = ViewValue(qvl_Script_camera_get_x), cy = ViewValue(qvl_Script_camera_get_y);
    for (int i = 0; i < 4; ++i) {
        CInstance* pool = Instance_CreateDepth(kPool, static_cast<float>(cx + 40 + i * 84),
                                               static_cast<float>(cy + 144), 0, nullptr, nullptr);
        Local yes(1.0), xs(4.0), ys(3.0);
        Member_Set(pool, mv::image_xscale, xs);
        Member_Set(pool, mv::image_yscale, ys);
        Member_Set(pool, mv::water_texture, yes);
        Member_Set(pool, mv::water_reflex, yes);
    }
    Local count;
    Builtin(f, bi::instance_number, &count.v, static_cast<double>(kPool));
    int inView = 0;
    for (int i = 0; i < static_cast<int>(count.Real()); ++i) {
        Local found;
        Builtin(f, bi::instance_find, &found.v, static_cast<double>(kPool), static_cast<double>(i));
        QBObjectBase* pool = Instance_Of(f, found.v);
        if (pool == nullptr) continue;
        const double x = MemberReal(pool, mv::x), y = MemberReal(pool, mv::y);
        if (x >= cx && x + 64 <= cx + 384 && y >= cy && y + 48 <= cy + 216) ++inView;
    }
    return inView;
}

void BM_FourPoolsDraw(benchmark::State& state) {
    const int inView = FourPoolsInView();
    for (int i = 0; i < 60; ++i) bench::GameFrame();
    std::vector<double> frames, cpuFrames, waits;
    for (auto _ : state) {
        g_drawSeconds = g_drawCpuSeconds = g_waitSeconds = 0;
        g_drawCalls = g_deviceDraws = g_textureBinds = 0;
        bench::GameFrame();
        state.SetIterationTime(g_drawSeconds);
        frames.push_back(g_drawSeconds * 1e6);
        cpuFrames.push_back(g_drawCpuSeconds * 1e6);
        waits.push_back(g_waitSeconds * 1e6);
    }
    const double median = Median(frames), cpuMedian = Median(cpuFrames), waitMedian = Median(waits);
    state.counters["pools_in_view"] = inView;
    state.counters["draws_a_frame"] = g_drawCalls;
    state.counters["median_us"] = median;
    state.counters["max_us"] = frames.empty() ? 0 : frames.back();
    state.counters["median_cpu_us"] = cpuMedian;
    state.counters["median_earlier_wait_us"] = waitMedian;
    // The last frame's device draw calls and texture binds made inside the pools' Draw events
    // (the same every frame): what the rasteriser validates its state for.
    state.counters["device_draws_a_frame"] = g_deviceDraws;
    state.counters["texture_binds_a_frame"] = g_textureBinds;
    std::printf(
        "the four pools' Draw events, median frame: %.0f us wall, %.0f us main-thread CPU (goal: under 1000 "
        "us)\n",
        median, cpuMedian);
    if (!g_inFrame)
        std::printf("the earlier drawing finished before the first pool, untimed: median %.0f us\n", waitMedian);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_pools_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(1920, 1080)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    g_inFrame = std::getenv("RUNNER_BENCH_POOLS_IN_FRAME") != nullptr;
    WrapPoolDraw();
    if (!bench::StartGameInFolder(dir)) return 1;
    bench::InstallGameTick();
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    for (int i = 0; i < 60; ++i) bench::GameFrame();  // the player lands and the view settles
    benchmark::RegisterBenchmark("BM_Room4FourPoolsDraw", BM_FourPoolsDraw)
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
