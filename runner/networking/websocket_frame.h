// WebSocket frames (RFC 6455): the reader that cuts received bytes into whole messages
// (unmasking, joining fragments, reporting pings and closes) and the writers of frames.
// Server-side sockets and our own WebSocket client share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t WS_OPCODE_CONTINUATION = 0;
constexpr uint8_t WS_OPCODE_TEXT = 1;
constexpr uint8_t WS_OPCODE_BINARY = 2;
constexpr uint8_t WS_OPCODE_CLOSE = 8;
constexpr uint8_t WS_OPCODE_PING = 9;
constexpr uint8_t WS_OPCODE_PONG = 10;

// What WebSocketFrameReader::Next found.
enum class WsFrameKind {
    NeedMore,   // no whole frame left: the rest waits for more bytes
    Message,    // a whole message: data, length, isText
    Ping,       // a ping: data and length are its payload (answer with a pong)
    Close,      // a close frame: closeCode is its status or -1 for none; the rest was dropped
    Unknown,    // an unknown opcode: opcode, header byte and bytes left; the rest was dropped
    Oversized,  // a frame or message above the limit, or a control frame above 125 bytes
};

struct WsFrame {
    WsFrameKind kind = WsFrameKind::NeedMore;
    const uint8_t* data = nullptr;  // valid until the next Feed or Next
    size_t length = 0;
    bool isText = false;
    int closeCode = -1;
    int opcode = 0;
    int header = 0;
    size_t left = 0;
};

class WebSocketFrameReader {
public:
    // Appends received bytes after the ones still waiting.
    void Feed(const uint8_t* bytes, size_t length);
    // The next frame of interest; pongs are consumed silently.
    WsFrame Next();
    // Bytes waiting for the rest of a frame.
    size_t Pending() const { return buffer_.size() - offset_; }
    // Forgets everything (a message being joined too).
    void Reset();

private:
    std::vector<uint8_t> buffer_;  // received bytes; those before offset_ are consumed
    size_t offset_ = 0;
    std::vector<uint8_t> message_;  // fragments joined so far
    bool lastText_ = false;         // the last data frame was text
    bool joining_ = false;          // a fragmented message is open
};

// Writes one unmasked frame of a text (0x81) or binary (0x82) message into destination.
// When *capacity is too small it is set to the size needed and nothing is written (false);
// otherwise *capacity becomes the frame's size (true).
bool WebSocket_WriteFrame(uint8_t* destination, size_t* capacity, const uint8_t* data, size_t length,
                          bool asText);
// One whole frame (FIN set) with the opcode, masked with maskKey when it is not null.
std::vector<uint8_t> WebSocket_EncodeFrame(uint8_t opcode, const uint8_t* data, size_t length,
                                           const uint8_t* maskKey);
