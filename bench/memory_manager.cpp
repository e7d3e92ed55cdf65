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
#include <vector>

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

// Blocks past the pools (513 bytes to 20 KB: instance tables, member maps and arrays that
// outgrow the pools), range(0) of them live at once, freed in a shuffled order: the cost
// of the system heap plus the allocator's record of each block, over a record table too
// large to stay in the cache.
template <typename Heap>
void BM_TrackedBlocksLive(benchmark::State& state) {
    MemoryManager::Enable();
    const auto count = static_cast<size_t>(state.range(0));
    std::mt19937 random(11);
    std::vector<size_t> sizes(count);
    for (size_t& size : sizes) size = random() % 4 == 0 ? 2048 + random() % 18000 : 513 + random() % 1500;
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<void*> blocks(count);
    for (auto _ : state) {
        // Each block is written once, as its user would: the system heap's first touch of
        // fresh pages then costs both heaps alike.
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
BENCHMARK_TEMPLATE(BM_TrackedBlocksLive, ManagerHeap)->Arg(1000)->Arg(30000);
BENCHMARK_TEMPLATE(BM_TrackedBlocksLive, CHeap)->Arg(1000)->Arg(30000);
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, ManagerHeap)->Arg(64)->Threads(4);
BENCHMARK_TEMPLATE(BM_AllocFreeBatch, CHeap)->Arg(64)->Threads(4);
BENCHMARK_TEMPLATE(BM_CrossThreadFree, ManagerHeap)->Arg(64)->Threads(2)->Threads(4);
BENCHMARK_TEMPLATE(BM_CrossThreadFree, CHeap)->Arg(64)->Threads(2)->Threads(4);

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

}  // namespace

BENCHMARK_MAIN();
