// The engine allocator against the C library's malloc/free (one thread, several threads,
// blocks freed across threads), the allocator lock against std::recursive_mutex, and job
// submission latency and throughput.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/job_worker.h"
#include "platform/memory_manager.h"
#include "platform/recursive_lock.h"

namespace {

constexpr int kBatch = 1024;

struct ManagerHeap {
    static void* Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
    static void Free(void* block) { MemoryManager::Free(block); }
};

struct CHeap {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* block) { std::free(block); }
};

// One allocation and its free per iteration (the free list's hot path).
template <typename Heap>
void BM_AllocFree(benchmark::State& state) {
    MemoryManager::Enable();
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = Heap::Alloc(size);
        benchmark::DoNotOptimize(block);
        Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

// 1,024 live blocks at once, freed in allocation order (closer to real use).
template <typename Heap>
void BM_AllocFreeBatch(benchmark::State& state) {
    MemoryManager::Enable();
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (void*& block : blocks) block = Heap::Alloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks) Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Random sizes from 1 to 512 bytes, 1,024 live, freed in a shuffled order.
template <typename Heap>
void BM_AllocFreeMixed(benchmark::State& state) {
    MemoryManager::Enable();
    std::mt19937 random(7);
    std::vector<size_t> sizes(kBatch);
    for (size_t& size : sizes) size = 1 + random() % 512;
    std::vector<int> order(kBatch);
    for (int i = 0; i < kBatch; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = Heap::Alloc(sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i : order) Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The size bands of blocks past 512 bytes (instance tables, member maps and arrays that
// outgrow the small pools): 513 B to 2 KB, 2 KB to 20 KB, and the two mixed three to one.
enum SizeBand : int64_t { kBandMixed = 0, kBandSmall = 1, kBandLarge = 2 };

size_t DrawSize(std::mt19937& random, int64_t band) {
    const size_t small = 513 + random() % 1536;
    const size_t large = 2048 + random() % 18433;
    if (band == kBandSmall) return small;
    if (band == kBandLarge) return large;
    return random() % 4 == 0 ? large : small;
}

// Blocks of a size band, range(0) of them live at once, freed in a shuffled order: the
// allocator's cost over a working set too large to stay in the processor's cache. With
// several threads each works on blocks of its own.
template <typename Heap>
void BM_LargeBlocksLive(benchmark::State& state) {
    MemoryManager::Enable();
    const auto count = static_cast<size_t>(state.range(0));
    std::mt19937 random(11 + static_cast<unsigned>(state.thread_index()));
    std::vector<size_t> sizes(count);
    for (size_t& size : sizes) size = DrawSize(random, state.range(1));
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<void*> blocks(count);
    for (auto _ : state) {
        // Each block is written once, as its user would: the first touch of fresh pages
        // then costs both heaps alike.
        for (size_t i = 0; i < count; ++i) {
            blocks[i] = Heap::Alloc(sizes[i]);
            static_cast<unsigned char*>(blocks[i])[0] = 1;
        }
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i : order) Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

// Blocks freed on a thread other than the one that allocated them: each thread
// allocates 1,024 blocks, leaves them in a shared slot and frees the batch it finds there
// (mostly another thread's).
template <typename Heap>
void BM_CrossThreadFree(benchmark::State& state) {
    static std::mutex slotLock;
    static std::vector<void*> slot;
    static std::atomic<int> running{0};
    MemoryManager::Enable();
    running.fetch_add(1);
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks;
    for (auto _ : state) {
        blocks.resize(kBatch);
        for (void*& block : blocks) block = Heap::Alloc(size);
        {
            std::lock_guard<std::mutex> guard(slotLock);
            std::swap(blocks, slot);
        }
        for (void* block : blocks) Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    std::lock_guard<std::mutex> guard(slotLock);
    if (running.fetch_sub(1) == 1) {  // the last thread out frees what is left
        for (void* block : slot) Heap::Free(block);
        slot.clear();
    }
}

#define SIZES ->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512)
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerHeap) SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, CHeap) SIZES;
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, ManagerHeap) SIZES;
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, CHeap) SIZES;
BENCHMARK_TEMPLATE(BM_AllocFreeMixed, ManagerHeap);
BENCHMARK_TEMPLATE(BM_AllocFreeMixed, CHeap);
#define LIVE_BANDS                                                                          \
    ->ArgNames({"live", "band"})                                                            \
        ->ArgsProduct({{1000, 30000}, {kBandMixed, kBandSmall, kBandLarge}})                \
        ->Unit(benchmark::kMicrosecond)
BENCHMARK_TEMPLATE(BM_LargeBlocksLive, ManagerHeap) LIVE_BANDS;
BENCHMARK_TEMPLATE(BM_LargeBlocksLive, CHeap) LIVE_BANDS;
#define LIVE_THREADS                                                                        \
    ->ArgNames({"live", "band"})->Args({1000, kBandMixed})->Args({30000, kBandMixed})       \
        ->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond)
BENCHMARK_TEMPLATE(BM_LargeBlocksLive, ManagerHeap) LIVE_THREADS;
BENCHMARK_TEMPLATE(BM_LargeBlocksLive, CHeap) LIVE_THREADS;
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, ManagerHeap)->Arg(64)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, CHeap)->Arg(64)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, ManagerHeap)->Arg(64)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, CHeap)->Arg(64)->Threads(2)->Threads(4)->UseRealTime();

// The allocator lock against the engine mutex's lock, uncontended.
void BM_RecursiveLock(benchmark::State& state) {
    static RecursiveLock lock;
    for (auto _ : state) {
        lock.Lock();
        benchmark::ClobberMemory();
        lock.Unlock();
    }
}
BENCHMARK(BM_RecursiveLock);

void BM_StdRecursiveMutex(benchmark::State& state) {
    static std::recursive_mutex lock;
    for (auto _ : state) {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutex);

struct LatencyProbe {
    std::atomic<bool> started{false};
    std::chrono::steady_clock::time_point startedAt;
};

void MarkStarted(void* data) {
    auto* probe = static_cast<LatencyProbe*>(data);
    probe->startedAt = std::chrono::steady_clock::now();
    probe->started.store(true, std::memory_order_release);
}

// Time from Submit to the job's first instruction, with the worker idle (asleep).
void BM_JobSubmitToStart(benchmark::State& state) {
    MemoryManager::Enable();
    JobWorkerPool pool;
    pool.Init(1);
    pool.Start();
    for (auto _ : state) {
        LatencyProbe probe;
        const auto submittedAt = std::chrono::steady_clock::now();
        pool.Submit(MarkStarted, 0, &probe);
        while (!probe.started.load(std::memory_order_acquire)) {
        }
        state.SetIterationTime(std::chrono::duration<double>(probe.startedAt - submittedAt).count());
    }
    pool.Shutdown();
}
BENCHMARK(BM_JobSubmitToStart)->UseManualTime()->Unit(benchmark::kMicrosecond);

void CountJob(void* data) {
    static_cast<std::atomic<int64_t>*>(data)->fetch_add(1, std::memory_order_relaxed);
}

// Submissions per second from one thread to the pool (workers run the jobs meanwhile).
void BM_JobSubmitThroughput(benchmark::State& state) {
    MemoryManager::Enable();
    JobWorkerPool pool;
    pool.Init(static_cast<int32_t>(state.range(0)));
    pool.Start();
    std::atomic<int64_t> done{0};
    int64_t submitted = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) pool.Submit(CountJob, i, &done);
        submitted += 256;
    }
    while (done.load() < submitted) {  // after the timed loop: let the workers catch up
    }
    pool.Shutdown();
    state.SetItemsProcessed(submitted);
}
BENCHMARK(BM_JobSubmitThroughput)->Arg(1)->Arg(2)->Arg(4);

// The engine allocator over malloc for each case that has both.
void PrintRatios(const bench::RatioReporter& reporter) {
    const char* const cases[] = {
        "BM_AllocFree<{}>/64",
        "BM_AllocFreeBatch<{}>/64",
        "BM_AllocFreeMixed<{}>",
        "BM_LargeBlocksLive<{}>/live:1000/band:0",
        "BM_LargeBlocksLive<{}>/live:1000/band:1",
        "BM_LargeBlocksLive<{}>/live:1000/band:2",
        "BM_LargeBlocksLive<{}>/live:30000/band:0",
        "BM_LargeBlocksLive<{}>/live:30000/band:1",
        "BM_LargeBlocksLive<{}>/live:30000/band:2",
        "BM_LargeBlocksLive<{}>/live:1000/band:0/real_time/threads:4",
        "BM_LargeBlocksLive<{}>/live:30000/band:0/real_time/threads:4",
        "BM_AllocFreeBatch<{}>/64/real_time/threads:4",
        "BM_CrossThreadFree<{}>/64/real_time/threads:4",
    };
    std::printf("\nEngine allocator over malloc, medians of interleaved runs (band 0: 513 B-20 KB "
                "mixed, 1: 513 B-2 KB, 2: 2-20 KB):\n");
    for (const char* pattern : cases) {
        std::string subject = pattern;
        std::string competitor = pattern;
        subject.replace(subject.find("{}"), 2, "ManagerHeap");
        competitor.replace(competitor.find("{}"), 2, "CHeap");
        bench::PrintRatio(reporter, subject.c_str(), competitor.c_str(), "<= 1.0");
    }
}

}  // namespace

// Interleaved and repeated, so that each ratio compares medians taken over the same
// stretch of time; pin the process (taskset) when the machine is shared.
int main(int argc, char** argv) {
    return bench::RunInterleaved(argc, argv, 3, bench::RatioReporter::Clock::kReal, PrintRatios);
}
