// Asynchronous requests and event posting: every result produced outside the game's step
// (HTTP, dialogs, buffer save and load groups, networking, audio, extensions,
// event_perform_async) reaches the game as an asynchronous Other event with a ds_map in
// `async_load`. Producers create request records on any thread; once per step the main
// thread's dispatcher turns the completed ones into events and deletes them.
//
// The ds_map table and the event firing belong to other areas, which install themselves
// here (AsyncEvent_SetMapService, AsyncEvent_SetPerformAll); until they do, maps are -1
// and events reach nobody.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

struct Mutex;

// Where a request record stands (the dispatcher acts on Receiving and Complete only).
enum RequestState : int32_t {
    REQUEST_PENDING = 1,        // created; an HTTP worker may be running
    REQUEST_RECEIVING = 3,      // body being read; the dispatcher reports progress
    REQUEST_OPENED = 5,         // GET or form POST opened
    REQUEST_OPENED_POST = 6,    // opened with the method "POST"
    REQUEST_COMPLETE = 7,       // ready for dispatch
    REQUEST_WAIT_POST = 8,      // waiting for a free HTTP worker slot
    REQUEST_WAIT_GET = 9,       // waiting for a free HTTP worker slot
    REQUEST_WAIT_REQUEST = 10,  // waiting for a free HTTP worker slot
    REQUEST_PREPARING = 11,     // transfer ended; its response is being worked on off the main thread
};

// Asynchronous event numbers the runner posts (Other event subtypes).
constexpr int32_t ASYNC_EVENT_HTTP = 62;
constexpr int32_t ASYNC_EVENT_DIALOG = 63;
constexpr int32_t ASYNC_EVENT_NETWORKING = 68;
constexpr int32_t ASYNC_EVENT_SOCIAL = 70;
constexpr int32_t ASYNC_EVENT_SAVE_LOAD = 72;
constexpr int32_t ASYNC_EVENT_AUDIO_RECORDING = 73;
constexpr int32_t ASYNC_EVENT_AUDIO_PLAYBACK = 74;
constexpr int32_t ASYNC_EVENT_SYSTEM = 75;

struct HTTP_REQ_CONTEXT;
// Builds the result map, stores its index through map and returns the event number.
using RequestCompleteFn = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
// Releases userData and what it holds.
using RequestCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);
// Main-thread work on every visit of the dispatcher.
using RequestPassFn = void (*)(HTTP_REQ_CONTEXT* record);

// The base of every request record. Construction links it into the list; after that the
// list owns it: the dispatcher deletes it once it is complete.
struct HTTP_REQ_CONTEXT {
    // Builds a record (data of capacity bytes filled with 0xFF when capacity > 0, a copy of
    // url, the next id, a header map) and links it at the head, or at the end when append.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, RequestCompleteFn onComplete,
                     RequestCleanupFn onCleanup, void* userData, bool append);
    // Releases data, url and the header map.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;  // next record of the list
    unsigned char* data = nullptr;     // capacity bytes (memory manager), or null
    void* userData = nullptr;          // the producer's context; onCleanup releases it
    char* url = nullptr;               // own copy, or null
    RequestCompleteFn onComplete = nullptr;
    RequestCleanupFn onCleanup = nullptr;
    RequestPassFn onPass = nullptr;
    // Written by producer threads without the list lock, read by the dispatcher.
    std::atomic<bool> active{true};
    std::atomic<int32_t> state{REQUEST_PENDING};
    int32_t id = 0;
    std::atomic<int32_t> httpStatus{200};
    int32_t headerMap = -1;  // ds_map of the response headers; -1 once released
    int32_t capacity = 0;
    std::atomic<int32_t> received{0};
    std::atomic<int32_t> contentLength{-1};
};

// What a posted event carries: its map, event number and buffer (-1 for none).
struct AsyncEventRecord {
    int32_t map;
    int32_t eventNumber;
    int32_t buffer;
};

// Queues an event that fires with async_load = map; the map is destroyed after the event.
// The record belongs to the list: a caller on another thread must not touch it afterwards.
HTTP_REQ_CONTEXT* AsyncEvent_Post(int32_t map, int32_t eventNumber);
// The same, and the buffer with that index is freed after the event as well.
HTTP_REQ_CONTEXT* AsyncEvent_PostWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber);

// Unlinks a record from the list and deletes it; a record not in the list is left alone.
void HttpRequest_Remove(HTTP_REQ_CONTEXT* record);
// Deletes every record of the list (IO shutdown), without running their callbacks.
void HttpRequest_ForgetAll();
// The id the next record will take (the HTTP built-ins return it as their request id).
int32_t HttpRequest_PeekNextId();
// Records in the list (tests and diagnostics).
int32_t HttpRequest_Count();
// "HttpMutex", made on first use: it guards the list.
Mutex* HttpRequest_Mutex();

// The request service of the step (main thread): completes records, fires their events.
void Http_DispatchCompleted();
// The map index of the event being dispatched; -1 outside a dispatch.
int32_t AsyncEvent_GetAsyncLoad();

// The ds_map table as the dispatcher needs it (installed by the data structures).
struct AsyncMapService {
    Mutex* dsMutex = nullptr;                // "DsMutex", taken after "HttpMutex"
    int32_t (*create)() = nullptr;           // an empty map: its index or -1
    bool (*destroy)(int32_t map) = nullptr;  // destroys and empties a slot
    void (*addReal)(int32_t map, const char* key, double value) = nullptr;
    void (*addString)(int32_t map, const char* key, const char* value) = nullptr;
};
// Installs the map table (null uninstalls it); the service must outlive its use.
void AsyncEvent_SetMapService(const AsyncMapService* service);
const AsyncMapService* AsyncEvent_GetMapService();
// A new empty ds_map (its index), or -1 without a map table.
int32_t AsyncEvent_CreateMap();
// Adds a real under key to a map of the installed table (nothing without one).
void AsyncEvent_MapAddReal(int32_t map, const char* key, double value);
// Adds a text under key to a map of the installed table (nothing without one).
void AsyncEvent_MapAddString(int32_t map, const char* key, const char* value);

// Runs run() with async_load = map, then destroys the map under "DsMutex" and sets
// async_load back to -1, also when run() throws (the error then goes on).
void AsyncEvent_RunWithMap(int32_t map, const std::function<void()>& run);

// Runs the Other event eventNumber on the game (installed by the runner's event code).
using AsyncEventPerformFn = void (*)(int32_t eventNumber);
void AsyncEvent_SetPerformAll(AsyncEventPerformFn perform);
// Polls the HTTP worker threads before each dispatch (installed by the HTTP code).
void AsyncEvent_SetPollThreads(void (*poll)());
// Fires eventNumber through the installed perform function: nothing below 60, above 75
// or for 65.
void AsyncEvent_Fire(int32_t eventNumber);
