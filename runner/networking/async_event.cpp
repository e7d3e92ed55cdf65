#include "networking/async_event.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "buffer/buffer_table.h"
#include "code/script_error.h"
#include "code/value.h"
#include "platform/memory_manager.h"
#include "platform/mutex.h"

static const char* const kTagRequest = "Files/Networking/AsyncEvent";

static HTTP_REQ_CONTEXT* g_head = nullptr;       // the request list (under "HttpMutex")
static std::atomic<int32_t> g_nextId{0};         // ids of records, from 0
static int32_t g_asyncLoad = -1;                 // main thread: the map of the event running
static const AsyncMapService* g_maps = nullptr;  // the ds_map table, when installed
static AsyncEventPerformFn g_perform = nullptr;  // fires an Other event on the game
static void (*g_pollThreads)() = nullptr;        // HTTP worker poll

Mutex* HttpRequest_Mutex() {
    static Mutex holder = [] {
        Mutex made;
        Mutex_Create(&made, "HttpMutex");
        return made;
    }();
    return &holder;
}

namespace {

// Holds "DsMutex" (when the map table has one) for a scope, after "HttpMutex".
class DsLock {
public:
    DsLock() : mutex_(g_maps != nullptr ? g_maps->dsMutex : nullptr) {
        if (mutex_ != nullptr) Mutex_Lock(mutex_);
    }
    ~DsLock() {
        if (mutex_ != nullptr) Mutex_Unlock(mutex_);
    }
    DsLock(const DsLock&) = delete;
    DsLock& operator=(const DsLock&) = delete;

private:
    Mutex* mutex_;
};

void DestroyMap(int32_t map) {
    if (g_maps != nullptr && g_maps->destroy != nullptr) g_maps->destroy(map);
}

// A posted event: the record carries its AsyncEventRecord itself, so deleting the record
// (dispatch, shutdown) can never leak it.
struct PostedEvent final : HTTP_REQ_CONTEXT {
    PostedEvent(RequestCompleteFn report, RequestCleanupFn release, const AsyncEventRecord& record)
        : HTTP_REQ_CONTEXT(nullptr, 0, report, release, &event, true), event(record) {}
    AsyncEventRecord event;
};

int32_t ReportPosted(HTTP_REQ_CONTEXT*, void* userData, int32_t* map) {
    const auto* event = static_cast<const AsyncEventRecord*>(userData);
    if (event == nullptr) return -1;
    *map = event->map;
    return event->eventNumber;
}

// Frees the event's map and buffer. The buffer goes first: a map index of -1 raises an
// error, and the buffer must not be lost to it.
void ReleasePosted(HTTP_REQ_CONTEXT* record) {
    const auto* event = static_cast<const AsyncEventRecord*>(record->userData);
    if (event == nullptr) return;
    const AsyncEventRecord copy = *event;
    record->userData = nullptr;
    if (copy.buffer >= 0) Buffer_Free(copy.buffer);
    if (copy.map < 0) {
        Runtime_Error("Data structure with index does not exist.");
        return;
    }
    DestroyMap(copy.map);
}

HTTP_REQ_CONTEXT* Post(const AsyncEventRecord& event) {
    // Made and marked complete under the list lock, so no dispatcher sees it half made.
    MutexGuard lock(HttpRequest_Mutex());
    auto* record = new PostedEvent(ReportPosted, ReleasePosted, event);
    record->state = REQUEST_COMPLETE;
    return record;
}

// What a progress event reports of a record still receiving its body, copied under the
// list lock so the event can run without it.
struct ProgressReport {
    int32_t id;
    std::string url;
    int32_t contentLength;
    int32_t received;
};

// The progress event: a fresh map (made and filled under "DsMutex"), Other 62, the map
// destroyed again. No lock is held while the event runs.
void ReportProgress(const ProgressReport& report) {
    int32_t map = -1;
    {
        DsLock ds;
        map = AsyncEvent_CreateMap();
        AsyncEvent_MapAddReal(map, "id", report.id);
        AsyncEvent_MapAddReal(map, "status", 1);
        AsyncEvent_MapAddString(map, "url", report.url.c_str());
        AsyncEvent_MapAddReal(map, "contentLength", report.contentLength);
        AsyncEvent_MapAddReal(map, "sizeDownloaded", report.received);
    }
    AsyncEvent_RunWithMap(map, [] { AsyncEvent_Fire(ASYNC_EVENT_HTTP); });
}

// Completes a record already taken out of the list: its result map is built under
// "DsMutex", its event runs with no lock held, then its map, its cleanup and its deletion.
// An error thrown by the event or the cleanup still lets the rest happen before it goes on.
void Complete(std::unique_ptr<HTTP_REQ_CONTEXT> record) {
    std::exception_ptr failure;
    g_asyncLoad = -1;
    try {
        int32_t event = -1;
        if (record->onComplete != nullptr) {
            DsLock ds;
            event = record->onComplete(record.get(), record->userData, &g_asyncLoad);
        }
        if (event >= 60) AsyncEvent_Fire(event);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        DsLock ds;
        if (g_asyncLoad >= 0) DestroyMap(g_asyncLoad);
        g_asyncLoad = -1;
        if (record->onCleanup != nullptr) record->onCleanup(record.get());
    } catch (...) {
        g_asyncLoad = -1;
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

// True when the record was made at or after the id limit (ids wrap around).
bool MadeSince(const HTTP_REQ_CONTEXT* record, int32_t limit) {
    return static_cast<int32_t>(static_cast<uint32_t>(record->id) - static_cast<uint32_t>(limit)) >= 0;
}

// One segment of the walk, under both locks: from the head, every ready record made
// before the dispatch began gets its prepare callback; receiving ones with a result
// callback are noted for a progress event; the first complete one is unlinked and handed
// back (the walk then starts again from the head, after its event). Null when the walk
// reached the end.
HTTP_REQ_CONTEXT* WalkSegment(int32_t limit, std::vector<ProgressReport>* progress) {
    MutexGuard lock(HttpRequest_Mutex());
    DsLock ds;
    HTTP_REQ_CONTEXT* previous = nullptr;
    for (HTTP_REQ_CONTEXT* record = g_head; record != nullptr; previous = record, record = record->next) {
        if (!record->active || MadeSince(record, limit)) continue;
        if (record->onPass != nullptr) record->onPass(record);
        const int32_t state = record->state;
        if (state == REQUEST_RECEIVING && record->onComplete != nullptr)
            progress->push_back({record->id, record->url != nullptr ? record->url : "", record->contentLength,
                                 record->received});
        if (state != REQUEST_COMPLETE) continue;
        (previous != nullptr ? previous->next : g_head) = record->next;
        record->next = nullptr;
        return record;
    }
    return nullptr;
}

// Fires a segment's progress events, then completes its record (if any) with neither lock
// held: a script may post events, start requests or wait for a thread that needs the list.
// The record is completed even after a failed progress event, so its event and cleanup are
// never lost; the first failure is passed on afterwards. True when there was a record.
bool RunSegmentEvents(const std::vector<ProgressReport>& progress,
                      std::unique_ptr<HTTP_REQ_CONTEXT> complete) {
    std::exception_ptr failure;
    try {
        for (const ProgressReport& report : progress) ReportProgress(report);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool completed = complete != nullptr;
    if (completed) {
        try {
            Complete(std::move(complete));
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    return completed;
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int32_t capacityBytes, RequestCompleteFn complete,
                                   RequestCleanupFn cleanup, void* user, bool append) {
    MutexGuard lock(HttpRequest_Mutex());
    DsLock ds;
    if (capacityBytes > 0) {
        data = static_cast<unsigned char*>(
            MemoryManager::Alloc(static_cast<size_t>(capacityBytes), kTagRequest, __LINE__, false));
        if (data != nullptr) std::memset(data, 0xFF, static_cast<size_t>(capacityBytes));
    }
    capacity = data != nullptr ? capacityBytes : 0;
    if (append && g_head != nullptr) {
        HTTP_REQ_CONTEXT* last = g_head;
        while (last->next != nullptr) last = last->next;
        last->next = this;
    } else {
        next = g_head;
        g_head = this;
    }
    onComplete = complete;
    onCleanup = cleanup;
    userData = user;
    url = urlText != nullptr ? Code_StrDup(urlText) : nullptr;
    id = g_nextId.fetch_add(1);
    headerMap = AsyncEvent_CreateMap();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    MutexGuard lock(HttpRequest_Mutex());
    MemoryManager::Free(data);
    Code_Free(url);
    data = nullptr;
    url = nullptr;
    if (headerMap != -1) {
        DsLock ds;
        DestroyMap(headerMap);
        headerMap = -1;
    }
}

HTTP_REQ_CONTEXT* AsyncEvent_Post(int32_t map, int32_t eventNumber) {
    return Post({map, eventNumber, -1});
}

HTTP_REQ_CONTEXT* AsyncEvent_PostWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber) {
    return Post({map, eventNumber, buffer});
}

void HttpRequest_Remove(HTTP_REQ_CONTEXT* record) {
    MutexGuard lock(HttpRequest_Mutex());
    for (HTTP_REQ_CONTEXT** link = &g_head; *link != nullptr; link = &(*link)->next) {
        if (*link != record) continue;
        *link = record->next;
        std::unique_ptr<HTTP_REQ_CONTEXT> doomed(record);
        return;
    }
}

void HttpRequest_ForgetAll() {
    MutexGuard lock(HttpRequest_Mutex());
    while (g_head != nullptr) {
        std::unique_ptr<HTTP_REQ_CONTEXT> record(g_head);
        g_head = record->next;
    }
}

int32_t HttpRequest_PeekNextId() {
    return g_nextId.load();
}

int32_t HttpRequest_Count() {
    MutexGuard lock(HttpRequest_Mutex());
    int32_t count = 0;
    for (const HTTP_REQ_CONTEXT* record = g_head; record != nullptr; record = record->next) ++count;
    return count;
}

void Http_DispatchCompleted() {
    if (g_pollThreads != nullptr) g_pollThreads();
    // Records posted while this dispatch runs (by the events themselves, or by other
    // threads) wait for the next one, so an event that posts an event cannot keep the
    // dispatch going for ever.
    const int32_t limit = g_nextId.load();
    for (;;) {
        std::vector<ProgressReport> progress;
        std::unique_ptr<HTTP_REQ_CONTEXT> complete(WalkSegment(limit, &progress));
        if (!RunSegmentEvents(progress, std::move(complete))) return;
    }
}

void AsyncEvent_RunWithMap(int32_t map, const std::function<void()>& run) {
    g_asyncLoad = map;
    std::exception_ptr failure;
    try {
        run();
    } catch (...) {
        failure = std::current_exception();
    }
    if (map >= 0) {
        DsLock ds;
        DestroyMap(map);
    }
    g_asyncLoad = -1;
    if (failure) std::rethrow_exception(failure);
}

int32_t AsyncEvent_GetAsyncLoad() {
    return g_asyncLoad;
}

void AsyncEvent_SetMapService(const AsyncMapService* service) {
    g_maps = service;
}

const AsyncMapService* AsyncEvent_GetMapService() {
    return g_maps;
}

int32_t AsyncEvent_CreateMap() {
    return g_maps != nullptr && g_maps->create != nullptr ? g_maps->create() : -1;
}

void AsyncEvent_MapAddString(int32_t map, const char* key, const char* value) {
    if (g_maps != nullptr && g_maps->addString != nullptr) g_maps->addString(map, key, value);
}

void AsyncEvent_MapAddReal(int32_t map, const char* key, double value) {
    if (g_maps != nullptr && g_maps->addReal != nullptr) g_maps->addReal(map, key, value);
}

void AsyncEvent_SetPerformAll(AsyncEventPerformFn perform) {
    g_perform = perform;
}

void AsyncEvent_SetPollThreads(void (*poll)()) {
    g_pollThreads = poll;
}

void AsyncEvent_Fire(int32_t eventNumber) {
    if (eventNumber < 60 || eventNumber > 75 || eventNumber == 65) return;
    if (g_perform != nullptr) g_perform(eventNumber);
}
