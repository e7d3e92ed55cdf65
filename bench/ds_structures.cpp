// The data structures against the standard and Abseil containers, side by side.
//
// Maps: one pass sets every key of a map already holding N entries (each set replaces a
// value) and then looks every key up, with real keys and with string keys, at N = 100,
// 10,000 and 100,000; against std::unordered_map and absl::flat_hash_map holding the same
// value records under plain double or std::string keys. The ds map's bucket count is fixed
// at creation (256 by default) and never grows, so at large N its chains grow to N / 256
// entries scanned with the tolerant comparison: the default map is also run with 65,536
// buckets to show what the fixed count costs.
//
// Lists: appending N values to an empty list and reading each back, against std::vector of
// the same value records. Priority queues: N insertions, then N delete-min, against
// std::priority_queue of (priority, value) pairs.
//
// At the end every ds figure's ratio to each competitor is printed.
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "code/value.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_priority.h"

namespace {

constexpr int kSizes[] = {100, 10000, 100000};

// Distinct real keys and string keys, in a shuffled order.
std::vector<double> RealKeys(int n) {
    std::vector<double> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = i * 1.5 + 0.25;
    std::shuffle(keys.begin(), keys.end(), std::mt19937_64(3));
    return keys;
}

std::vector<std::string> StringKeys(int n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        keys.push_back(std::string("key_").append(std::to_string(i * 7919)));
    }
    std::shuffle(keys.begin(), keys.end(), std::mt19937_64(5));
    return keys;
}

// The same keys as value records (strings owned by the holder).
struct KeyRecords {
    std::vector<RValue> keys;
    explicit KeyRecords(const std::vector<double>& reals) {
        for (double d : reals) {
            RValue v{};
            Value_InitReal(&v, d);
            keys.push_back(v);
        }
    }
    explicit KeyRecords(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) {
            RValue v{};
            Value_InitString(&v, t.c_str());
            keys.push_back(v);
        }
    }
    ~KeyRecords() {
        for (RValue& v : keys) Value_Destroy(&v);
    }
    KeyRecords(const KeyRecords&) = delete;
    KeyRecords& operator=(const KeyRecords&) = delete;
};

RValue Real(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

// ---- Maps ----------------------------------------------------------------------------------

void RunDsMap(benchmark::State& state, const KeyRecords& records, int32_t buckets) {
    CDS_Map map(buckets);
    const RValue one = Real(1);
    for (const RValue& key : records.keys) map.Add(&key, &one);
    double sum = 0;
    for (auto _ : state) {
        int i = 0;
        for (const RValue& key : records.keys) {
            const RValue value = Real(i++);
            map.Set(&key, &value, nullptr);
        }
        for (const RValue& key : records.keys) sum += map.FindValue(&key)->value.real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(records.keys.size()));
}

template <typename Map, typename Key>
void RunStdMap(benchmark::State& state, const std::vector<Key>& keys) {
    Map map;
    for (const Key& key : keys) map.emplace(key, Real(1));
    double sum = 0;
    for (auto _ : state) {
        int i = 0;
        for (const Key& key : keys) map[key] = Real(i++);
        for (const Key& key : keys) sum += map.find(key)->second.real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(keys.size()));
}

void BM_DsMap_Real(benchmark::State& state) {
    const KeyRecords records(RealKeys(static_cast<int>(state.range(0))));
    RunDsMap(state, records, DS_MAP_DEFAULT_BUCKETS);
}
void BM_DsMap64k_Real(benchmark::State& state) {
    const KeyRecords records(RealKeys(static_cast<int>(state.range(0))));
    RunDsMap(state, records, 65536);
}
void BM_StdMap_Real(benchmark::State& state) {
    RunStdMap<std::unordered_map<double, RValue>>(state, RealKeys(static_cast<int>(state.range(0))));
}
void BM_AbslMap_Real(benchmark::State& state) {
    RunStdMap<absl::flat_hash_map<double, RValue>>(state, RealKeys(static_cast<int>(state.range(0))));
}
void BM_DsMap_String(benchmark::State& state) {
    const KeyRecords records(StringKeys(static_cast<int>(state.range(0))));
    RunDsMap(state, records, DS_MAP_DEFAULT_BUCKETS);
}
void BM_DsMap64k_String(benchmark::State& state) {
    const KeyRecords records(StringKeys(static_cast<int>(state.range(0))));
    RunDsMap(state, records, 65536);
}
void BM_StdMap_String(benchmark::State& state) {
    RunStdMap<std::unordered_map<std::string, RValue>>(state, StringKeys(static_cast<int>(state.range(0))));
}
void BM_AbslMap_String(benchmark::State& state) {
    RunStdMap<absl::flat_hash_map<std::string, RValue>>(state, StringKeys(static_cast<int>(state.range(0))));
}

// ---- Lists ---------------------------------------------------------------------------------

void BM_DsList_AddGet(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    double sum = 0;
    for (auto _ : state) {
        CDS_List list;
        for (int32_t i = 0; i < n; ++i) {
            const RValue value = Real(i);
            list.Add(&value);
        }
        for (int32_t i = 0; i < n; ++i) sum += list.GetValue(i)->real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_Vector_AddGet(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    double sum = 0;
    for (auto _ : state) {
        std::vector<RValue> list;
        for (int32_t i = 0; i < n; ++i) list.push_back(Real(i));
        for (int32_t i = 0; i < n; ++i) sum += list[static_cast<size_t>(i)].real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

// ---- Priority queues -------------------------------------------------------------------------

void BM_DsPriority_InsertDeleteMin(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const std::vector<double> priorities = RealKeys(n);
    double sum = 0;
    for (auto _ : state) {
        CDS_Priority queue;
        for (int32_t i = 0; i < n; ++i) {
            const RValue value = Real(i);
            const RValue priority = Real(priorities[static_cast<size_t>(i)]);
            queue.Add(&value, &priority);
        }
        RValue out = Real(0);
        for (int32_t i = 0; i < n; ++i) {
            queue.DeleteMin(&out);
            sum += out.real;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_StdPriority_InsertDeleteMin(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const std::vector<double> priorities = RealKeys(n);
    using Entry = std::pair<double, double>;
    double sum = 0;
    for (auto _ : state) {
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        for (int32_t i = 0; i < n; ++i) queue.emplace(priorities[static_cast<size_t>(i)], i);
        for (int32_t i = 0; i < n; ++i) {
            sum += queue.top().second;
            queue.pop();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DsMap_Real)->Apply(Sizes);
BENCHMARK(BM_DsMap64k_Real)->Apply(Sizes);
BENCHMARK(BM_StdMap_Real)->Apply(Sizes);
BENCHMARK(BM_AbslMap_Real)->Apply(Sizes);
BENCHMARK(BM_DsMap_String)->Apply(Sizes);
BENCHMARK(BM_DsMap64k_String)->Apply(Sizes);
BENCHMARK(BM_StdMap_String)->Apply(Sizes);
BENCHMARK(BM_AbslMap_String)->Apply(Sizes);
BENCHMARK(BM_DsList_AddGet)->Apply(Sizes);
BENCHMARK(BM_Vector_AddGet)->Apply(Sizes);
// The ds priority queue scans linearly for its minimum: 100,000 entries would take minutes.
BENCHMARK(BM_DsPriority_InsertDeleteMin)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdPriority_InsertDeleteMin)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void PrintRatios(const bench::RatioReporter& reporter, const char* subject, const char* competitor) {
    for (int n : kSizes) {
        const std::string size = std::to_string(n);
        const std::string left = std::string(subject).append("/").append(size);
        const std::string right = std::string(competitor).append("/").append(size);
        bench::PrintRatio(reporter, left.c_str(), right.c_str(), "none: figures");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* kind : {"Real", "String"}) {
        for (const char* subject : {"BM_DsMap_", "BM_DsMap64k_"}) {
            for (const char* competitor : {"BM_StdMap_", "BM_AbslMap_"}) {
                PrintRatios(reporter, std::string(subject).append(kind).c_str(),
                            std::string(competitor).append(kind).c_str());
            }
        }
    }
    PrintRatios(reporter, "BM_DsList_AddGet", "BM_Vector_AddGet");
    PrintRatios(reporter, "BM_DsPriority_InsertDeleteMin", "BM_StdPriority_InsertDeleteMin");
    benchmark::Shutdown();
    return 0;
}
