/*
 * Runs one blocking libcurl transfer per call and feeds the response to the caller's sink.
 * Host_HttpPerform checks the request, builds the header list and address, and hands a stack-held
 * Transfer to the callbacks, which collect header lines, pass on body pieces, enforce the size
 * limits and poll for cancellation. The headers reach the sink just before the first body piece,
 * or after the transfer when there was no body. A callback that stops the transfer leaves its
 * reason in the Transfer, and that text wins over libcurl's own error. Transfers share only the
 * cookie store, which lives until Host_HttpShutdown.
 */
#include "host/http_client.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr const char* kUserAgent = "Kilnworks HTTP";
// In bytes, 32 KiB. These constants are long because curl_easy_setopt is variadic and reads such
// options as long; passing an int there would be undefined.
constexpr long kReadChunk = 0x8000;
constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than one byte a second for this long is given up.
constexpr long kStallSeconds = 120;
// One redirect more ends the transfer with CURLE_TOO_MANY_REDIRECTS, which StageOf reports as
// Send.
constexpr long kMaxRedirects = 10;

// The cookie store shared by every transfer that does not opt out, as a browser-like client
// keeps cookies between requests. The library asks for locks per kind of shared data.
std::mutex g_initMutex;
// Stays true after a shutdown, which frees only the cookie store. When the global set-up fails it
// stays false, and the next transfer tries again.
bool g_globalReady = false;
// Null before the first transfer, after a shutdown and when it could not be made. Transfers then
// run without the cookie engine.
CURLSH* g_share = nullptr;
std::array<std::mutex, CURL_LOCK_DATA_LAST> g_shareLocks;

// Called by libcurl around each access to shared data, possibly from several worker threads. The
// access kind is ignored, so readers exclude each other too. ShareUnlock must pick the mutex by
// the same formula.
void ShareLock(CURL*, curl_lock_data data, curl_lock_access, void*) {
    g_shareLocks[static_cast<size_t>(data) % g_shareLocks.size()].lock();
}

void ShareUnlock(CURL*, curl_lock_data data, void*) {
    g_shareLocks[static_cast<size_t>(data) % g_shareLocks.size()].unlock();
}

// The library's global set-up (once) and the cookie store (again after a shutdown).
void InitOnce() {
    // Held for the whole set-up, so two workers starting together make one store between them.
    std::lock_guard<std::mutex> hold(g_initMutex);
    if (!g_globalReady) g_globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (g_share != nullptr) return;
    g_share = curl_share_init();
    if (g_share == nullptr) return;
    // The lock functions are installed before the store is handed to any transfer, because
    // transfers on other threads use it at the same time.
    curl_share_setopt(g_share, CURLSHOPT_LOCKFUNC, ShareLock);
    curl_share_setopt(g_share, CURLSHOPT_UNLOCKFUNC, ShareUnlock);
    curl_share_setopt(g_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The address as it is requested: TLS whenever the port is 443, and a password written in
// the address never used. Null when the address cannot be read.
std::unique_ptr<CURLU, UrlDeleter> PrepareUrl(const std::string& text) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // With flags 0 the text must carry a scheme that libcurl supports: a bare "host/path" is
    // refused, not completed by a guess.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    char* port = nullptr;
    // Succeeds only when the address names a port, because flags 0 ask for no default. So http
    // with ":443" turns into https, while http without a port keeps its scheme.
    if (curl_url_get(url.get(), CURLUPART_PORT, &port, 0) == CURLUE_OK) {
        if (std::strcmp(port, "443") == 0) curl_url_set(url.get(), CURLUPART_SCHEME, "https", 0);
        curl_free(port);
    }
    // Removes the password alone; a user name in the address stays.
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    return url;
}

// The state of one transfer, seen by the library's callbacks.
struct Transfer {
    const HostHttpRequest* request = nullptr;
    HostHttpSink* sink = nullptr;
    CURL* easy = nullptr;
    std::string headerBlock;  // the latest response's header lines
    bool headersDelivered = false;
    int64_t bodyBytes = 0;
    std::string stopReason;  // why a callback stopped the transfer
};

bool EqualsNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The casts matter: tolower is undefined for a negative char, which bytes above 127 are
        // where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Hands the final response's headers to the sink once; false when it stops the transfer.
bool DeliverHeaders(Transfer* t) {
    if (t->headersDelivered) return true;
    // Set before the checks, so the sink is asked at most once even when it refuses. A later call
    // returns true, and the refusal is then known from stopReason.
    t->headersDelivered = true;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    // libcurl gives -1 when the response announces no length. That passes the limit test below and
    // goes to the sink unchanged.
    if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    // Refuses on the announced length, before the sink hears of the response. A body without a
    // length is caught piece by piece in OnBodyBytes.
    if (length > t->request->maxResponseBytes) {
        t->stopReason = "response of " + std::to_string(length) + " bytes is over the limit of " +
                        std::to_string(t->request->maxResponseBytes);
        return false;
    }
    if (!t->sink->OnHeaders(static_cast<int32_t>(status), t->headerBlock, static_cast<int64_t>(length))) {
        t->stopReason = "response refused";
        return false;
    }
    return true;
}

// libcurl calls this once per header line. Returning anything but the full length, here 0, makes
// it abort the transfer.
size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // A new status line starts the block of another response (interim, redirect, final).
    if (length >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) t->headerBlock.clear();
    // Counts only the latest block, since a new status line empties it: after a redirect, the
    // headers of the 302 do not use up the allowance of the 200.
    if (t->headerBlock.size() + length > static_cast<size_t>(t->request->maxHeaderBytes)) {
        t->stopReason =
            "response headers over the limit of " + std::to_string(t->request->maxHeaderBytes) + " bytes";
        return 0;
    }
    t->headerBlock.append(bytes, length);
    return length;
}

size_t OnBodyBytes(char* bytes, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // The first body piece proves the header block is complete, so the headers go out here, ahead
    // of any body byte.
    if (!DeliverHeaders(t)) return 0;
    // A piece that would cross the limit is dropped whole. With a limit of 100 and 90 bytes
    // received, a piece of 20 ends the transfer and the sink has seen 90.
    if (t->bodyBytes + static_cast<int64_t>(length) > t->request->maxResponseBytes) {
        t->stopReason =
            "response over the limit of " + std::to_string(t->request->maxResponseBytes) + " bytes";
        return 0;
    }
    t->bodyBytes += static_cast<int64_t>(length);
    if (!t->sink->OnBody(reinterpret_cast<const unsigned char*>(bytes), length)) {
        t->stopReason = "response refused";
        return 0;
    }
    return length;
}

// libcurl calls this regularly, also while no data moves, so a cancel is noticed during a stall. A
// non-zero result aborts with CURLE_ABORTED_BY_CALLBACK, which StageOf reports as Read.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<const Transfer*>(user);
    const std::atomic<bool>* cancel = t->request->cancel;
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

// The header list to send, or false (with the reason) when a line is unsafe. The library
// writes Content-Length itself from the body it really sends, so a caller's own line, which
// could disagree with the body, is left out.
bool BuildHeaderList(const HostHttpRequest& request, curl_slist** list, std::string* reason) {
    for (const std::string& line : request.headerLines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || !Host_HttpIsSafeHeaderText(line)) {
            *reason = "header line refused: a name and value without CR, LF or NUL are needed";
            return false;
        }
        // Blanks before the colon are trimmed for the comparison, so "Content-Length : 5" is
        // recognised and left out as well.
        std::string name = line.substr(0, colon);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (EqualsNoCase(name, "Content-Length")) continue;
        // The append copies the line and returns the list's head, or null on failure with the old
        // list intact. Hence the result is checked before *list is replaced.
        curl_slist* grown = curl_slist_append(*list, line.c_str());
        if (grown == nullptr) return false;
        *list = grown;
    }
    // A name with nothing after the colon tells libcurl to leave out the header it would otherwise
    // add itself.
    curl_slist* grown = curl_slist_append(*list, "Expect:");  // no 100-continue round trip
    if (grown != nullptr) *list = grown;
    return true;
}

void SetMethodAndBody(CURL* easy, const HostHttpRequest& request) {
    const std::string& method = request.method;
    if (request.hasBody) {
        // The size is given explicitly, so a body may contain zero bytes. libcurl does not copy
        // POSTFIELDS: request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
        // POSTFIELDS already makes the request a POST; any other method only replaces the word on
        // the request line and keeps the body.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        return;
    }
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells libcurl to expect no body. Changing just the method word to HEAD would leave it
        // waiting for the announced bytes.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        // A POST without a body is sent with an explicit length of 0. With no fields set, libcurl
        // would try to read a body through its read callback.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

// libcurl keeps the pointers given here, so url, headers, errorBuffer and t must live until the
// transfer is over.
void SetOptions(CURL* easy, Transfer* t, CURLU* url, curl_slist* headers, char* errorBuffer) {
    const HostHttpRequest& request = *t->request;
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which act on the whole process and do not
    // suit worker threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReadChunk);
    // Lets libcurl itself stop on an announced length over the limit. OnBodyBytes still counts
    // what really arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    // Progress reports are off by default; without this line OnProgress would never run and a
    // cancel would go unnoticed.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!request.noCookies && g_share != nullptr) {
        curl_easy_setopt(easy, CURLOPT_SHARE, g_share);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
    }
    SetMethodAndBody(easy, request);
}

// Codes not listed count as Read, among them timeouts, which libcurl reports with one code whether
// it was connecting or reading.
HostHttpStage StageOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HostHttpStage::Url;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return HostHttpStage::Connect;
        case CURLE_SEND_ERROR:
        case CURLE_TOO_MANY_REDIRECTS:
            return HostHttpStage::Send;
        default:
            return HostHttpStage::Read;
    }
}

HostHttpOutcome Failed(HostHttpStage stage, std::string text) {
    HostHttpOutcome outcome;
    outcome.failedAt = stage;
    outcome.error = std::move(text);
    return outcome;
}

}  // namespace

HostHttpOutcome Host_HttpPerform(const HostHttpRequest& request, HostHttpSink* sink) {
    InitOnce();
    if (!Host_HttpIsMethodToken(request.method)) return Failed(HostHttpStage::Url, "method refused");
    curl_slist* rawHeaders = nullptr;
    std::string reason;
    const bool headersOk = BuildHeaderList(request, &rawHeaders, &reason);
    // Takes ownership before headersOk is looked at, so a half-built list is freed on the early
    // return too.
    std::unique_ptr<curl_slist, ListDeleter> headers(rawHeaders);
    if (!headersOk) return Failed(HostHttpStage::Send, reason.empty() ? "out of memory" : reason);
    std::unique_ptr<CURLU, UrlDeleter> url = PrepareUrl(request.url);
    if (!url) return Failed(HostHttpStage::Url, "the address cannot be read");
    // Declared after headers and url, so it is destroyed before them and never refers to freed
    // ones.
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return Failed(HostHttpStage::Connect, "cannot make a transfer");

    Transfer transfer;
    transfer.request = &request;
    transfer.sink = sink;
    transfer.easy = easy.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetOptions(easy.get(), &transfer, url.get(), headers.get(), errorBuffer);
    const CURLcode code = curl_easy_perform(easy.get());
    // A response without a body (204, HEAD, a bodiless error), or one cut off before its
    // body, still delivers its headers.
    long status = 0;
    // A status of 0 means that no response arrived, and the sink's OnHeaders is then not called.
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    const bool delivered = status == 0 || DeliverHeaders(&transfer);
    // The transfer itself succeeded, but the headers were first delivered just now and refused, so
    // it still counts as failed.
    if (code == CURLE_OK && !delivered) return Failed(HostHttpStage::Read, transfer.stopReason);
    if (code == CURLE_OK) return {};
    // A callback's stop reaches here as a general write error; its own reason says more.
    if (!transfer.stopReason.empty()) return Failed(HostHttpStage::Read, transfer.stopReason);
    if (code == CURLE_FILESIZE_EXCEEDED)
        return Failed(HostHttpStage::Read,
                      "response over the limit of " + std::to_string(request.maxResponseBytes) + " bytes");
    // The buffer starts zeroed, so an empty one means libcurl had no details and its generic text
    // for the code is used.
    std::string text = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return Failed(StageOf(code), text);
}

// Safe to repeat, as a null store returns at once. A later transfer gets a new, empty store
// through InitOnce.
void Host_HttpShutdown() {
    std::lock_guard<std::mutex> hold(g_initMutex);
    if (g_share == nullptr) return;
    curl_share_cleanup(g_share);
    g_share = nullptr;
}
