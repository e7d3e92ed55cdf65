// The engine's message framing on stream sockets: every non-raw message goes out behind a
// 12-byte header {0xDEADC0DE, 12, payload size} (little-endian); the remote debugger's
// packets carry a 44-byte header {0xBE11C0DE, 44, total size, 32 bytes of its own}. The
// reader cuts a byte stream into messages, keeping an incomplete tail until the rest comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

constexpr uint32_t NETWORK_MESSAGE_MAGIC = 0xDEADC0DE;
constexpr uint32_t NETWORK_MESSAGE_HEADER_SIZE = 12;
constexpr uint32_t NETWORK_DEBUG_MAGIC = 0xBE11C0DE;
constexpr uint32_t NETWORK_DEBUG_HEADER_SIZE = 44;
// The largest message a peer may announce (header included); a larger announcement is a
// protocol error and ends the connection, so no peer can make us hold unbounded memory.
constexpr uint32_t NETWORK_MAX_MESSAGE = 16u << 20;

// Little-endian words of the wire formats.
inline uint32_t Net_ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void Net_WriteU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Received bytes not yet consumed by a framing layer.
struct PartialBuffer {
    std::vector<uint8_t> data;  // the bytes kept (size is the used count)
    int64_t since = 0;          // Timing_Time when the oldest kept byte arrived
    bool Empty() const { return data.empty(); }
};

// What Framing_Unpack made of a run.
enum class FramingResult {
    Ok,         // every complete message delivered; an incomplete one kept
    Malformed,  // a header announced a size above the limit or below its own header
};

// Receives one complete message: the bytes as they arrived (a recognised header included).
// Returns false to stop the cut (the receiver is going away; the rest is dropped).
using FramingDeliver = std::function<bool(const uint8_t* data, size_t length)>;

// Puts the kept bytes in front of a run: with bytes kept, *bytes and *length come to name
// their join in *joined and pending is emptied; otherwise the run stays as it is.
void Framing_JoinPending(PartialBuffer& pending, const uint8_t** bytes, size_t* length,
                         std::vector<uint8_t>* joined);
// Cuts the run (after any kept bytes) into messages: framed messages whole, a tail shorter
// than a header or without a known header as it is. A framed message not yet complete is
// kept in pending. Stops at the first malformed header (pending is then emptied).
FramingResult Framing_Unpack(PartialBuffer& pending, const uint8_t* bytes, size_t length,
                             const FramingDeliver& deliver);
// The size of the complete message at the start of bytes: 0 for a framed message that is
// not yet complete (a run shorter than a header that begins like one included), the whole
// length without a known header, -1 for a malformed header.
int64_t Framing_MessageLength(const uint8_t* bytes, size_t length);
// Writes the 12-byte header of a payload of the given size.
void Framing_WriteHeader(uint8_t* out, uint32_t payloadSize);
