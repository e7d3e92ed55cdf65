/*
 * Runs the client end of a WebSocket connection over a non-blocking socket, with TLS when the URL
 * asks for it. Creation starts the TCP connect; after that the connection moves only when its
 * owner polls, waits or receives, as each of these advances the phases as far as possible.
 * Outgoing bytes, the upgrade request included, pass through one outbox that is flushed when the
 * socket accepts data. Incoming bytes are first collected as the upgrade response, then go through
 * the frame reader into an inbox of whole messages. A failure before the connection opens ends in
 * the Failed phase, while a later loss only sets the closed flag.
 */
#include "networking/websocket_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "code/console.h"
#include "host/socket.h"
#include "host/tls.h"
#include "networking/network_handshake.h"
#include "networking/socket_connect.h"
#include "networking/websocket_frame.h"
#include "platform/timing.h"
#include "support/base64.h"

namespace {

// A function-local static is built on first use, so the path can be set from other start-up code
// whatever the order of initialisation.
std::string& TrustFile() {
    static std::string file;
    return file;
}

// The most bytes of an upgrade response we read before giving up on it.
constexpr size_t kMaxResponseHeader = 16384;
constexpr size_t kReadChunk = 65536;

// The phases run in this order, with Tls skipped for plain connections. Failed is final. A
// connection lost after opening stays in Open and is marked by closed_ instead.
enum class Phase { Connecting, Tls, Upgrading, Open, Failed };

struct Message {
    std::vector<uint8_t> bytes;
    bool isText = false;
};

// HTTP header names ignore case, and the colon must follow the name directly, so
// "sec-websocket-accept: x" matches. The casts keep bytes above 127 from reaching tolower as
// negative values, which is undefined.
bool HeaderNameIs(const std::string& line, const char* name) {
    const size_t n = std::strlen(name);
    if (line.size() <= n || line[n] != ':') return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string Trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

class StreamWebSocketClient final : public WebSocketClient {
public:
    // A null protocol leaves the protocol header out, while any string given, even an empty one,
    // sends it; hasProtocol_ keeps the two apart. Start runs in the body, once all members are
    // set, and its failure shows as 2 from the first PollConnect.
    StreamWebSocketClient(int32_t socketId, const WebSocketUrl& url, const std::string* protocol)
        : socketId_(socketId),
          url_(url),
          protocol_(protocol != nullptr ? *protocol : std::string()),
          hasProtocol_(protocol != nullptr),
          random_(std::random_device{}()) {
        Start();
    }

    // TLS goes first because it works on top of the socket. For a plain connection tls_ is still
    // null here, and after an early failure socket_ may be invalid.
    ~StreamWebSocketClient() override {
        HostTls_Free(tls_);
        HostSocket_Close(socket_);
    }

    // Gives 0 while under way, 1 once opened and 2 on failure. It stays 1 after an open connection
    // is lost, so callers have to ask IsClosed as well.
    int32_t PollConnect() override {
        Advance();
        return phase_ == Phase::Open ? 1 : phase_ == Phase::Failed ? 2 : 0;
    }

    // Blocks until the connection opens, fails or runs out of time, when it returns 0. A negative
    // time waits without limit, and 0 makes a single attempt.
    int32_t WaitConnected(int32_t milliseconds) override {
        // Timing_Time counts microseconds, so 3,000 ms becomes 3,000,000. Converting back drops
        // fractions, so with 999 microseconds left the wait is already over.
        const int64_t deadline = Timing_Time() + int64_t{milliseconds} * 1000;
        for (;;) {
            const int32_t r = PollConnect();
            if (r != 0) return r;
            const int64_t left = (deadline - Timing_Time()) / 1000;
            if (milliseconds >= 0 && left <= 0) return 0;
            // A pending TCP connect reports its end by becoming writable; later phases mostly wait
            // for the other side. Each poll is cut to 50 ms, so the phases are advanced regularly
            // even if the awaited event never comes.
            const int want = phase_ == Phase::Connecting ? HOST_POLL_WRITE : HOST_POLL_READ;
            HostSocket_Poll(socket_, want,
                            milliseconds < 0 ? 50 : static_cast<int>(std::min<int64_t>(left, 50)));
        }
    }

    // True means that the frame was accepted, not that it has left: what the socket would not take
    // stays in the outbox for a later flush. closed_ is tested first because the phase is still
    // Open after a loss.
    bool Send(const uint8_t* data, size_t size, bool asText) override {
        if (closed_) {
            DebugConsole_Printf("Attempted to send packet on closed WebSocket\n");
            return false;
        }
        if (phase_ != Phase::Open) return false;
        QueueFrame(asText ? WS_OPCODE_TEXT : WS_OPCODE_BINARY, data, size);
        return Flush();
    }

    // Hands out one message at a time. The pointer leads into current_, so it is good only until
    // the next successful Receive. Messages that arrived before the connection was lost can still
    // be fetched afterwards.
    bool Receive(const uint8_t** data, size_t* size, bool* isText) override {
        Advance();
        if (inbox_.empty()) return false;
        current_ = std::move(inbox_.front());
        inbox_.pop_front();
        *data = current_.bytes.data();
        *size = current_.bytes.size();
        *isText = current_.isText;
        return true;
    }

    bool IsClosed() override { return closed_; }

private:
    // Leaves the phase at Connecting on success, since a non-blocking connect normally finishes
    // later. After a failure the destructor still closes any socket made here.
    void Start() {
        HostAddress address;
        if (!Network_ResolveAddress(url_.host.c_str(), &address)) return Fail("could not resolve the host");
        address.port = url_.port;
        socket_ = HostSocket_Create(true, address.family);
        if (socket_ == HOST_SOCKET_INVALID) return Fail("could not create a socket");
        HostSocket_SetNonBlocking(socket_, true);
        HostSocket_SetNoDelay(socket_, true);
        if (HostSocket_Connect(socket_, address) < 0) return Fail("connect failed");
    }

    void Fail(const char* why) {
        if (phase_ != Phase::Failed)
            DebugConsole_Printf("Socket(%d): WebSocket connection failed (%s)\n", socketId_, why);
        phase_ = Phase::Failed;
    }

    // Moves the connection on as far as it can go without waiting.
    void Advance() {
        // These are separate tests, not a chain of else, so a phase that finishes lets the next
        // begin in the same call. The upgrade request, for instance, is flushed in the call that
        // queued it.
        if (phase_ == Phase::Connecting) AdvanceConnect();
        if (phase_ == Phase::Tls) AdvanceTls();
        if (phase_ == Phase::Upgrading || phase_ == Phase::Open) {
            Flush();
            ReadAvailable();
        }
    }

    void AdvanceConnect() {
        const int bits = HostSocket_Poll(socket_, HOST_POLL_WRITE, 0);
        if (bits <= 0) return;
        // A refused connect also wakes the poll, so being writable does not prove success; the
        // socket's pending error decides.
        if (HostSocket_PendingError(socket_) != 0) return Fail("connect failed");
        if (url_.secure) {
            tls_ = HostTls_StartClient(socket_, url_.host.c_str(), true, caFile());
            if (tls_ == nullptr) return Fail("TLS could not start");
            phase_ = Phase::Tls;
            return;
        }
        BeginUpgrade();
    }

    void AdvanceTls() {
        const int r = HostTls_Handshake(tls_);
        if (r < 0) return Fail("TLS handshake failed");
        if (r == 1) BeginUpgrade();
    }

    // Looked up when TLS starts, so a path set while the TCP connect is still pending applies. The
    // pointer leads into the shared string and must not be kept across a change of it.
    static const char* caFile() { return TrustFile().empty() ? nullptr : TrustFile().c_str(); }

    void BeginUpgrade() {
        // The 16 random bytes become 24 base64 characters, which fit in key with their terminator.
        // The answer the server must give is worked out now from the same key, to be compared with
        // its response.
        uint8_t nonce[16];
        for (uint8_t& b : nonce) b = static_cast<uint8_t>(random_());
        char key[32] = {};
        base64_encode(nonce, sizeof nonce, key, sizeof key);
        expectedAccept_ = WebSocket_AcceptKey(key);
        std::string request = "GET " + url_.path + " HTTP/1.1\r\nHost: " + url_.host + ":" +
                              std::to_string(url_.port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                              "\r\nSec-WebSocket-Version: 13\r\n";
        if (hasProtocol_) request += "Sec-WebSocket-Protocol: " + protocol_ + "\r\n";
        request += "\r\n";
        outbox_.insert(outbox_.end(), request.begin(), request.end());
        phase_ = Phase::Upgrading;
    }

    // Checks the upgrade response once its header is complete; the rest are frames.
    void CheckUpgradeResponse() {
        // The response may come in pieces, so the whole of it is searched again after each read
        // until the blank line is found.
        const std::string text(response_.begin(), response_.end());
        const size_t end = text.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (text.size() > kMaxResponseHeader) Fail("upgrade response too long");
            return;
        }
        bool switching = text.compare(0, 12, "HTTP/1.1 101") == 0;
        bool accepted = false;
        // Skips the status line. For "HTTP/1.1 101 X", then "A: b", then the blank line, at is 16
        // and end is 20; the one header ends at 20, at becomes 22 and the loop stops. Finding the
        // blank line first guarantees that each search for a line end succeeds.
        size_t at = text.find("\r\n") + 2;
        while (at < end) {
            const size_t lineEnd = text.find("\r\n", at);
            const std::string line = text.substr(at, lineEnd - at);
            if (HeaderNameIs(line, "Sec-WebSocket-Accept"))
                accepted = Trim(line.substr(line.find(':') + 1)) == expectedAccept_;
            at = lineEnd + 2;
        }
        if (!switching || !accepted) return Fail("upgrade refused");
        // A server may send frames right behind its response, in the same read. They go to the
        // reader before response_ is cleared, and TakeFrames runs below because no further bytes
        // may come to trigger it.
        reader_.Feed(response_.data() + end + 4, response_.size() - end - 4);
        response_.clear();
        phase_ = Phase::Open;
        DebugConsole_Printf("Socket(%d): WebSocket connection established\n", socketId_);
        TakeFrames();
    }

    void ReadAvailable() {
        uint8_t chunk[kReadChunk];
        // Reads until the socket has no more. The condition is tested on each pass because
        // checking the response or taking a frame can end the connection inside the loop.
        while (phase_ != Phase::Failed && !closed_) {
            const int64_t n = ReadSome(chunk, sizeof chunk);
            if (n == HOST_TLS_AGAIN) break;
            // Zero is the orderly end of the stream and negative values are errors; both count as
            // a lost connection.
            if (n <= 0) {
                LoseConnection();
                break;
            }
            if (phase_ == Phase::Upgrading) {
                response_.insert(response_.end(), chunk, chunk + n);
                CheckUpgradeResponse();
            } else {
                reader_.Feed(chunk, static_cast<size_t>(n));
                TakeFrames();
            }
        }
    }

    // During the upgrade a loss is a failed connect. Afterwards it sets closed_ and leaves the
    // phase alone; the test of closed_ keeps a repeated call from logging twice.
    void LoseConnection() {
        if (phase_ == Phase::Upgrading) return Fail("connection closed during the upgrade");
        if (!closed_)
            DebugConsole_Printf("Socket(%d) - Lost connection to %s\n", socketId_, url_.host.c_str());
        closed_ = true;
    }

    void TakeFrames() {
        for (;;) {
            const WsFrame frame = reader_.Next();
            switch (frame.kind) {
                case WsFrameKind::NeedMore:
                    return;
                case WsFrameKind::Message:
                    // The copy lets the message wait in inbox_ while the reader goes on to further
                    // frames.
                    inbox_.push_back(
                        Message{std::vector<uint8_t>(frame.data, frame.data + frame.length), frame.isText});
                    break;
                case WsFrameKind::Ping:
                    QueueFrame(WS_OPCODE_PONG, frame.data, frame.length);
                    Flush();
                    break;
                case WsFrameKind::Close:
                    // Answers with an empty close frame, and flushes it before the connection is
                    // marked as lost, since no more reads or sends follow.
                    QueueFrame(WS_OPCODE_CLOSE, nullptr, 0);
                    Flush();
                    LoseConnection();
                    return;
                case WsFrameKind::Unknown:
                case WsFrameKind::Oversized:
                    DebugConsole_Printf("Socket(%d): malformed WebSocket frame from %s\n", socketId_,
                                        url_.host.c_str());
                    LoseConnection();
                    return;
            }
        }
    }

    // Only appends to the outbox, so the caller has to flush. Each frame gets a fresh random mask,
    // because the protocol requires client frames to be masked.
    void QueueFrame(uint8_t opcode, const uint8_t* data, size_t size) {
        uint8_t mask[4];
        for (uint8_t& b : mask) b = static_cast<uint8_t>(random_());
        const std::vector<uint8_t> frame = WebSocket_EncodeFrame(opcode, data, size, mask);
        outbox_.insert(outbox_.end(), frame.begin(), frame.end());
    }

    // Writes as much of the outbox as the socket takes; false when the connection failed.
    bool Flush() {
        while (!outbox_.empty()) {
            const int64_t n = WriteSome(outbox_.data(), outbox_.size());
            // A full socket is not a failure. The remainder keeps its order and goes out with the
            // next flush.
            if (n == HOST_TLS_AGAIN) return true;
            if (n < 0) {
                LoseConnection();
                return false;
            }
            // Drops only what was written: of 1,000 queued bytes with 600 taken, 400 stay at the
            // front.
            outbox_.erase(outbox_.begin(), outbox_.begin() + n);
        }
        return true;
    }

    // Translates plain socket errors into the TLS result codes, so the callers handle one set of
    // values for both kinds of connection. WriteSome does the same for sending.
    int64_t ReadSome(uint8_t* data, size_t capacity) {
        if (tls_ != nullptr) return HostTls_Receive(tls_, data, capacity);
        const int64_t n = HostSocket_Receive(socket_, data, capacity);
        if (n >= 0) return n;
        return HostSocket_ErrorKind(HostSocket_LastError()) == HostSocketError::WouldBlock ? HOST_TLS_AGAIN
                                                                                           : HOST_TLS_FAILED;
    }

    int64_t WriteSome(const uint8_t* data, size_t length) {
        if (tls_ != nullptr) return HostTls_Send(tls_, data, length);
        const int64_t n = HostSocket_Send(socket_, data, length);
        if (n >= 0) return n;
        return HostSocket_ErrorKind(HostSocket_LastError()) == HostSocketError::WouldBlock ? HOST_TLS_AGAIN
                                                                                           : HOST_TLS_FAILED;
    }

    int32_t socketId_;
    WebSocketUrl url_;
    std::string protocol_;
    bool hasProtocol_;
    std::mt19937 random_;
    HostSocket socket_ = HOST_SOCKET_INVALID;
    // Null for a plain connection, and that is how ReadSome and WriteSome choose their path.
    HostTls* tls_ = nullptr;
    Phase phase_ = Phase::Connecting;
    bool closed_ = false;
    std::string expectedAccept_;
    std::vector<uint8_t> response_;
    std::vector<uint8_t> outbox_;
    std::deque<Message> inbox_;
    Message current_;
    WebSocketFrameReader reader_;
};

}  // namespace

// The path is copied and shared by all clients; it is not a setting of one connection.
void WebSocketClient_SetTrustFile(const char* pemFile) {
    TrustFile() = pemFile != nullptr ? pemFile : "";
}

// Does not report a failed start through its result: the client is returned all the same, and its
// PollConnect gives 2.
std::unique_ptr<WebSocketClient> WebSocketClient_Create(int32_t socketId, const WebSocketUrl& url,
                                                        const std::string* protocol) {
    return std::make_unique<StreamWebSocketClient>(socketId, url, protocol);
}
