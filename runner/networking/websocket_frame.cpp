/*
 * Turns received bytes into WebSocket messages and builds outgoing frames. Feed appends to a
 * buffer, and Next parses at the read offset, moving past a frame only once all of it has arrived,
 * so a partial frame is simply parsed again after more bytes come. Payloads are unmasked in place
 * and handed out as pointers into the reader's own storage, so a caller must finish with one
 * result before feeding or asking again. The two writers share the length helpers below.
 */
#include "networking/websocket_frame.h"

#include <cstring>

#include "networking/message_framing.h"

namespace {

constexpr size_t kMaxControlPayload = 125;

// The size of a frame header for a payload length (unmasked).
size_t HeaderSize(size_t length) {
    // Must pick the same ranges as WriteLength, since the writers size their output from this: 125
    // gives 2, 126 gives 4 and 65536 gives 10.
    return length <= 125 ? 2 : length < 65536 ? 4 : 10;
}

// Writes the length bytes after byte 0; mask is bit 7 of byte 1. Returns bytes written.
size_t WriteLength(uint8_t* out, size_t length, bool mask) {
    const uint8_t maskBit = mask ? 0x80 : 0;
    if (length <= 125) {
        out[0] = static_cast<uint8_t>(length) | maskBit;
        return 1;
    }
    if (length < 65536) {
        out[0] = 126 | maskBit;
        out[1] = static_cast<uint8_t>(length >> 8);
        out[2] = static_cast<uint8_t>(length);
        return 3;
    }
    out[0] = 127 | maskBit;
    // Most significant byte first. The 64-bit cast keeps the shift by 56 defined where size_t has
    // 32 bits.
    for (int i = 0; i < 8; ++i)
        out[1 + i] = static_cast<uint8_t>(static_cast<uint64_t>(length) >> (56 - 8 * i));
    return 9;
}

}  // namespace

void WebSocketFrameReader::Feed(const uint8_t* bytes, size_t length) {
    // Consumed bytes are dropped here and not in Next, because the frame Next returned may still
    // point at them.
    if (offset_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + length);
}

void WebSocketFrameReader::Reset() {
    buffer_.clear();
    offset_ = 0;
    message_.clear();
    joining_ = false;
}

WsFrame WebSocketFrameReader::Next() {
    WsFrame frame;
    while (offset_ < buffer_.size()) {
        uint8_t* p = buffer_.data() + offset_;
        const size_t left = buffer_.size() - offset_;
        const uint8_t opcode = p[0] & 0x0F;
        const bool fin = (p[0] & 0x80) != 0;
        const bool known =
            opcode <= WS_OPCODE_BINARY || (opcode >= WS_OPCODE_CLOSE && opcode <= WS_OPCODE_PONG);
        if (!known) {
            frame = WsFrame{WsFrameKind::Unknown};
            frame.opcode = opcode;
            frame.header = p[0];
            frame.left = left;
            offset_ = buffer_.size();
            return frame;
        }
        // Leaving the loop before the offset moves keeps the partial header for the next call.
        if (left < 2) break;
        const bool masked = (p[1] & 0x80) != 0;
        uint64_t length = p[1] & 0x7F;
        size_t header = 2;
        if (length == 126) {
            if (left < 4) break;
            // Network byte order: bytes 0x01 0x00 give 256.
            length = uint64_t{p[2]} << 8 | p[3];
            header = 4;
        } else if (length == 127) {
            if (left < 10) break;
            length = 0;
            for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
            header = 10;
        }
        const bool control = opcode >= WS_OPCODE_CLOSE;
        // Checked from the header alone, before waiting for the payload, so a huge announced
        // length never makes the buffer fill up. It also keeps the additions below from wrapping.
        if (length > NETWORK_MAX_MESSAGE || (control && length > kMaxControlPayload) ||
            (!control && opcode == WS_OPCODE_CONTINUATION &&
             message_.size() + length > NETWORK_MAX_MESSAGE)) {
            Reset();
            return WsFrame{WsFrameKind::Oversized};
        }
        const size_t keyOffset = header;
        if (masked) header += 4;
        // Unmasking must wait until the whole frame is here: a second XOR over the same bytes
        // would mask them again.
        if (left < header + length) break;
        uint8_t* payload = p + header;
        if (masked)
            for (size_t i = 0; i < length; ++i) payload[i] ^= p[keyOffset + (i & 3)];
        offset_ += header + static_cast<size_t>(length);

        if (opcode == WS_OPCODE_CLOSE) {
            frame.kind = WsFrameKind::Close;
            // Bytes 0x03 0xE8 give 1000; a payload of 0 or 1 bytes leaves the code at -1.
            if (length >= 2) frame.closeCode = payload[0] << 8 | payload[1];
            offset_ = buffer_.size();
            return frame;
        }
        if (opcode == WS_OPCODE_PING) {
            frame.kind = WsFrameKind::Ping;
            frame.data = payload;
            frame.length = static_cast<size_t>(length);
            return frame;
        }
        if (opcode == WS_OPCODE_PONG) continue;
        // Continuations carry no type of their own, so the first fragment's type is kept for the
        // joined message. Pings and pongs never get this far and may arrive between fragments.
        if (opcode != WS_OPCODE_CONTINUATION) lastText_ = opcode == WS_OPCODE_TEXT;
        if (fin && opcode != WS_OPCODE_CONTINUATION) {
            message_.clear();
            joining_ = false;
            frame.kind = WsFrameKind::Message;
            frame.data = payload;
            frame.length = static_cast<size_t>(length);
            frame.isText = lastText_;
            return frame;
        }
        // Text "Hel" without FIN, then a continuation "lo" with FIN, joins to "Hello" and is
        // reported as text.
        if (opcode != WS_OPCODE_CONTINUATION || !joining_) message_.clear();
        message_.insert(message_.end(), payload, payload + length);
        joining_ = !fin;
        if (fin) {
            frame.kind = WsFrameKind::Message;
            frame.data = message_.data();
            frame.length = message_.size();
            frame.isText = lastText_;
            // The joined bytes stay readable until the next call; the next message clears them.
            return frame;
        }
    }
    return frame;
}

bool WebSocket_WriteFrame(uint8_t* destination, size_t* capacity, const uint8_t* data, size_t length,
                          bool asText) {
    const size_t need = HeaderSize(length) + length;
    // A null destination works as a size query: 200 payload bytes report 204.
    if (destination == nullptr || *capacity < need) {
        *capacity = need;
        return false;
    }
    destination[0] = asText ? 0x81 : 0x82;
    const size_t header = 1 + WriteLength(destination + 1, length, false);
    if (length > 0) std::memcpy(destination + header, data, length);
    *capacity = need;
    return true;
}

std::vector<uint8_t> WebSocket_EncodeFrame(uint8_t opcode, const uint8_t* data, size_t length,
                                           const uint8_t* maskKey) {
    std::vector<uint8_t> frame(HeaderSize(length) + (maskKey != nullptr ? 4 : 0) + length);
    frame[0] = static_cast<uint8_t>(0x80 | (opcode & 0x0F));
    size_t at = 1 + WriteLength(frame.data() + 1, length, maskKey != nullptr);
    if (maskKey != nullptr) {
        std::memcpy(frame.data() + at, maskKey, 4);
        at += 4;
    }
    // The key repeats every four bytes, so byte 4 uses key byte 0 again, matching the unmasking in
    // Next.
    for (size_t i = 0; i < length; ++i)
        frame[at + i] = maskKey != nullptr ? data[i] ^ maskKey[i & 3] : data[i];
    return frame;
}
