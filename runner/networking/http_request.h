// HTTP requests: one record per transfer in the asynchronous request list, a worker thread
// per running transfer (at most 8; the rest wait in their waiting state), the response read
// into the record's growing data block and its headers into the record's header map.
//
// The main thread starts requests (the built-ins) and polls the workers at the start of
// every dispatch: a request whose thread has ended is marked complete, and the dispatcher
// then hands it to its completion callback, which turns it into an HTTP event (62).
// Workers touch only their own record; threads are joined, never left behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "networking/async_event.h"

// Which worker body runs a request.
enum class HttpWorkerKind { Get, Post, Request };

// Bytes the data block of every request starts with.
constexpr int32_t HTTP_INITIAL_CAPACITY = 0x20000;
// Requests that run at once; later ones wait for a free worker.
constexpr int32_t HTTP_MAX_WORKERS = 8;

struct HTTP_REQ_CONTEXT_WIN32;
// Called on the main thread when a request's transfer has ended, in place of marking it
// complete: it may hand work on the response (an image to decode) to a job worker, and
// then answers true, leaves the record REQUEST_PREPARING and completes it itself later
// (through its onPass); false has the record completed at once.
using HttpFinishFn = bool (*)(HTTP_REQ_CONTEXT_WIN32* record);

// A request of http_get, http_get_file and http_post_string.
struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT_WIN32(const char* url, HttpWorkerKind kind, RequestCompleteFn onComplete,
                           RequestCleanupFn onCleanup, void* userData);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    HttpWorkerKind kind;
    int32_t bodyLength = 0;               // bytes of the request body kept at the start of data
    std::string errorText;                // "operation: text\n" of the first failure; empty when none
    bool transferFailed = false;          // the transfer ended with an error (set before workerDone)
    std::atomic<bool> cancel{false};      // asks the transfer to stop (shutdown)
    std::atomic<bool> workerDone{false};  // the worker has written its last field
    HttpFinishFn onFinished = nullptr;    // main thread, once the transfer has ended
};

// A request of http_request: any method, the game's headers, cookies optional.
struct HTTP_REQ_CONTEXT_FULL final : HTTP_REQ_CONTEXT_WIN32 {
    HTTP_REQ_CONTEXT_FULL(const char* url, RequestCompleteFn onComplete, RequestCleanupFn onCleanup,
                          void* userData);
    std::string method;
    std::string headers;   // "key: value\r\n" lines
    bool hasBody = false;  // the first bodyLength bytes of data are sent
    bool noCookies = false;
};

// ---- Starting requests (main thread) ---------------------------------------------------
// Each returns the id of the record it made (the id the HTTP event will carry), or -1 when
// none was made or it could not start (nothing will follow then; cleanup already ran).

// A GET of url; onFinished, when given, runs once its transfer has ended (HttpFinishFn).
int32_t Http_Get(const char* url, RequestCompleteFn onComplete, RequestCleanupFn onCleanup, void* userData,
                 HttpFinishFn onFinished = nullptr);
// A form POST of the body text.
int32_t Http_Post(const char* url, const char* body, RequestCompleteFn onComplete, RequestCleanupFn onCleanup,
                  void* userData);
// A request with any method and header text; body null sends none, bodyLength < 0 reads
// body as NUL-terminated text, otherwise that many bytes. noCookies keeps stored cookies out.
int32_t Http_Request(const char* url, const char* method, const char* headers, const void* body,
                     RequestCompleteFn onComplete, RequestCleanupFn onCleanup, void* userData,
                     int32_t bodyLength, bool noCookies);
// The id the next record of the list will take.
int32_t HttpRequestCounter();

// ---- Workers --------------------------------------------------------------------------

// The worker body of a request (its own thread): runs the transfer and records the outcome.
void Http_RunWorker(HTTP_REQ_CONTEXT_WIN32* record);
// Takes the response's status and headers into the record (worker thread): the header map
// filled, state Receiving, the data block sized to an announced length. False refuses it.
bool Http_ReadResponse(HTTP_REQ_CONTEXT_WIN32* record, int32_t status, const std::string& rawHeaders,
                       int64_t contentLength);
// Appends body bytes to the data block, growing it by half while they do not fit (worker
// thread). False (nothing added) when memory runs out or the response limit is passed.
bool Http_AppendBody(HTTP_REQ_CONTEXT_WIN32* record, const unsigned char* bytes, size_t length);
// Main thread, before each dispatch: requests whose worker ended become complete, and for
// each freed worker the longest-waiting request starts.
void Http_PollThreads();

// ---- Errors and settings ---------------------------------------------------------------

// Sets the record's error text (first failure kept) to "operation: text\n".
void HttpRequest_FormatError(HTTP_REQ_CONTEXT_WIN32* record, const char* operation, const std::string& text);
// Writes "operation: text\n" to the debug console.
void Http_LogError(const char* operation, const std::string& text);
// The HTTP in-use flag: once set, finished requests with an error log "HttpError:%s\n".
void Http_SetInUse();
bool Http_IsInUse();
// The largest response (and download) kept, in bytes; a larger one fails its request.
void Http_SetResponseLimit(int64_t bytes);
int64_t Http_GetResponseLimit();

// Running workers and waiting requests (tests and diagnostics).
int32_t Http_RunningCount();
int32_t Http_WaitingCount();
// Stops every transfer, joins every worker, and removes every HTTP record not yet dispatched
// from the request list after running its cleanup (no events follow). Call it before the
// request list is forgotten at shutdown, on the main thread, holding no lock.
void Http_Shutdown();
