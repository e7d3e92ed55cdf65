/*
 * Runs a listening socket and its clients, and turns what they send into network events or
 * debugger packets. Start must succeed before Process does anything; then each Process call either
 * polls the watched sockets and accepts, reads or drops clients, or drains the datagram socket.
 * Complete messages come back through OnData, which moves a client from its waiting states to
 * CLIENT_CONNECTED and only then passes data on. OnData never frees a client: it sets
 * dropRequested, and AcceptClients does the freeing after the read. sockets_ holds plain pointers,
 * so a client must leave it before it is destroyed.
 */
#include "networking/qb_server.h"

#include <algorithm>
#include <string>

#include "code/console.h"
#include "debug/debug_packet.h"
#include "debug/debugger_link.h"
#include "networking/network_events.h"
#include "networking/network_handshake.h"
#include "networking/socket_connect.h"
#include "networking/socket_table.h"
#include "platform/mutex.h"
#include "platform/timing.h"

namespace {

// Connections waiting to be accepted queue up in the system; AcceptOne takes one of them per
// Process call.
constexpr int kListenBacklog = 5;

// Decides how Process serves the server: these kinds have a connection per client, while the
// others are read as datagrams from the listener itself.
bool IsStreamKind(int32_t kind) {
    return kind == eSocketType_tcp || kind == eSocketType_stream || kind == eSocketType_ws ||
           kind == eSocketType_wss;
}

// Shows control bytes as two hex digits and the rest as characters: "GE" and a carriage return
// become " G E 0d". The longest piece is three characters and a terminator, well within the array.
void LogRequestBytes(const uint8_t* data, size_t length) {
    std::string line = "Request data:";
    char piece[8];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(piece, sizeof piece, data[i] > 31 ? " %c" : " %02x", data[i]);
        line += piece;
    }
    DebugConsole_Printf("%s\n", line.c_str());
}

}  // namespace

qbServer::qbServer(bool raw) : recvBuffer_(NETWORK_RECV_BUFFER), raw_(raw) {}

// Frees the listener and the debugger clients, which the server owns. Clients in the socket table
// are not released here.
qbServer::~qbServer() = default;

int32_t qbServer::Start(int32_t kind, int32_t port, int32_t maxClients, bool debugLink,
                        const HostAddress* bindAddress) {
    maxClients_ = maxClients;
    kind_ = kind;
    if (kind >= 8 || kind == eSocketType_bluetooth) return -1;
    listener_ = std::make_unique<qbSocket>(kind);
    listener_->isDebugLink = debugLink;
    listener_->CreateServerSocket();
    if (listener_->sock == HOST_SOCKET_INVALID) {
        DebugConsole_Printf("Error: Can't open main server socket\n");
        // Each failure drops the listener again, so Process on a server that did not start returns
        // at once.
        listener_.reset();
        return -1;
    }
    const int bound = listener_->Bind(port, bindAddress);
    if (bound != 0) {
        DebugConsole_Printf("cannot bind port ");
        listener_.reset();
        return bound;
    }
    if (kind != eSocketType_udp) {
        const int listening = listener_->Listen(kListenBacklog);
        if (listening != 0) {
            DebugConsole_Printf("cannot listen on selected port");
            listener_.reset();
            return listening;
        }
    }
    HostAddress local;
    // Asks the system for the bound port, since a requested port of 0 lets it choose one. The
    // requested number is the fallback when the query fails.
    listener_->port = HostSocket_LocalAddress(listener_->sock, &local) ? local.port : port;
    listener_->SetReceiveBuffer(NETWORK_RECV_BUFFER);
    sockets_.clear();
    Watch(listener_.get());
    return 0;
}

// Has to follow Start for the listener to get the id, because Start makes a new listener and does
// not copy id_ into it.
void qbServer::SetId(int32_t slot) {
    id_ = slot;
    if (listener_ != nullptr) listener_->id = slot;
}

// Adds a socket once; a duplicate, or a socket beyond SERVER_SOCKET_SET, is left out without a
// report. The 1014 clients of SERVER_MAX_CLIENTS and the listener fit within the 1024.
void qbServer::Watch(qbSocket* socket) {
    if (std::find(sockets_.begin(), sockets_.end(), socket) == sockets_.end() &&
        sockets_.size() < static_cast<size_t>(SERVER_SOCKET_SET))
        sockets_.push_back(socket);
}

bool qbServer::Unwatch(qbSocket* socket) {
    const auto it = std::find(sockets_.begin(), sockets_.end(), socket);
    if (it == sockets_.end()) return false;
    sockets_.erase(it);
    return true;
}

// The count falls only if the socket was really in the set, so a second call for the same client
// changes nothing and returns false.
bool qbServer::RemoveClient(qbSocket* socket) {
    if (!Unwatch(socket)) return false;
    --clientCount_;
    return true;
}

void qbServer::Process() {
    if (listener_ == nullptr) return;
    if (IsStreamKind(kind_)) {
        AcceptClients();
    } else {
        ProcessDatagrams();
    }
}

void qbServer::ProcessDatagrams() {
    qbSocket* socket = listener_.get();
    if (HostSocket_Poll(socket->sock, HOST_POLL_READ, 0) <= 0) return;
    for (;;) {
        const int64_t n = socket->BytesAvailable();
        // Grows the buffer by at least 32768 and at least n, so the waiting bytes always fit: from
        // 65536 with 70000 waiting it becomes 135536. It never shrinks again.
        if (static_cast<size_t>(std::max<int64_t>(n, 0)) > recvBuffer_.size())
            recvBuffer_.resize(recvBuffer_.size() + std::max<size_t>(32768, static_cast<size_t>(n)));
        // Zero available bytes alone do not end the loop, as an empty datagram also reports none;
        // the poll tells the two apart. Receiving an empty one yields 0 and ends this pass,
        // leaving later datagrams to the next call.
        if (n < 1 && HostSocket_Poll(socket->sock, HOST_POLL_READ, 0) <= 0) break;
        HostAddress from;
        const int64_t got =
            HostSocket_ReceiveFrom(socket->sock, recvBuffer_.data(), recvBuffer_.size(), &from);
        if (got < 1) break;
        // There is no client object for a datagram peer, so the listener stands in and its address
        // fields are overwritten with the sender of the datagram now being handled.
        socket->ipText = HostAddress_Text(from);
        socket->port = from.port;
        socket->otherPort = from.port;
        OnData(socket, recvBuffer_.data(), static_cast<size_t>(got), NETWORK_MESSAGE_NONE);
    }
}

void qbServer::AcceptClients() {
    MutexGuard lock(SocketTable_Mutex());
    // Works on a copy, because AcceptOne, Disconnect and Reject change sockets_ during the loop. A
    // client accepted in this pass is first polled in the next one.
    std::vector<qbSocket*> watched = sockets_;
    std::vector<HostSocket> handles(watched.size());
    // Starts out as zeros, and a failed poll is only logged; the loop still runs and the time
    // limits are still tested.
    std::vector<int> ready(watched.size());
    for (size_t i = 0; i < watched.size(); ++i) handles[i] = watched[i]->sock;
    if (HostSocket_PollReadable(handles.data(), ready.data(), static_cast<int>(handles.size())) < 0)
        Winsock_LogLastError();
    const int64_t now = Timing_Time();
    for (size_t i = 0; i < watched.size(); ++i) {
        qbSocket* socket = watched[i];
        if (socket == listener_.get()) {
            if (ready[i] != 0) AcceptOne();
            continue;
        }
        // A debugger the link has dropped (gone, or leaving its replies unread) goes through
        // the disconnect, so the game it held runs on.
        const auto debuggerDropped = [socket] {
            return socket->isDebugLink && socket->dropRequested && socket->state == CLIENT_CONNECTED;
        };
        if (debuggerDropped()) {
            Disconnect(socket);
            continue;
        }
        if (ready[i] == 0) {
            if (TimedOut(socket, now)) Disconnect(socket);
            continue;
        }
        // Messages cut from this read arrive in OnData before the call returns, so state and
        // dropRequested must be tested again afterwards. Disconnect and Reject destroy the client,
        // so it must not be touched after either.
        const bool read = socket->ProcessReceived(this);
        if (debuggerDropped()) {
            Disconnect(socket);
        } else if (socket->dropRequested) {
            Reject(socket);
        } else if (!read || TimedOut(socket, now)) {
            Disconnect(socket);
        }
    }
}

// The limit is scaled by 1000 to match Timing_Time: a setting of 5000 allows a difference of
// 5,000,000. acceptedAt is not renewed between the upgrade and the answer, so one limit covers
// both. In any state, an incomplete message kept too long also counts.
bool qbServer::TimedOut(const qbSocket* client, int64_t now) const {
    const int64_t limit = int64_t{g_network_connect_timeout} * 1000;
    const bool waitingHandshake = client->state == CLIENT_WAIT_ANSWER || client->state == CLIENT_WAIT_UPGRADE;
    if (waitingHandshake && now - client->acceptedAt > limit) return true;
    return !client->pendingFrame.Empty() && now - client->pendingFrame.since > limit;
}

void qbServer::AcceptOne() {
    HostAddress peer;
    auto client = std::make_unique<qbSocket>(kind_);
    client->sock = listener_->Accept(&peer);
    if (client->sock == HOST_SOCKET_INVALID) return;
    HostSocket_SetNonBlocking(client->sock, true);
    HostSocket_SetNoDelay(client->sock, true);
    const bool debugLink = listener_->isDebugLink;
    const bool room = clientCount_ < maxClients_;
    // A slot is taken only when there is room, so a refusal for a full server leaves no slot
    // reserved. Debugger clients keep -1 as their id.
    const int32_t slot = room && !debugLink ? SocketTable_Allocate() : -1;
    if (!room || (slot < 0 && !debugLink)) {
        client->UpdatePeerAddress();
        DebugConsole_Printf("Client Refused: %s\n", client->ipText.c_str());
        if (client->Write(NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE) < static_cast<int64_t>(NETWORK_REFUSAL_SIZE))
            DebugConsole_Printf("send error");
        return;  // closed and destroyed with the object
    }
    ++clientCount_;
    // The plain pointer stays valid after the move below, which hands over ownership but leaves
    // the object in place.
    qbSocket* socket = client.get();
    socket->SetReceiveBuffer(NETWORK_CLIENT_RECV_BUFFER);
    socket->server = this;
    socket->id = slot;
    socket->acceptedAt = Timing_Time();
    socket->isDebugLink = debugLink;
    if (debugLink) {
        debugClients_.push_back(std::move(client));
    } else {
        SocketTable_SetServerClient(slot, std::move(client));
    }
    Watch(socket);
    socket->UpdatePeerAddress();
    DebugConsole_Printf("Client(%d) Connected: %s\n", slot, socket->ipText.c_str());
    // Clients of a server report the listening port as "port" in their events.
    socket->port = listener_->port;
    if (!raw_ && kind_ != eSocketType_ws) {
        socket->state = CLIENT_WAIT_ANSWER;
        if (socket->Write(NETWORK_GREETING, NETWORK_GREETING_SIZE) <
            static_cast<int64_t>(NETWORK_GREETING_SIZE)) {
            Unwatch(socket);
            DebugConsole_Printf("send error");
        }
    } else if (kind_ == eSocketType_ws) {
        socket->state = CLIENT_WAIT_UPGRADE;
    } else {
        // A raw client has no handshake to wait for, so its connect is reported here; for the
        // others that waits until OnData or HandleWebSocketUpgrade has finished the exchange.
        socket->state = CLIENT_CONNECTED;
        NetworkEvent_PostConnect(id_, slot, socket->port, socket->otherPort, socket->ipText, true);
    }
}

void qbServer::DestroyDebugClient(qbSocket* client) {
    const auto it = std::find_if(debugClients_.begin(), debugClients_.end(),
                                 [client](const std::unique_ptr<qbSocket>& c) { return c.get() == client; });
    if (it != debugClients_.end()) debugClients_.erase(it);
}

void qbServer::Disconnect(qbSocket* client) {
    DebugConsole_Printf("Client(%d) Disconnected: %s\n", client->id, client->ipText.c_str());
    if (client->isDebugLink) {
        // Read before the state is overwritten: the debugger is told of a loss only if it had been
        // told of the connection. That call comes before DestroyDebugClient, while the pointer is
        // still good.
        const bool wasConnected = client->state == CLIENT_CONNECTED;
        --clientCount_;
        Unwatch(client);
        client->Close();
        client->state = CLIENT_CLOSED;
        if (wasConnected) Debug_OnLinkDisconnected(client);
        DestroyDebugClient(client);
        return;
    }
    // Copies what the event needs, because the client must not be read once FreeSocket has run.
    const int32_t port = client->port, otherPort = client->otherPort, state = client->state;
    const std::string ip = client->ipText.substr(0, 64);
    --clientCount_;
    Unwatch(client);
    client->Close();
    client->state = CLIENT_CLOSED;
    const int32_t slot = FreeSocket(client);
    // A client still owing its answer was never reported as connected, so its end is not reported
    // either.
    if (state != CLIENT_NONE && state != CLIENT_WAIT_ANSWER)
        NetworkEvent_PostConnect(id_, slot, port, otherPort, ip, false);
}

// Leaves the set first and is destroyed second, so sockets_ never holds a dead pointer.
void qbServer::Reject(qbSocket* client) {
    RemoveClient(client);
    if (client->isDebugLink) {
        DestroyDebugClient(client);
        return;
    }
    FreeSocket(client);
}

// The order of the tests matters: the upgrade request comes first, then the answer to the
// greeting, and only what follows is data. The answer itself ends in a return and never reaches
// the game. Datagram kinds skip the handshake whatever the state of the listener.
void qbServer::OnData(qbSocket* client, const uint8_t* data, size_t length, int32_t messageType) {
    if (client->state == CLIENT_WAIT_UPGRADE) {
        HandleWebSocketUpgrade(client, data, length);
        return;
    }
    const bool datagramKind =
        kind_ == eSocketType_udp || kind_ == eSocketType_datagram4 || kind_ == eSocketType_datagram5;
    if (client->state == CLIENT_WAIT_ANSWER && !datagramKind) {
        if (!Handshake_IsAnswer(data, length)) {
            DebugConsole_Printf("ERROR: login failed\n");
            // Only marks the client, since the read that led here is still using it; AcceptClients
            // calls Reject once ProcessReceived has returned.
            client->dropRequested = true;
            return;
        }
        uint8_t confirmation[NETWORK_CONFIRMATION_SIZE];
        Handshake_WriteConfirmation(confirmation);
        client->SendHandshakeBytes(confirmation, sizeof confirmation);
        client->state = CLIENT_CONNECTED;
        if (client->isDebugLink) {
            Debug_OnLinkConnected(client);
        } else {
            NetworkEvent_PostConnect(id_, client->id, client->port, client->otherPort, client->ipText, true);
        }
        return;
    }
    if (client->isDebugLink) {
        // A debugger link carries only debugger packets; anything else is dropped.
        if (client->state == CLIENT_CONNECTED && length >= NETWORK_DEBUG_HEADER_SIZE &&
            Net_ReadU32(data) == NETWORK_DEBUG_MAGIC && Net_ReadU32(data + 4) == NETWORK_DEBUG_HEADER_SIZE)
            ProcessDebugPacket(client, data, length);
        return;
    }
    if (client->state == CLIENT_CONNECTED || datagramKind) client->Deliver(length, data, messageType);
}

void qbServer::HandleWebSocketUpgrade(qbSocket* client, const uint8_t* data, size_t length) {
    const WebSocketUpgradeRequest request = WebSocketUpgrade_Parse(data, length);
    if (!request.ok) {
        DebugConsole_Printf("Socket(%d): WS handshake failed (%s).\n", client->id, request.reason.c_str());
        // Dumps the bytes only for something that is not a GET request. The length test runs
        // first, so the three bytes are there to compare.
        if (length < 4 || std::string_view(reinterpret_cast<const char*>(data), 3) != "GET")
            LogRequestBytes(data, length);
        client->dropRequested = true;
        return;
    }
    const std::string reply = WebSocket_UpgradeReply(request.key);
    // Goes out as plain bytes and before any frame, since the peer speaks WebSocket only after
    // this reply.
    client->Write(reply.data(), reply.size());
    DebugConsole_Printf("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
    if (raw_) {
        client->state = CLIENT_CONNECTED;
        NetworkEvent_PostConnect(id_, client->id, client->port, client->otherPort, client->ipText, true);
    } else {
        // The upgrade is only half the way for a non-raw server: the engine's greeting follows
        // inside a WebSocket frame, and the connect is reported when OnData gets the answer.
        client->state = CLIENT_WAIT_ANSWER;
        client->SendWebSocket(NETWORK_GREETING, NETWORK_GREETING_SIZE, false, false);
    }
}
