// Reliable UDP: a datagram socket in reliable mode wraps each payload in a header
// {checksum, type, packet id} (little-endian), keeps a copy and resends it until the
// receiving engine acknowledges the id; the receiver drops repeats and acknowledges what it
// got at most once a second per sender (at once when 254 ids wait). Both ends run this layer.
//
// checksum: the runtime's CRC-32 of bytes 4 to the end; type 0 plain (payload at 8),
// 1 reliable (payload at 12), 2 acknowledgement (a list of u32 ids at 12).
//
// Main thread only, under the "SocketMutex".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t RELIABLE_UDP_PLAIN = 0;
constexpr uint32_t RELIABLE_UDP_RELIABLE = 1;
constexpr uint32_t RELIABLE_UDP_ACK = 2;
constexpr size_t RELIABLE_UDP_HEADER_SIZE = 12;
// Ids a peer's ring holds; at most RELIABLE_UDP_RING - 1 wait for acknowledgement.
constexpr int RELIABLE_UDP_RING = 255;

// The reliable branch of network_send_udp: the payload bytes sent, or a negative failure
// (-4 when no more than the header went out). The packet is kept for resending either way.
int32_t ReliableUdp_Send(int32_t socket, const char* host, int32_t port, const uint8_t* data, int32_t length);
// A received datagram: the payload to deliver (inside data), or null (damaged, a repeat,
// an acknowledgement, or malformed).
const uint8_t* ReliableUdp_Receive(int32_t socket, const uint8_t* data, size_t length,
                                   const std::string& address, int32_t port);
// Records an id from a sender; false for a repeat.
bool ReliableUdp_RecordReceived(int32_t socket, const std::string& address, int32_t port, uint32_t id);
// The timers of each step: acknowledgements due, then at most one resend.
void ReliableUdp_Service();

// The header of a datagram with its checksum filled in (out holds at least 12 bytes).
void ReliableUdp_WriteHeader(uint8_t* datagram, size_t length, uint32_t type, uint32_t id);
// Packets waiting for acknowledgement, and peers known (tests and diagnostics).
int32_t ReliableUdp_PendingCount();
int32_t ReliableUdp_PeerCount();
// The resend and acknowledgement intervals in seconds (3 and 1 unless a test changes them).
void ReliableUdp_SetIntervals(float resendSeconds, float ackSeconds);
// Forgets every peer and pending packet and restarts the id counter (shutdown, tests).
void ReliableUdp_Reset();
