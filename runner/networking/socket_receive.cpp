// The receive side of qbSocket: stream reads cut into framed messages, WebSocket messages,
// datagrams, the handshake's exact reads and the delivery of messages to the game.
#include <algorithm>
#include <cstring>

#include "buffer/buffer_table.h"
#include "code/console.h"
#include "networking/network_events.h"
#include "networking/qb_server.h"
#include "networking/qb_socket.h"
#include "networking/reliable_udp.h"
#include "networking/websocket_client.h"
#include "platform/timing.h"

namespace {

// Bytes a stream buffer grows by beyond what is pending; datagram buffers grow by more.
constexpr size_t kStreamGrowth = 16384;
constexpr size_t kDatagramGrowth = 32768;

void LogDroppedWebSocketMessage() {
    DebugConsole_Printf("Got a WebSocket message, but UnpackKWS() didn't like it, dropping!\n");
}

}  // namespace

// Returns how many bytes now lie at the start of recvBuffer, 0 when nothing is waiting or the
// buffer has no size yet. The amount pending at entry sets the target: the loop goes round again
// only after a short read, so a fast sender cannot hold the step here.
size_t qbSocket::ReadPending() {
    const int64_t first = BytesAvailable();
    if (first <= 0 || recvBuffer.empty()) return 0;
    size_t used = 0;
    for (;;) {
        const int64_t n = BytesAvailable();
        if (n < 1) break;
        size_t free = recvBuffer.size() - used;
        // Grows the buffer before reading. With 16,384 bytes free of 16,384 and 20,000 pending it
        // grows by 3,616 + 16,384 to 36,384. The resize may move the storage, so the write
        // position is computed from data() + used on each pass.
        if (static_cast<size_t>(n) > free) {
            recvBuffer.resize(recvBuffer.size() + (static_cast<size_t>(n) - free) + kStreamGrowth);
            free = recvBuffer.size() - used;
        }
        const int64_t got = HostSocket_Receive(sock, recvBuffer.data() + used, std::min<size_t>(first, free));
        if (got < 1) break;
        used += static_cast<size_t>(got);
        if (got == first) break;
    }
    return used;
}

// Reads once and sends the bytes down the path for the socket's kind. True means that something
// was taken in and the stream is still well formed. After a protocol error the first test refuses
// further work on this socket.
bool qbSocket::ProcessReceived(qbServer* accepting) {
    if (protocolError) return false;
    if (IsWebSocketClient()) return ProcessWebSocketClient();
    const size_t read = ReadPending();
    if (read == 0) return false;
    // Only a WebSocket accepted by a server parses frames from raw bytes here. Client connections
    // have left through wsClient above, and other streams go straight to the message framing.
    if (kind == eSocketType_ws && server != nullptr) {
        ProcessWebSocketFrames(recvBuffer.data(), read, accepting);
    } else {
        Unpack(recvBuffer.data(), read, accepting, NETWORK_MESSAGE_NONE);
    }
    if (protocolError) {
        DebugConsole_Printf("Socket(%d): malformed message from %s, closing the connection.\n", id,
                            ipText.c_str());
        // A socket that belongs to a server is not closed here. It keeps protocolError set, which
        // stops its reads, while a socket of its own is closed at once.
        if (server == nullptr) {
            Close();
            state = CLIENT_CLOSED;
        }
        return false;
    }
    return true;
}

// Drains the complete messages that wsClient holds and applies the game's own framing to each. A
// malformed message ends the loop, and messages behind it stay in the client. The result is true
// if any message was taken, even one that was not delivered.
bool qbSocket::ProcessWebSocketClient() {
    if (wsClient == nullptr) return false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool isText = false;
    bool took = false;
    while (!protocolError && wsClient->Receive(&data, &size, &isText)) {
        took = true;
        // Passed to the join as storage for the combined bytes, so it has to live until Deliver
        // has run at the end of this pass.
        std::vector<uint8_t> joined;
        Framing_JoinPending(pendingFrame, &data, &size, &joined);
        if (size == 0) {
            LogDroppedWebSocketMessage();
            continue;
        }
        const int32_t type = isText ? NETWORK_MESSAGE_TEXT : NETWORK_MESSAGE_BINARY;
        // Negative means malformed, 0 means that the message is still incomplete, and a positive
        // value is the number of bytes to deliver.
        const int64_t n = Framing_MessageLength(data, size);
        if (n < 0) {
            protocolError = true;
        } else if (n == 0) {
            // Keeps the incomplete bytes so that the join on a later message can complete them,
            // and notes when the wait began.
            pendingFrame.data.assign(data, data + size);
            pendingFrame.since = Timing_Time();
            LogDroppedWebSocketMessage();
        } else {
            Deliver(static_cast<size_t>(n), data, type);
        }
    }
    return took;
}

void qbSocket::ProcessWebSocketFrames(const uint8_t* bytes, size_t length, qbServer* accepting) {
    // Until the upgrade is done the bytes are not WebSocket frames, so they skip both wsReader and
    // Unpack and go on exactly as read.
    if (state == CLIENT_WAIT_UPGRADE) {
        DeliverTo(accepting, bytes, length, NETWORK_MESSAGE_NONE);
        return;
    }
    // wsReader keeps its state between calls, so a frame split over two reads is completed by a
    // later Feed. NeedMore is the normal way out of the loop.
    wsReader.Feed(bytes, length);
    for (;;) {
        const WsFrame frame = wsReader.Next();
        switch (frame.kind) {
            case WsFrameKind::NeedMore:
                return;
            case WsFrameKind::Message:
                Unpack(frame.data, frame.length, accepting,
                       frame.isText ? NETWORK_MESSAGE_TEXT : NETWORK_MESSAGE_BINARY);
                // Handling a message can mark the socket bad or ask for it to be dropped, so this
                // is tested before another frame is dispatched.
                if (protocolError || dropRequested) return;
                break;
            case WsFrameKind::Ping: {
                // The pong repeats the ping's payload. The null mask leaves it unmasked, as the
                // WebSocket protocol demands of frames sent by a server.
                const std::vector<uint8_t> pong =
                    WebSocket_EncodeFrame(WS_OPCODE_PONG, frame.data, frame.length, nullptr);
                Write(pong.data(), pong.size());
                break;
            }
            case WsFrameKind::Close:
                if (frame.closeCode >= 0) {
                    DebugConsole_Printf("Socket(%d): Connection closed, error code %d.\n", id,
                                        frame.closeCode);
                } else {
                    DebugConsole_Printf("Socket(%d): Connection closed, no error.\n", id);
                }
                return;
            case WsFrameKind::Unknown:
                DebugConsole_Printf(
                    "Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id,
                    frame.opcode, frame.header, static_cast<int>(frame.left));
                return;
            case WsFrameKind::Oversized:
                protocolError = true;
                return;
        }
    }
}

// Cuts the bytes into framed messages, with pendingFrame carrying an unfinished one from call to
// call. One call may therefore deliver no message, one or several, each through DeliverTo.
void qbSocket::Unpack(const uint8_t* bytes, size_t length, qbServer* accepting, int32_t messageType) {
    const FramingResult result = Framing_Unpack(
        pendingFrame, bytes, length,
        [&](const uint8_t* data, size_t n) { return DeliverTo(accepting, data, n, messageType); });
    if (result == FramingResult::Malformed) protocolError = true;
}

// Data of an accepted client goes to the server's OnData when the caller passed a server;
// otherwise it becomes an event straight away. The result tells the unpacking loop whether to go
// on: it is false once a drop was requested.
bool qbSocket::DeliverTo(qbServer* accepting, const uint8_t* data, size_t length, int32_t messageType) {
    if (server != nullptr && accepting != nullptr) {
        accepting->OnData(this, data, length, messageType);
    } else {
        Deliver(length, data, messageType);
    }
    return !dropRequested;
}

// Takes datagrams until none is waiting. Each one is a whole message, so nothing is joined across
// reads, and ipText and port are overwritten with the sender's address before delivery.
void qbSocket::ReceiveDatagrams() {
    if (sock == HOST_SOCKET_INVALID || recvBuffer.empty()) return;
    for (;;) {
        const int64_t n = BytesAvailable();
        // A datagram has to fit in one receive, since the rest of a cut one is lost. With a buffer
        // of 1,000 bytes and 1,500 pending, it grows by 32,768 to 33,768.
        if (static_cast<size_t>(std::max<int64_t>(n, 0)) > recvBuffer.size())
            recvBuffer.resize(recvBuffer.size() + std::max<size_t>(kDatagramGrowth, static_cast<size_t>(n)));
        // A pending count of 0 is not proof that nothing waits, so the poll has the last word.
        if (n < 1 && HostSocket_Poll(sock, HOST_POLL_READ, 0) <= 0) break;
        HostAddress from;
        const int64_t got = HostSocket_ReceiveFrom(sock, recvBuffer.data(), recvBuffer.size(), &from);
        if (got < 1) break;
        ipText = HostAddress_Text(from);
        port = from.port;
        const size_t length = static_cast<size_t>(got);
        if (reliableUdp) {
            // A null result means there is nothing to deliver for this datagram. Otherwise the
            // payload lies inside recvBuffer and its offset is taken off the length: 100 bytes
            // received with the payload at offset 12 leave 88.
            const uint8_t* payload = ReliableUdp_Receive(id, recvBuffer.data(), length, ipText, port);
            if (payload != nullptr)
                Deliver(length - static_cast<size_t>(payload - recvBuffer.data()), payload, 0);
        } else {
            Deliver(length, recvBuffer.data(), NETWORK_MESSAGE_NONE);
        }
    }
}

// Reads one handshake step without waiting: 0 is failure, 1 is "not there yet, call again" and 2
// is done. On WebSocket kinds a step must be exactly one message of the asked size.
int qbSocket::ReadExact(uint8_t* destination, size_t size) {
    if (kind == eSocketType_ws || kind == eSocketType_wss) {
        if (wsClient == nullptr) return 0;
        const uint8_t* data = nullptr;
        size_t length = 0;
        bool isText = false;
        if (!wsClient->Receive(&data, &length, &isText)) return 1;
        if (length != size) return 0;
        std::memcpy(destination, data, size);
        return 2;
    }
    // Nothing is consumed until all the bytes are there, so a caller that got 1 can repeat the
    // same call without keeping a partial result.
    if (BytesAvailable() < static_cast<int64_t>(size)) return 1;
    return HostSocket_Receive(sock, destination, size) == static_cast<int64_t>(size) ? 2 : 0;
}

// Turns one message into a game event: the bytes go into a new buffer whose id is posted with the
// sender's address. An optional message header is stripped first.
void qbSocket::Deliver(size_t length, const uint8_t* data, int32_t messageType) {
    if (Network_IsDebug()) {
        DebugConsole_Printf("RCV : ");
        Network_HexDump(data, length);
    }
    eventCopy.assign(data, data + length);
    const uint8_t* payload = eventCopy.data();
    // The length test comes first so that the header fields are read only when a whole header is
    // there. If the header claims 500 bytes and 40 follow it, 40 are delivered; if it claims 10,
    // the other 30 are left out.
    if (length >= NETWORK_MESSAGE_HEADER_SIZE && Net_ReadU32(payload) == NETWORK_MESSAGE_MAGIC &&
        Net_ReadU32(payload + 4) == NETWORK_MESSAGE_HEADER_SIZE) {
        // The header's size never reaches past the bytes that came.
        length = std::min<size_t>(Net_ReadU32(payload + 8), length - NETWORK_MESSAGE_HEADER_SIZE);
        payload += NETWORK_MESSAGE_HEADER_SIZE;
    }
    const int32_t buffer = Buffer_Create(static_cast<int32_t>(length), 0, 1);
    IBuffer* target = Buffer_Get(buffer);
    if (target == nullptr) return;
    if (length > 0) std::memcpy(target->data, payload, length);
    NetworkEvent_PostData(id, buffer, static_cast<int32_t>(length), messageType, ipText, port);
}
