// The socket table: 1,024 slots whose indices are the socket ids scripts hold. A slot holds
// a socket (made by the built-ins or accepted by a server) or a server. The per-step network
// service, the release of slots and the datagram send of the built-ins live here.
//
// Main thread; everything runs under the recursive "SocketMutex".
#pragma once

#include <cstdint>
#include <memory>

class qbServer;
class qbSocket;
struct Mutex;

constexpr int32_t SOCKET_TABLE_SIZE = 1024;

// "SocketMutex", made on first use.
Mutex* SocketTable_Mutex();
// The first free slot, now in use and empty; -1 when all are taken.
int32_t SocketTable_Allocate();
// Puts a socket or a server into an allocated slot (the slot owns it).
void SocketTable_SetSocket(int32_t slot, std::unique_ptr<qbSocket> socket);
void SocketTable_SetServer(int32_t slot, std::unique_ptr<qbServer> server);
// Puts a server's accepted client into an allocated slot, marked as a server's client.
void SocketTable_SetServerClient(int32_t slot, std::unique_ptr<qbSocket> socket);
// The slot's socket / server, or null (out of range, free or holding the other).
qbSocket* SocketTable_GetSocket(int32_t slot);
qbServer* SocketTable_GetServer(int32_t slot);
// The slot's socket, or its server's listening socket; null otherwise.
qbSocket* SocketTable_GetSocketOrListener(int32_t slot);
// True when the slot is in use.
bool SocketTable_InUse(int32_t slot);
// Slots in use (tests and diagnostics).
int32_t SocketTable_CountInUse();

// Releases a slot: a server with every client slot it still holds, or a socket (taken out
// of every server first). No event. An index above 1,023 only logs.
void FreeSocket(int32_t slot);
// Releases the in-use slot that holds the socket: its index, or -1 (nothing done).
int32_t FreeSocket(qbSocket* socket);
// Releases every slot (shutdown) and forgets the reliable-UDP state.
void Network_FreeAll();
// Serves every server once (synchronous connects wait with it).
void Network_ServiceServers();
// The per-step service: connects, servers, reads, then the reliable-UDP timers.
void Network_Update();
// network_send_udp (framed) and network_send_udp_raw: through reliable UDP when the socket
// has it on and the send is framed; a server's slot sends through its listener.
int32_t Network_SendUdp(int32_t slot, const char* host, int32_t port, const uint8_t* data, int32_t size,
                        bool framed);
