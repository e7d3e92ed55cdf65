// One HTTP or HTTPS transfer, run to its end on the calling thread (an HTTP worker). The
// only code that talks to the HTTP library: user agent "Kilnworks HTTP", peer and host
// verification on, only http and https (redirects included), no caches, header lines with
// CR or LF refused, response headers and bodies capped, cancellation polled while it runs.
//
// Nothing here is tied to the request list: the caller hands a request description and a
// sink, and reads the outcome.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/http_text.h"

// What to send.
struct HostHttpRequest {
    std::string url;
    std::string method = "GET";            // an HTTP token ("GET", "POST", "PUT", ...)
    std::vector<std::string> headerLines;  // "Name: value", without line ends
    std::vector<unsigned char> body;       // sent when hasBody
    bool hasBody = false;
    bool noCookies = false;                     // keep the shared cookie store out of this transfer
    int64_t maxResponseBytes = 1 << 20;         // a larger body ends the transfer as failed
    int64_t maxHeaderBytes = 256 * 1024;        // the same for the final response's header block
    const std::atomic<bool>* cancel = nullptr;  // set by another thread: the transfer stops
};

// Where the response goes, on the transfer's thread.
class HostHttpSink {
public:
    virtual ~HostHttpSink() = default;
    // The final response's status, its raw header block (lines ending in CR LF, status line
    // first) and its announced length (-1 when none). Called once, before any body byte, and
    // only when a response arrived. False stops the transfer.
    virtual bool OnHeaders(int32_t status, const std::string& rawHeaders, int64_t contentLength) = 0;
    // A piece of the body. False stops the transfer.
    virtual bool OnBody(const unsigned char* bytes, size_t length) = 0;
};

// Where a failed transfer stopped.
enum class HostHttpStage { None, Url, Connect, Send, Read };

struct HostHttpOutcome {
    HostHttpStage failedAt = HostHttpStage::None;  // None: the transfer completed
    std::string error;                             // what went wrong, one line, no line end
};

// Runs the transfer to its end (or its failure) and reports how it went.
HostHttpOutcome Host_HttpPerform(const HostHttpRequest& request, HostHttpSink* sink);
// Releases the shared cookie store (shutdown, after every transfer has ended).
void Host_HttpShutdown();
