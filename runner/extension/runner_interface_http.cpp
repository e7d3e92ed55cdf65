#include "extension/runner_interface_http.h"

#include <mutex>
#include <unordered_map>

#include "networking/async_event.h"
#include "networking/http_request.h"

namespace {

struct LibraryHandlers {
    RunnerHttpResponse response = nullptr;
    RunnerHttpCleanup cleanup = nullptr;
};

// The handlers of each library request, by request id; the HTTP layer calls the
// trampolines below from the main thread's dispatch and its own shutdown.
std::mutex g_lock;
std::unordered_map<int32_t, LibraryHandlers>& Pending() {
    static std::unordered_map<int32_t, LibraryHandlers> pending;
    return pending;
}

LibraryHandlers Find(int32_t id) {
    std::lock_guard<std::mutex> hold(g_lock);
    const auto it = Pending().find(id);
    return it != Pending().end() ? it->second : LibraryHandlers{};
}

int32_t Respond(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    const LibraryHandlers handlers = Find(record->id);
    if (handlers.response == nullptr) return 0;
    return handlers.response(record, userData, map);
}

void CleanUp(HTTP_REQ_CONTEXT* record) {
    LibraryHandlers handlers;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const auto it = Pending().find(record->id);
        if (it == Pending().end()) return;
        handlers = it->second;
        Pending().erase(it);
    }
    if (handlers.cleanup != nullptr) handlers.cleanup(record);
}

// Records the handlers under the id the next request takes, starts it, and forgets them
// again when it could not start (its clean-up has run then). A record made by another
// thread in between takes that id: the handlers then move to the id the request got.
template <typename Start>
void Launch(RunnerHttpResponse response, RunnerHttpCleanup cleanup, Start start) {
    if (response == nullptr) return;
    std::unique_lock<std::mutex> hold(g_lock);
    const int32_t expected = HttpRequestCounter();
    Pending()[expected] = {response, cleanup};
    hold.unlock();
    const int32_t id = start();
    hold.lock();
    if (id == expected) return;
    const auto it = Pending().find(expected);
    if (it == Pending().end()) return;
    if (id >= 0) Pending()[id] = it->second;
    Pending().erase(it);
}

}  // namespace

void RunnerInterface_HttpGet(const char* url, int32_t, RunnerHttpResponse response, RunnerHttpCleanup cleanup,
                             void* userData) {
    Launch(response, cleanup, [&] { return Http_Get(url, Respond, CleanUp, userData); });
}

void RunnerInterface_HttpPostString(const char* url, const char* text, RunnerHttpResponse response,
                                    RunnerHttpCleanup cleanup, void* userData) {
    Launch(response, cleanup, [&] { return Http_Post(url, text, Respond, CleanUp, userData); });
}

void RunnerInterface_HttpRequest(const char* url, const char* method, const char* headers, const char* body,
                                 RunnerHttpResponse response, RunnerHttpCleanup cleanup, void* userData,
                                 int32_t value) {
    Launch(response, cleanup, [&] {
        return Http_Request(url, method, headers, body, Respond, CleanUp, userData, value, false);
    });
}

int32_t RunnerInterface_HttpPendingCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<int32_t>(Pending().size());
}
