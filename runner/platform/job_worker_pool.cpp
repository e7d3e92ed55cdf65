/*
 * Spreads jobs over background workers that each have their own queue. Init builds the workers
 * with empty rings, and Submit picks one by its queue count, makes sure it has a thread once the
 * pool is started, then hands the job to its Enqueue. Start raises a flag and gives threads to
 * workers that already hold jobs. Shutdown lowers that flag under the lock StartThread takes, then
 * stops, joins and frees the workers, after which Init can build a new set.
 */
#include <algorithm>
#include <cstdlib>

#include "code/console.h"
#include "host/system.h"
#include "platform/job_worker.h"
#include "platform/timing.h"

JobWorkerPool g_JobWorkerPool;

static constexpr int32_t kMaxProbes = 8;
static constexpr int32_t kInitialRing = 8;

int32_t JobWorkerPool::WorkerCountFor(int32_t processors) {
    // 8 processors give 6 workers; 1, 2 or 3 give 1.
    return std::max(processors - 2, 1);
}

int32_t JobWorkerPool::ProbeWorker(int32_t probe, int32_t workerCount, int randomValue) {
    if (workerCount <= kMaxProbes) return probe;
    // The unsigned casts keep a negative random value from giving a negative index. With 12
    // workers, 27 picks worker 3; two probes may land on the same worker.
    return static_cast<int32_t>(static_cast<unsigned>(randomValue) % static_cast<unsigned>(workerCount));
}

void JobWorkerPool::Init() {
    Init(WorkerCountFor(Host_ProcessorCount()));
}

void JobWorkerPool::Init(int32_t workerCount) {
    Shutdown();
    count_ = std::max(workerCount, 1);
    workers_ = std::make_unique<std::unique_ptr<JobWorker>[]>(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) {
        auto worker = std::make_unique<JobWorker>();
        worker->ring =
            static_cast<Job**>(MemoryManager::Alloc(kInitialRing * sizeof(Job*), __FILE__, __LINE__, true));
        worker->capacity = worker->ring != nullptr ? kInitialRing : 0;
        worker->index = i;
        worker->state = JobWorkerState_Running;
        worker->thread.data = worker.get();
        workers_[i] = std::move(worker);
    }
}

void JobWorkerPool::Start() {
    // Raised before the loop, because StartThread refuses while the flag is down.
    started_.store(true, std::memory_order_release);
    // A worker whose thread cannot start keeps the jobs queued before now; they wait for a
    // later Start and are released at shutdown.
    for (int32_t i = 0; i < count_; ++i)
        if (workers_[i]->queued.load() > 0) StartThread(workers_[i].get());
}

bool JobWorkerPool::StartThread(JobWorker* worker) {
    if (worker->hasThread.load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> hold(startLock_);
    // Two submitters can both pass the unlocked check above; this second look lets only one start
    // the thread.
    if (worker->hasThread.load(std::memory_order_relaxed)) return true;
    if (!started_.load(std::memory_order_relaxed)) return false;
    if (!Thread_Start(&worker->thread, JobWorker_ThreadMain, worker, "Job Worker Thread", ThreadPriority_Normal)) {
        DebugConsole_Printf("Job worker %d could not start (error %d)\n", worker->index,
                            static_cast<int>(worker->thread.lastError));
        return false;
    }
    // Set only on success, so after a failure the next Submit that picks this worker tries again.
    worker->hasThread.store(true, std::memory_order_release);
    threadsStarted_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

int64_t JobWorkerPool::Submit(JobFunction function, int64_t value, void* data) {
    if (count_ == 0 || function == nullptr) return -1;
    const int32_t probes = std::min(count_, kMaxProbes);
    JobWorker* chosen = nullptr;
    int32_t fewest = 0;
    for (int32_t i = 0; i < probes; ++i) {
        const int randomValue = count_ > kMaxProbes ? (random_ != nullptr ? random_() : std::rand()) : 0;
        JobWorker* worker = workers_[ProbeWorker(i, count_, randomValue)].get();
        const int32_t queued = worker->queued.load();
        if (queued == 0) {
            chosen = worker;
            break;
        }
        // The strict comparison keeps the earliest of equals: counts of 3, 1, 1 choose the second
        // probe.
        if (chosen == nullptr || queued < fewest) {
            chosen = worker;
            fewest = queued;
        }
    }
    // Started before the job is queued, so a job is never left on a worker without a thread.
    if (started_.load(std::memory_order_acquire) && !StartThread(chosen)) return -1;
    return chosen->Enqueue(function, value, data);
}

int64_t JobWorkerPool::AdjustWait(int64_t budget) {
    if (count_ > 0 && workers_[0]->queued.load() > 0) {
        const int64_t before = Timing_Time();
        const int64_t after = Timing_Time();
        budget -= after - before;
    }
    return std::max<int64_t>(budget, 0);
}

void JobWorkerPool::Shutdown() {
    if (count_ == 0) return;
    {
        // No thread starts from here on; one being started is joined below.
        std::lock_guard<std::mutex> hold(startLock_);
        started_.store(false, std::memory_order_release);
    }
    // Ask every worker first, then join them, so they wind down together.
    for (int32_t i = 0; i < count_; ++i) {
        JobWorker* worker = workers_[i].get();
        {
            MutexGuard guard(&worker->thread.termMutex);
            worker->thread.stop = true;
        }
        { std::lock_guard<std::mutex> lock(worker->wakeMutex); }
        // Passing through wakeMutex after setting stop means a worker that checks stop under that
        // mutex has either seen it or is already waiting, so this wake-up is not lost.
        worker->wake.notify_all();
    }
    for (int32_t i = 0; i < count_; ++i) {
        if (workers_[i]->thread.handle != nullptr) Thread_Join(&workers_[i]->thread);
    }
    // Only after the joins, since the threads use these workers.
    workers_.reset();
    count_ = 0;
    threadsStarted_.store(0, std::memory_order_release);
}
