// Fuzz target for the WebSocket frame reader: the input's first byte chooses the size of the
// pieces the rest arrives in; after each piece every frame found is taken. A message never
// exceeds the limit and its bytes lie inside the reader's memory (the sanitizer checks every
// read), control payloads stay within 125 bytes, and the loop always ends. Any broken
// invariant ends the run (abort). The replay test runs it over fuzz/corpus/websocket_frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "networking/message_framing.h"
#include "networking/websocket_frame.h"

namespace websocket_frame_fuzz {

// Paths of WebSocketFrameFuzz_Run that an input reached.
enum WebSocketFrameFuzzPath : unsigned {
    kWsFuzzMessage = 1,
    kWsFuzzPing = 2,
    kWsFuzzClose = 4,
    kWsFuzzUnknown = 8,
    kWsFuzzOversized = 16,
    kWsFuzzWaiting = 32,  // the input ended inside a frame
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Reads every byte of a frame's data, so the sanitizer sees any read outside it.
unsigned Touch(const WsFrame& f) {
    unsigned sum = 0;
    for (size_t i = 0; i < f.length; ++i) sum += f.data[i];
    return sum;
}

}  // namespace

unsigned WebSocketFrameFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 1 || size > (1u << 20)) return 0;
    const size_t piece = 1 + data[0] % 64;
    WebSocketFrameReader reader;
    unsigned reached = 0;
    volatile unsigned sink = 0;
    for (size_t at = 1; at < size; at += piece) {
        reader.Feed(data + at, std::min(piece, size - at));
        // Each frame consumes at least two bytes, so the input bounds the loop.
        for (size_t guard = 0; guard <= size; ++guard) {
            const WsFrame f = reader.Next();
            if (f.kind == WsFrameKind::NeedMore) break;
            switch (f.kind) {
                case WsFrameKind::Message:
                    Require(f.length <= NETWORK_MAX_MESSAGE);
                    reached |= kWsFuzzMessage;
                    break;
                case WsFrameKind::Ping:
                    Require(f.length <= 125);
                    reached |= kWsFuzzPing;
                    break;
                case WsFrameKind::Close:
                    Require(f.closeCode >= -1 && f.closeCode <= 65535);
                    reached |= kWsFuzzClose;
                    break;
                case WsFrameKind::Unknown:
                    Require(reader.Pending() == 0);
                    reached |= kWsFuzzUnknown;
                    break;
                default:
                    Require(reader.Pending() == 0);
                    reached |= kWsFuzzOversized;
                    break;
            }
            sink = sink + Touch(f);
        }
    }
    if (reader.Pending() > 0) reached |= kWsFuzzWaiting;
    return reached;
}

#ifndef WEBSOCKET_FRAME_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WebSocketFrameFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace websocket_frame_fuzz
