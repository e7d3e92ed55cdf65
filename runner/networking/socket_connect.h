// Connecting sockets: name resolution, the TCP connect with its time-out, ConnectWrap (the
// connect of the network_connect built-ins, WebSocket kinds and the optional handshake
// included) and the per-step service that finishes non-blocking connects and reports them.
#pragma once

#include <cstdint>
#include <string>

#include "host/socket.h"

class qbSocket;

// Connects return at once and the step reports the outcome (network_set_config 1).
extern bool g_network_async_connect;
// Milliseconds allowed for a connect, a WebSocket connect and each handshake step.
extern int32_t g_network_connect_timeout;
// The result of the last connect or name lookup.
extern int32_t g_network_last_error;

// "localhost" is 127.0.0.1; a numeric address is taken as it is; any other name is looked
// up (the first IPv4 address, else the first of any family). False when it cannot be.
bool Network_ResolveAddress(const char* host, HostAddress* out);
// The resolved address as text, or the empty text.
std::string Network_ResolveText(const char* host);
// The connect of the network_connect family: 0 success (or pending), negative failure.
int32_t ConnectWrap(qbSocket* socket, const char* text, int32_t port, bool useHandshake);
