// What the game's compiled form costs: one game script (string_fill_zero(5, 4), the
// date formatter's padding) called through its compiled function, beside the same work
// written as a plain C++ function over the same runtime calls (the built-ins by table index
// and the value operators, with no frame, locals or argument packs), and beside plain
// std::string code that skips the runtime altogether. The game's data file is loaded as at
// start, so the built-ins are the bound ones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "game.h"
#include "game_bench_support.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "qvl.h"
#include "script/script_execute.h"

namespace {

// The same steps as the script, by hand: string(value), then "0" joined on the left while
// the counter is below width - string_length(text).
[[gnu::noinline]] void PlainFillZero(RValue* result, RValue* value, RValue* width) {
    RValue text{}, length{}, missing{}, zeros{}, zero{}, counter{};
    Value_InitUnset(&text);
    Value_InitUnset(&length);
    Value_MakeString(&zeros, "");
    Value_MakeString(&zero, "0");
    Value_InitReal(&counter, 0);
    Builtin_CallByIndex(nullptr, nullptr, &text, 1, bi::string.id, &value);
    for (;; counter.real += 1) {
        RValue* textArg = &text;
        Builtin_CallByIndex(nullptr, nullptr, &length, 1, bi::string_length.id, &textArg);
        missing = Value_Sub(width, &length);
        if (!Value_Less(&counter, &missing)) break;
        RValue joined = Value_Add(&zeros, &zero);
        Value_Destroy(&zeros);
        zeros = joined;
    }
    Value_Destroy(result);
    *result = Value_Add(&zeros, &text);
    Value_Destroy(&text);
    Value_Destroy(&zeros);
    Value_Destroy(&zero);
}

[[gnu::noinline]] std::string NativeFillZero(double value, double width) {
    std::string text = std::to_string(static_cast<long long>(value));
    std::string zeros;
    for (double i = 0; i < width - static_cast<double>(text.size()); ++i) zeros += '0';
    return zeros + text;
}

void BM_FormScript(benchmark::State& state) {
    Local value(5.0), width(4.0), out;
    RValue* args[] = {&value.v, &width.v};
    for (auto _ : state) {
        qvl_Script_string_fill_zero(nullptr, nullptr, &out.v, 2, args);
        benchmark::DoNotOptimize(out.v.str);
    }
}

void BM_PlainRuntime(benchmark::State& state) {
    Local value(5.0), width(4.0), out;
    for (auto _ : state) {
        PlainFillZero(&out.v, &value.v, &width.v);
        benchmark::DoNotOptimize(out.v.str);
    }
}

void BM_NativeString(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NativeFillZero(5, 4));
}

BENCHMARK(BM_FormScript);
BENCHMARK(BM_PlainRuntime);
BENCHMARK(BM_NativeString);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::LoadGame()) {
        std::fprintf(stderr, "cannot load %s\n", GAME_DATA_FILE);
        return 1;
    }
    bench::InterleavedArgs args(argc, argv, 5);
    benchmark::Initialize(args.argc(), args.argv());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    bench::PrintRatio(reporter, "BM_FormScript", "BM_PlainRuntime", "<= 2");
    bench::PrintRatio(reporter, "BM_FormScript", "BM_NativeString", "none: the runtime's strings");
    std::fflush(stdout);
    benchmark::Shutdown();
    GlobalStruct_Clear();
    GC_Shutdown();
    return 0;
}
