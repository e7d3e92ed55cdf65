/*
 * Opens outgoing TCP and WebSocket connections, either waiting for the result or spreading the
 * work over later steps. ConnectWrap starts both kinds. In synchronous mode it waits there for the
 * connection and any handshake; in asynchronous mode it returns 0 with connecting or wsConnecting
 * set, and ServiceConnect has to be called until it posts the outcome as an event.
 * g_network_async_connect picks the mode and g_network_connect_timeout limits the wait for a
 * connection in both.
 */
#include "networking/socket_connect.h"

#include <optional>

#include "code/console.h"
#include "networking/network_events.h"
#include "networking/network_handshake.h"
#include "networking/qb_socket.h"
#include "networking/socket_table.h"
#include "networking/websocket_client.h"
#include "platform/timing.h"

bool g_network_async_connect = false;
// In milliseconds: the poll takes it as it is, and comparisons with Timing_Time multiply it by
// 1000. The default 50000 becomes 50,000,000 microseconds, or 50 seconds.
int32_t g_network_connect_timeout = 50000;
int32_t g_network_last_error = 0;

namespace {

// A synchronous wait's pause while nothing is ready: one poll of the socket, so the loop
// neither spins nor waits past its own time-out.
constexpr int kWaitSliceMs = 1;

int32_t FailConnect(qbSocket* socket) {
    socket->Close();
    g_network_last_error = -1;
    return -1;
}

// Waits for a synchronous connect to finish within the connect time-out.
int32_t WaitSynchronousConnect(qbSocket* socket) {
    const int bits = HostSocket_Poll(socket->sock, HOST_POLL_WRITE, g_network_connect_timeout);
    // Zero is a time-out and a negative value a failed poll; both end the attempt.
    if (bits <= 0) {
        DebugConsole_Printf("Socket timeout connecting\n");
        return FailConnect(socket);
    }
    // A socket also becomes writable when its connect fails, so the pending error decides whether
    // it is really connected.
    if (HostSocket_PendingError(socket->sock) != 0) {
        DebugConsole_Printf("Socket error connecting\n");
        return FailConnect(socket);
    }
    // ConnectTcp made the socket non-blocking just to bound this wait. In asynchronous mode
    // neither ConnectTcp nor ServiceConnect switches it back.
    HostSocket_SetNonBlocking(socket->sock, false);
    return 0;
}

// The flag must be cleared along with the client: ServiceConnect takes wsConnecting without a
// client as a failure and would report one.
void DropWebSocketClient(qbSocket* socket) {
    socket->wsClient.reset();
    socket->wsConnecting = false;
}

}  // namespace

bool Network_ResolveAddress(const char* host, HostAddress* out) {
    // Tested first because building a std::string from null is undefined.
    if (host == nullptr) return false;
    const std::string name = host;
    // An exact match on "localhost" gives the IPv4 loopback address with no lookup.
    if (name == "localhost") return HostAddress_ParseNumeric("127.0.0.1", out);
    if (HostAddress_ParseNumeric(host, out)) return true;
    // The second lookup runs if the first one fails, and g_network_last_error keeps the last
    // result, 0 on success. Null, "localhost" and numeric hosts return earlier and leave that
    // value as it was.
    int rc = HostAddress_Resolve(host, true, out);
    if (rc != 0) rc = HostAddress_Resolve(host, false, out);
    g_network_last_error = rc;
    return rc == 0;
}

std::string Network_ResolveText(const char* host) {
    HostAddress address;
    return Network_ResolveAddress(host, &address) ? HostAddress_Text(address) : std::string();
}

int qbSocket::ConnectTcp(const char* host, int portNumber) {
    HostAddress address;
    if (!Network_ResolveAddress(host, &address)) return -1;
    address.port = static_cast<uint16_t>(portNumber);
    ipText = HostAddress_Text(address);
    port = portNumber;
    // A socket made earlier is reused as it is; a new one takes the family of the resolved
    // address.
    if (sock == HOST_SOCKET_INVALID) sock = HostSocket_Create(true, address.family);
    if (sock == HOST_SOCKET_INVALID) return -1;
    HostSocket_SetNoDelay(sock, true);
    if (HostSocket_SetLinger(sock, true, 0) != 0)
        DebugConsole_Printf("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
    // Must come before the connect, which would otherwise block for as long as the system likes
    // and ignore the time-out.
    if (HostSocket_SetNonBlocking(sock, true) != 0)
        DebugConsole_Printf("ioctlsocket failed with error: %ld\n",
                            static_cast<long>(HostSocket_LastError()));
    const int rc = HostSocket_Connect(sock, address);
    g_network_last_error = rc < 0 ? -1 : 0;
    // A negative result alone counts as failure; a connect still in progress passes on to the
    // synchronous wait or to ServiceConnect.
    if (rc < 0) {
        Close();
        return -1;
    }
    if (g_network_async_connect) {
        connecting = true;
        // Restarts the clock that ConnectWrap set, so time spent resolving the name doesn't count
        // against the time-out.
        connectStart = Timing_Time();
        return 0;
    }
    return WaitSynchronousConnect(this);
}

// Polls with no wait, so it can run each step. A failed poll also reads as pending, and the time
// limit in ServiceConnect then ends the attempt.
int qbSocket::PollConnect() {
    const int bits = HostSocket_Poll(sock, HOST_POLL_WRITE, 0);
    if (bits <= 0) return 0;
    return HostSocket_PendingError(sock) == 0 ? 1 : -1;
}

int32_t ConnectWrap(qbSocket* socket, const char* text, int32_t port, bool useHandshake) {
    const bool webSocket = socket->kind == eSocketType_ws || socket->kind == eSocketType_wss;
    std::string host = text != nullptr ? text : "";
    if (webSocket) {
        std::optional<WebSocketUrl> url = WebSocket_ParseUrl(host, socket->kind == eSocketType_wss);
        if (!url) {
            DebugConsole_Printf("Unable to parse WebSocket URL '%s'\n", host.c_str());
            return -1;
        }
        if (socket->kind == eSocketType_wss && url->secure == 0) {
            DebugConsole_Printf(
                "Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                host.c_str());
            url->secure = 1;
            // The parsed port 80 becomes 443 along with the switch to secure, while a port such as
            // 8081 stays. A nonzero port argument, applied next, overrides either.
            if (url->port == 80) url->port = 443;
        }
        if (port != 0) url->port = static_cast<uint16_t>(port);
        socket->url = std::make_unique<WebSocketUrl>(*url);
        socket->ipText = url->host;
        socket->port = url->port;
    }
    socket->useHandshake = useHandshake;
    socket->connectStart = Timing_Time();
    if (webSocket) {
        socket->wsClient = WebSocketClient_Create(socket->id, *socket->url,
                                                  socket->hasWsProtocol ? &socket->wsProtocol : nullptr);
        // Setting the flag doesn't wait for anything: ServiceConnect picks it up in asynchronous
        // mode, and the synchronous wait below clears it.
        socket->wsConnecting = true;
    } else {
        const int r = socket->ConnectTcp(host.c_str(), port);
        if (r != 0) {
            const int v = r > 0 ? -1 : r;
            DebugConsole_Printf("Socket ConnectWrap failed error:%d\n", v);
            return v;
        }
    }
    // From here the outcome arrives as an event, so 0 means started and not connected.
    // useHandshake is already stored for ServiceConnect to act on.
    if (g_network_async_connect) {
        DebugConsole_Printf("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                            useHandshake ? 1 : 0, socket->id);
        return 0;
    }
    if (webSocket) {
        DebugConsole_Printf("Socket(%d): Waiting for synchronous connection to %s to complete...\n",
                            socket->id, socket->url->host.c_str());
        // Widening before the multiplication keeps time-outs above about 2.1 million milliseconds
        // from overflowing 32 bits.
        const int64_t deadline = socket->connectStart + int64_t{g_network_connect_timeout} * 1000;
        int32_t r = 0;
        // Waits in short slices so that Network_ServiceServers keeps running meanwhile. The loop
        // leaves r at 0 when the deadline passes, which the test for 1 below treats as failure.
        while (Timing_Time() < deadline) {
            r = socket->wsClient->WaitConnected(50);
            Network_ServiceServers();
            if (r != 0) break;
        }
        socket->wsConnecting = false;
        if (r != 1) {
            socket->wsClient.reset();
            return -1;
        }
    }
    if (useHandshake) {
        socket->handshakeStep = 0;
        for (;;) {
            // 0 means failed, 2 finished, and another value asks for a further pass.
            const int32_t r = ProcessKWSHandshake(socket);
            if (r == 0) {
                DropWebSocketClient(socket);
                socket->Close();
                return -1;
            }
            if (r == 2) break;
            Network_ServiceServers();
            // A WebSocket connection may have no sock of its own to poll, hence the check.
            if (socket->sock != HOST_SOCKET_INVALID)
                HostSocket_Poll(socket->sock, HOST_POLL_READ, kWaitSliceMs);
        }
    }
    DebugConsole_Printf("Socket(%d): Synchronous connection completed\n", socket->id);
    return 0;
}

// The three stages are tested in order without an else, so a connection that completes can start
// its handshake in the same call. Success is posted after the last stage needed, which keeps it to
// one result per attempt.
void qbSocket::ServiceConnect() {
    const int64_t now = Timing_Time();
    const int64_t elapsed = now - connectStart;
    const int64_t limit = int64_t{g_network_connect_timeout} * 1000;
    if (connecting) {
        int r = PollConnect();
        if (r == 0) {
            // The state is polled before the clock is checked, so a connection that is ready
            // counts as a success even past the limit.
            if (elapsed <= limit) return;
            DebugConsole_Printf("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                                static_cast<long long>(connectStart), static_cast<long long>(now));
            r = -1;
        }
        connecting = false;
        if (r < 0) {
            Close();
            NetworkEvent_PostConnectResult(id, false, ipText, port);
            return;
        }
        if (useHandshake) {
            // The handshake must start from step 0, as the object may hold the step of an earlier
            // attempt.
            handshakeStep = 0;
            handshaking = true;
        } else {
            NetworkEvent_PostConnectResult(id, true, ipText, port);
        }
    }
    if (wsConnecting) {
        // A missing client counts as 2, the failed state, so the attempt ends with an event
        // instead of hanging.
        const int32_t r = wsClient != nullptr ? wsClient->PollConnect() : 2;
        if (r == 0 && elapsed > limit) {
            DebugConsole_Printf("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                                static_cast<long long>(connectStart), static_cast<long long>(now));
            DropWebSocketClient(this);
            NetworkEvent_PostConnectResult(id, false, ipText, port);
        } else if (r == 1) {
            wsConnecting = false;
            if (useHandshake) {
                handshakeStep = 0;
                handshaking = true;
            } else {
                NetworkEvent_PostConnectResult(id, true, ipText, port);
            }
        } else if (r == 2) {
            DropWebSocketClient(this);
            NetworkEvent_PostConnectResult(id, false, ipText, port);
        }
    }
    if (handshaking) {
        const int32_t r = ProcessKWSHandshake(this);
        if (r == 0) {
            // Both transports are released whatever the kind. id, ipText and port survive Close,
            // so the event can still name the connection.
            DropWebSocketClient(this);
            Close();
            handshaking = false;
            NetworkEvent_PostConnectResult(id, false, ipText, port);
        } else if (r == 2) {
            NetworkEvent_PostConnectResult(id, true, ipText, port);
            handshaking = false;
        }
    }
}
