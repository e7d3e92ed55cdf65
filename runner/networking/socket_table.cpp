/*
 * Keeps sockets and servers in a fixed array of slots and drives them once per step. A slot is
 * allocated first and filled afterwards; from then on it owns its object until FreeSocket empties
 * it. The update finishes connects, lets servers process their clients and reads the remaining
 * sockets itself. Functions that walk or change several slots take one shared mutex and call each
 * other while holding it, so it has to be recursive. The small getters and setters take no lock
 * themselves.
 */
#include "networking/socket_table.h"

#include <array>
#include <mutex>

#include "code/console.h"
#include "networking/qb_server.h"
#include "networking/qb_socket.h"
#include "networking/reliable_udp.h"
#include "platform/mutex.h"

namespace {

struct SocketSlot {
    bool inUse = false;
    // Set for sockets accepted by a server. The update does not read these itself, and FreeSocket
    // uses the mark to find the clients that go with a server.
    bool isServerClient = false;
    std::unique_ptr<qbSocket> socket;
    std::unique_ptr<qbServer> server;
};

std::array<SocketSlot, SOCKET_TABLE_SIZE> g_slots;
Mutex g_socketMutex;

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < SOCKET_TABLE_SIZE;
}

bool IsDatagramKind(int32_t kind) {
    return kind == eSocketType_udp || kind == eSocketType_datagram4 || kind == eSocketType_datagram5;
}

// Reads a socket that is not a server's client. During a connect or handshake it must keep its
// hands off, because the handshake takes its own exact reads from the same stream.
void ServeSocket(qbSocket* socket) {
    if (socket->recvBuffer.empty() || socket->connecting || socket->wsConnecting || socket->handshaking)
        return;
    if (IsDatagramKind(socket->kind)) {
        socket->ReceiveDatagrams();
    } else {
        socket->ProcessReceived(nullptr);
    }
}

}  // namespace

Mutex* SocketTable_Mutex() {
    // Creation runs exactly once, even if the first calls come together, so callers need no set-up
    // step.
    static std::once_flag once;
    std::call_once(once, [] { Mutex_Create(&g_socketMutex, "SocketMutex"); });
    return &g_socketMutex;
}

// Takes the lowest free index, so ids are reused soon: with 0 to 4 in use and 2 released, the next
// call returns 2. An old id kept by a script can then mean a different socket.
int32_t SocketTable_Allocate() {
    MutexGuard lock(SocketTable_Mutex());
    for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
        if (g_slots[i].inUse) continue;
        g_slots[i] = SocketSlot{};
        g_slots[i].inUse = true;
        return i;
    }
    return -1;
}

void SocketTable_SetSocket(int32_t slot, std::unique_ptr<qbSocket> socket) {
    // The slot takes ownership and destroys what it held before. For an index out of range, such
    // as the -1 of a full table, nothing is stored and the socket dies with the parameter.
    if (ValidSlot(slot)) g_slots[slot].socket = std::move(socket);
}

void SocketTable_SetServer(int32_t slot, std::unique_ptr<qbServer> server) {
    if (ValidSlot(slot)) g_slots[slot].server = std::move(server);
}

void SocketTable_SetServerClient(int32_t slot, std::unique_ptr<qbSocket> socket) {
    if (!ValidSlot(slot)) return;
    g_slots[slot].isServerClient = true;
    g_slots[slot].socket = std::move(socket);
}

qbSocket* SocketTable_GetSocket(int32_t slot) {
    return ValidSlot(slot) && g_slots[slot].inUse ? g_slots[slot].socket.get() : nullptr;
}

qbServer* SocketTable_GetServer(int32_t slot) {
    return ValidSlot(slot) && g_slots[slot].inUse ? g_slots[slot].server.get() : nullptr;
}

qbSocket* SocketTable_GetSocketOrListener(int32_t slot) {
    if (qbSocket* socket = SocketTable_GetSocket(slot)) return socket;
    qbServer* server = SocketTable_GetServer(slot);
    return server != nullptr ? server->Listener() : nullptr;
}

bool SocketTable_InUse(int32_t slot) {
    return ValidSlot(slot) && g_slots[slot].inUse;
}

int32_t SocketTable_CountInUse() {
    int32_t n = 0;
    for (const SocketSlot& slot : g_slots) n += slot.inUse ? 1 : 0;
    return n;
}

void FreeSocket(int32_t slot) {
    if (slot >= SOCKET_TABLE_SIZE || slot < 0) {
        DebugConsole_Printf("FreeSocket: Specified socket %d invalid\n", slot);
        return;
    }
    MutexGuard lock(SocketTable_Mutex());
    SocketSlot& entry = g_slots[slot];
    // Releasing a free slot does nothing, so a second release is harmless.
    if (!entry.inUse) return;
    entry.inUse = false;
    entry.isServerClient = false;
    // Take both out first: releasing them below may look at the table again.
    std::unique_ptr<qbServer> server = std::move(entry.server);
    std::unique_ptr<qbSocket> socket = std::move(entry.socket);
    // The server must outlive this loop, because RemoveClient is what tells its own clients from
    // those of other servers. Only matching slots are freed, and the server goes last.
    if (server != nullptr) {
        for (SocketSlot& client : g_slots) {
            if (!client.isServerClient || client.socket == nullptr ||
                !server->RemoveClient(client.socket.get()))
                continue;
            client.isServerClient = false;
            client.inUse = false;
            client.socket.reset();
        }
        server.reset();
    }
    // Servers forget the socket before it is closed and destroyed, so none keeps a pointer to it.
    if (socket != nullptr) {
        for (SocketSlot& holder : g_slots)
            if (holder.inUse && holder.server != nullptr) holder.server->RemoveClient(socket.get());
        socket->Close();
        socket->state = CLIENT_CLOSED;
    }
}

int32_t FreeSocket(qbSocket* socket) {
    MutexGuard lock(SocketTable_Mutex());
    for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
        if (g_slots[i].inUse && g_slots[i].socket.get() == socket) {
            // Locks the mutex a second time on this thread, which works only because it is
            // recursive.
            FreeSocket(i);
            return i;
        }
    }
    return -1;
}

void Network_FreeAll() {
    // Releasing a server frees its client slots too, so the loop may meet slots that are already
    // empty; those are skipped. The reliable-UDP state is reset once no socket is left.
    for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) FreeSocket(i);
    ReliableUdp_Reset();
}

void Network_ServiceServers() {
    MutexGuard lock(SocketTable_Mutex());
    for (SocketSlot& slot : g_slots)
        if (slot.inUse && slot.server != nullptr) slot.server->Process();
}

void Network_Update() {
    MutexGuard lock(SocketTable_Mutex());
    for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
        SocketSlot& slot = g_slots[i];
        if (!slot.inUse) continue;
        // Connects are serviced before reads, so a socket that becomes ready here can be read in
        // the same step.
        if (slot.socket != nullptr) slot.socket->ServiceConnect();
        if (slot.server != nullptr) {
            slot.server->Process();
            continue;
        }
        // The slot's pointer is tested afresh instead of being kept from above, since servicing
        // the connect may have changed the slot. The array never moves, so the slot reference
        // stays good.
        if (slot.socket != nullptr && !slot.isServerClient) ServeSocket(slot.socket.get());
    }
    ReliableUdp_Service();
}

int32_t Network_SendUdp(int32_t slot, const char* host, int32_t port, const uint8_t* data, int32_t size,
                        bool framed) {
    MutexGuard lock(SocketTable_Mutex());
    if (qbSocket* socket = SocketTable_GetSocket(slot)) {
        // Raw sends pass by reliable UDP even on a socket that has it on.
        if (framed && socket->reliableUdp) return ReliableUdp_Send(slot, host, port, data, size);
        return static_cast<int32_t>(socket->SendTo(host, port, data, static_cast<size_t>(size), framed));
    }
    qbServer* server = SocketTable_GetServer(slot);
    // The result is -1 when the slot is free, out of range or a server without a listener.
    if (server == nullptr || server->Listener() == nullptr) return -1;
    return static_cast<int32_t>(
        server->Listener()->SendTo(host, port, data, static_cast<size_t>(size), framed));
}
