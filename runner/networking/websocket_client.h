// The WebSocket client of ws:// and wss:// sockets: our own RFC 6455 client over host
// sockets (TLS through the host layer for wss). It is driven by its owner's calls on the
// main thread: each call moves the connection on (connect, upgrade, reads, queued sends)
// without waiting, except WaitConnected, which waits up to the time it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "networking/websocket_url.h"

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // 0 still connecting, 1 connected, 2 failed.
    virtual int32_t PollConnect() = 0;
    // 1 connected, 2 failed, 0 not yet when the time ran out (negative: no limit).
    virtual int32_t WaitConnected(int32_t milliseconds) = 0;
    // Queues one message; false when closed, not connected or the send failed.
    virtual bool Send(const uint8_t* data, size_t size, bool asText) = 0;
    // One whole message, valid until the next Receive; false when none is waiting.
    virtual bool Receive(const uint8_t** data, size_t* size, bool* isText) = 0;
    // The server has closed the connection.
    virtual bool IsClosed() = 0;
};

// Starts connecting to the address (the protocol, when given, is asked for in the upgrade).
std::unique_ptr<WebSocketClient> WebSocketClient_Create(int32_t socketId, const WebSocketUrl& url,
                                                        const std::string* protocol);
// Certificates that wss:// servers are checked against: a PEM file instead of the system's
// trust store (null goes back to the system's).
void WebSocketClient_SetTrustFile(const char* pemFile);
