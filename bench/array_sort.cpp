// array_sort against std::stable_sort, side by side, on 100,000 numbers and 100,000 short
// strings. The built-in is called through the built-in table as compiled code calls it; the
// competitors sort the same data with std::stable_sort, once as plain C++ values
// (std::vector<double>, std::vector<std::string>) and once as the same value records with the
// same comparison (Value_Compare with the epsilon). Each iteration restores the unsorted
// order first (a copy of the records on both sides, timed on both sides). At the end the
// ratio of array_sort to each competitor is printed; the goal is at most 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "code/array.h"
#include "code/operators.h"
#include "code/value.h"
#include "function/function_array.h"
#include "function/function_math.h"
#include "function/function_registry.h"

namespace {

constexpr int32_t kCount = 100000;

std::vector<double> MakeNumbers() {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    std::vector<double> numbers(kCount);
    for (double& d : numbers) d = dist(rng);
    return numbers;
}

std::vector<std::string> MakeWords() {
    std::mt19937_64 rng(13);
    std::vector<std::string> words(kCount);
    for (std::string& w : words) {
        const size_t length = 4 + rng() % 12;
        for (size_t i = 0; i < length; ++i) w.push_back(static_cast<char>('a' + rng() % 26));
    }
    return words;
}

// An array value whose elements are the given numbers or strings, and the original order
// of its records, restored before every sort.
struct Fixture {
    RValue array{};
    std::vector<RValue> original;

    explicit Fixture(bool strings) {
        array.kind = VALUE_ARRAY;
        array.arr = Array_Create();
        Array_Grow(array.arr, kCount);
        if (strings) {
            const std::vector<std::string> words = MakeWords();
            for (int32_t i = 0; i < kCount; ++i) Value_InitString(&array.arr->elements[i], words[i].c_str());
        } else {
            const std::vector<double> numbers = MakeNumbers();
            for (int32_t i = 0; i < kCount; ++i) Value_InitReal(&array.arr->elements[i], numbers[i]);
        }
        original.assign(array.arr->elements, array.arr->elements + kCount);
    }
    // The records back in their unsorted order (the same records, so no counts change).
    void Restore() {
        std::memcpy(static_cast<void*>(array.arr->elements), original.data(), sizeof(RValue) * kCount);
    }
};

Fixture& Numbers() {
    static Fixture fixture(false);
    return fixture;
}
Fixture& Strings() {
    static Fixture fixture(true);
    return fixture;
}

BuiltinHandler SortHandler() {
    static BuiltinHandler handler = [] {
        MathFunctions_Register();
        ArrayFunctions_Register();
        int32_t id = -1;
        Function_Find("array_sort", &id);
        return Function_GetEntry(id)->handler;
    }();
    return handler;
}

void RunArraySort(benchmark::State& state, Fixture& fixture) {
    const BuiltinHandler sort = SortHandler();
    RValue args[2];
    args[0] = fixture.array;  // borrowed: the handler only reads it
    Value_InitBool(&args[1], true);
    RValue result{};
    for (auto _ : state) {
        fixture.Restore();
        result.kind = VALUE_UNDEFINED;
        sort(&result, nullptr, nullptr, 2, args);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ArraySort_Numbers(benchmark::State& state) {
    RunArraySort(state, Numbers());
}
void BM_ArraySort_Strings(benchmark::State& state) {
    RunArraySort(state, Strings());
}

// std::stable_sort of the same records with the same comparison.
void RunRecordSort(benchmark::State& state, Fixture& fixture) {
    RValue* elements = fixture.array.arr->elements;
    for (auto _ : state) {
        fixture.Restore();
        std::stable_sort(elements, elements + kCount, [](const RValue& a, const RValue& b) {
            return Value_Compare(&a, &b, MathEpsilon, false) < 0;
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_StdStableSortRecords_Numbers(benchmark::State& state) {
    RunRecordSort(state, Numbers());
}
void BM_StdStableSortRecords_Strings(benchmark::State& state) {
    RunRecordSort(state, Strings());
}

void BM_StdStableSortPlain_Numbers(benchmark::State& state) {
    const std::vector<double> original = MakeNumbers();
    std::vector<double> numbers(original.size());
    for (auto _ : state) {
        std::copy(original.begin(), original.end(), numbers.begin());
        std::stable_sort(numbers.begin(), numbers.end());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_StdStableSortPlain_Strings(benchmark::State& state) {
    const std::vector<std::string> original = MakeWords();
    // Views keep the copy per iteration as cheap as the record copy of the others.
    std::vector<std::string_view> views(original.begin(), original.end());
    std::vector<std::string_view> words(views.size());
    for (auto _ : state) {
        std::copy(views.begin(), views.end(), words.begin());
        std::stable_sort(words.begin(), words.end());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_ArraySort_Numbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStableSortRecords_Numbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStableSortPlain_Numbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySort_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStableSortRecords_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStableSortPlain_Strings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_ArraySort_Numbers", "BM_StdStableSortRecords_Numbers", "<= 1.5");
    bench::PrintRatio(reporter, "BM_ArraySort_Numbers", "BM_StdStableSortPlain_Numbers", "<= 1.5");
    bench::PrintRatio(reporter, "BM_ArraySort_Strings", "BM_StdStableSortRecords_Strings", "<= 1.5");
    bench::PrintRatio(reporter, "BM_ArraySort_Strings", "BM_StdStableSortPlain_Strings", "<= 1.5");
    benchmark::Shutdown();
    return 0;
}
