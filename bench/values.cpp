// Cost of copying script values against the obvious C++ alternative, a
// std::shared_ptr<std::string>, side by side. Assignments alternate between two
// sources so that neither side can skip the work for an unchanged pointer.
//
// The runner is multi-threaded (collector, job workers, audio), so by default one
// thread is started and joined before the runs: from then on std::shared_ptr pays for
// atomic counts as it would inside the engine. RUNNER_BENCH_SINGLE_THREAD=1 skips that
// and shows the single-threaded shortcut of the C++ library for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "code/value.h"

namespace {

constexpr const char* kTextA = "player_score_label";
constexpr const char* kTextB = "enemy_health_label";

// Two string values owned by the benchmark for its whole run.
struct StringSources {
    StringSources() {
        Value_InitString(&a, kTextA);
        Value_InitString(&b, kTextB);
    }
    ~StringSources() {
        Value_Destroy(&a);
        Value_Destroy(&b);
    }
    RValue a{};
    RValue b{};
};

void BM_ValueAssignString(benchmark::State& state) {
    StringSources sources;
    RValue target{};
    Value_Copy(&target, &sources.a);
    const RValue* pick[2] = {&sources.a, &sources.b};
    unsigned i = 0;
    for (auto _ : state) {
        Value_Assign(&target, pick[++i & 1]);
        benchmark::DoNotOptimize(target);
    }
    Value_Destroy(&target);
}
BENCHMARK(BM_ValueAssignString);

void BM_SharedPtrAssignString(benchmark::State& state) {
    auto a = std::make_shared<std::string>(kTextA);
    auto b = std::make_shared<std::string>(kTextB);
    std::shared_ptr<std::string> target = a;
    const std::shared_ptr<std::string>* pick[2] = {&a, &b};
    unsigned i = 0;
    for (auto _ : state) {
        target = *pick[++i & 1];
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_SharedPtrAssignString);

void BM_ValueCopyDestroyString(benchmark::State& state) {
    StringSources sources;
    for (auto _ : state) {
        RValue copy;
        Value_Copy(&copy, &sources.a);
        benchmark::DoNotOptimize(copy);
        Value_Destroy(&copy);
    }
}
BENCHMARK(BM_ValueCopyDestroyString);

void BM_SharedPtrCopyDestroyString(benchmark::State& state) {
    auto a = std::make_shared<std::string>(kTextA);
    for (auto _ : state) {
        std::shared_ptr<std::string> copy = a;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SharedPtrCopyDestroyString);

// Numbers take no references: the floor of what an assignment costs.
void BM_ValueAssignNumber(benchmark::State& state) {
    RValue a{};
    RValue b{};
    Value_InitReal(&a, 1.5);
    Value_InitReal(&b, 2.5);
    RValue target{};
    Value_InitReal(&target, 0.0);
    const RValue* pick[2] = {&a, &b};
    unsigned i = 0;
    for (auto _ : state) {
        Value_Assign(&target, pick[++i & 1]);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_ValueAssignNumber);

}  // namespace

int main(int argc, char** argv) {
    const char* single = std::getenv("RUNNER_BENCH_SINGLE_THREAD");
    if (single == nullptr || std::string(single) != "1") std::thread([] {}).join();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
