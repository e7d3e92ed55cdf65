// Fuzz target for the handshake parsers: the input is read as a WebSocket upgrade request
// and as a handshake answer. An accepted request has no refusal reason and a key without
// line breaks whose accept key is 28 Base64 characters; a refused one always says why.
// Any broken invariant ends the run (abort). The replay test runs it over
// fuzz/corpus/handshake.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "networking/network_handshake.h"

namespace handshake_fuzz {

// Paths of HandshakeFuzz_Run that an input reached.
enum HandshakeFuzzPath : unsigned {
    kHandshakeFuzzUpgrade = 1,  // an upgrade request was accepted
    kHandshakeFuzzRefused = 2,  // an upgrade request was refused
    kHandshakeFuzzAnswer = 4,   // the bytes are a valid handshake answer
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

unsigned HandshakeFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > (1u << 16)) return 0;
    unsigned reached = 0;
    const WebSocketUpgradeRequest request = WebSocketUpgrade_Parse(data, size);
    if (request.ok) {
        Require(request.reason.empty());
        Require(request.key.find_first_of("\r\n") == std::string::npos);
        Require(request.key.size() < size);
        Require(WebSocket_AcceptKey(request.key).size() == 28);
        reached |= kHandshakeFuzzUpgrade;
    } else {
        Require(!request.reason.empty());
        reached |= kHandshakeFuzzRefused;
    }
    if (Handshake_IsAnswer(data, size)) reached |= kHandshakeFuzzAnswer;
    return reached;
}

#ifndef HANDSHAKE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HandshakeFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace handshake_fuzz
