// TLS over a connected host socket (OpenSSL), for wss:// connections and their tests. The
// socket stays non-blocking: every call returns at once and says whether to call again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/socket.h"

struct HostTls;

// Results of the TLS calls besides a byte count.
constexpr int64_t HOST_TLS_AGAIN = -1;   // would block: call again when the socket is ready
constexpr int64_t HOST_TLS_FAILED = -2;  // the session failed or the peer closed it

// A client session on the socket for host name (sent as SNI and checked against the
// certificate when verify is set, against the system's trust store or caFile when given);
// null on failure.
HostTls* HostTls_StartClient(HostSocket socket, const char* hostName, bool verify, const char* caFile);
// A server session on an accepted socket with a PEM certificate and key (tests); null on failure.
HostTls* HostTls_StartServer(HostSocket socket, const char* certificatePem, const char* keyPem);
// Moves the handshake on: 1 done, 0 in progress, -1 failed.
int HostTls_Handshake(HostTls* tls);
// Bytes sent or received, 0 for an orderly close (receive), HOST_TLS_AGAIN or HOST_TLS_FAILED.
int64_t HostTls_Send(HostTls* tls, const void* data, size_t length);
int64_t HostTls_Receive(HostTls* tls, void* data, size_t capacity);
// Decrypted bytes ready to be read without touching the socket.
int64_t HostTls_Pending(HostTls* tls);
// Ends the session (the socket stays open); nothing for null.
void HostTls_Free(HostTls* tls);
// A self-signed certificate and key for the name, as PEM texts (tests); false on failure.
bool HostTls_MakeSelfSigned(const char* commonName, std::string* certificatePem, std::string* keyPem);
