/*
 * Creates, configures and closes the host sockets behind a qbSocket, sends bytes through them raw,
 * framed, as datagrams or as WebSocket messages, and turns traffic and socket errors into log
 * text. A listener is set up in order: CreateServerSocket makes sock, then Bind, Listen and Accept
 * use it. Stream sends end in Write, which refuses an invalid handle, while datagrams go straight
 * to the host layer. The framing code shares sendScratch as working memory, so one send must
 * finish before another starts on the same object. After Close the object can create a new sock.
 */
#include "networking/qb_socket.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "code/console.h"
#include "networking/socket_connect.h"
#include "networking/websocket_client.h"

namespace {

bool g_networkDebug = false;

// Stream sockets of the listener's kinds use IPv6 with IPv4 mapped in when the host has it.
int ListenerFamily() {
    // The probe runs once, on the first call, and its answer holds for the rest of the process, so
    // client and listening sockets made here agree on the family.
    static const int family = [] {
        const HostSocket probe = HostSocket_Create(true, 6);
        if (probe == HOST_SOCKET_INVALID) return 4;
        HostSocket_Close(probe);
        return 6;
    }();
    return family;
}

}  // namespace

qbSocket::qbSocket(int32_t kindValue) : kind(kindValue) {}

// The WebSocket client goes first, while the other members are still alive. Close also runs when
// no socket was ever made, so HostSocket_Close has to accept the invalid handle.
qbSocket::~qbSocket() {
    wsClient.reset();
    Close();
    HostSocket_Close(broadcastSock);
}

// Keeps a sock that already exists, so a repeated call returns 0 without making another.
int qbSocket::CreateSocket() {
    if (sock == HOST_SOCKET_INVALID) sock = HostSocket_Create(kind != eSocketType_udp, ListenerFamily());
    return sock == HOST_SOCKET_INVALID ? -1 : 0;
}

// On a failed option the new sock stays open in the object; Close or the destructor releases it.
int qbSocket::CreateServerSocket() {
    const bool stream = kind == eSocketType_tcp || kind == eSocketType_ws || kind == eSocketType_wss;
    if (!stream && kind != eSocketType_udp) return -1;
    if (sock == HOST_SOCKET_INVALID) {
        sock = HostSocket_Create(stream, ListenerFamily());
        if (sock == HOST_SOCKET_INVALID) {
            DebugConsole_Printf("Error: Can't create socket\n");
            return -1;
        }
    }
    if (stream) {
        if (HostSocket_SetNoDelay(sock, true) != 0) {
            DebugConsole_Printf("Error (0x%8x): Could not set socket option\n", HostSocket_LastError());
            return -1;
        }
        // Linger is on for a debug link and off otherwise, so isDebugLink must be set before this
        // call to have an effect. With time 0, switching it on makes a close drop unsent data.
        if (HostSocket_SetLinger(sock, isDebugLink, 0) != 0) {
            DebugConsole_Printf("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
            return -1;
        }
    }
    // A failure here is logged and set-up goes on; the result of the whole method is then that of
    // SetTimeouts, applied with the values stored in the object.
    if (HostSocket_SetNonBlocking(sock, true) != 0)
        DebugConsole_Printf("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(readTimeoutMs, writeTimeoutMs);
}

int qbSocket::Bind(int portNumber, const HostAddress* address) {
    // The wildcard address must match the family sock was created with, so the family is asked of
    // the socket itself. A caller's address replaces it, but the port comes from portNumber even
    // when that address carries its own.
    HostAddress any =
        HostAddress_Any(HostSocket_Family(sock) == 6 ? 6 : 4, static_cast<uint16_t>(portNumber));
    if (address != nullptr) {
        any = *address;
        any.port = static_cast<uint16_t>(portNumber);
    }
    int rc = HostSocket_Bind(sock, any);
    if (rc == 0) return 0;
    DebugConsole_Printf("Error (0x%8x): Can't bind port\n", HostSocket_LastError());
    DebugConsole_Printf("Setting SO_REUSEADDR and retrying...");
    // The option is set after a first refusal, not up front, so a port that is free is bound under
    // the system's ordinary rules.
    HostSocket_SetReuseAddress(sock, true);
    rc = HostSocket_Bind(sock, any);
    if (rc != 0)
        DebugConsole_Printf("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n",
                            HostSocket_LastError());
    return rc;
}

int qbSocket::Listen(int backlog) {
    const int rc = HostSocket_Listen(sock, backlog);
    if (rc != 0) DebugConsole_Printf("Error: Can't listen to socket\n");
    return rc;
}

HostSocket qbSocket::Accept(HostAddress* peer) {
    const HostSocket client = HostSocket_Accept(sock, peer);
    // A non-blocking listener with no connection waiting also ends up here, so an invalid handle
    // need not mean that the listener is broken.
    if (client == HOST_SOCKET_INVALID) Winsock_LogLastError();
    return client;
}

int qbSocket::SetTimeouts(int32_t readMs, int32_t writeMs) {
    // Stored before the handle is checked: without a socket the call returns -1, yet
    // CreateServerSocket later applies these values.
    readTimeoutMs = readMs;
    writeTimeoutMs = writeMs;
    if (sock == HOST_SOCKET_INVALID) return -1;
    int rc = HostSocket_SetReceiveTimeout(sock, readMs);
    if (rc == 0) rc = HostSocket_SetSendTimeout(sock, writeMs);
    return rc;
}

int qbSocket::SetHardClose() {
    if (HostSocket_SetLinger(sock, true, 0) != 0) {
        DebugConsole_Printf("Error (0x%08x): Could not set socket option\n", HostSocket_LastError());
        return -1;
    }
    return 0;
}

// Leaves broadcastSock and wsClient alone. Marking sock invalid is what makes Write return -1 and
// lets CreateSocket make a new one instead of reusing a closed handle.
void qbSocket::Close() {
    HostSocket_Close(sock);
    sock = HOST_SOCKET_INVALID;
}

int64_t qbSocket::BytesAvailable() const {
    return sock == HOST_SOCKET_INVALID ? 0 : HostSocket_BytesAvailable(sock);
}

int qbSocket::UpdatePeerAddress() {
    HostAddress peer;
    // If the host can't name the peer, ipText and otherPort keep their earlier values and the last
    // known port is returned, 0 if there was none.
    if (!HostSocket_PeerAddress(sock, &peer)) return otherPort;
    ipText = HostAddress_Text(peer);
    otherPort = peer.port;
    return otherPort;
}

int64_t qbSocket::Write(const void* data, size_t length) {
    if (sock == HOST_SOCKET_INVALID) return -1;
    return HostSocket_Send(sock, data, length);
}

int64_t qbSocket::SendFramed(const void* data, size_t length) {
    // The dump shows the payload without its header, and comes before the size check, so a refused
    // message is logged too.
    if (g_networkDebug) {
        DebugConsole_Printf("WRI : ");
        Network_HexDump(static_cast<const uint8_t*>(data), length);
    }
    // Subtracting the header size from the limit, rather than adding it to length, keeps a huge
    // length from wrapping round and passing.
    if (length > NETWORK_MAX_MESSAGE - NETWORK_MESSAGE_HEADER_SIZE) return -1;
    // The buffer grows but doesn't shrink, so its size is not the message size. With 500 bytes
    // already there, a 20-byte payload leaves it at 500 and 32 bytes are sent, which is why the
    // count is passed to Write separately.
    sendScratch.resize(std::max(sendScratch.size(), length + NETWORK_MESSAGE_HEADER_SIZE));
    Framing_WriteHeader(sendScratch.data(), static_cast<uint32_t>(length));
    // The guard lets an empty message come with a null data pointer, which memcpy must not be
    // given.
    if (length > 0) std::memcpy(sendScratch.data() + NETWORK_MESSAGE_HEADER_SIZE, data, length);
    return Write(sendScratch.data(), length + NETWORK_MESSAGE_HEADER_SIZE);
}

int64_t qbSocket::SendTo(const char* host, int portNumber, const void* data, size_t length, bool framed) {
    HostAddress to;
    if (!Network_ResolveAddress(host, &to)) return static_cast<int64_t>(length + (framed ? 12 : 0));
    to.port = static_cast<uint16_t>(portNumber);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t total = length;
    if (framed) {
        // data must not point into sendScratch: the resize may move the buffer, and the header
        // overwrites its start.
        sendScratch.resize(std::max(sendScratch.size(), length + NETWORK_MESSAGE_HEADER_SIZE));
        Framing_WriteHeader(sendScratch.data(), static_cast<uint32_t>(length));
        if (length > 0) std::memcpy(sendScratch.data() + NETWORK_MESSAGE_HEADER_SIZE, data, length);
        bytes = sendScratch.data();
        total = length + NETWORK_MESSAGE_HEADER_SIZE;
    }
    const int64_t sent = HostSocket_SendTo(sock, bytes, total, to);
    if (sent < 0) {
        Winsock_LogLastError();
        return -2;
    }
    // Success gives the datagram's full size, header included: a framed 20-byte payload returns
    // 32.
    return static_cast<size_t>(sent) == total ? sent : -3;
}

int64_t qbSocket::Broadcast(int portNumber, const void* data, size_t length) {
    // Broadcasting exists in IPv4 but not in IPv6, and sock may be IPv6, so a separate IPv4
    // datagram socket is made on first use and kept until the destructor.
    if (broadcastSock == HOST_SOCKET_INVALID) {
        broadcastSock = HostSocket_Create(false, 4);
        if (broadcastSock == HOST_SOCKET_INVALID) return -1;
        HostSocket_SetBroadcast(broadcastSock, true);
    }
    HostAddress all;
    all.family = 4;
    for (int i = 0; i < 4; ++i) all.ip[i] = 255;
    all.port = static_cast<uint16_t>(portNumber);
    const int64_t sent = HostSocket_SendTo(broadcastSock, data, length, all);
    if (sent < 0) {
        Winsock_LogLastError();
        return -2;
    }
    // Unlike SendTo, success is 0 and not a byte count.
    return static_cast<size_t>(sent) == length ? 0 : -3;
}

int64_t qbSocket::SendWebSocket(const void* data, size_t length, bool framed, bool asText) {
    // The framed message gets its own buffer because sendScratch receives the WebSocket frame
    // built from it; sharing one would overwrite the source while it is read.
    std::vector<uint8_t> wrapped;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t total = length;
    if (framed) {
        wrapped.resize(length + NETWORK_MESSAGE_HEADER_SIZE);
        Framing_WriteHeader(wrapped.data(), static_cast<uint32_t>(length));
        if (length > 0) std::memcpy(wrapped.data() + NETWORK_MESSAGE_HEADER_SIZE, data, length);
        bytes = wrapped.data();
        total = wrapped.size();
    }
    // A server's accepted client writes its frames to sock here; a socket without a server hands
    // the message to wsClient. Both return the payload length alone, so a framed 20-byte payload
    // gives 20 although 32 bytes were wrapped.
    if (server != nullptr) {
        size_t capacity = sendScratch.size();
        // capacity goes in as the room available and comes back as the size needed or used. A
        // first call that finds too little room therefore tells the resize how much to make, and
        // the second call writes the frame.
        if (!WebSocket_WriteFrame(sendScratch.data(), &capacity, bytes, total, asText)) {
            sendScratch.resize(capacity);
            WebSocket_WriteFrame(sendScratch.data(), &capacity, bytes, total, asText);
        }
        return Write(sendScratch.data(), capacity) == static_cast<int64_t>(capacity)
                   ? static_cast<int64_t>(length)
                   : -1;
    }
    if (wsClient != nullptr) return wsClient->Send(bytes, total, asText) ? static_cast<int64_t>(length) : -1;
    return -1;
}

// The bytes go out without the message header, and the send's result is dropped, so a caller
// learns of a failure by other means.
void qbSocket::SendHandshakeBytes(const uint8_t* data, size_t length) {
    if (kind == eSocketType_ws || kind == eSocketType_wss) {
        SendWebSocket(data, length, false, false);
    } else {
        Write(data, length);
    }
}

void Network_SetDebug(bool on) {
    g_networkDebug = on;
}

bool Network_IsDebug() {
    return g_networkDebug;
}

// The bytes 41 00 give "00000000 ::  41 00", a tab, then " A ." and a newline. A short last line
// is not padded, and zero length gives an empty string.
std::string Network_HexDumpText(const uint8_t* data, size_t length) {
    std::string out;
    char piece[16];
    for (size_t line = 0; line < length; line += 16) {
        const size_t end = std::min(length, line + 16);
        std::snprintf(piece, sizeof piece, "%08x :: ", static_cast<unsigned>(line));
        out += piece;
        for (size_t i = line; i < end; ++i) {
            std::snprintf(piece, sizeof piece, " %02x", data[i]);
            out += piece;
        }
        out += '\t';
        for (size_t i = line; i < end; ++i) {
            const bool shown = std::isalnum(data[i]) != 0;
            out += ' ';
            out += shown ? static_cast<char>(data[i]) : '.';
        }
        out += '\n';
    }
    return out;
}

void Network_HexDump(const uint8_t* data, size_t length) {
    DebugConsole_Printf("%s", Network_HexDumpText(data, length).c_str());
}

// Codes are sorted by HostSocket_ErrorKind first, so the same text appears whichever host
// numbering the code came from. Unlisted kinds give an empty string rather than null, and
// Winsock_LogLastError relies on that when it reads the first character.
const char* Winsock_ErrorText(int code) {
    switch (HostSocket_ErrorKind(code)) {
        case HostSocketError::Interrupted:
            return "Error (WSAEINTR): interrupted system call\n";
        case HostSocketError::BadHandle:
            return "Error (WSAEBADF): bad file number\n";
        case HostSocketError::Access:
            return "Error (WSAEACCES): permission denied\n";
        case HostSocketError::Fault:
            return "Error (WSAEFAULT): bad address\n";
        case HostSocketError::Invalid:
            return "Error (WSAEINVAL): invalid argument\n";
        case HostSocketError::TooManyFiles:
            return "Error (WSAEMFILE): too many open files\n";
        case HostSocketError::WouldBlock:
            return "Error (WSAEWOULDBLOCK): operation would block\n";
        case HostSocketError::InProgress:
            return "Error (WSAEINPROGRESS): operation now in progress\n";
        case HostSocketError::Already:
            return "Error (WSAEALREADY): operation already in progress\n";
        case HostSocketError::NotSocket:
            return "Error (WSAENOTSOCK): socket operation on non-socket\n";
        case HostSocketError::DestinationRequired:
            return "Error (WSAEDESTADDRREQ): destination address required\n";
        case HostSocketError::WrongProtocol:
            return "Error (WSAEPROTOTYPE): protocol wrong type for socket\n";
        case HostSocketError::ProtocolNotSupported:
            return "Error (WSAEPROTONOSUPPORT): protocol not suppported\n";
        case HostSocketError::NotSupported:
            return "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
        case HostSocketError::TimedOut:
            return "Error (WSAETIMEDOUT): Connection timed out.\n";
        case HostSocketError::Refused:
            return "Error (WSAECONNREFUSED): Connection refused.\n";
        default:
            return "";
    }
}

// Call it right after the failing operation, since a later socket call on the thread can replace
// the error.
void Winsock_LogLastError() {
    const char* text = Winsock_ErrorText(HostSocket_LastError());
    if (*text != '\0') DebugConsole_Printf("%s", text);
}
