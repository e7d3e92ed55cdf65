// The network events: asynchronous event 68 ("Networking") with async_load holding a map of
// "type" and the keys of the type. Type 1 a client connected to a server, 2 it disconnected,
// 3 data (the map's buffer is freed with the map), 4 the result of a non-blocking connect.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t NETWORK_EVENT_CONNECT = 1;
constexpr int32_t NETWORK_EVENT_DISCONNECT = 2;
constexpr int32_t NETWORK_EVENT_DATA = 3;
constexpr int32_t NETWORK_EVENT_CONNECT_RESULT = 4;

// Type 1 (connected) or 2: "type", "id" (server), "socket", "port", "other_port", "ip".
void NetworkEvent_PostConnect(int32_t serverId, int32_t socket, int32_t port, int32_t otherPort,
                              const std::string& ip, bool connected);
// Type 3: "type", "id", "buffer", "size", "ip", "port", and "message_type" when it is not 0.
void NetworkEvent_PostData(int32_t socket, int32_t buffer, int32_t size, int32_t messageType,
                           const std::string& ip, int32_t port);
// Type 4: "type", "socket", "id", "succeeded", "ip", "port".
void NetworkEvent_PostConnectResult(int32_t socket, bool succeeded, const std::string& ip, int32_t port);
