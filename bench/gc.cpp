// The collector and member access against Lua 5.4, side by side:
// - churn: make N small structs with 4 members, drop them, collect; per object;
// - whole ticks (new garbage, then the tick's GC_Collect(-1) with the default budget) while
//   100,000 objects stay alive, by wall and CPU clock: the longest and the 99th percentile;
// - member get and set by slot id against Lua table field access.
// Lua runs both as script code (what a game's scripts would be) and through its C API.
//
// At the end it prints the goals for the ticks at 100,000 live (every tick under 2 ms of
// CPU, every collection step under 1 ms, the live count near 100,000) against what was
// measured, with Lua's figures as the reference. Each tick also runs a fixed calibration
// loop (not counted in the tick): when it takes several times its usual CPU time, the
// virtual processor was slowed from outside for that tick, and the summary says how many of
// the ticks over the goal had that happen.
//
// To see where the slowest ticks go, set GC_BENCH_SLOW_TICK_US (microseconds of the main
// thread's CPU clock): every tick of BM_RunnerTicks100k above it is printed to standard
// error with its start and end on CLOCK_MONOTONIC, the clock of `perf record -k
// CLOCK_MONOTONIC`, and with the main thread's id, so that the samples of exactly those
// ticks can be picked out of a recording (`perf script --tid ID` and the times).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/struct.h"
#include "code/value.h"
#include "collector_bench_main.h"
#include "lua.hpp"
#include "platform/memory_manager.h"
#include "sample_stats.h"
#include "thread_cpu.h"

namespace {

struct MemberIds {
    int32_t a = Variable_GetSlotId("a");
    int32_t b = Variable_GetSlotId("b");
    int32_t c = Variable_GetSlotId("c");
    int32_t d = Variable_GetSlotId("d");
};

const MemberIds& Ids() {
    static const MemberIds ids;
    return ids;
}

// A struct with four number members, written by slot id as compiled code does.
QBObjectBase* MakeSmallStruct(double value) {
    QBObjectBase* object = Struct_CreateObject();
    const MemberIds& ids = Ids();
    Value_SetReal(object->GetOwnVarRef(ids.a), value);
    Value_SetReal(object->GetOwnVarRef(ids.b), value);
    Value_SetReal(object->GetOwnVarRef(ids.c), value);
    Value_SetReal(object->GetOwnVarRef(ids.d), value);
    return object;
}

// The pause benchmark runs a frame every millisecond (a tick, then the rest of the frame
// as a sleep); the collector thread paces its rests on the frame period.
double BenchFrameRate() {
    return 1000.0;
}

void UseThread(bool threaded) {
    GC_SetFrameRateSource(BenchFrameRate);
    GC_SetThreadedFreeingWanted(threaded);
    if (threaded) GC_StartThread();
    GC_SetTargetFrameTime(GC_DEFAULT_TARGET_FRAME_TIME);
}

// ---- Churn ---------------------------------------------------------------------------------

// Argument 0: objects per round; argument 1: 1 = freed by the collector thread.
void BM_RunnerChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    UseThread(state.range(1) != 0);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(MakeSmallStruct(i));
        GC_Collect(0);  // a complete collection of the young generation
        GC_WaitForThread();
    }
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunnerChurn)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->UseRealTime();

lua_State* NewLua() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    return L;
}

void BM_LuaScriptChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    lua_State* L = NewLua();
    luaL_loadstring(L,
                    "local n = ...\n"
                    "for i = 1, n do local t = {a = i, b = i, c = i, d = i} end\n"
                    "collectgarbage()\n");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, n);
        lua_call(L, 1, 0);
    }
    lua_close(L);
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaScriptChurn)->Arg(10000)->Arg(100000)->UseRealTime();

void BM_LuaApiChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    lua_State* L = NewLua();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            lua_createtable(L, 0, 4);
            lua_pushnumber(L, i);
            lua_setfield(L, -2, "a");
            lua_pushnumber(L, i);
            lua_setfield(L, -2, "b");
            lua_pushnumber(L, i);
            lua_setfield(L, -2, "c");
            lua_pushnumber(L, i);
            lua_setfield(L, -2, "d");
            lua_pop(L, 1);
        }
        lua_gc(L, LUA_GCCOLLECT);
    }
    lua_close(L);
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaApiChurn)->Arg(10000)->Arg(100000)->UseRealTime();

// ---- Ticks with 100,000 live objects ------------------------------------------------------------

constexpr int kLiveObjects = 100000;
constexpr int kTicks = 3000;
constexpr auto kRestOfFrame = std::chrono::microseconds(1000);

double ThreadCpuMicros() {
    return bench::ThreadCpuSeconds() * 1e6;
}

double WallMicros() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The CPU time above which a tick is printed (GC_BENCH_SLOW_TICK_US), or 0 for none.
double SlowTickMicros() {
    static const double limit = [] {
        const char* text = std::getenv("GC_BENCH_SLOW_TICK_US");
        return text != nullptr ? std::atof(text) : 0.0;
    }();
    return limit;
}

// A fixed amount of work (a few microseconds on this machine kind), whose CPU time shows
// whether the virtual processor ran at its usual speed.
[[gnu::noinline]] double CalibrationLoop() {
    volatile double x = 1.0;
    for (int i = 0; i < 4000; ++i) x = x * 1.0000001 + 0.5;
    return x;
}

// What a game sees: a whole tick (the new garbage and the tick's collection step), by wall
// clock and by the main thread's CPU clock, and the collection step alone. The machine may
// be shared: the CPU clock shows what preemption adds to the wall figures, and the
// calibration loop between the two parts (its time taken out of the tick's) shows when the
// host slowed the processor itself.
struct TickTimes {
    std::vector<double> tickWall, tickCpu, stepWall, stepCpu, calibrationCpu;

    template <typename MakeGarbage, typename Step>
    void Run(MakeGarbage makeGarbage, Step step) {
        const double start = MonotonicSeconds();
        const double wall0 = WallMicros();
        const double cpu0 = ThreadCpuMicros();
        makeGarbage();
        const double calibrationWall = WallMicros();
        const double calibrationStart = ThreadCpuMicros();
        benchmark::DoNotOptimize(CalibrationLoop());
        const double calibrationWallEnd = WallMicros();
        const double calibration = ThreadCpuMicros() - calibrationStart;
        const double stepStart = WallMicros();
        const double stepCpuStart = ThreadCpuMicros();
        step();
        const double end = WallMicros();
        const double cpuEnd = ThreadCpuMicros();
        tickWall.push_back(end - wall0 - (calibrationWallEnd - calibrationWall));
        tickCpu.push_back(cpuEnd - cpu0 - calibration);
        stepWall.push_back(end - stepStart);
        stepCpu.push_back(cpuEnd - stepCpuStart);
        calibrationCpu.push_back(calibration);
        const double slow = SlowTickMicros();
        if (slow > 0.0 && cpuEnd - cpu0 > slow)
            std::fprintf(stderr,
                         "slow tick %zu: tid %ld from %.6f to %.6f, cpu %.0f us (step %.0f), wall %.0f us\n",
                         tickCpu.size() - 1, static_cast<long>(gettid()), start, MonotonicSeconds(),
                         cpuEnd - cpu0, cpuEnd - stepCpuStart, end - wall0);
    }
};

void ReportSeries(benchmark::State& state, const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) { return values[static_cast<size_t>(q * (values.size() - 1))]; };
    double total = 0.0;
    for (double v : values) total += v;
    const std::string prefix = name;
    state.counters[prefix + "_max_us"] = values.back();
    state.counters[prefix + "_p999_us"] = at(0.999);
    state.counters[prefix + "_p99_us"] = at(0.99);
    state.counters[prefix + "_mean_us"] = total / static_cast<double>(values.size());
}

void ReportTicks(benchmark::State& state, const TickTimes& times) {
    ReportSeries(state, "tick_wall", times.tickWall);
    ReportSeries(state, "tick_cpu", times.tickCpu);
    ReportSeries(state, "step", times.stepWall);
    ReportSeries(state, "step_cpu", times.stepCpu);
}

// ---- Goals ----------------------------------------------------------------------------------

constexpr double kTickGoalMicros = 2000.0;
// The ticks right after the live objects were made, where the pools, the object table and
// fresh pages are first grown into: shown apart so that the steady state cannot hide them.
constexpr size_t kFirstTicks = 20;
constexpr double kStepGoalMicros = 1000.0;
constexpr int32_t kLiveGoal = kLiveObjects + kLiveObjects / 10;  // "near 100,000": within 10 %
// A calibration loop this many times its median ran on a slowed processor.
constexpr double kSlowedFactor = 4.0;

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return bench::Quantile(values, q);
}

// Every tick of every repetition of one case, for the summary at the end.
struct CaseRecord {
    TickTimes times;
    std::vector<double> firstTicksCpu;  // the first kFirstTicks of each repetition
    int32_t highestLive = 0;
    bool runner = true;
};

std::map<std::string, CaseRecord>& Cases() {
    static std::map<std::string, CaseRecord> cases;
    return cases;
}

void Append(std::vector<double>* to, const std::vector<double>& from) {
    to->insert(to->end(), from.begin(), from.end());
}

void RecordCase(const std::string& name, const TickTimes& times, int32_t highestLive, bool runner) {
    CaseRecord& record = Cases()[name];
    Append(&record.times.tickWall, times.tickWall);
    Append(&record.times.tickCpu, times.tickCpu);
    Append(&record.times.stepWall, times.stepWall);
    Append(&record.times.stepCpu, times.stepCpu);
    Append(&record.times.calibrationCpu, times.calibrationCpu);
    const size_t first = std::min(kFirstTicks, times.tickCpu.size());
    record.firstTicksCpu.insert(record.firstTicksCpu.end(), times.tickCpu.begin(),
                                times.tickCpu.begin() + static_cast<std::ptrdiff_t>(first));
    record.highestLive = std::max(record.highestLive, highestLive);
    record.runner = runner;
}

// Ticks over limit (by the series), and how many of them had a slowed calibration loop.
void CountOver(const std::vector<double>& series, const std::vector<double>& calibration, double limit,
               int* over, int* slowed) {
    const double usual = Quantile(calibration, 0.5);
    *over = 0;
    *slowed = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        if (series[i] < limit) continue;
        ++*over;
        if (calibration[i] >= kSlowedFactor * usual) ++*slowed;
    }
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

void PrintGoals() {
    if (Cases().empty()) return;
    std::printf(
        "\nCollector goals at 100,000 live (all repetitions; CPU ms: max / p99.9 / p99;"
        " the first %zu ticks of each repetition: max / median)\n",
        kFirstTicks);
    for (const auto& [name, record] : Cases()) {
        const TickTimes& t = record.times;
        std::printf("%-34s tick %6.2f / %5.2f / %5.2f   step %6.2f / %5.2f / %5.2f   first %6.2f / %5.2f",
                    name.c_str(), Quantile(t.tickCpu, 1.0) / 1e3, Quantile(t.tickCpu, 0.999) / 1e3,
                    Quantile(t.tickCpu, 0.99) / 1e3, Quantile(t.stepCpu, 1.0) / 1e3,
                    Quantile(t.stepCpu, 0.999) / 1e3, Quantile(t.stepCpu, 0.99) / 1e3,
                    Quantile(record.firstTicksCpu, 1.0) / 1e3, Quantile(record.firstTicksCpu, 0.5) / 1e3);
        if (!record.runner) {
            std::printf("   (reference)\n");
            continue;
        }
        std::printf("   live peak %d\n", record.highestLive);
        int ticksOver = 0;
        int ticksSlowed = 0;
        int stepsOver = 0;
        int stepsSlowed = 0;
        CountOver(t.tickCpu, t.calibrationCpu, kTickGoalMicros, &ticksOver, &ticksSlowed);
        CountOver(t.stepCpu, t.calibrationCpu, kStepGoalMicros, &stepsOver, &stepsSlowed);
        std::printf("    every tick under 2 ms: %s (%d of %zu over, %d of them on a slowed processor)\n",
                    Verdict(ticksOver == 0), ticksOver, t.tickCpu.size(), ticksSlowed);
        std::printf("    every step under 1 ms: %s (%d over, %d of them on a slowed processor)\n",
                    Verdict(stepsOver == 0), stepsOver, stepsSlowed);
        std::printf("    live count near 100,000 (at most %d): %s\n", kLiveGoal,
                    Verdict(record.highestLive <= kLiveGoal));
    }
    std::printf("calibration loop: median %.1f us CPU; 'slowed' = %.0fx that or more in the same tick\n",
                Quantile(Cases().begin()->second.times.calibrationCpu, 0.5), kSlowedFactor);
}

// The live objects hang from an array in a member of the global struct, as a game's
// global list of entities would. Each tick makes dead structs (argument 1: how many; 1,000
// is the reference load, 5,000 shows whether collecting keeps up with a faster churn) and
// runs the tick's collection step; then the rest of the frame passes. Argument 0: 1 =
// collector thread.
void BM_RunnerTicks100k(benchmark::State& state) {
    UseThread(state.range(0) != 0);
    const auto garbagePerTick = static_cast<int>(state.range(1));
    GC_SetCreationGeneration(4);
    QBObjectBase* global = GlobalStruct_Get() != nullptr ? GlobalStruct_Get() : GlobalStruct_Create(1, 0);
    GC_SetCreationGeneration(0);
    RefDynamicArrayOfRValue* list = Array_Create();
    RValue listValue{};
    listValue.arr = list;
    listValue.kind = VALUE_ARRAY;
    global->AddValue("entities", &listValue, 0);
    Array_DecRef(list);
    Array_Grow(list, kLiveObjects);
    GCRoot_Push(list);
    for (int i = 0; i < kLiveObjects; ++i) {
        RValue v{};
        v.obj = MakeSmallStruct(i);
        v.kind = VALUE_OBJECT;
        Value_Assign(Array_GetElementPtr(list, i), &v);
    }
    GCRoot_Pop(1);
    GC_FullCollect();

    TickTimes times;
    int finished = 0;
    int generations = 0;
    int32_t highestLive = 0;
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            times.Run(
                [garbagePerTick] {
                    for (int i = 0; i < garbagePerTick; ++i) MakeSmallStruct(i);
                },
                [] { GC_Collect(-1); });
            if (GC_LastCallFinished()) {
                ++finished;
                generations |= 1 << GC_GetGenerationCollected();
            }
            highestLive = std::max(highestLive, GCObjectTable_LiveCount());
            std::this_thread::sleep_for(kRestOfFrame);
        }
    }
    ReportTicks(state, times);
    RecordCase(std::string(state.range(0) != 0 ? "runner, thread" : "runner, main thread") + ", " +
                   std::to_string(garbagePerTick) + "/tick",
               times, highestLive, true);
    state.counters["collections"] = finished;
    state.counters["generations_mask"] = generations;
    state.counters["highest_live"] = highestLive;
    state.counters["table_capacity"] = GCObjectTable_Capacity();
    global->AddReal("entities", 0.0, 0);
    GC_FullCollect();
}
BENCHMARK(BM_RunnerTicks100k)
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Args({1, 5000})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// Lua's incremental collector under the same load: one LUA_GCSTEP per tick.
void BM_LuaTicks100k(benchmark::State& state) {
    lua_State* L = NewLua();
    luaL_dostring(L,
                  "entities = {}\n"
                  "for i = 1, 100000 do entities[i] = {a = i, b = i, c = i, d = i} end\n"
                  "function tick() for i = 1, 1000 do local t = {a = i, b = i, c = i, d = i} end end\n");
    TickTimes times;
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick) {
            times.Run(
                [L] {
                    lua_getglobal(L, "tick");
                    lua_call(L, 0, 0);
                },
                [L] { lua_gc(L, LUA_GCSTEP, 0); });
            std::this_thread::sleep_for(kRestOfFrame);
        }
    }
    state.counters["highest_kb"] = lua_gc(L, LUA_GCCOUNT);
    lua_close(L);
    ReportTicks(state, times);
    RecordCase("Lua 5.4, 1000/tick", times, 0, false);
}
BENCHMARK(BM_LuaTicks100k)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// ---- Member get and set ---------------------------------------------------------------------

void BM_RunnerMemberGetSet(benchmark::State& state) {
    QBObjectBase* object = MakeSmallStruct(0);
    const int32_t id = Ids().c;
    for (auto _ : state) {
        RValue* cell = object->FindOrAllocSlot(id);  // get
        const double value = Value_AsReal(cell);
        Value_SetReal(object->FindOrAllocSlot(id), value + 1.0);  // set
    }
    benchmark::DoNotOptimize(object->FindOrAllocSlot(id)->real);
}
BENCHMARK(BM_RunnerMemberGetSet);

void BM_LuaScriptFieldGetSet(benchmark::State& state) {
    lua_State* L = NewLua();
    luaL_loadstring(L,
                    "local n = ...\n"
                    "local t = {a = 0, b = 0, c = 0, d = 0}\n"
                    "for i = 1, n do t.c = t.c + 1 end\n");
    constexpr int kRounds = 1000;
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, kRounds);
        lua_call(L, 1, 0);
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * kRounds);
    state.counters["per_get_set"] = benchmark::Counter(
        kRounds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaScriptFieldGetSet);

void BM_LuaApiFieldGetSet(benchmark::State& state) {
    lua_State* L = NewLua();
    luaL_dostring(L, "t = {a = 0, b = 0, c = 0, d = 0}");
    lua_getglobal(L, "t");
    for (auto _ : state) {
        lua_getfield(L, -1, "c");
        const lua_Number value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        lua_pushnumber(L, value + 1.0);
        lua_setfield(L, -2, "c");
    }
    lua_close(L);
}
BENCHMARK(BM_LuaApiFieldGetSet);

}  // namespace

int main(int argc, char** argv) {
    const int result = CollectorBench_Main(argc, argv);
    PrintGoals();
    return result;
}
