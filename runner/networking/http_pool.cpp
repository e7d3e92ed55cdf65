#include "networking/http_pool.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "code/console.h"
#include "host/http_client.h"
#include "networking/http_request.h"

namespace {

// One running worker.
struct WorkerSlot {
    std::thread thread;
    HTTP_REQ_CONTEXT_WIN32* record = nullptr;
};

// Main thread only: the running workers and the requests waiting for one (oldest first).
std::vector<WorkerSlot> g_workers;
std::deque<HTTP_REQ_CONTEXT_WIN32*> g_waiting;

// Every HTTP record not yet deleted; records are made and deleted on the main thread, the
// lock only keeps the set consistent should that ever change.
std::mutex g_liveLock;
std::vector<HTTP_REQ_CONTEXT_WIN32*> g_live;

// Runs the cleanup a record would have had after its event, then removes it from the list.
void Discard(HTTP_REQ_CONTEXT_WIN32* record) {
    RequestCleanupFn cleanup = record->onCleanup;
    record->onCleanup = nullptr;
    if (cleanup != nullptr) cleanup(record);
    HttpRequest_Remove(record);
}

// Starts the worker thread of a record; false (record discarded) when no thread can be made.
bool StartWorker(HTTP_REQ_CONTEXT_WIN32* record) {
    WorkerSlot slot;
    slot.record = record;
    try {
        slot.thread = std::thread(Http_RunWorker, record);
    } catch (const std::system_error& error) {
        Http_LogError("Create Http Thread", error.what());
        Discard(record);
        return false;
    }
    g_workers.push_back(std::move(slot));
    return true;
}

// The oldest waiting request that is active, taken off the queue; null when none.
HTTP_REQ_CONTEXT_WIN32* TakeWaiting() {
    for (auto it = g_waiting.begin(); it != g_waiting.end(); ++it) {
        HTTP_REQ_CONTEXT_WIN32* record = *it;
        if (!record->active) continue;
        g_waiting.erase(it);
        return record;
    }
    return nullptr;
}

// Hands a finished worker's record to the dispatcher, or to its finish hook, which then
// completes it once its own work on the response is done.
void Finish(WorkerSlot* slot) {
    slot->thread.join();
    HTTP_REQ_CONTEXT_WIN32* record = slot->record;
    if (!record->errorText.empty() && Http_IsInUse())
        DebugConsole_Printf("HttpError:%s\n", record->errorText.c_str());
    if (record->onFinished != nullptr && record->onFinished(record)) {
        record->state = REQUEST_PREPARING;
        return;
    }
    record->state = REQUEST_COMPLETE;
}

}  // namespace

bool HttpPool_Launch(HTTP_REQ_CONTEXT_WIN32* record, int32_t waitState) {
    if (static_cast<int32_t>(g_workers.size()) >= HTTP_MAX_WORKERS) {
        record->state = waitState;
        g_waiting.push_back(record);
        return true;
    }
    return StartWorker(record);
}

void HttpPool_Register(HTTP_REQ_CONTEXT_WIN32* record) {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.push_back(record);
}

void HttpPool_Unregister(HTTP_REQ_CONTEXT_WIN32* record) {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.erase(std::remove(g_live.begin(), g_live.end(), record), g_live.end());
}

void Http_PollThreads() {
    size_t i = 0;
    while (i < g_workers.size()) {
        WorkerSlot& slot = g_workers[i];
        if (slot.record->workerDone.load(std::memory_order_acquire)) {
            Finish(&slot);
            // The last entry moves into this slot and is looked at on the next poll.
            if (i + 1 != g_workers.size()) slot = std::move(g_workers.back());
            g_workers.pop_back();
        }
        ++i;
    }
    while (static_cast<int32_t>(g_workers.size()) < HTTP_MAX_WORKERS) {
        HTTP_REQ_CONTEXT_WIN32* next = TakeWaiting();
        if (next == nullptr) break;
        next->state = REQUEST_PENDING;
        StartWorker(next);
    }
}

int32_t Http_RunningCount() {
    return static_cast<int32_t>(g_workers.size());
}

int32_t Http_WaitingCount() {
    return static_cast<int32_t>(g_waiting.size());
}

void Http_Shutdown() {
    for (WorkerSlot& slot : g_workers) slot.record->cancel = true;
    for (WorkerSlot& slot : g_workers) slot.thread.join();
    g_workers.clear();
    g_waiting.clear();
    std::vector<HTTP_REQ_CONTEXT_WIN32*> live;
    {
        std::lock_guard<std::mutex> hold(g_liveLock);
        live = g_live;
    }
    for (HTTP_REQ_CONTEXT_WIN32* record : live) Discard(record);
    Host_HttpShutdown();
}
