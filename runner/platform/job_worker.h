// Job workers: background threads that run queued jobs (asynchronous file loads,
// image decoding and encoding) while the main thread runs the game.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/memory_manager.h"
#include "platform/mutex.h"
#include "platform/thread.h"

// A job's work; called on a worker thread with the job's data pointer.
using JobFunction = void (*)(void* data);

// One queued job; the record is released once its function has run.
struct Job {
    int64_t id;
    JobFunction function;
    int64_t value;  // kept with the job; not passed to the function
    void* data;
};

enum JobWorkerState : int32_t {
    JobWorkerState_New = 0,
    JobWorkerState_Running = 1,  // running a job or ready for one
    JobWorkerState_Idle = 2,
};

// One worker thread and its job ring.
struct JobWorker : MemoryManaged {
    ThreadRecord thread;
    Job** ring = nullptr;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    std::atomic<int32_t> queued{0};
    int32_t capacity = 0;
    int32_t peakQueued = 0;
    int32_t index = 0;
    std::atomic<int32_t> state{JobWorkerState_New};
    std::atomic<int64_t> currentJob{-1};
    // Set once the pool has started this worker's thread (until the pool shuts down).
    std::atomic<bool> hasThread{false};
    Mutex mutex;  // "JobWorker": guards the ring
    // An idle worker sleeps here until a job is queued or it is asked to stop.
    std::mutex wakeMutex;
    std::condition_variable wake;

    JobWorker();
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job (growing the ring as needed, order kept); the job id, or -1 for a
    // null function or when the ring cannot grow.
    int64_t Enqueue(JobFunction function, int64_t value, void* data);
    // Takes the oldest queued job, or null when none is queued.
    Job* Dequeue();
};

// The thread function of a worker (record->data is the JobWorker).
int JobWorker_ThreadMain(ThreadRecord* record);

class JobWorkerPool {
public:
    JobWorkerPool() = default;
    ~JobWorkerPool() { Shutdown(); }
    JobWorkerPool(const JobWorkerPool&) = delete;
    JobWorkerPool& operator=(const JobWorkerPool&) = delete;

    // Workers for a machine: the processor count - 2, at least 1.
    static int32_t WorkerCountFor(int32_t processors);
    // The worker tried at probe i of a submission: i itself, or a random worker (from
    // randomValue) when there are more than 8 workers.
    static int32_t ProbeWorker(int32_t probe, int32_t workerCount, int randomValue);

    // Makes the workers for this machine's processor count (threads not started).
    void Init();
    // Makes workerCount workers (at least 1; threads not started).
    void Init(int32_t workerCount);
    // Lets the workers run. A worker's thread starts with its first job, not here: a game
    // that queues no work at start-up (or keeps it to a few workers) pays no stack, signal
    // stack or allocator arena for the idle rest. Workers already holding jobs (queued
    // before Start) get their threads now.
    void Start();
    // Queues a job on the least busy of up to 8 probed workers; the job id, or -1. Once
    // the pool is started, a job is queued only on a worker whose thread runs (started here
    // when it has none), so an accepted job always runs; -1 when that thread cannot start.
    // Before Start, jobs wait in their queues.
    int64_t Submit(JobFunction function, int64_t value, void* data);
    // True between Start and Shutdown (with at least one worker): submitted jobs run.
    bool Running() const { return started_.load(std::memory_order_acquire) && count_ > 0; }
    // Worker threads started so far (none before the first job after Start).
    int32_t ThreadsStarted() const { return threadsStarted_.load(std::memory_order_acquire); }
    // The frame loop's wait budget (microseconds) less the time taken here while the
    // first worker has queued jobs; never below 0.
    int64_t AdjustWait(int64_t budget);
    // Stops every worker, joins its thread and releases the jobs it never ran.
    void Shutdown();

    int32_t WorkerCount() const { return count_; }
    JobWorker* Worker(int32_t index) {
        return index >= 0 && index < count_ ? workers_[index].get() : nullptr;
    }
    // Replaces the random source of the probes (rand() unless replaced).
    void SetRandomSource(int (*random)()) { random_ = random; }

private:
    // Starts the worker's thread unless it has one or the pool is not started; false when
    // it has none afterwards.
    bool StartThread(JobWorker* worker);

    std::unique_ptr<std::unique_ptr<JobWorker>[]> workers_;
    int32_t count_ = 0;
    std::mutex startLock_;  // held while a thread is started, and while Shutdown stops the pool
    std::atomic<bool> started_{false};
    std::atomic<int32_t> threadsStarted_{0};
    int (*random_)() = nullptr;
};

// The process-wide pool started by the runner at start-up.
extern JobWorkerPool g_JobWorkerPool;
