#include "platform/job_worker.h"

#include <cstring>

#include "platform/memory_manager.h"

// Job ids come from one process-wide counter.
static std::atomic<int64_t> g_NextJobId{0};

JobWorker::JobWorker() {
    Mutex_Init(&mutex, "JobWorker");
    Mutex_Init(&thread.termMutex, "TermMutex");
}

JobWorker::~JobWorker() {
    // Jobs never run are released with the worker.
    while (Job* job = Dequeue()) MemoryManager::Free(job);
    MemoryManager::Free(ring);
    Mutex_Destroy(&mutex);
    Mutex_Destroy(&thread.termMutex);
}

// Doubles the ring; when the queued jobs wrap past the end, the part at the front
// moves to just after the old end so that they stay in order.
static bool GrowRing(JobWorker* worker) {
    const int32_t oldCapacity = worker->capacity;
    const int32_t capacity = oldCapacity == 0 ? 2 : oldCapacity * 2;
    void* ring = MemoryManager::Realloc(worker->ring, static_cast<size_t>(capacity) * sizeof(Job*), __FILE__,
                                        __LINE__);
    if (ring == nullptr) return false;
    worker->ring = static_cast<Job**>(ring);
    worker->capacity = capacity;
    if (worker->writeIndex < worker->readIndex) {
        std::memcpy(&worker->ring[oldCapacity], &worker->ring[0],
                    static_cast<size_t>(worker->writeIndex) * sizeof(Job*));
        worker->writeIndex += oldCapacity;
    }
    return true;
}

int64_t JobWorker::Enqueue(JobFunction function, int64_t value, void* data) {
    if (function == nullptr) return -1;
    auto* job = static_cast<Job*>(MemoryManager::Alloc(sizeof(Job), __FILE__, __LINE__, true));
    if (job == nullptr) return -1;
    const int64_t id = g_NextJobId.fetch_add(1);
    job->id = id;
    job->function = function;
    job->value = value;
    job->data = data;
    {
        MutexGuard guard(&mutex);
        if (queued.load() >= capacity - 1 && !GrowRing(this)) {
            MemoryManager::Free(job);
            return -1;
        }
        ring[writeIndex] = job;
        writeIndex = (writeIndex + 1) % capacity;
        const int32_t now = queued.fetch_add(1) + 1;
        if (now > peakQueued) peakQueued = now;
    }
    // A worker marks itself idle before it checks the queue; the count went up before
    // this read, so either the worker sees the job or this sees the worker idle. Taking
    // the wake mutex keeps the wake-up from falling between its check and its wait.
    if (state.load() == JobWorkerState_Idle) {
        { std::lock_guard<std::mutex> lock(wakeMutex); }
        wake.notify_one();
    }
    return id;  // the job may already have run and been released
}

Job* JobWorker::Dequeue() {
    MutexGuard guard(&mutex);
    if (queued.load() == 0) return nullptr;
    Job* job = ring[readIndex];
    readIndex = (readIndex + 1) % capacity;
    queued.fetch_sub(1);
    return job;
}

static bool StopRequested(ThreadRecord* record) {
    MutexGuard guard(&record->termMutex);
    return record->stop.load();
}

int JobWorker_ThreadMain(ThreadRecord* record) {
    auto* worker = static_cast<JobWorker*>(record->data);
    while (!StopRequested(record)) {
        if (worker->queued.load() == 0) {
            worker->state = JobWorkerState_Idle;  // before the queue check in the wait (see Enqueue)
            // Sleep until a job arrives or a stop is asked for. Both wakers take the wake
            // mutex before notifying, so no wake-up falls between the check and the wait
            // and an idle worker costs nothing.
            std::unique_lock<std::mutex> lock(worker->wakeMutex);
            worker->wake.wait(lock, [&] { return worker->queued.load() != 0 || record->stop.load(); });
            continue;
        }
        worker->state = JobWorkerState_Running;
        Job* job = worker->Dequeue();
        if (job == nullptr) continue;
        worker->currentJob = job->id;
        job->function(job->data);
        worker->currentJob = -1;
        MemoryManager::Free(job);
    }
    return 0;
}
