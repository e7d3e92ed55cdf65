/*
 * Turns connects, disconnects, received data and connect results into maps and posts them as
 * asynchronous networking events. Each post function hands BuildMap a lambda that fills in the
 * keys; BuildMap creates the map, runs the lambda under the locks and returns the map's id, which
 * then goes to the post.
 */
#include "networking/network_events.h"

#include "networking/async_event.h"
#include "networking/socket_table.h"
#include "platform/mutex.h"

namespace {

// Builds the map under "DsMutex" (after the "SocketMutex"); the post itself takes
// "HttpMutex" then "DsMutex", so the map lock is released first.
template <class Fill>
int32_t BuildMap(Fill fill) {
    // Taken before dsMutex and, being a guard, released after it on return.
    // qbServer::AcceptClients already holds this mutex when it reports a connect, so the same
    // thread must be able to take it again.
    MutexGuard sockets(SocketTable_Mutex());
    const AsyncMapService* service = AsyncEvent_GetMapService();
    // Without a map service there is no second lock to take, and the map is built all the same.
    Mutex* ds = service != nullptr ? service->dsMutex : nullptr;
    if (ds != nullptr) Mutex_Lock(ds);
    const int32_t map = AsyncEvent_CreateMap();
    fill(map);
    if (ds != nullptr) Mutex_Unlock(ds);
    return map;
}

}  // namespace

void NetworkEvent_PostConnect(int32_t serverId, int32_t socket, int32_t port, int32_t otherPort,
                              const std::string& ip, bool connected) {
    const int32_t map = BuildMap([&](int32_t m) {
        AsyncEvent_MapAddReal(m, "type", connected ? NETWORK_EVENT_CONNECT : NETWORK_EVENT_DISCONNECT);
        AsyncEvent_MapAddReal(m, "id", serverId);
        AsyncEvent_MapAddReal(m, "socket", socket);
        AsyncEvent_MapAddReal(m, "port", port);
        AsyncEvent_MapAddReal(m, "other_port", otherPort);
        AsyncEvent_MapAddString(m, "ip", ip.c_str());
    });
    AsyncEvent_Post(map, ASYNC_EVENT_NETWORKING);
}

void NetworkEvent_PostData(int32_t socket, int32_t buffer, int32_t size, int32_t messageType,
                           const std::string& ip, int32_t port) {
    const int32_t map = BuildMap([&](int32_t m) {
        AsyncEvent_MapAddReal(m, "type", NETWORK_EVENT_DATA);
        AsyncEvent_MapAddReal(m, "id", socket);
        AsyncEvent_MapAddReal(m, "buffer", buffer);
        AsyncEvent_MapAddReal(m, "size", size);
        AsyncEvent_MapAddString(m, "ip", ip.c_str());
        AsyncEvent_MapAddReal(m, "port", port);
        // A type of 0 leaves the key out, so a reader must test for the key before using it.
        if (messageType != 0) AsyncEvent_MapAddReal(m, "message_type", messageType);
    });
    AsyncEvent_PostWithBuffer(map, buffer, ASYNC_EVENT_NETWORKING);
}

void NetworkEvent_PostConnectResult(int32_t socket, bool succeeded, const std::string& ip, int32_t port) {
    const int32_t map = BuildMap([&](int32_t m) {
        AsyncEvent_MapAddReal(m, "type", NETWORK_EVENT_CONNECT_RESULT);
        AsyncEvent_MapAddReal(m, "socket", socket);
        // Here "id" repeats the socket, whereas in a connect event it is the server's id.
        AsyncEvent_MapAddReal(m, "id", socket);
        AsyncEvent_MapAddReal(m, "succeeded", succeeded ? 1 : 0);
        AsyncEvent_MapAddString(m, "ip", ip.c_str());
        AsyncEvent_MapAddReal(m, "port", port);
    });
    AsyncEvent_Post(map, ASYNC_EVENT_NETWORKING);
}
