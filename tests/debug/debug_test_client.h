// A debugger tool's side of the link for the tests: connects over loopback, answers the
// handshake, sends requests and reads replies. Every wait is bounded. While pumping, the
// runner's side is serviced on the same thread (Debug_Tick); a client on its own thread
// passes pump = false and lets the game's hold loop service the link.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debug/debugger_link.h"
#include "host/socket.h"
#include "networking/message_framing.h"
#include "networking/network_handshake.h"
#include "platform/timing.h"

namespace debugtest {

// Little-endian request payloads.
class Bytes {
public:
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes& U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        return U32(static_cast<uint32_t>(v >> 32));
    }
    Bytes& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return U64(bits);
    }
    Bytes& Text(const std::string& text) {
        U32(static_cast<uint32_t>(text.size() + 1));
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return *this;
    }
    std::vector<uint8_t> data;
};

// Reads a reply from the front.
class Reply {
public:
    explicit Reply(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    uint32_t U32() {
        uint32_t v = 0;
        if (at + 4 <= data.size()) std::memcpy(&v, data.data() + at, 4);
        at += 4;
        return v;
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint16_t U16() {
        uint16_t v = 0;
        if (at + 2 <= data.size()) std::memcpy(&v, data.data() + at, 2);
        at += 2;
        return v;
    }
    uint64_t U64() {
        const uint64_t low = U32();
        return low | uint64_t{U32()} << 32;
    }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64() {
        const uint64_t bits = U64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string Text() {
        const uint32_t n = U32();
        std::string s;
        if (n > 0 && at + n <= data.size()) s.assign(reinterpret_cast<const char*>(data.data() + at), n - 1);
        at += n;
        return s;
    }
    bool AtEnd() const { return at == data.size(); }
    std::vector<uint8_t> data;
    size_t at = 0;
};

inline std::vector<uint8_t> Request(uint32_t command, const std::vector<uint8_t>& payload = {}) {
    const uint32_t total =
        std::max<uint32_t>(NETWORK_DEBUG_HEADER_SIZE, 16 + static_cast<uint32_t>(payload.size()));
    std::vector<uint8_t> message(total, 0);
    Net_WriteU32(message.data(), NETWORK_DEBUG_MAGIC);
    Net_WriteU32(message.data() + 4, NETWORK_DEBUG_HEADER_SIZE);
    Net_WriteU32(message.data() + 8, total);
    Net_WriteU32(message.data() + 12, command);
    if (!payload.empty()) std::memcpy(message.data() + 16, payload.data(), payload.size());
    return message;
}

// Services the runner's side until done() holds or about 200 ms have passed.
template <class Done>
inline void TickUntil(Done done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        Debug_Tick();
        Timing_Sleep(1000, false);
    }
}

class Client {
public:
    explicit Client(bool pump = true) : pump_(pump) {}
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connect(int32_t port) {
        sock_ = HostSocket_Create(true, 4);
        if (sock_ == HOST_SOCKET_INVALID) return false;
        return HostSocket_Connect(sock_, HostAddress_Loopback(4, static_cast<uint16_t>(port))) == 0;
    }
    // Greeting in, answer out, confirmation in; then the runner's side has connected.
    bool Handshake() {
        std::vector<uint8_t> greeting;
        if (!ReadExactly(NETWORK_GREETING_SIZE, &greeting)) return false;
        if (std::memcmp(greeting.data(), NETWORK_GREETING, NETWORK_GREETING_SIZE) != 0) return false;
        uint8_t answer[NETWORK_ANSWER_SIZE];
        Handshake_WriteAnswer(answer);
        if (!SendRaw(answer, sizeof answer)) return false;
        std::vector<uint8_t> confirmation;
        return ReadExactly(NETWORK_CONFIRMATION_SIZE, &confirmation);
    }
    bool SendRaw(const void* data, size_t size) {
        return HostSocket_Send(sock_, data, size) == static_cast<int64_t>(size);
    }
    bool Send(uint32_t command, const std::vector<uint8_t>& payload = {}) {
        const std::vector<uint8_t> message = Request(command, payload);
        return SendRaw(message.data(), message.size());
    }
    // One reply {magic, size, body}; the body (size - 8 bytes), or false on time-out.
    bool ReadReply(Reply* out, int64_t timeoutMicros = 5000000) {
        std::vector<uint8_t> head;
        if (!ReadExactly(8, &head, timeoutMicros)) return false;
        EXPECT_EQ(Net_ReadU32(head.data()), NETWORK_DEBUG_MAGIC);
        const uint32_t size = Net_ReadU32(head.data() + 4);
        if (size < 8) return false;
        std::vector<uint8_t> body;
        if (!ReadExactly(size - 8, &body, timeoutMicros)) return false;
        lastSize = size;
        *out = Reply(std::move(body));
        return true;
    }
    // Sends a request and reads its reply.
    bool Ask(uint32_t command, const std::vector<uint8_t>& payload, Reply* out) {
        return Send(command, payload) && ReadReply(out);
    }
    // True when nothing arrives within the time (the runner serviced meanwhile).
    bool Quiet(int64_t micros = 200000) {
        const int64_t end = Timing_Time() + micros;
        while (Timing_Time() < end) {
            Service();
            if (HostSocket_BytesAvailable(sock_) > 0) return false;
        }
        return true;
    }
    void Close() {
        if (sock_ != HOST_SOCKET_INVALID) HostSocket_Close(sock_);
        sock_ = HOST_SOCKET_INVALID;
    }
    // false: the client waits without servicing the runner (another thread holds the game
    // and services the link from its hold loop).
    void SetPump(bool pump) { pump_ = pump; }
    uint32_t lastSize = 0;

private:
    void Service() {
        if (pump_) {
            Debug_Tick();
        } else {
            HostSocket_Poll(sock_, HOST_POLL_READ, 5);
        }
    }
    bool ReadExactly(size_t n, std::vector<uint8_t>* out, int64_t timeoutMicros = 5000000) {
        out->assign(n, 0);
        size_t got = 0;
        const int64_t end = Timing_Time() + timeoutMicros;
        while (got < n && Timing_Time() < end) {
            Service();
            if (HostSocket_Poll(sock_, HOST_POLL_READ, pump_ ? 1 : 10) <= 0) continue;
            const int64_t r = HostSocket_Receive(sock_, out->data() + got, n - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return got == n;
    }
    HostSocket sock_ = HOST_SOCKET_INVALID;
    bool pump_;
};

}  // namespace debugtest
