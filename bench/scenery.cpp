// What a room's living scenery costs a frame: room 4 (rm_sandbox, 1152 x 432) run as the game
// runs it, whole frames (step, the room drawn through its view, the GUI, the collector) on the
// real GL device of the headless context at the game's 1920 x 1080 window (llvmpipe with 4
// threads unless LP_NUM_THREADS says otherwise). First the room as it is ("bare": its own few
// tufts, firefly and glowing cap), then with scenery added until it holds 200 grass tufts, 30
// fireflies, 20 outlined mushroom caps (made as the room's mushroom generator makes them:
// glowing, each with its light), 4 mist bands (two in front, two behind) and 6 parallax
// layers (each blurred by its distance).
//
// Each case times 240 frames after 60 to settle (RUNNER_BENCH_SCENERY_FRAMES and
// RUNNER_BENCH_SCENERY_SETTLE set other counts, as for a short run under callgrind), as wall time and as the
// main thread's CPU time (what this thread spent, without the time it sat waiting for llvmpipe's rasteriser
// threads, which a loaded machine stretches). Then, over a quarter as many frames again, the scenery objects'
// own Step and Draw events are timed each time they run, through the compiled-function table, and summed a
// frame (in frames of their own: reading the thread's CPU clock around each of some 500 events a frame would
// weigh on the frames' figures). Goal: the scenery's Step and Draw under 2 ms a frame. What the runner draws
// for the scenery outside those events (the caps' sprites, the parallax layers and their blur) shows in the
// difference of the two cases' frames.
//
// In the scenery case each of those frames is followed by the floor's (bench/scenery_floor.h): the same
// scene drawn with hand-written GL and nothing of the runner, round by round with the game's frames so
// that the machine's load falls on both alike: the events' draws with the feet batched (the least), the
// same with the feet paired as the game pairs them and with each foot in its place, and the whole scenery
// with its layers. Each is timed to the last draw
// issued and to the end of the same one-pixel wait the game's frames end with.
//
// RUNNER_BENCH_BLUR_HASH=1 first prints a hash of the blur filter's picture at each of a set of
// radii (bench/blur_probe.h). RUNNER_BENCH_DRAW_COSTS=1 adds, after each case, 20 frames in which every clear
// and draw is waited for alone, and prints their wall times by render target, shader and the Draw event that
// made them (bench/draw_cost_device.h); the timed frames stay as they are. RUNNER_BENCH_FRAME_HASH=1 adds 8
// frames a case whose every pixel is hashed; the random numbers are seeded alike in every run, so two builds
// that draw alike print the same hashes.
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
#include <memory>
#include <string>
#include <vector>

#include "blur_probe.h"
#include "code/struct.h"
#include "draw_cost_device.h"
#include "draw_event_labels.h"
#include "game.h"
#include "game_assets.h"
#include "game_bench_support.h"
#include "game_frame.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "objects/member_numbers.h"
#include "qvl.h"
#include "room/room.h"
#include "sample_stats.h"
#include "scenery_floor.h"
#include "thread_cpu.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kCostFrames = 20;
int g_settle = 60, g_eventFrames = 60;
constexpr int32_t kGrass = game_asset::object_o_env_Grass;
constexpr int32_t kFirefly = game_asset::object_o_env_Firefly_00;
constexpr int32_t kMushroom = game_asset::object_o_Mushroom;
constexpr int32_t kMist = game_asset::object_o_evn_Mist;
constexpr int32_t kBackground = game_asset::object_o_rm_background;
constexpr int32_t kGenerator = game_asset::object_o_rm_generator_mushroom_glow;
constexpr int32_t kLightpoint = game_asset::object_parent_Lightpoint;

// ---- The scenery's events, timed where the runner calls them --------------------------------

struct TimedEvent {
    int32_t code;
    const char* name;
    CompiledFunction original = nullptr;
    double wall = 0, cpu = 0;  // seconds, since the last Reset
    int64_t calls = 0;
};
TimedEvent g_events[] = {
    {game_asset::code_qvl_Object_o_env_Grass_Step_0, "o_env_Grass Step"},
    {game_asset::code_qvl_Object_o_env_Grass_Draw_0, "o_env_Grass Draw"},
    {game_asset::code_qvl_Object_o_env_Firefly_00_Step_0, "o_env_Firefly_00 Step"},
    {game_asset::code_qvl_Object_o_env_Firefly_00_Draw_0, "o_env_Firefly_00 Draw"},
    {game_asset::code_qvl_Object_o_Mushroom_Step_0, "o_Mushroom Step"},
    {game_asset::code_qvl_Object_o_rm_generator_mushroom_glow_Draw_0, "o_rm_generator_mushroom_glow Draw"},
    {game_asset::code_qvl_Object_o_evn_Mist_Draw_0, "o_evn_Mist Draw"},
    {game_asset::code_qvl_Object_o_rm_background_Step_0, "o_rm_background Step"},
    {game_asset::code_qvl_Object_o_rm_background_Draw_0, "o_rm_background Draw"},
};
constexpr int kEvents = sizeof(g_events) / sizeof(g_events[0]);
bool g_timing = false;  // the events are timed only in frames of their own
int g_eventDepth = 0;   // an event run from inside another timed one counts once, in the outer

template <int N>
RValue* TimedCall(QVL_PARAMS) {
    TimedEvent& e = g_events[N];
    if (!g_timing || g_eventDepth > 0) return e.original(self, other, result, argc, args);
    ++g_eventDepth;
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RValue* out = e.original(self, other, result, argc, args);
    e.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    e.cpu += bench::ThreadCpuSeconds() - cpu;
    ++e.calls;
    --g_eventDepth;
    return out;
}

template <int... N>
void WrapEvents(std::integer_sequence<int, N...>) {
    int32_t count = 0;
    auto* table = const_cast<CompiledFunctionEntry*>(Game_GetFunctionTable(&count));
    const CompiledFunction wrappers[] = {TimedCall<N>...};
    for (int i = 0; i < kEvents; ++i) {
        g_events[i].original = table[g_events[i].code].function;
        table[g_events[i].code].function = wrappers[i];
    }
}

void ResetEvents() {
    for (TimedEvent& e : g_events) e.wall = e.cpu = 0, e.calls = 0;
}

// What timing one event adds to its own figures (a clock read on each side of it; reading the
// thread's CPU clock is a system call, a microsecond or more here), taken as the median of
// empty timings.
struct TimerCost {
    double wall = 0, cpu = 0;
};
TimerCost MeasureTimerCost() {
    std::vector<double> wall, cpu;
    for (int i = 0; i < 2001; ++i) {
        const double c0 = bench::ThreadCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        const auto w1 = std::chrono::steady_clock::now();
        cpu.push_back(bench::ThreadCpuSeconds() - c0);
        wall.push_back(std::chrono::duration<double>(w1 - w0).count());
    }
    return {bench::Median(wall), bench::Median(cpu)};
}

// The events' sums since the last reset, less what timing them cost.
void SumEvents(const TimerCost& timer, double* wall, double* cpu) {
    *wall = *cpu = 0;
    for (const TimedEvent& e : g_events) {
        *wall += e.wall - e.calls * timer.wall;
        *cpu += e.cpu - e.calls * timer.cpu;
    }
}

// ---- The scene ---------------------------------------------------------------------------

bench::DrawCostDevice* g_costs = nullptr;  // set when RUNNER_BENCH_DRAW_COSTS asks for it

bool StartDevice() {
    if (std::getenv("RUNNER_BENCH_DRAW_COSTS") == nullptr) return bench::StartHeadlessDevice(1920, 1080);
    std::string where, error;
    std::unique_ptr<GpuDevice> gl = GpuDevice_CreateGL(false, 1920, 1080, &where, &error);
    if (gl == nullptr) return false;
    auto costs = std::make_unique<bench::DrawCostDevice>(std::move(gl));
    g_costs = costs.get();
    GR_D3D_Init(std::move(costs), 1920, 1080, 0);
    GR_D3D_SetSleepTiming(true);
    return true;
}

bool Truthy(CInstance* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Truthy();
}

bool Live(const CInstance* i) {
    return (i->instanceFlags & INSTANCE_FLAG_DELETED) == 0;
}

int Count(int32_t object) {
    int n = 0;
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        if (i->objectIndex == object && Live(i)) ++n;
    return n;
}

CInstance* First(int32_t object) {
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        if (i->objectIndex == object && Live(i)) return i;
    return nullptr;
}

// Caps whose outline the generator draws: glowing ones, while a generator with glow on stands.
int OutlinedCaps() {
    CInstance* generator = First(kGenerator);
    if (generator == nullptr || !Truthy(generator, mv::glow)) return 0;
    int n = 0;
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        if (i->objectIndex == kMushroom && Live(i) && Truthy(i, mv::is_glowing)) ++n;
    return n;
}

int BlurredLayers() {
    int n = 0;
    for (CLayer* l = g_CurrentRoom->layers.list.first; l != nullptr; l = l->next)
        if (l->name != nullptr && std::string(l->name).rfind("BG_LAYER_", 0) == 0 && !IsUndefined(l->effect))
            ++n;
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
    return Instance_CreateDepth(object, static_cast<float>(x), static_cast<float>(y),
                                static_cast<int32_t>(depth), nullptr, record.v.obj);
}

// A glowing cap with its light, as the room's mushroom generator makes one from a cap tile.
void MakeGlowingCap(CInstance* generator, double x, double y, double frame, double facing,
                    double lightRadius) {
    CInstance* cap = Make(kMushroom, x, y, -25);
    Local v, yes;
    MemberReal_Set(cap, mv::image_index, frame);
    MemberReal_Set(cap, mv::xscale, facing);
    Value_SetBool(&yes.v, true);
    Member_Set(cap, mv::is_glowing, yes);
    Member_Set(cap, mv::glow_col, *Member_Get(generator, mv::blend_colour, v));
    CInstance* light = Make(kLightpoint, x, y - 8, -100);
    MemberReal_Set(light, mv::light_rad, lightRadius);
    Member_Set(light, mv::light_col, *Member_Get(generator, mv::glow_colour, v));
    MemberReal_Set(light, mv::image_alpha, 0.75);
}

// The room filled up to the counts of the benchmark, spread over the whole room (the main
// controller keeps this room's every instance active: its camera zone spans the room).
bool AddScenery() {
    for (int i = Count(kGrass); i < 200; ++i) Make(kGrass, 8 + (i * 1136.0) / 200, 392 - 96 * (i % 3), -5);
    for (int i = Count(kFirefly); i < 30; ++i) Make(kFirefly, 24 + i * 37, 90 + (i % 5) * 50, -50);
    CInstance* generator = First(kGenerator);
    if (generator == nullptr) {
        std::fprintf(stderr, "room %d has no mushroom generator to outline the caps\n", kSandbox);
        return false;
    }
    for (int i = OutlinedCaps(); i < 20; ++i)
        MakeGlowingCap(generator, 40 + i * 56, 240 + (i % 2) * 32, i % 8, i % 3 == 0 ? -1 : 1,
                       48 + (i * 7) % 33);
    // Two bands in front; two behind, fainter and drifting left, as room code sets them.
    for (int i = Count(kMist); i < 4; ++i) {
        if (i % 2 == 0)
            Make(kMist, 0, 120 + 80 * i, 0);
        else
            Make(kMist, 0, 120 + 80 * i, 0, {{"is_foreground", 0}, {"spd", -0.33}, {"mist_alpha", 0.16}});
    }
    // The background sprites 80 to 87 but the mist band (85), nearest first.
    const double sprites[6] = {80, 81, 82, 83, 84, 86};
    for (int i = Count(kBackground); i < 6; ++i)
        Make(kBackground, 0, 0, 0,
             {{"bg_name", sprites[i]},
              {"bg_layer", static_cast<double>(i)},
              {"pos_x_offset", -0.075 * (i + 1)}});
    return true;
}

// The game seeds its random numbers from the clock at its start; one seed for every run
// gives the room the same tufts and the same pictures each time.
void SeedRandom() {
    Local seed(89.0), out;
    RValue* argv[1] = {&seed.v};
    int32_t id = 0;
    Function_Find("random_set_seed", &id);
    Builtin_CallByIndex(nullptr, nullptr, &out.v, 1, id, argv);
}

// ---- The cases ---------------------------------------------------------------------------

struct CaseFigures {
    double frameWall = 0, frameCpu = 0, eventsWall = 0, eventsCpu = 0;
};
CaseFigures g_bare;

int FramesFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : fallback;
}

void PrintDrawCosts(const char* name) {
    if (g_costs == nullptr) return;
    g_costs->Start();
    for (int i = 0; i < kCostFrames; ++i) {
        bench::GameFrame();
        g_costs->FrameDone();
    }
    g_costs->Stop();
    std::printf("%s: ", name);
    g_costs->Print();
}

// RUNNER_BENCH_FRAME_HASH=1: a hash of each of a few more whole frames as the window would
// show them (every pixel read back), to compare the pictures of two builds.
void PrintFrameHashes(const char* name) {
    if (std::getenv("RUNNER_BENCH_FRAME_HASH") == nullptr) return;
    const DeviceTexture* screen = GR_D3D_ScreenTexture();
    std::vector<uint32_t> pixels(static_cast<size_t>(screen->width) * screen->height);
    for (int i = 0; i < 8; ++i) {
        bench::GameFrame();
        GR_D3D_Device()->ReadPixels(screen->handle, 0, 0, screen->width, screen->height, pixels.data());
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
        std::printf("%s frame hash %d: %016llx\n", name, i, static_cast<unsigned long long>(hash));
    }
}

void PrintEvents(int frames, const TimerCost& timer) {
    for (const TimedEvent& e : g_events) {
        if (e.calls == 0) continue;
        std::printf("  %-36s %6.1f calls %8.0f us wall %8.0f us CPU a frame\n", e.name,
                    double(e.calls) / frames, (e.wall - e.calls * timer.wall) * 1e6 / frames,
                    (e.cpu - e.calls * timer.cpu) * 1e6 / frames);
    }
}

// The floor's frames of one kind: the wall time until the last draw is issued (what the
// events' own figures hold: the main thread's part), until the end of the wait (the game's
// frame's wait, a one-pixel read-back), and the main thread's CPU time.
struct FloorTimes {
    const char* name;
    std::vector<double> issued, waited, cpu;
};

template <typename Frame>
void TimeFloorFrame(bench::scenery_floor::Floor& floor, FloorTimes& times, Frame frame) {
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    frame();
    const auto issued = std::chrono::steady_clock::now();
    floor.Finish();
    const auto waited = std::chrono::steady_clock::now();
    times.cpu.push_back((bench::ThreadCpuSeconds() - cpu) * 1e6);
    times.issued.push_back(std::chrono::duration<double>(issued - start).count() * 1e6);
    times.waited.push_back(std::chrono::duration<double>(waited - start).count() * 1e6);
}

void PrintFloorScene(const bench::scenery_floor::Scene& s) {
    std::printf(
        "  floor scene: view at (%.0f, %.0f); %d tufts (%d in view), feet %s; %zu outlined caps in view, %d "
        "fireflies in view, %d mist copies in view, %zu layers, %d tints; %zu vertices a frame\n",
        s.viewX, s.viewY, s.tufts, s.tuftsInView,
        s.feetFirst ? "in one draw" : "each in its place (one meets an earlier top)", s.outlines.size(),
        s.firefliesInView, s.mistCopies, s.layers.size(), s.tints.count / 6, s.vertices.size());
}

// The scenery's events over frames of their own, each timed as it runs: the medians a frame.
// With a floor, each round also draws the floor's frames right after the game's, so the
// machine's load weighs on both alike.
void TimeEvents(int frames, CaseFigures* figures, bench::scenery_floor::Floor* floor) {
    const TimerCost timer = MeasureTimerCost();
    std::vector<double> wall, cpu;
    FloorTimes least{"events' draws, feet batched"}, paired{"events' draws, feet paired as the game pairs"},
        inOrder{"events' draws, each foot in its place"}, whole{"whole scenery (layers, blur, caps too)"};
    ResetEvents();
    for (int i = 0; i < frames; ++i) {
        double w0 = 0, c0 = 0, w1 = 0, c1 = 0;
        SumEvents(timer, &w0, &c0);
        g_timing = true;
        bench::GameFrame();
        g_timing = false;
        SumEvents(timer, &w1, &c1);
        wall.push_back((w1 - w0) * 1e6);
        cpu.push_back((c1 - c0) * 1e6);
        if (floor == nullptr) continue;
        using bench::scenery_floor::FeetOrder;
        TimeFloorFrame(*floor, least, [&] { floor->EventsFrame(FeetOrder::Batched, i); });
        TimeFloorFrame(*floor, paired, [&] { floor->EventsFrame(FeetOrder::Paired, i); });
        TimeFloorFrame(*floor, inOrder, [&] { floor->EventsFrame(FeetOrder::InOrder, i); });
        TimeFloorFrame(*floor, whole, [&] { floor->AllFrame(i); });
    }
    figures->eventsWall = bench::Median(wall);
    figures->eventsCpu = bench::Median(cpu);
    std::printf("  (each event's figures less its timer's cost: %.2f us wall, %.2f us CPU)\n",
                timer.wall * 1e6, timer.cpu * 1e6);
    PrintEvents(frames, timer);
    if (floor == nullptr) return;
    PrintFloorScene(floor->scene());
    for (const FloorTimes* t : {&least, &paired, &inOrder, &whole})
        std::printf(
            "  floor, %-46s median frame: %6.0f us issued, %6.0f us to the end of the wait, %6.0f us "
            "main-thread CPU\n",
            t->name, bench::Median(t->issued), bench::Median(t->waited), bench::Median(t->cpu));
    const double issued = bench::Median(least.issued), waited = bench::Median(least.waited);
    std::printf(
        "  the scenery's events (%.0f us wall) against the floor of their draws: %.2f times its issue (%.0f "
        "us), "
        "%.2f times its frame to the end of the wait (%.0f us); goal 2000 us\n",
        figures->eventsWall, issued > 0 ? figures->eventsWall / issued : 0.0, issued,
        waited > 0 ? figures->eventsWall / waited : 0.0, waited);
}

void BM_RoomFrame(benchmark::State& state) {
    const bool scenery = state.range(0) != 0;
    if (scenery && !AddScenery()) {
        state.SkipWithError("no mushroom generator");
        return;
    }
    for (int i = 0; i < g_settle; ++i) bench::GameFrame();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const double cpuStart = bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        bench::GameFrame();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu.push_back((bench::ThreadCpuSeconds() - cpuStart) * 1e6);
        state.SetIterationTime(seconds);
        wall.push_back(seconds * 1e6);
    }
    const char* name = scenery ? "scenery" : "bare";
    CaseFigures figures{bench::Median(wall), bench::Median(cpu), 0, 0};
    std::printf("%s room, median frame: %.0f us wall, %.0f us main-thread CPU\n", name, figures.frameWall,
                figures.frameCpu);
    std::printf("%s room, the scenery's Step and Draw events, over %d more frames:\n", name, g_eventFrames);
    if (scenery) {
        bench::scenery_floor::Floor floor(bench::scenery_floor::Capture());
        TimeEvents(g_eventFrames, &figures, &floor);
    } else {
        TimeEvents(g_eventFrames, &figures, nullptr);
    }
    std::printf(
        "%s room, the scenery's Step and Draw events, median frame: %.0f us wall, %.0f us main-thread "
        "CPU%s\n",
        name, figures.eventsWall, figures.eventsCpu, scenery ? " (goal: under 2000 us)" : "");
    state.counters["median_us"] = figures.frameWall;
    state.counters["median_cpu_us"] = figures.frameCpu;
    state.counters["events_us"] = figures.eventsWall;
    state.counters["events_cpu_us"] = figures.eventsCpu;
    state.counters["tufts"] = Count(kGrass);
    state.counters["fireflies"] = Count(kFirefly);
    state.counters["caps"] = Count(kMushroom);
    state.counters["outlined"] = OutlinedCaps();
    state.counters["mist"] = Count(kMist);
    state.counters["layers"] = Count(kBackground);
    state.counters["blurred"] = BlurredLayers();
    if (!scenery) {
        g_bare = figures;
    } else if (g_bare.frameWall > 0) {
        std::printf(
            "the scenery's share of the median frame (scenery - bare): %.0f us wall, %.0f us main-thread "
            "CPU\n",
            figures.frameWall - g_bare.frameWall, figures.frameCpu - g_bare.frameCpu);
    }
    PrintDrawCosts(name);
    PrintFrameHashes(name);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "4", 0);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_scenery_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!StartDevice()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    WrapEvents(std::make_integer_sequence<int, kEvents>());
    if (g_costs != nullptr) bench::LabelDrawEvents(g_costs);
    if (!bench::StartGameInFolder(dir)) return 1;
    bench::InstallGameTick();
    SeedRandom();
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    // The room's own generators run in its first frames: the counts are topped up after them.
    g_settle = FramesFromEnvironment("RUNNER_BENCH_SCENERY_SETTLE", 60);
    for (int i = 0; i < g_settle; ++i) bench::GameFrame();
    if (std::getenv("RUNNER_BENCH_BLUR_HASH") != nullptr) bench::PrintBlurProbe();
    const int frames = FramesFromEnvironment("RUNNER_BENCH_SCENERY_FRAMES", 240);
    g_eventFrames = std::max(frames / 4, 1);
    // The bare room first, then the same room with the scenery added (the order matters).
    for (int scenery : {0, 1})
        benchmark::RegisterBenchmark(scenery ? "BM_Room4Frame/scenery" : "BM_Room4Frame/bare", BM_RoomFrame)
            ->Arg(scenery)
            ->UseManualTime()
            ->Iterations(frames)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
