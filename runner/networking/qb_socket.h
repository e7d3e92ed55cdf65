// The engine's network socket: one object behind every socket a game makes, every client a
// server accepts and every server's listening socket. It owns its host socket, its buffers,
// its WebSocket client and frame reader; the socket table or a server owns the object.
//
// Main thread only, with the "SocketMutex" held by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/socket.h"
#include "networking/message_framing.h"
#include "networking/websocket_frame.h"
#include "networking/websocket_url.h"

class qbServer;
class WebSocketClient;

// The kind of a socket, fixed at creation.
enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_stream = 3,
    eSocketType_datagram4 = 4,
    eSocketType_datagram5 = 5,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};

// Where a connection stands.
enum ClientState : int32_t {
    CLIENT_NONE = 0,
    CLIENT_WAIT_ANSWER = 1,  // a server's client that has not answered the greeting
    CLIENT_CONNECTED = 2,
    CLIENT_CLOSED = 3,
    CLIENT_WAIT_UPGRADE = 4,  // a WebSocket server's client before its upgrade request
};

// Message types of data events (none for plain TCP and UDP).
constexpr int32_t NETWORK_MESSAGE_NONE = 0;
constexpr int32_t NETWORK_MESSAGE_BINARY = 1;
constexpr int32_t NETWORK_MESSAGE_TEXT = 2;

// Receive buffers: a socket made by the built-ins, a server's client.
constexpr int32_t NETWORK_RECV_BUFFER = 65536;
constexpr int32_t NETWORK_CLIENT_RECV_BUFFER = 4096;
// Receive and send time-outs of a new socket, in milliseconds.
constexpr int32_t NETWORK_DEFAULT_TIMEOUT_MS = 120;

class qbSocket {
public:
    explicit qbSocket(int32_t kind);
    // Destroys the WebSocket client and closes both host sockets.
    ~qbSocket();
    qbSocket(const qbSocket&) = delete;
    qbSocket& operator=(const qbSocket&) = delete;

    // ---- Set-up -----------------------------------------------------------------------
    // Makes sock now: a datagram socket for kind 1, a stream socket otherwise. 0 or -1.
    int CreateSocket();
    // Makes and configures a listening socket for kinds 0, 1, 6 and 7; -1 for the others.
    int CreateServerSocket();
    // Binds to the port on all interfaces (or on address when given), retrying once with
    // SO_REUSEADDR.
    int Bind(int port, const HostAddress* address = nullptr);
    int Listen(int backlog);
    // One pending connection, its peer in *peer; the invalid handle on failure.
    HostSocket Accept(HostAddress* peer);
    // Stores and applies both time-outs; 0 or -1.
    int SetTimeouts(int32_t readMs, int32_t writeMs);
    // SO_LINGER on with time 0: closing resets the connection. 0 or -1.
    int SetHardClose();
    // Closes sock and marks it invalid.
    void Close();
    // Bytes the host reports pending.
    int64_t BytesAvailable() const;
    // ipText and otherPort from the peer's address; returns the port.
    int UpdatePeerAddress();
    // Gives the socket a receive buffer of size bytes.
    void SetReceiveBuffer(int32_t size) { recvBuffer.resize(static_cast<size_t>(size)); }

    // ---- Receiving --------------------------------------------------------------------
    // Stream receive with framing; each message goes to the server (when given) or to the
    // game. False when nothing could be read (the peer closed, or broke the protocol).
    bool ProcessReceived(qbServer* server);
    // Drains pending datagrams, delivering each (through reliable UDP when it is on).
    void ReceiveDatagrams();
    // For the handshake: 2 and size bytes copied, 1 not yet, 0 a wrong-sized read.
    int ReadExact(uint8_t* destination, size_t size);
    // Hands one complete message to the game as a data event (a 12-byte header stripped).
    void Deliver(size_t length, const uint8_t* data, int32_t messageType);

    // ---- Sending ----------------------------------------------------------------------
    int64_t Write(const void* data, size_t length);
    // Header and payload in one send; the result counts the 12 header bytes.
    int64_t SendFramed(const void* data, size_t length);
    // A datagram to host:port: bytes handed over, -3 short, -2 failed.
    int64_t SendTo(const char* host, int port, const void* data, size_t length, bool framed);
    // The raw payload to 255.255.255.255:port: 0, -3 short, -2 failed, -1 no socket.
    int64_t Broadcast(int port, const void* data, size_t length);
    // One WebSocket message: length on success, -1 on failure.
    int64_t SendWebSocket(const void* data, size_t length, bool framed, bool asText);
    // The client's handshake answer: a binary WebSocket message on WebSocket kinds.
    void SendHandshakeBytes(const uint8_t* data, size_t length);

    // ---- Connecting (socket_connect.cpp) ----------------------------------------------
    // Resolves and connects: 0 connected or pending, -1 failure.
    int ConnectTcp(const char* host, int port);
    // 1 connected, 0 pending, -1 failed.
    int PollConnect();
    // The per-step service of a pending connect or handshake.
    void ServiceConnect();

    // True when this is a WebSocket client (not a server's socket).
    bool IsWebSocketClient() const {
        return (kind == eSocketType_ws || kind == eSocketType_wss) && server == nullptr;
    }

    HostSocket sock = HOST_SOCKET_INVALID;
    HostSocket broadcastSock = HOST_SOCKET_INVALID;
    int32_t kind;
    int32_t state = CLIENT_NONE;
    bool isDebugLink = false;
    bool connecting = false;
    bool wsConnecting = false;
    bool useHandshake = false;
    bool handshaking = false;
    bool reliableUdp = false;
    // Set when the peer broke the protocol (an oversized or malformed frame): the owner
    // disconnects the socket; no more bytes are read from it.
    bool protocolError = false;
    // Set by a server's message handling when the client must go once the read ends.
    bool dropRequested = false;
    int32_t handshakeStep = 0;
    int64_t handshakeStart = 0;
    int64_t connectStart = 0;
    int64_t acceptedAt = 0;  // Timing_Time when a server accepted this client
    std::vector<uint8_t> recvBuffer;
    std::vector<uint8_t> sendScratch;
    std::vector<uint8_t> eventCopy;
    PartialBuffer pendingFrame;
    WebSocketFrameReader wsReader;  // server-side WebSocket frames
    int32_t id = -1;
    std::string ipText;
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t readTimeoutMs = NETWORK_DEFAULT_TIMEOUT_MS;
    int32_t writeTimeoutMs = NETWORK_DEFAULT_TIMEOUT_MS;
    std::string wsProtocol;
    bool hasWsProtocol = false;
    std::unique_ptr<WebSocketUrl> url;
    std::unique_ptr<WebSocketClient> wsClient;
    qbServer* server = nullptr;

private:
    // Reads everything pending into recvBuffer; the count read.
    size_t ReadPending();
    // The WebSocket client's messages; false when none came.
    bool ProcessWebSocketClient();
    // Frames of a WebSocket server's client; each whole message through the framing.
    void ProcessWebSocketFrames(const uint8_t* bytes, size_t length, qbServer* server);
    // The framing cut over a run of bytes, delivering with the message type.
    void Unpack(const uint8_t* bytes, size_t length, qbServer* server, int32_t messageType);
    // One message to the server (for its clients) or to the game; false to stop the cut.
    bool DeliverTo(qbServer* server, const uint8_t* data, size_t length, int32_t messageType);
};

// Network debug dump ("-networkdebug"): on when set.
void Network_SetDebug(bool on);
bool Network_IsDebug();
// Lines of 16 bytes: "%08x :: ", " %02x" per byte, a tab, " %c" per byte ('.' for
// anything but letters and digits).
std::string Network_HexDumpText(const uint8_t* data, size_t length);
void Network_HexDump(const uint8_t* data, size_t length);
// Logs the text of the calling thread's last socket error.
void Winsock_LogLastError();
// The text Winsock_LogLastError writes for an error code (empty for codes without one).
const char* Winsock_ErrorText(int code);
