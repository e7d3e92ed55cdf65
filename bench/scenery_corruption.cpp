// What the corrupted scenery costs a frame: six corruption patches at density 2 (each 64 x 48
// pixels, scale 4, so 48 pieces a repaint, repainted every 4th frame at the game's 60 frames
// a second) and, where the world has volumetric light shafts with a Draw event, four of them,
// in room 4 (rm_sandbox) on the real GL device of the headless context (llvmpipe, 4 threads
// unless LP_NUM_THREADS says otherwise). A frame is the Draw events of those instances with
// the batch flushed and the device waited on, timed over 600 frames, so repaint frames and
// plain ones both count. Goal: the frame under 1 ms.
//
// Beside it, interleaved 4 frames (one repaint cycle) at a time so that the machine's load
// hits both alike, the hand-made GL floor (corruption_floor.h) draws the same scene: the
// medians of both, over all frames and over repaint and plain frames apart, and their ratio;
// and the least frame the device has (one quad and the wait), what any frame pays.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "corruption_floor.h"
#include "game_assets.h"
#include "game_bench_support.h"
#include "graphics/surface.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "qvl.h"
#include "run/room_flow.h"
#include "sample_stats.h"
#include "sprite/texture_table.h"
#include "thread_cpu.h"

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

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuUs() {
    return bench::ThreadCpuSeconds() * 1e6;
}

// The frame's wall time in microseconds; its main-thread CPU time is added to *cpu.
template <typename Frame>
double TimeUs(Frame&& frame, double* cpu) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuUs();
    frame();
    *cpu += CpuUs() - cpuStart;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The font asset of a text role, as the patches pick their fonts.
int32_t RoleFont(double role) {
    Local out, which(role);
    RValue* args[1] = {&which.v};
    qvl_Script_font_get(nullptr, nullptr, &out.v, 1, args);
    return Value_AsInt32(&out.v);
}

// Whether the last frame repainted the patches (they repaint together: the first frame
// painted them all, and their timers have run alike since).
bool Repainted() {
    Local t;
    Member_Get(g_drawn.front(), mv::t, t);
    return t.Real() == 0;
}

// Ours, the floor and the floor's least frame, a repaint cycle of 4 frames each in turn, for
// rounds cycles: medians of every frame, of the repaint frames and of the others.
void CompareWithFloor(corruption_floor::Floor& floor, int rounds) {
    std::vector<double> ours[2], raw[2];  // [0] repaint frames, [1] the others
    std::vector<double> least;
    double ourCpu = 0, rawCpu = 0, leastCpu = 0;
    int32_t ourDraws = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 4; ++i) {
            const double us = TimeUs(DrawFrame, &ourCpu);
            ours[Repainted() ? 0 : 1].push_back(us);
        }
        ourDraws += VertexBuilder_TakeDrawCalls();
        for (int i = 0; i < 4; ++i) {
            const double us = TimeUs([&] { floor.DrawFrame(NowMs()); }, &rawCpu);
            raw[floor.Repainted() ? 0 : 1].push_back(us);
        }
        for (int i = 0; i < 4; ++i) least.push_back(TimeUs([&] { floor.DrawLeast(); }, &leastCpu));
    }
    auto all = [](const std::vector<double>(&v)[2]) {
        std::vector<double> out = v[0];
        out.insert(out.end(), v[1].begin(), v[1].end());
        return out;
    };
    const double oursAll = bench::Median(all(ours)), rawAll = bench::Median(all(raw));
    std::printf("%-34s %10s %10s %8s\n", "median frame (us)", "ours", "floor", "ratio");
    std::printf("%-34s %10.0f %10.0f %8.2f\n", "all frames", oursAll, rawAll, oursAll / rawAll);
    std::printf("%-34s %10.0f %10.0f %8.2f\n", "repaint frames", bench::Median(ours[0]),
                bench::Median(raw[0]), bench::Median(ours[0]) / bench::Median(raw[0]));
    std::printf("%-34s %10.0f %10.0f %8.2f\n", "plain frames", bench::Median(ours[1]), bench::Median(raw[1]),
                bench::Median(ours[1]) / bench::Median(raw[1]));
    std::printf("%-34s %10.0f %10.0f %8.2f\n", "main-thread CPU a frame, mean (us)", ourCpu / (rounds * 4),
                rawCpu / (rounds * 4), ourCpu / rawCpu);
    std::printf("%-34s %10s %10.0f\n", "least frame: one quad and the wait", "", bench::Median(least));
    std::printf("frames: ours %zu repaint, %zu plain; the floor %zu repaint, %zu plain\n", ours[0].size(),
                ours[1].size(), raw[0].size(), raw[1].size());
    std::printf(
        "draws a repaint cycle of 4 frames: ours %.1f; the floor's pieces %.1f draws a patch repaint\n",
        double(ourDraws) / rounds, floor.DrawsARepaint());
}

// An FNV-1a hash of every patch's picture, read back from the device: the pixels the
// repaints drew, which no change of how they are drawn may alter (the game's random numbers
// start from the same seed in every run, and the pictures do not depend on the clock).
uint64_t PatchPicturesHash() {
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < kPatches; ++i) {  // the patches come first in g_drawn
        Local surface;
        Member_Get(g_drawn[static_cast<size_t>(i)], mv::surf_corrupted, surface);
        if (!GR_Surface_Exists(Value_AsInt32(&surface.v))) continue;
        const int32_t id = Value_AsInt32(&surface.v);
        const TextureEntry* entry = Texture_GetRecord(GR_Surface_Get_Texture(id));
        if (entry == nullptr || entry->deviceTexture == nullptr) continue;
        const DeviceTexture* t = entry->deviceTexture;
        const std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(t, 0, 0, t->width, t->height);
        if (pixels == nullptr) continue;
        for (size_t i = 0; i < size_t(t->width) * size_t(t->height) * 4; ++i)
            hash = (hash ^ pixels[i]) * 1099511628211ull;
    }
    return hash;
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
    // One seed for every run, so that the patches' pictures are the same run after run and a
    // hash of them compares builds.
    {
        Local seed(90.0);
        RValue* argv[1] = {&seed.v};
        int32_t id = 0;
        Function_Find("random_set_seed", &id);
        Builtin_CallByIndex(nullptr, nullptr, nullptr, 1, id, argv);
    }
    std::vector<std::pair<float, float>> patchAt;
    std::vector<float> shaftAt;
    for (int i = 0; i < kPatches; ++i) {
        const float x = static_cast<float>(24 + (i % 3) * 120), y = static_cast<float>(40 + (i / 3) * 90);
        patchAt.emplace_back(x, y);
        auto* patch =
            static_cast<CInstance*>(bench::CreateInstance(x, y, game_asset::object_o_env_corruption));
        SetReal(patch, mv::qty, 2);
        SetReal(patch, mv::image_xscale, 4);
        SetReal(patch, mv::image_yscale, 3);
        SetReal(patch, mv::width, 64);
        SetReal(patch, mv::height, 48);
        g_drawn.push_back(patch);
    }
    const bool shafts = ShaftsDraw();
    if (shafts)
        for (int i = 0; i < kShafts; ++i) {
            shaftAt.push_back(static_cast<float>(48 + i * 96));
            g_drawn.push_back(static_cast<CInstance*>(
                bench::CreateInstance(48 + i * 96, 0, game_asset::object_o_rm_light_volumetric)));
        }
    Start_Frame();
    for (int i = 0; i < 60; ++i) DrawFrame();  // surfaces made, fonts and pages warm
    std::printf("patch pictures after 60 frames: hash %016llx\n",
                static_cast<unsigned long long>(PatchPicturesHash()));
    {
        const int32_t fonts[2] = {RoleFont(0), RoleFont(4)};
        corruption_floor::Floor floor(fonts, patchAt, shaftAt);
        for (int i = 0; i < 8; ++i) floor.DrawFrame(NowMs());  // the floor's programs compiled
        VertexBuilder_TakeDrawCalls();
        // CORRUPTION_ROUNDS=n compares n cycles instead (a profiler's short run).
        const char* rounds = std::getenv("CORRUPTION_ROUNDS");
        CompareWithFloor(floor, rounds != nullptr ? std::max(1, std::atoi(rounds)) : kFrames / 4);
    }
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
