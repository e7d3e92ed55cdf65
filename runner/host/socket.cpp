/*
 * Wraps the POSIX socket calls. ToSystem turns a HostAddress into the system's form on the way in
 * (bind, connect, sendto), and FromSystem turns it back on the way out (accept, recvfrom, the
 * local and peer address, the resolver). Both know the IPv4-mapped form, so callers deal in plain
 * IPv4 even on a dual-stack socket. No state is kept here: the detail of a failed socket call
 * stays in the thread's errno, so HostSocket_LastError must be asked before another system call
 * overwrites it.
 */
#include "host/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Stands before the four IPv4 bytes in a mapped address. ToSystem writes it and FromSystem
// compares against it, so both directions depend on the same bytes.
const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// The system form of an address for a socket of the family (IPv4 goes mapped on IPv6).
socklen_t ToSystem(const HostAddress& address, int socketFamily, sockaddr_storage* out) {
    // Callers pass uninitialised storage, and the fields not set below, such as the IPv6 scope and
    // flow information, have to be zero.
    std::memset(out, 0, sizeof *out);
    if (socketFamily == 6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(address.port);
        if (address.family == 4) {
            std::memcpy(in6->sin6_addr.s6_addr, kMappedPrefix, 12);
            std::memcpy(in6->sin6_addr.s6_addr + 12, address.ip, 4);
        } else {
            std::memcpy(in6->sin6_addr.s6_addr, address.ip, 16);
        }
        return sizeof(sockaddr_in6);
    }
    // A family of 0, from a failed HostSocket_Family, takes this branch too.
    auto* in4 = reinterpret_cast<sockaddr_in*>(out);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(address.port);
    std::memcpy(&in4->sin_addr.s_addr, address.ip, 4);
    return sizeof(sockaddr_in);
}

// Our form of a system address; an IPv4-mapped IPv6 address becomes plain IPv4.
HostAddress FromSystem(const sockaddr_storage& in) {
    HostAddress out;
    if (in.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(in);
        out.port = ntohs(in6.sin6_port);
        if (std::memcmp(in6.sin6_addr.s6_addr, kMappedPrefix, 12) == 0) {
            out.family = 4;
            std::memcpy(out.ip, in6.sin6_addr.s6_addr + 12, 4);
        } else {
            out.family = 6;
            std::memcpy(out.ip, in6.sin6_addr.s6_addr, 16);
        }
        return out;
    }
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(in);
    out.family = 4;
    out.port = ntohs(in4.sin_port);
    std::memcpy(out.ip, &in4.sin_addr.s_addr, 4);
    return out;
}

int SetInt(HostSocket socket, int level, int name, int value) {
    return setsockopt(socket, level, name, &value, sizeof value) == 0 ? 0 : -1;
}

// Zero or a negative time leaves tv at zero, which the system takes as no time limit. 1500 ms
// becomes 1 s and 500000 us.
int SetTimeout(HostSocket socket, int name, int milliseconds) {
    timeval tv{};
    if (milliseconds > 0) {
        tv.tv_sec = milliseconds / 1000;
        tv.tv_usec = (milliseconds % 1000) * 1000;
    }
    return setsockopt(socket, SOL_SOCKET, name, &tv, sizeof tv) == 0 ? 0 : -1;
}

}  // namespace

bool HostAddress_ParseNumeric(const char* text, HostAddress* out) {
    if (text == nullptr) return false;
    // Parsed into a local, so *out keeps its old value when the text is no address. On success the
    // port is 0.
    HostAddress address;
    if (inet_pton(AF_INET, text, address.ip) == 1) {
        address.family = 4;
    } else if (inet_pton(AF_INET6, text, address.ip) == 1) {
        address.family = 6;
    } else {
        return false;
    }
    *out = address;
    return true;
}

int HostAddress_Resolve(const char* host, bool ipv4Only, HostAddress* out) {
    addrinfo hints{};
    // With no socket type in the hints the resolver may list one address several times; that does
    // no harm, as only the first usable entry is taken.
    hints.ai_family = ipv4Only ? AF_INET : AF_UNSPEC;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &list);
    if (rc != 0) return rc;
    // Stands when the list holds neither an IPv4 nor an IPv6 entry. Results here are resolver
    // codes (EAI_*), not errno values.
    int result = EAI_NONAME;
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        sockaddr_storage storage{};
        std::memcpy(&storage, entry->ai_addr, entry->ai_addrlen);
        *out = FromSystem(storage);
        // No service was looked up, so the port is left for the caller to fill in.
        out->port = 0;
        result = 0;
        break;
    }
    freeaddrinfo(list);
    return result;
}

std::string HostAddress_Text(const HostAddress& address) {
    // Long enough for either family's text with its terminator; zero-filled, so a failed
    // conversion gives an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.family == 6 ? AF_INET6 : AF_INET, address.ip, text, sizeof text);
    return text;
}

// The address bytes stay at their zero default, which is the any-address in both families. A
// family other than 6 counts as IPv4.
HostAddress HostAddress_Any(int family, uint16_t port) {
    HostAddress address;
    address.family = family == 6 ? 6 : 4;
    address.port = port;
    return address;
}

HostAddress HostAddress_Loopback(int family, uint16_t port) {
    HostAddress address = HostAddress_Any(family, port);
    if (address.family == 6) {
        address.ip[15] = 1;
    } else {
        address.ip[0] = 127;
        address.ip[3] = 1;
    }
    return address;
}

HostSocket HostSocket_Create(bool stream, int family) {
    const int domain = family == 6 ? AF_INET6 : AF_INET;
    // SOCK_CLOEXEC is set as the socket is made, so a program started meanwhile from another
    // thread cannot inherit the handle.
    const HostSocket s = socket(domain, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (s < 0) return HOST_SOCKET_INVALID;
    // Set explicitly because the system-wide default can be IPv6 only, and done here because it
    // must precede the bind.
    if (family == 6) SetInt(s, IPPROTO_IPV6, IPV6_V6ONLY, 0);
    return s;
}

void HostSocket_Close(HostSocket socket) {
    if (socket != HOST_SOCKET_INVALID) close(socket);
}

int HostSocket_Family(HostSocket socket) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // The system knows the family even before the socket is bound, so this works right after
    // HostSocket_Create.
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
    return storage.ss_family == AF_INET6 ? 6 : 4;
}

int HostSocket_SetNonBlocking(HostSocket socket, bool on) {
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0) return -1;
    return fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0 ? 0 : -1;
}

int HostSocket_SetNoDelay(HostSocket socket, bool on) {
    return SetInt(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

int HostSocket_SetLinger(HostSocket socket, bool on, int seconds) {
    // Lingering switched on with 0 seconds makes closing a TCP connection drop unsent data and
    // reset it.
    linger value{on ? 1 : 0, seconds};
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0 ? 0 : -1;
}

int HostSocket_SetReceiveTimeout(HostSocket socket, int milliseconds) {
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int HostSocket_SetSendTimeout(HostSocket socket, int milliseconds) {
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

int HostSocket_SetReuseAddress(HostSocket socket, bool on) {
    return SetInt(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

int HostSocket_SetBroadcast(HostSocket socket, bool on) {
    return SetInt(socket, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

int HostSocket_Bind(HostSocket socket, const HostAddress& address) {
    sockaddr_storage storage;
    const socklen_t length = ToSystem(address, HostSocket_Family(socket), &storage);
    return bind(socket, reinterpret_cast<sockaddr*>(&storage), length) == 0 ? 0 : -1;
}

int HostSocket_Listen(HostSocket socket, int backlog) {
    return listen(socket, backlog) == 0 ? 0 : -1;
}

HostSocket HostSocket_Accept(HostSocket socket, HostAddress* peer) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // On Linux the new socket does not take over the listener's non-blocking mode; a caller that
    // wants it sets it on the client as well.
    const HostSocket client = accept4(socket, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC);
    if (client < 0) return HOST_SOCKET_INVALID;
    if (peer != nullptr) *peer = FromSystem(storage);
    return client;
}

int HostSocket_Connect(HostSocket socket, const HostAddress& address) {
    sockaddr_storage storage;
    const socklen_t length = ToSystem(address, HostSocket_Family(socket), &storage);
    if (connect(socket, reinterpret_cast<sockaddr*>(&storage), length) == 0) return 0;
    // After a 1 the caller waits for write readiness with HostSocket_Poll, then learns the outcome
    // from HostSocket_PendingError.
    return errno == EINPROGRESS || errno == EWOULDBLOCK ? 1 : -1;
}

int HostSocket_PendingError(HostSocket socket) {
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call can answer 0 for the same failure. If the
    // query itself fails, its errno is returned instead.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

int64_t HostSocket_Send(HostSocket socket, const void* data, size_t length) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by default
    // ends the process. A stream may take fewer bytes than length, and the caller sends the rest.
    return send(socket, data, length, MSG_NOSIGNAL);
}

int64_t HostSocket_Receive(HostSocket socket, void* data, size_t capacity) {
    return recv(socket, data, capacity, 0);
}

int64_t HostSocket_SendTo(HostSocket socket, const void* data, size_t length, const HostAddress& to) {
    sockaddr_storage storage;
    const socklen_t addressLength = ToSystem(to, HostSocket_Family(socket), &storage);
    return sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&storage), addressLength);
}

int64_t HostSocket_ReceiveFrom(HostSocket socket, void* data, size_t capacity, HostAddress* from) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    const int64_t n = recvfrom(socket, data, capacity, 0, reinterpret_cast<sockaddr*>(&storage), &length);
    if (n >= 0 && from != nullptr) *from = FromSystem(storage);
    return n;
}

int64_t HostSocket_BytesAvailable(HostSocket socket) {
    int count = 0;
    if (ioctl(socket, FIONREAD, &count) != 0 || count < 0) return 0;
    return count;
}

bool HostSocket_LocalAddress(HostSocket socket, HostAddress* out) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // After a bind to port 0 this is how the port the system picked is found.
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return false;
    *out = FromSystem(storage);
    return true;
}

bool HostSocket_PeerAddress(HostSocket socket, HostAddress* out) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return false;
    *out = FromSystem(storage);
    return true;
}

int HostSocket_Poll(HostSocket socket, int want, int timeoutMs) {
    pollfd entry{socket, 0, 0};
    if (want & HOST_POLL_READ) entry.events |= POLLIN;
    if (want & HOST_POLL_WRITE) entry.events |= POLLOUT;
    const int rc = poll(&entry, 1, timeoutMs);
    // A signal that interrupts the wait also ends here, with EINTR as the error.
    if (rc < 0) return -1;
    if (rc == 0) return 0;
    int bits = 0;
    // A hang-up counts as readable, so the caller goes on to receive and finds the remaining data
    // or the close there.
    if (entry.revents & (POLLIN | POLLHUP)) bits |= HOST_POLL_READ;
    if (entry.revents & POLLOUT) bits |= HOST_POLL_WRITE;
    // The system reports these whether or not they were asked for, so the error bit can come back
    // even when want does not name it.
    if (entry.revents & (POLLERR | POLLNVAL)) bits |= HOST_POLL_ERROR;
    return bits;
}

int HostSocket_LastError() {
    return errno;
}

HostSocketError HostSocket_ErrorKind(int code) {
    switch (code) {
        case 0:
            return HostSocketError::None;
        case EINTR:
            return HostSocketError::Interrupted;
        case EBADF:
            return HostSocketError::BadHandle;
        case EACCES:
            return HostSocketError::Access;
        case EFAULT:
            return HostSocketError::Fault;
        case EINVAL:
            return HostSocketError::Invalid;
        case EMFILE:
            return HostSocketError::TooManyFiles;
        // EAGAIN has the same value on Linux, so this case covers both; a separate case for it
        // would not compile.
        case EWOULDBLOCK:
            return HostSocketError::WouldBlock;
        case EINPROGRESS:
            return HostSocketError::InProgress;
        case EALREADY:
            return HostSocketError::Already;
        case ENOTSOCK:
            return HostSocketError::NotSocket;
        case EDESTADDRREQ:
            return HostSocketError::DestinationRequired;
        case EPROTOTYPE:
            return HostSocketError::WrongProtocol;
        case EPROTONOSUPPORT:
            return HostSocketError::ProtocolNotSupported;
        case EOPNOTSUPP:
            return HostSocketError::NotSupported;
        case ETIMEDOUT:
            return HostSocketError::TimedOut;
        case ECONNREFUSED:
            return HostSocketError::Refused;
        default:
            return HostSocketError::Other;
    }
}

int HostSocket_PollReadable(const HostSocket* sockets, int* bits, int count) {
    // The count must not be negative, as the cast would turn it into a huge size.
    std::vector<pollfd> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) entries[i] = pollfd{sockets[i], POLLIN, 0};
    const int rc = poll(entries.data(), entries.size(), 0);
    for (int i = 0; i < count; ++i) {
        const short r = entries[i].revents;
        bits[i] = ((r & (POLLIN | POLLHUP)) ? HOST_POLL_READ : 0) |
                  ((r & (POLLERR | POLLNVAL)) ? HOST_POLL_ERROR : 0);
    }
    // The system counts entries with an error as ready too, so a positive result does not promise
    // that a socket has data: one readable and one failed socket give 2.
    return rc;
}
