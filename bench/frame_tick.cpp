// What one game tick costs (Run_Tick: the whole step with its phases and pending-list
// processing, then removal, scroll and the collector's step) in a room of:
// - 0 instances (the fixed cost of a tick);
// - 1,000, 10,000 and 30,000 instances of an object whose Step handler is an empty
//   compiled function (the per-instance cost of one handler);
// - as many instances of an object without any handler (what every instance costs the
//   phases that walk the whole room: previous position, image animation, motion).
// The cost per instance should stay flat as the room grows.
// Each instance shows a 4-frame sprite at image_speed 1, so Animation End (which neither
// object handles) is due every fourth step.
//
// And how evenly frames start (BM_FrameStartJitter): Run_Frame paced at 60 Hz by sleeping,
// as the runner paces itself without a graphics device, for a few seconds of the real clock
// in a room of 1,000 instances with an empty Step handler. It prints the 50th and 99th
// percentile and the largest |frame start - ideal start|, the ideal start being the previous
// frame's start plus one period (the target the pacing aims at). It sleeps for real, so it
// belongs to the benchmarks run by hand, not to the tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "code/code.h"
#include "code/gc.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/tick.h"
#include "sample_stats.h"
#include "sprite/sprite.h"

namespace {

constexpr int32_t kObjectWithStep = 0;
constexpr int32_t kObjectWithoutHandlers = 1;

RValue* qvl_Object_bench_Step_0(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_bench_Step_0", qvl_Object_bench_Step_0, nullptr}};
void BenchGameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

// The game: the two objects and the sprite, made once.
int32_t TheGame() {
    static const int32_t sprite = [] {
        GC_SetCollectorOn(true);
        GC_SetAutomatic(false);  // the tick's collector step then has nothing to do
        CompiledCode_SetGame(BenchGameInit);
        CompiledCode_Load();
        Object_ResetTable();
        CObjectKW* stepper = Object_InsertRecord(std::make_unique<CObjectKW>(kObjectWithStep));
        auto step = std::make_unique<CEvent>(kObjectWithStep);
        step->Load(0);
        stepper->AddOwnEvent(EVENT_TYPE_STEP, 0, std::move(step));
        Object_InsertRecord(std::make_unique<CObjectKW>(kObjectWithoutHandlers));
        Object_ResolveInheritance();
        Object_BuildEventLists();
        CSprite* s = Sprite_Get(Sprite_AddEmpty());
        s->frameCount = 4;
        return s->index;
    }();
    return sprite;
}

// A current room holding count instances of object for the length of one benchmark run.
class TickRoom {
public:
    TickRoom(int32_t count, int32_t objectIndex) : room_(std::make_unique<CRoom>()) {
        const int32_t sprite = TheGame();
        g_CurrentRoom = room_.get();
        RoomChangeCode = -1;
        g_DrawingEnabled = true;
        for (int32_t i = 0; i < count; ++i) {
            CInstance* instance = room_->CreateInstance(static_cast<float>(i % 100) * 6.0f,
                                                        static_cast<float>(i / 100) * 4.0f, objectIndex);
            instance->spriteIndex = sprite;
            instance->instanceFlags |= INSTANCE_FLAG_CREATED;
        }
    }
    ~TickRoom() {
        room_->FreeActiveInstances();
        g_CurrentRoom = nullptr;
        room_.reset();
        GC_FullCollect();
    }
    TickRoom(const TickRoom&) = delete;
    TickRoom& operator=(const TickRoom&) = delete;

private:
    std::unique_ptr<CRoom> room_;
};

void RunTicks(benchmark::State& state, int32_t count, int32_t objectIndex) {
    TickRoom room(count, objectIndex);
    for (auto _ : state) Run_Tick();
    benchmark::DoNotOptimize(g_CursorImageCounter);
    state.counters["instances"] = count;
    if (count > 0)
        state.counters["ns_per_instance"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * count,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Tick_Empty(benchmark::State& state) {
    RunTicks(state, 0, kObjectWithStep);
}
BENCHMARK(BM_Tick_Empty);

void BM_Tick_StepHandler(benchmark::State& state) {
    RunTicks(state, static_cast<int32_t>(state.range(0)), kObjectWithStep);
}
BENCHMARK(BM_Tick_StepHandler)->Arg(1000)->Arg(10000)->Arg(30000);

void BM_Tick_NoHandlers(benchmark::State& state) {
    RunTicks(state, static_cast<int32_t>(state.range(0)), kObjectWithoutHandlers);
}
BENCHMARK(BM_Tick_NoHandlers)->Arg(1000)->Arg(10000)->Arg(30000);

// ---- Frame-start jitter ---------------------------------------------------------------------

constexpr int32_t kJitterRate = 60;
constexpr double kJitterPeriodMicros = 1000000.0 / kJitterRate;

// Clock readings at the start of each frame's tick, right after the frame's wait.
std::vector<int64_t> g_FrameStarts;

void RecordFrameStart() {
    g_FrameStarts.push_back(Timing_Time());
    Run_Tick();
}

// |start - (previous start + period)| for every frame after the first, sorted.
std::vector<double> StartErrors(const std::vector<int64_t>& starts) {
    std::vector<double> errors;
    for (size_t i = 1; i < starts.size(); ++i)
        errors.push_back(std::fabs(static_cast<double>(starts[i] - starts[i - 1]) - kJitterPeriodMicros));
    std::sort(errors.begin(), errors.end());
    return errors;
}

// Paces frames as the runner does without a graphics device: sleep-based, no present.
void RunPacedFrames(int32_t frames) {
    g_VSyncTimingFailed = true;
    g_TimingWaitEnabled = true;
    g_Running = true;
    FrameServices services;
    services.tick = RecordFrameStart;
    Frame_SetServices(services);
    Frame_Start(Timing_Time());
    for (int32_t i = 0; i < frames && g_Running; ++i) Run_Frame();
    Frame_SetServices(FrameServices{});
    g_Running = false;
}

void BM_FrameStartJitter(benchmark::State& state) {
    const auto seconds = static_cast<int32_t>(state.range(0));
    TickRoom room(1000, kObjectWithStep);
    g_CurrentRoom->speed = kJitterRate;
    Timing_Init();
    std::vector<double> errors;
    for (auto _ : state) {
        g_FrameStarts.clear();
        g_FrameStarts.reserve(static_cast<size_t>(seconds * kJitterRate) + 1);
        RunPacedFrames(seconds * kJitterRate);
        errors = StartErrors(g_FrameStarts);
    }
    const double p50 = errors.empty() ? 0.0 : bench::Quantile(errors, 0.50);
    const double p99 = errors.empty() ? 0.0 : bench::Quantile(errors, 0.99);
    const double worst = errors.empty() ? 0.0 : errors.back();
    state.counters["frames"] = static_cast<double>(errors.size());
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = worst;
    std::printf("frame-start jitter at %d Hz over %zu frames: p50 %.1f us, p99 %.1f us, max %.1f us\n",
                kJitterRate, errors.size(), p50, p99, worst);
}
BENCHMARK(BM_FrameStartJitter)->Arg(5)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
