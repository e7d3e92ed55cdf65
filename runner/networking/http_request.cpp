/*
 * Makes a record for each HTTP request on the main thread, then runs its transfer and gathers the
 * response on a worker thread. The starting functions fill the record and pass it to
 * HttpPool_Launch; Http_RunWorker later describes it to Host_HttpPerform, and RecordSink carries
 * the headers to Http_ReadResponse and the body bytes to Http_AppendBody. The record's data block
 * holds the request body first and the response afterwards, so the body is copied out before the
 * transfer begins. Setting workerDone is the worker's last act, and Http_PollThreads joins the
 * thread after seeing it.
 */
#include "networking/http_request.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "code/console.h"
#include "host/http_client.h"
#include "networking/http_headers.h"
#include "networking/http_pool.h"
#include "platform/memory_manager.h"

namespace {

const char* const kTagHttp = "Files/Networking/Http";
// Room for "operation: text\n" and its terminator, as the error block holds.
constexpr size_t kErrorTextSize = 512;
// 256 MiB: far beyond what a game fetches, far below what the 32-bit sizes can hold.
constexpr int64_t kDefaultResponseLimit = int64_t{256} << 20;

std::atomic<bool> g_inUse{false};
std::atomic<int64_t> g_responseLimit{kDefaultResponseLimit};

// Gives the record's data block exactly newCapacity bytes, keeping what it holds.
bool ResizeData(HTTP_REQ_CONTEXT_WIN32* record, int64_t newCapacity) {
    // The record keeps sizes as int32_t, so anything outside 1 to INT32_MAX is turned down before
    // the casts below.
    if (newCapacity <= 0 || newCapacity > INT32_MAX) return false;
    void* grown =
        record->data != nullptr
            ? MemoryManager::Realloc(record->data, static_cast<size_t>(newCapacity), kTagHttp, __LINE__)
            : MemoryManager::Alloc(static_cast<size_t>(newCapacity), kTagHttp, __LINE__, false);
    // data and capacity change together and only on success, so capacity does not claim room that
    // was not obtained.
    if (grown == nullptr) return false;
    record->data = static_cast<unsigned char*>(grown);
    record->capacity = static_cast<int32_t>(newCapacity);
    return true;
}

// Keeps a request body at the start of data: a block of exactly its length when it does not
// fit the initial one.
void StoreBody(HTTP_REQ_CONTEXT_WIN32* record, const void* body, int64_t length) {
    if (length <= 0 || body == nullptr) {
        record->bodyLength = 0;
        return;
    }
    if (length > record->capacity) {
        // Nothing in the old block is worth keeping, so it is freed first and ResizeData allocates
        // afresh instead of carrying bytes over. If that fails, data is null and capacity 0, a
        // state from which Http_AppendBody can still allocate.
        MemoryManager::Free(record->data);
        record->data = nullptr;
        record->capacity = 0;
        if (!ResizeData(record, length)) {
            record->bodyLength = 0;
            return;
        }
    }
    std::memcpy(record->data, body, static_cast<size_t>(length));
    record->bodyLength = static_cast<int32_t>(length);
}

// The operation named in an error text, by where the transfer stopped.
const char* OperationOf(HostHttpStage stage) {
    switch (stage) {
        case HostHttpStage::Url:
            return "InternetCanonicalizeUrl";
        case HostHttpStage::Connect:
            return "InternetConnect";
        case HostHttpStage::Send:
            return "HttpSendRequest";
        // Any stage but the three above is named as reading; Http_RunWorker does not ask for None.
        default:
            return "InternetReadFile";
    }
}

// The response of one transfer goes into its record.
class RecordSink final : public HostHttpSink {
public:
    explicit RecordSink(HTTP_REQ_CONTEXT_WIN32* record) : record_(record) {}
    bool OnHeaders(int32_t status, const std::string& rawHeaders, int64_t contentLength) override {
        return Http_ReadResponse(record_, status, rawHeaders, contentLength);
    }
    bool OnBody(const unsigned char* bytes, size_t length) override {
        return Http_AppendBody(record_, bytes, length);
    }

private:
    // Borrowed: the sink lives on the stack of the Http_RunWorker call that was given the record.
    HTTP_REQ_CONTEXT_WIN32* record_;
};

// The header text's lines, without their line ends.
void SplitHeaderLines(const std::string& text, std::vector<std::string>* lines) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A last line without a line end still counts. For "A: 1\r\nB: 2" the first line ends at
        // 4, the second runs from 6 to 10, and start becomes 12, which ends the loop.
        if (end == std::string::npos) end = text.size();
        if (end > start) lines->push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// The request as the transfer sees it, with the state the opened request takes.
HostHttpRequest Describe(HTTP_REQ_CONTEXT_WIN32* record) {
    HostHttpRequest request;
    request.url = record->url != nullptr ? record->url : "";
    request.maxResponseBytes = Http_GetResponseLimit();
    // A pointer rather than a copy, because Http_Shutdown sets the flag while the transfer is
    // already running.
    request.cancel = &record->cancel;
    const unsigned char* body = record->data;
    // The cast relies on kind: HTTP_REQ_CONTEXT_FULL's constructor is what passes Request, and &&
    // tests kind first. A Post counts as having a body even when that body is empty.
    const bool withBody =
        record->kind == HttpWorkerKind::Post ||
        (record->kind == HttpWorkerKind::Request && static_cast<HTTP_REQ_CONTEXT_FULL*>(record)->hasBody);
    // The body travels in its own copy: the response may grow data while it is sent.
    if (withBody) {
        request.hasBody = true;
        if (body != nullptr && record->bodyLength > 0) request.body.assign(body, body + record->bodyLength);
    }
    if (record->kind == HttpWorkerKind::Get) {
        request.method = "GET";
        record->state = REQUEST_OPENED;
    } else if (record->kind == HttpWorkerKind::Post) {
        request.method = "POST";
        request.headerLines.push_back("Content-Type: application/x-www-form-urlencoded");
        record->state = REQUEST_OPENED;
    } else {
        auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(record);
        request.method = full->method;
        request.noCookies = full->noCookies;
        SplitHeaderLines(full->headers, &request.headerLines);
        // Both comparisons are exact, case included. Another method, such as PUT, leaves the state
        // alone until Http_ReadResponse sets REQUEST_RECEIVING.
        if (full->method == "POST") record->state = REQUEST_OPENED_POST;
        if (full->method == "GET") record->state = REQUEST_OPENED;
    }
    return request;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* urlText, HttpWorkerKind workerKind,
                                               RequestCompleteFn complete, RequestCleanupFn cleanup,
                                               void* user)
    : HTTP_REQ_CONTEXT(urlText, HTTP_INITIAL_CAPACITY, complete, cleanup, user, false), kind(workerKind) {
    // From here until the destructor runs, Http_Shutdown can find the record, whether it is
    // waiting, running or finished.
    HttpPool_Register(this);
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
    HttpPool_Unregister(this);
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* urlText, RequestCompleteFn complete,
                                             RequestCleanupFn cleanup, void* user)
    : HTTP_REQ_CONTEXT_WIN32(urlText, HttpWorkerKind::Request, complete, cleanup, user) {}

int32_t Http_Get(const char* url, RequestCompleteFn onComplete, RequestCleanupFn onCleanup, void* userData,
                 HttpFinishFn onFinished) {
    // This poll joins finished workers and starts waiting requests, so it is set before anything
    // is launched.
    AsyncEvent_SetPollThreads(Http_PollThreads);
    // The list owns the record from here on.
    auto* record = new HTTP_REQ_CONTEXT_WIN32(url, HttpWorkerKind::Get, onComplete, onCleanup, userData);
    record->onFinished = onFinished;
    // Copied before the launch, since HttpPool_Launch removes the record when no thread can be
    // made.
    const int32_t id = record->id;
    return HttpPool_Launch(record, REQUEST_WAIT_GET) ? id : -1;
}

int32_t Http_Post(const char* url, const char* body, RequestCompleteFn onComplete, RequestCleanupFn onCleanup,
                  void* userData) {
    AsyncEvent_SetPollThreads(Http_PollThreads);
    auto* record = new HTTP_REQ_CONTEXT_WIN32(url, HttpWorkerKind::Post, onComplete, onCleanup, userData);
    const int32_t id = record->id;
    // The body must be in place before the launch, as the worker may start reading the record at
    // once and takes no lock.
    StoreBody(record, body, body != nullptr ? static_cast<int64_t>(std::strlen(body)) : 0);
    return HttpPool_Launch(record, REQUEST_WAIT_POST) ? id : -1;
}

int32_t Http_Request(const char* url, const char* method, const char* headers, const void* body,
                     RequestCompleteFn onComplete, RequestCleanupFn onCleanup, void* userData,
                     int32_t bodyLength, bool noCookies) {
    AsyncEvent_SetPollThreads(Http_PollThreads);
    auto* record = new HTTP_REQ_CONTEXT_FULL(url, onComplete, onCleanup, userData);
    const int32_t id = record->id;
    if (body != nullptr) {
        const int64_t length =
            bodyLength < 0 ? static_cast<int64_t>(std::strlen(static_cast<const char*>(body))) : bodyLength;
        StoreBody(record, body, length);
        // Set for a length of 0 too, which tells an empty body from no body at all.
        record->hasBody = true;
    }
    record->method = method != nullptr ? method : "GET";
    record->headers = headers != nullptr ? headers : "";
    record->noCookies = noCookies;
    return HttpPool_Launch(record, REQUEST_WAIT_REQUEST) ? id : -1;
}

int32_t HttpRequestCounter() {
    return HttpRequest_PeekNextId();
}

void Http_RunWorker(HTTP_REQ_CONTEXT_WIN32* record) {
    // Built on the worker thread; from here on the transfer uses this copy of the body and header
    // lines.
    const HostHttpRequest request = Describe(record);
    RecordSink sink(record);
    const HostHttpOutcome outcome = Host_HttpPerform(request, &sink);
    if (outcome.failedAt != HostHttpStage::None) {
        HttpRequest_FormatError(record, OperationOf(outcome.failedAt), outcome.error);
        record->transferFailed = true;
    }
    // The release store pairs with the acquire load in Http_PollThreads, so the main thread sees
    // every field written above once it reads true. Any new field the worker sets has to be
    // written before this line.
    record->workerDone.store(true, std::memory_order_release);
}

bool Http_ReadResponse(HTTP_REQ_CONTEXT_WIN32* record, int32_t status, const std::string& rawHeaders,
                       int64_t contentLength) {
    record->httpStatus = status;
    HttpHeaders_ParseToMap(rawHeaders.data(), rawHeaders.size(), record->headerMap);
    record->state = REQUEST_RECEIVING;
    // With no announced length the block keeps its size and Http_AppendBody grows it as bytes
    // arrive.
    if (contentLength < 0) return true;
    if (contentLength > Http_GetResponseLimit()) return false;
    record->contentLength = static_cast<int32_t>(contentLength);
    // Growing once here spares repeated steps later: an announced 200000 exceeds the initial
    // 131072, so the block becomes 200001 bytes. The extra byte cannot overflow, because the limit
    // checked above is at most INT32_MAX - 1.
    if (record->capacity < contentLength) return ResizeData(record, contentLength + 1);
    return true;
}

bool Http_AppendBody(HTTP_REQ_CONTEXT_WIN32* record, const unsigned char* bytes, size_t length) {
    const int64_t received = record->received;
    const int64_t needed = received + static_cast<int64_t>(length);
    // Checked against the running total, so a response that announced no length, or too small a
    // one, is still held to the limit.
    if (needed > Http_GetResponseLimit() || needed > INT32_MAX) return false;
    if (needed > record->capacity) {
        // The floor of 2 keeps the loop moving, since 1 * 3 / 2 is 1 again in whole numbers. From
        // 131072, a need of 200000 takes two steps: 196608, then 294912.
        int64_t capacity = std::max<int64_t>(record->capacity, 2);
        while (capacity < needed) capacity = capacity * 3 / 2;
        // Capping at INT32_MAX still leaves enough room, as needed was checked against it above.
        if (!ResizeData(record, std::min<int64_t>(capacity, INT32_MAX))) return false;
    }
    // Writing starts at received, not after the request body, so response bytes may overwrite that
    // body. An empty piece skips the copy, where either pointer could be null.
    if (length > 0) std::memcpy(record->data + received, bytes, length);
    record->received = static_cast<int32_t>(needed);
    return true;
}

void HttpRequest_FormatError(HTTP_REQ_CONTEXT_WIN32* record, const char* operation, const std::string& text) {
    if (!record->errorText.empty()) return;
    std::string message = std::string(operation) + ": " + text + "\n";
    // Cuts to 511 characters; a message that long loses its closing newline with the tail.
    if (message.size() >= kErrorTextSize) message.resize(kErrorTextSize - 1);
    record->errorText = message;
}

void Http_LogError(const char* operation, const std::string& text) {
    DebugConsole_Printf("%s: %s\n", operation, text.c_str());
}

void Http_SetInUse() {
    g_inUse = true;
}

bool Http_IsInUse() {
    return g_inUse;
}

void Http_SetResponseLimit(int64_t bytes) {
    // A negative limit becomes 0. The top is one below INT32_MAX so that Http_ReadResponse can ask
    // for one byte more than the announced length.
    g_responseLimit = std::clamp<int64_t>(bytes, 0, INT32_MAX - 1);
}

int64_t Http_GetResponseLimit() {
    return g_responseLimit;
}
