// The engine's network server: a listening socket and the set of its clients. Once per step
// Process accepts at most one new client, reads every client and reports connects,
// disconnects and data as network events; non-raw stream servers run the handshake with
// each client first, WebSocket servers answer the upgrade request.
//
// Clients live in their own socket-table slots; the server only watches them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "networking/qb_socket.h"

// Most sockets one server watches (the listener included).
constexpr int32_t SERVER_SOCKET_SET = 1024;
// Most clients a server may be asked for.
constexpr int32_t SERVER_MAX_CLIENTS = 1014;

class qbServer {
public:
    explicit qbServer(bool raw);
    ~qbServer();
    qbServer(const qbServer&) = delete;
    qbServer& operator=(const qbServer&) = delete;

    // Makes, binds and (stream kinds) listens: 0, or a negative failure. A debugger-link
    // server hands its clients' debugger packets to the remote debugger instead of the
    // game; bindAddress (numeric, null: all interfaces) limits where it listens.
    int32_t Start(int32_t kind, int32_t port, int32_t maxClients, bool debugLink = false,
                  const HostAddress* bindAddress = nullptr);
    // The server's slot; its listener takes the same id.
    void SetId(int32_t slot);
    // The per-step service.
    void Process();
    // One complete message from a client, as cut by the framing layer.
    void OnData(qbSocket* client, const uint8_t* data, size_t length, int32_t messageType);
    // Takes the socket out of the set; lowers the client count when it was there.
    bool RemoveClient(qbSocket* socket);

    qbSocket* Listener() const { return listener_.get(); }
    int32_t ClientCount() const { return clientCount_; }
    int32_t Id() const { return id_; }
    bool IsRaw() const { return raw_; }
    int32_t Kind() const { return kind_; }

private:
    void AcceptClients();
    void AcceptOne();
    void ProcessDatagrams();
    void HandleWebSocketUpgrade(qbSocket* client, const uint8_t* data, size_t length);
    // A client whose read failed, or that broke the protocol or took too long.
    void Disconnect(qbSocket* client);
    // A client refused for a wrong answer or a failed upgrade: freed without an event.
    void Reject(qbSocket* client);
    // True when a client has waited too long for its handshake or the rest of a message.
    bool TimedOut(const qbSocket* client, int64_t now) const;
    void Watch(qbSocket* socket);
    bool Unwatch(qbSocket* socket);

    // Debugger-link clients take no socket-table slot: the server owns them.
    void DestroyDebugClient(qbSocket* client);

    std::unique_ptr<qbSocket> listener_;
    std::vector<std::unique_ptr<qbSocket>> debugClients_;
    std::vector<qbSocket*> sockets_;  // the listener and every client
    std::vector<uint8_t> recvBuffer_;
    int32_t id_ = -1;
    bool raw_;
    int32_t kind_ = 0;
    int32_t maxClients_ = SERVER_MAX_CLIENTS;
    int32_t clientCount_ = 0;
};
