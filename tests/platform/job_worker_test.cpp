#include "platform/job_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/memory_manager.h"

namespace job_worker_test {

namespace {

void Nothing(void*) {}

// Takes one queued job off a worker that is not running and releases it.
bool DropOne(JobWorker* worker) {
    Job* job = worker->Dequeue();
    MemoryManager::Free(job);
    return job != nullptr;
}

void CountUp(void* data) {
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// Waits until done() holds or about ten seconds pass.
template <typename Done>
bool WaitFor(Done done) {
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(JobWorkerPool, WorkerCountFromProcessors) {
    const struct {
        int32_t processors;
        int32_t workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {20, 18}};
    for (const auto& c : cases) {
        EXPECT_EQ(JobWorkerPool::WorkerCountFor(c.processors), c.workers) << c.processors;
    }
}

TEST(JobWorkerPool, ProbesInOrderUpToEightWorkersThenAtRandom) {
    for (int32_t count : {1, 3, 8}) {
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(JobWorkerPool::ProbeWorker(i, count, 12345), i);
    }
    EXPECT_EQ(JobWorkerPool::ProbeWorker(0, 18, 40), 4);
    EXPECT_EQ(JobWorkerPool::ProbeWorker(5, 18, 17), 17);
    EXPECT_EQ(JobWorkerPool::ProbeWorker(2, 9, 9), 0);
}

// Submit without started threads: the jobs stay queued, so the choice is visible.
TEST(JobWorkerPool, SubmitPicksAnEmptyOrTheLeastBusyWorker) {
    JobWorkerPool pool;
    pool.Init(3);
    for (int i = 0; i < 2; ++i) pool.Worker(0)->Enqueue(Nothing, 0, nullptr);
    pool.Worker(1)->Enqueue(Nothing, 0, nullptr);
    pool.Submit(Nothing, 0, nullptr);  // worker 2 has nothing queued
    EXPECT_EQ(pool.Worker(2)->queued.load(), 1);
    pool.Submit(Nothing, 0, nullptr);  // 2, 1, 1: the first of the least busy
    EXPECT_EQ(pool.Worker(1)->queued.load(), 2);
    EXPECT_EQ(pool.Worker(2)->queued.load(), 1);
    EXPECT_EQ(pool.Submit(nullptr, 0, nullptr), -1);
    pool.Shutdown();
    EXPECT_EQ(pool.Submit(Nothing, 0, nullptr), -1);  // no workers
}

std::vector<int> g_RandomValues;
size_t g_RandomCalls = 0;
int ScriptedRandom() {
    return g_RandomValues[g_RandomCalls++ % g_RandomValues.size()];
}

TEST(JobWorkerPool, ManyWorkersAreProbedAtRandomEightAtMost) {
    JobWorkerPool pool;
    pool.Init(18);
    pool.SetRandomSource(ScriptedRandom);
    for (int32_t w = 0; w < 18; ++w) {
        for (int32_t j = 0; j < 3; ++j) pool.Worker(w)->Enqueue(Nothing, 0, nullptr);
    }
    DropOne(pool.Worker(5));   // worker 5: 2 queued
    DropOne(pool.Worker(11));  // worker 11: 2 queued
    // Probes 3, 23 -> 5, 11: worker 5 is the first of the least busy probed.
    g_RandomValues = {3, 23, 11, 0, 1, 2, 4, 6};
    g_RandomCalls = 0;
    pool.Submit(Nothing, 0, nullptr);
    EXPECT_EQ(g_RandomCalls, 8u);
    EXPECT_EQ(pool.Worker(5)->queued.load(), 3);
    // An idle worker takes the job at once and ends the probing.
    while (DropOne(pool.Worker(7))) {
    }
    g_RandomValues = {1, 7, 2};
    g_RandomCalls = 0;
    pool.Submit(Nothing, 0, nullptr);
    EXPECT_EQ(g_RandomCalls, 2u);
    EXPECT_EQ(pool.Worker(7)->queued.load(), 1);
    pool.Shutdown();
}

TEST(JobWorkerRing, GrowthAcrossTheWrapKeepsOrder) {
    JobWorkerPool pool;
    pool.Init(1);
    JobWorker* worker = pool.Worker(0);
    ASSERT_EQ(worker->capacity, 8);
    int values[64];
    // Move the read and write positions near the end so the next jobs wrap.
    for (int i = 0; i < 6; ++i) worker->Enqueue(Nothing, 0, nullptr);
    for (int i = 0; i < 6; ++i) DropOne(worker);
    int64_t lastId = -1;
    for (int i = 0; i < 40; ++i) {
        values[i] = i;
        const int64_t id = worker->Enqueue(Nothing, i, &values[i]);
        EXPECT_GT(id, lastId);
        lastId = id;
    }
    EXPECT_EQ(worker->queued.load(), 40);
    EXPECT_EQ(worker->capacity, 64);
    EXPECT_EQ(worker->peakQueued, 40);
    for (int i = 0; i < 40; ++i) {
        Job* job = worker->Dequeue();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->data, &values[i]);
        EXPECT_EQ(job->value, i);
        MemoryManager::Free(job);
    }
    EXPECT_EQ(worker->Dequeue(), nullptr);
    pool.Shutdown();
}

TEST(JobWorkerPool, AdjustWaitNeverGoesBelowZero) {
    JobWorkerPool pool;
    EXPECT_EQ(pool.AdjustWait(1000), 1000);  // no workers
    pool.Init(1);
    EXPECT_EQ(pool.AdjustWait(1000), 1000);  // nothing queued
    EXPECT_EQ(pool.AdjustWait(-5), 0);
    pool.Worker(0)->Enqueue(Nothing, 0, nullptr);
    const int64_t left = pool.AdjustWait(1000);
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 1000);
    EXPECT_EQ(pool.AdjustWait(0), 0);
    pool.Shutdown();
}

// Starts two workers, runs 200 counting jobs and shuts down.
void RunCountingJobs() {
    JobWorkerPool pool;
    pool.Init(2);
    pool.Start();
    std::atomic<int> runs{0};
    for (int i = 0; i < 200; ++i) ASSERT_GE(pool.Submit(CountUp, i, &runs), 0);
    ASSERT_TRUE(WaitFor([&] { return runs.load() == 200; }));
    pool.Shutdown();
    EXPECT_EQ(runs.load(), 200);
}

TEST(JobWorkerThreads, JobsRunOnceAndTheirRecordsAreReleased) {
    MemoryManager::Enable();
    // Job records and small rings are pool elements: the count in use comes back to
    // where it was. (Tracked blocks are not compared: how deep the rings grow, and so
    // whether a new pool block is carved, depends on scheduling.)
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    RunCountingJobs();
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
}

struct SlowJob {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int64_t> seenId{-2};
    JobWorker* worker = nullptr;
};

void RunSlowJob(void* data) {
    auto* job = static_cast<SlowJob*>(data);
    job->seenId = job->worker->currentJob.load();
    job->started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    job->finished = true;
}

TEST(JobWorkerThreads, ShutdownWaitsForTheRunningJobAndDropsQueuedOnes) {
    MemoryManager::Enable();
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    SlowJob slow;
    std::atomic<int> laterRuns{0};
    {
        JobWorkerPool pool;
        pool.Init(1);
        slow.worker = pool.Worker(0);
        pool.Start();
        const int64_t id = pool.Submit(RunSlowJob, 0, &slow);
        ASSERT_TRUE(WaitFor([&] { return slow.started.load(); }));
        EXPECT_EQ(slow.seenId.load(), id);  // the running job's id is published
        for (int i = 0; i < 5; ++i) pool.Submit(CountUp, 0, &laterRuns);
        pool.Shutdown();
        EXPECT_TRUE(slow.finished.load());  // joined, not abandoned
        EXPECT_EQ(pool.WorkerCount(), 0);
    }
    // Jobs still queued at shutdown are released without running.
    EXPECT_LE(laterRuns.load(), 5);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
}

// Holds its worker until released, so that the next submissions go to other workers.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

void WaitAtGate(void* data) {
    auto* gate = static_cast<Gate*>(data);
    gate->entered = true;
    while (!gate->open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(JobWorkerThreads, ThreadsStartWithTheirWorkersFirstJob) {
    JobWorkerPool pool;
    pool.Init(3);
    std::atomic<int> runs{0};
    // Before Start a job waits in its queue, with no thread to run it.
    ASSERT_GE(pool.Submit(CountUp, 0, &runs), 0);
    EXPECT_FALSE(pool.Running());
    EXPECT_EQ(pool.Worker(0)->queued.load(), 1);
    EXPECT_EQ(pool.Worker(0)->thread.handle, nullptr);
    // Start gives a thread to that worker alone; idle workers get none.
    pool.Start();
    EXPECT_TRUE(pool.Running());
    EXPECT_EQ(pool.ThreadsStarted(), 1);
    EXPECT_NE(pool.Worker(0)->thread.handle, nullptr);
    EXPECT_EQ(pool.Worker(1)->thread.handle, nullptr);
    ASSERT_TRUE(WaitFor([&] { return runs.load() == 1; }));
    // While worker 0 is held, one job queues behind it and the next goes to worker 1, whose
    // thread starts with it; worker 2 still has none.
    Gate gate;
    ASSERT_GE(pool.Submit(WaitAtGate, 0, &gate), 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    ASSERT_GE(pool.Submit(CountUp, 0, &runs), 0);
    ASSERT_GE(pool.Submit(CountUp, 0, &runs), 0);
    EXPECT_EQ(pool.ThreadsStarted(), 2);
    EXPECT_NE(pool.Worker(1)->thread.handle, nullptr);
    EXPECT_EQ(pool.Worker(2)->thread.handle, nullptr);
    gate.open = true;
    ASSERT_TRUE(WaitFor([&] { return runs.load() == 3; }));
    pool.Shutdown();
    EXPECT_FALSE(pool.Running());
    EXPECT_EQ(pool.ThreadsStarted(), 0);
}

TEST(JobWorkerThreads, IdleWorkersSleepInsteadOfSpinning) {
    JobWorkerPool pool;
    pool.Init(2);
    pool.Start();
    // Threads start with jobs: holding worker 0 sends the second job to worker 1.
    Gate gate;
    std::atomic<int> runs{0};
    ASSERT_GE(pool.Submit(WaitAtGate, 0, &gate), 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    ASSERT_GE(pool.Submit(CountUp, 0, &runs), 0);
    ASSERT_GE(pool.Submit(CountUp, 0, &runs), 0);
    gate.open = true;
    ASSERT_TRUE(WaitFor([&] { return runs.load() == 2; }));
    ASSERT_EQ(pool.ThreadsStarted(), 2);
    ASSERT_TRUE(WaitFor([&] {
        return pool.Worker(0)->state.load() == JobWorkerState_Idle &&
               pool.Worker(1)->state.load() == JobWorkerState_Idle;
    }));
    const std::clock_t cpuBefore = std::clock();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    pool.Shutdown();
    // Two spinning workers would burn about twice the wall time; sleeping ones a sliver.
    EXPECT_LT(cpu, wall * 0.5);
}

TEST(JobWorkerStress, ManySubmittersEveryJobRunsExactlyOnce) {
    constexpr int kSubmitters = 4;
    constexpr int kJobsEach = 3000;
    constexpr int kJobs = kSubmitters * kJobsEach;
    auto runs = std::make_unique<std::atomic<int>[]>(kJobs);
    for (int i = 0; i < kJobs; ++i) runs[i] = 0;
    std::vector<std::vector<int64_t>> ids(kSubmitters);
    JobWorkerPool pool;
    pool.Init(4);
    pool.Start();
    std::vector<std::thread> submitters;
    for (int s = 0; s < kSubmitters; ++s) {
        submitters.emplace_back([&, s] {
            for (int i = 0; i < kJobsEach; ++i)
                ids[s].push_back(pool.Submit(CountUp, i, &runs[s * kJobsEach + i]));
        });
    }
    for (std::thread& submitter : submitters) submitter.join();
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < kJobs; ++i)
            if (runs[i].load() == 0) return false;
        return true;
    }));
    pool.Shutdown();
    std::set<int64_t> distinct;
    for (const auto& list : ids) {
        for (int64_t id : list) {
            EXPECT_GE(id, 0);
            distinct.insert(id);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i;
}

}  // namespace

}  // namespace job_worker_test
