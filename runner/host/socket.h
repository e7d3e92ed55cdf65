// Host sockets: a thin layer over POSIX sockets for the networking area, which never calls
// the operating system itself. Handles are plain integers; every call reports failure with
// -1 (or the invalid handle) and leaves the system's error code for HostSocket_LastError.
// Sends never raise SIGPIPE; readiness is asked with poll, never with a blocking wait
// unless a time-out is given. IPv4 and IPv6 both work; a dual-stack IPv6 listener reports
// IPv4 peers as plain IPv4 addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using HostSocket = int;
constexpr HostSocket HOST_SOCKET_INVALID = -1;

// An IPv4 or IPv6 address with a port (host byte order).
struct HostAddress {
    int family = 4;       // 4 or 6
    uint8_t ip[16] = {};  // IPv4 in the first four bytes
    uint16_t port = 0;
};

// Readiness bits of HostSocket_Poll.
enum : int { HOST_POLL_READ = 1, HOST_POLL_WRITE = 2, HOST_POLL_ERROR = 4 };

// Error codes the networking area names in its log lines (the system's own values).
enum class HostSocketError {
    None,
    Interrupted,
    BadHandle,
    Access,
    Fault,
    Invalid,
    TooManyFiles,
    WouldBlock,
    InProgress,
    Already,
    NotSocket,
    DestinationRequired,
    WrongProtocol,
    ProtocolNotSupported,
    NotSupported,
    TimedOut,
    Refused,
    Other
};

// ---- Addresses --------------------------------------------------------------------------
// A numeric IPv4 ("a.b.c.d") or IPv6 text; false for anything else (no lookup).
bool HostAddress_ParseNumeric(const char* text, HostAddress* out);
// Looks the name up (any family unless ipv4Only); 0 and the first address, or the
// resolver's non-zero result code.
int HostAddress_Resolve(const char* host, bool ipv4Only, HostAddress* out);
// "a.b.c.d" for IPv4, the standard text for IPv6.
std::string HostAddress_Text(const HostAddress& address);
// The IPv4 or IPv6 any-address of the family with a port.
HostAddress HostAddress_Any(int family, uint16_t port);
// The loopback address of the family with a port.
HostAddress HostAddress_Loopback(int family, uint16_t port);

// ---- Sockets ----------------------------------------------------------------------------
// A new stream (TCP) or datagram (UDP) socket of the family; the invalid handle on failure.
// An IPv6 socket accepts IPv4 peers too (dual stack).
HostSocket HostSocket_Create(bool stream, int family);
// Closes a valid handle; nothing for the invalid one.
void HostSocket_Close(HostSocket socket);
// The family (4 or 6) a socket was made with, or 0.
int HostSocket_Family(HostSocket socket);

// Options: each returns 0 or -1.
int HostSocket_SetNonBlocking(HostSocket socket, bool on);
int HostSocket_SetNoDelay(HostSocket socket, bool on);
int HostSocket_SetLinger(HostSocket socket, bool on, int seconds);
int HostSocket_SetReceiveTimeout(HostSocket socket, int milliseconds);
int HostSocket_SetSendTimeout(HostSocket socket, int milliseconds);
int HostSocket_SetReuseAddress(HostSocket socket, bool on);
int HostSocket_SetBroadcast(HostSocket socket, bool on);

// Binds to the address (an IPv4 address on an IPv6 socket binds its mapped form).
int HostSocket_Bind(HostSocket socket, const HostAddress& address);
int HostSocket_Listen(HostSocket socket, int backlog);
// One pending connection, its peer in *peer; the invalid handle when none or on failure.
HostSocket HostSocket_Accept(HostSocket socket, HostAddress* peer);
// Starts or makes a connection: 0 connected, 1 in progress (non-blocking), -1 failed.
int HostSocket_Connect(HostSocket socket, const HostAddress& address);
// The socket's pending error (SO_ERROR): 0 when none.
int HostSocket_PendingError(HostSocket socket);

// Bytes sent or received, or -1 (a receive of 0 is an orderly close by the peer).
int64_t HostSocket_Send(HostSocket socket, const void* data, size_t length);
int64_t HostSocket_Receive(HostSocket socket, void* data, size_t capacity);
int64_t HostSocket_SendTo(HostSocket socket, const void* data, size_t length, const HostAddress& to);
int64_t HostSocket_ReceiveFrom(HostSocket socket, void* data, size_t capacity, HostAddress* from);

// Bytes waiting to be read (FIONREAD; for a datagram socket the next datagram's size on
// this system), 0 when none or on failure.
int64_t HostSocket_BytesAvailable(HostSocket socket);
// The address the socket is bound to, or its peer's; false on failure.
bool HostSocket_LocalAddress(HostSocket socket, HostAddress* out);
bool HostSocket_PeerAddress(HostSocket socket, HostAddress* out);

// Waits up to timeoutMs (0: no wait, negative: no limit) for the asked readiness; the
// HOST_POLL_* bits that hold, 0 on time-out, -1 on failure.
int HostSocket_Poll(HostSocket socket, int want, int timeoutMs);

// The calling thread's last socket error, as the system numbers it and as a kind.
int HostSocket_LastError();
HostSocketError HostSocket_ErrorKind(int code);

// Polls several sockets for readability at once without waiting: bits[i] gets the
// HOST_POLL_* bits of sockets[i]. The number of ready sockets, or -1 on failure.
int HostSocket_PollReadable(const HostSocket* sockets, int* bits, int count);
