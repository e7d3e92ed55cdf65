/*
 * Tracks reliable datagrams in both directions. Outgoing ones wait in g_pending until an
 * acknowledgement names their id; incoming ids go into a ring per sender, which both exposes
 * repeats and lists what is still to be acknowledged. Acknowledgements take an id and wait in
 * g_pending like payloads do. ReliableUdp_Service has to be called regularly, as it drives the
 * resends and the timed acknowledgements.
 */
#include "networking/reliable_udp.h"

#include <algorithm>
#include <array>
#include <list>
#include <vector>

#include "code/console.h"
#include "code/crc32.h"
#include "networking/message_framing.h"
#include "networking/qb_socket.h"
#include "networking/socket_table.h"
#include "platform/timing.h"

namespace {

struct ReliablePeer {
    std::string address;
    int32_t port = 0;
    int32_t socket = -1;
    // The last 255 ids from this sender; an older id has been overwritten and would count as new.
    // Unused entries are 0, which fits with ids that start at 1.
    std::array<uint32_t, RELIABLE_UDP_RING> received{};
    // Ids from ackStart up to, but not including, writeIndex still need an acknowledgement.
    uint8_t ackStart = 0;
    uint8_t writeIndex = 0;
    int64_t lastAckTime = 0;

    // Adding the ring size keeps the difference positive after writeIndex wraps: with ackStart 250
    // and writeIndex 3, (3 - 250 + 255) % 255 gives 8. Equal indexes mean that none wait, so a
    // full 255 could not be told from zero.
    int Waiting() const { return (writeIndex - ackStart + RELIABLE_UDP_RING) % RELIABLE_UDP_RING; }
};

struct PendingPacket {
    uint32_t id = 0;
    std::vector<uint8_t> datagram;  // the whole datagram, header included
    std::string address;
    int32_t port = 0;
    int32_t socket = -1;
    int64_t sentTime = 0;
};

std::list<ReliablePeer> g_peers;
// Roughly oldest first: new packets join at the back and resent ones move there, which lets
// ReliableUdp_Service stop at the first packet not yet due.
std::list<PendingPacket> g_pending;
int32_t g_nextReliableId = 1;
float g_resendSeconds = 3.0f;
float g_ackSeconds = 1.0f;

// One counter serves payloads and acknowledgements for all sockets and destinations, so
// RemovePending can find a packet by id alone.
uint32_t TakeId() {
    return static_cast<uint32_t>(g_nextReliableId++);
}

// A raw datagram through the socket of a table slot: bytes sent, negative failure, -1 when
// the slot holds no socket.
int32_t SendBuffer(int32_t socket, const std::string& host, int32_t port,
                   const std::vector<uint8_t>& datagram) {
    qbSocket* target = SocketTable_GetSocketOrListener(socket);
    if (target == nullptr) return -1;
    return static_cast<int32_t>(target->SendTo(host.c_str(), port, datagram.data(), datagram.size(), false));
}

void AddPending(int32_t socket, const std::string& host, int32_t port, std::vector<uint8_t> datagram,
                uint32_t id) {
    g_pending.push_back(PendingPacket{id, std::move(datagram), host, port, socket, Timing_Time()});
}

void SendAcks(ReliablePeer& peer) {
    const int n = peer.Waiting();
    // Returning without touching lastAckTime means that the first id after a quiet spell is
    // acknowledged at the next service call rather than a full interval later.
    if (n == 0) return;
    const uint32_t id = TakeId();
    std::vector<uint8_t> datagram(RELIABLE_UDP_HEADER_SIZE + static_cast<size_t>(n) * 4);
    for (int i = 0; i < n; ++i)
        Net_WriteU32(datagram.data() + RELIABLE_UDP_HEADER_SIZE + i * 4,
                     peer.received[(peer.ackStart + i) % RELIABLE_UDP_RING]);
    ReliableUdp_WriteHeader(datagram.data(), datagram.size(), RELIABLE_UDP_ACK, id);
    SendBuffer(peer.socket, peer.address, peer.port, datagram);
    // The acknowledgement is kept for resending because a repeated payload is not queued for
    // acknowledgement again; a lost list of ids must reach the sender this way.
    AddPending(peer.socket, peer.address, peer.port, std::move(datagram), id);
    peer.ackStart = peer.writeIndex;
    peer.lastAckTime = Timing_Time();
}

void RemovePending(uint32_t id) {
    const auto it =
        std::find_if(g_pending.begin(), g_pending.end(), [id](const PendingPacket& p) { return p.id == id; });
    if (it != g_pending.end()) g_pending.erase(it);
}

// The division shows that Timing_Time counts microseconds.
float SecondsSince(int64_t then, int64_t now) {
    return static_cast<float>(now - then) / 1000000.0f;
}

}  // namespace

void ReliableUdp_WriteHeader(uint8_t* datagram, size_t length, uint32_t type, uint32_t id) {
    Net_WriteU32(datagram + 4, type);
    Net_WriteU32(datagram + 8, id);
    // The checksum goes in last because it covers the type, the id and the payload, so the payload
    // must already be in place.
    Net_WriteU32(datagram, CRC32_Update(datagram + 4, static_cast<int>(length - 4)));
}

int32_t ReliableUdp_Send(int32_t socket, const char* host, int32_t port, const uint8_t* data,
                         int32_t length) {
    const uint32_t id = TakeId();
    const size_t payload = static_cast<size_t>(std::max(length, 0));
    std::vector<uint8_t> datagram(RELIABLE_UDP_HEADER_SIZE + payload);
    if (payload > 0) std::copy(data, data + payload, datagram.begin() + RELIABLE_UDP_HEADER_SIZE);
    ReliableUdp_WriteHeader(datagram.data(), datagram.size(), RELIABLE_UDP_RELIABLE, id);
    // A 20-byte payload makes a 32-byte datagram, and a full send returns 32 - 12 = 20. An empty
    // payload sends the bare header and so returns -4.
    const int32_t r = SendBuffer(socket, host, port, datagram);
    // Queued even when the send failed, so ReliableUdp_Service gets to try it again.
    AddPending(socket, host, port, std::move(datagram), id);
    if (r < 0) return r;
    if (r <= static_cast<int32_t>(RELIABLE_UDP_HEADER_SIZE)) return -4;
    return r - static_cast<int32_t>(RELIABLE_UDP_HEADER_SIZE);
}

const uint8_t* ReliableUdp_Receive(int32_t socket, const uint8_t* data, size_t length,
                                   const std::string& address, int32_t port) {
    // A datagram too short for its header cannot be checked or read.
    if (length < 8) {
        DebugConsole_Printf("RELY: malformed packet from %s:%d (unknown type).  discarding!\n",
                            address.c_str(), port);
        return nullptr;
    }
    if (CRC32_Update(data + 4, static_cast<int>(length - 4)) != Net_ReadU32(data)) {
        DebugConsole_Printf("RELY: crc on incoming packet from %s:%d does not match, discarding!\n",
                            address.c_str(), port);
        return nullptr;
    }
    const uint8_t type = data[4];
    // Plain datagrams carry no id, so repeats of them are delivered. With exactly 8 bytes the
    // pointer is one past the end and the payload is empty.
    if (type == RELIABLE_UDP_PLAIN) return data + 8;
    if ((type == RELIABLE_UDP_RELIABLE || type == RELIABLE_UDP_ACK) && length >= RELIABLE_UDP_HEADER_SIZE) {
        // Acknowledgements are recorded as well, so they are acknowledged in turn, and a repeated
        // one stops here before its ids are looked up.
        if (!ReliableUdp_RecordReceived(socket, address, port, Net_ReadU32(data + 8))) return nullptr;
        if (type == RELIABLE_UDP_RELIABLE) return data + RELIABLE_UDP_HEADER_SIZE;
        // Reads whole ids; up to three stray bytes at the end are ignored.
        for (size_t at = RELIABLE_UDP_HEADER_SIZE; at + 4 <= length; at += 4)
            RemovePending(Net_ReadU32(data + at));
        return nullptr;
    }
    DebugConsole_Printf("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address.c_str(),
                        port);
    return nullptr;
}

bool ReliableUdp_RecordReceived(int32_t socket, const std::string& address, int32_t port, uint32_t id) {
    auto it = std::find_if(g_peers.begin(), g_peers.end(), [&](const ReliablePeer& p) {
        return p.port == port && p.socket == socket && p.address == address;
    });
    if (it == g_peers.end()) {
        ReliablePeer peer;
        peer.address = address;
        peer.port = port;
        peer.socket = socket;
        peer.lastAckTime = Timing_Time();
        g_peers.push_back(peer);
        it = std::prev(g_peers.end());
    } else if (std::find(it->received.begin(), it->received.end(), id) != it->received.end()) {
        DebugConsole_Printf("Already received packet %d from %s:%d\n", static_cast<int>(id), address.c_str(),
                            port);
        return false;
    }
    it->received[it->writeIndex] = id;
    it->writeIndex = static_cast<uint8_t>((it->writeIndex + 1) % RELIABLE_UDP_RING);
    // At 254 waiting ids the list must go out now: one more would bring writeIndex round to
    // ackStart and the ring would look empty.
    if (it->Waiting() == RELIABLE_UDP_RING - 1) SendAcks(*it);
    return true;
}

void ReliableUdp_Service() {
    const int64_t now = Timing_Time();
    for (ReliablePeer& peer : g_peers)
        if (SecondsSince(peer.lastAckTime, now) > g_ackSeconds) SendAcks(peer);
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (!(SecondsSince(it->sentTime, now) > g_resendSeconds)) break;
        // A packet that can't be sent is dropped and the loop goes on to the next one; a
        // successful resend moves to the back and ends the loop, which limits the traffic of one
        // call.
        if (SendBuffer(it->socket, it->address, it->port, it->datagram) < 0) {
            it = g_pending.erase(it);
            continue;
        }
        it->sentTime = now;
        g_pending.splice(g_pending.end(), g_pending, it);
        break;
    }
}

int32_t ReliableUdp_PendingCount() {
    return static_cast<int32_t>(g_pending.size());
}

int32_t ReliableUdp_PeerCount() {
    return static_cast<int32_t>(g_peers.size());
}

void ReliableUdp_SetIntervals(float resendSeconds, float ackSeconds) {
    g_resendSeconds = resendSeconds;
    g_ackSeconds = ackSeconds;
}

void ReliableUdp_Reset() {
    g_peers.clear();
    g_pending.clear();
    g_nextReliableId = 1;
    g_resendSeconds = 3.0f;
    g_ackSeconds = 1.0f;
}
