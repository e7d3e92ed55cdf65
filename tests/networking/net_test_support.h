// Loopback networking tests: the asynchronous events installed with a stand-in map table,
// network events recorded with the bytes of their buffers, a bounded pump that runs the
// step's network service and the dispatcher, and a plain TCP peer on host sockets.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "buffer/buffer_table.h"
#include "host/socket.h"
#include "networking/async_event.h"
#include "networking/async_test_support.h"
#include "networking/qb_server.h"
#include "networking/reliable_udp.h"
#include "networking/socket_connect.h"
#include "networking/socket_table.h"

namespace net_test {

// One network event: its map entries and, for data, the bytes of its buffer.
struct NetEvent {
    async_test::FakeMap map;
    std::string payload;
    int Type() const { return Int("type"); }
    int Int(const char* key) const {
        const auto it = map.find(key);
        return it == map.end() ? -999 : std::atoi(it->second.c_str());
    }
    bool Has(const char* key) const { return map.count(key) != 0; }
};

inline std::vector<NetEvent>& Events() {
    static std::vector<NetEvent> events;
    return events;
}

inline void Perform(int32_t eventNumber) {
    if (eventNumber != ASYNC_EVENT_NETWORKING) return;
    const int32_t load = AsyncEvent_GetAsyncLoad();
    if (!async_test::Live(load)) return;
    NetEvent event{*async_test::Slots()[load], {}};
    if (event.Type() == 3) {
        IBuffer* buffer = Buffer_Get(event.Int("buffer"));
        if (buffer != nullptr)
            event.payload.assign(reinterpret_cast<const char*>(buffer->data), event.Int("size"));
    }
    Events().push_back(std::move(event));
}

inline void Install() {
    async_test::Install();
    AsyncEvent_SetPerformAll(Perform);
    Events().clear();
    g_network_async_connect = false;
    g_network_connect_timeout = 50000;
}

inline void Uninstall() {
    Network_FreeAll();
    async_test::Uninstall();
    Buffer_FreeAll();
    Events().clear();
    g_network_async_connect = false;
    g_network_connect_timeout = 50000;
}

// One step: the network service, then the events it queued.
inline void Step() {
    Network_Update();
    Http_DispatchCompleted();
}

// Steps until done() holds or milliseconds pass; true when it held.
inline bool Pump(const std::function<bool()>& done, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        Step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Events of a type so far.
inline std::vector<NetEvent> OfType(int type) {
    std::vector<NetEvent> out;
    for (const NetEvent& e : Events())
        if (e.Type() == type) out.push_back(e);
    return out;
}

inline int32_t ServerPort(int32_t slot) {
    qbServer* server = SocketTable_GetServer(slot);
    return server != nullptr && server->Listener() != nullptr ? server->Listener()->port : -1;
}

// A plain blocking TCP peer with bounded waits.
class RawPeer {
public:
    ~RawPeer() { HostSocket_Close(socket_); }
    bool Connect(int port, int family = 4) {
        socket_ = HostSocket_Create(true, family);
        HostSocket_SetReceiveTimeout(socket_, 2000);
        return HostSocket_Connect(socket_, HostAddress_Loopback(family, static_cast<uint16_t>(port))) == 0;
    }
    bool Send(const std::string& bytes) {
        return HostSocket_Send(socket_, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
    }
    // Exactly n bytes, reading while the network service of the engine keeps running.
    std::string Read(size_t n, int milliseconds = 2000) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            Step();
            if (HostSocket_Poll(socket_, HOST_POLL_READ, 1) <= 0) continue;
            char chunk[4096];
            const int64_t got = HostSocket_Receive(socket_, chunk, std::min(sizeof chunk, n - out.size()));
            if (got <= 0) break;
            out.append(chunk, static_cast<size_t>(got));
        }
        return out;
    }
    // True once the engine has closed the connection (a read of 0 or a reset).
    bool WaitClosed(int milliseconds = 2000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            Step();
            if (HostSocket_Poll(socket_, HOST_POLL_READ, 1) <= 0) continue;
            char byte;
            if (HostSocket_Receive(socket_, &byte, 1) <= 0) return true;
        }
        return false;
    }
    void Close() {
        HostSocket_Close(socket_);
        socket_ = HOST_SOCKET_INVALID;
    }
    HostSocket Handle() const { return socket_; }

private:
    HostSocket socket_ = HOST_SOCKET_INVALID;
};

// A framed message as the engine writes it.
inline std::string Framed(const std::string& payload) {
    std::string out(12, '\0');
    const uint32_t words[3] = {0xDEADC0DE, 12, static_cast<uint32_t>(payload.size())};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[w * 4 + b] = static_cast<char>(words[w] >> (8 * b));
    return out + payload;
}

}  // namespace net_test

#include "buffer/buffer_builtin_support.h"
#include "function/function_network.h"

namespace net_test {

// Registers the network built-ins once per test process (the buffer ones come with Call).
inline void EnsureNetworkRegistered() {
    static const bool registered = [] {
        buffer_test::EnsureRegistered();
        Network_Register();
        return true;
    }();
    (void)registered;
}

// A built-in's real result; a raised error fails the test.
inline double Call(const char* name, std::vector<buffer_test::Arg> args = {}) {
    EnsureNetworkRegistered();
    return buffer_test::CallReal(name, std::move(args));
}

// The error text a built-in raises (empty when it raises none).
inline std::string CallError(const char* name, std::vector<buffer_test::Arg> args = {}) {
    EnsureNetworkRegistered();
    buffer_test::CallResult r;
    buffer_test::Call(&r, name, std::move(args));
    return r.error;
}

// A fixed buffer holding the bytes; its index.
inline int32_t BufferWith(const std::string& bytes) {
    const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), 0, 1);
    if (!bytes.empty()) std::memcpy(Buffer_Get(index)->data, bytes.data(), bytes.size());
    return index;
}

}  // namespace net_test
