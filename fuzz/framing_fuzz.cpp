// Fuzz target for the stream framing reader: the input's first byte chooses the size of the
// pieces the rest arrives in. Every byte must come out exactly once, in order, as a
// delivered message or as the kept tail, no message may exceed the limit, and a malformed
// header must stop the cut with nothing kept. Any broken invariant ends the run (abort).
// The replay test in tests/networking runs FramingFuzz_Run over fuzz/corpus/framing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "networking/message_framing.h"

namespace framing_fuzz {

// Paths of FramingFuzz_Run that an input reached.
enum FramingFuzzPath : unsigned {
    kFramingFuzzFramed = 1,     // a framed message was delivered
    kFramingFuzzRaw = 2,        // bytes without a header were delivered
    kFramingFuzzPending = 4,    // the input ended inside a message
    kFramingFuzzMalformed = 8,  // a header was refused
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

unsigned FramingFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 1 || size > (1u << 20)) return 0;
    const size_t piece = 1 + data[0] % 64;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    PartialBuffer pending;
    std::vector<uint8_t> out;
    unsigned reached = 0;
    const FramingDeliver deliver = [&](const uint8_t* message, size_t n) {
        Require(n > 0 && n <= NETWORK_MAX_MESSAGE);
        const bool framed = n >= 12 && (Net_ReadU32(message) == NETWORK_MESSAGE_MAGIC ||
                                        Net_ReadU32(message) == NETWORK_DEBUG_MAGIC);
        reached |= framed ? kFramingFuzzFramed : kFramingFuzzRaw;
        out.insert(out.end(), message, message + n);
        return true;
    };
    for (size_t at = 0; at < length; at += piece) {
        const size_t n = std::min(piece, length - at);
        if (Framing_Unpack(pending, bytes + at, n, deliver) == FramingResult::Malformed) {
            Require(pending.Empty());
            return reached | kFramingFuzzMalformed;
        }
        // What came out and what waits is exactly what went in so far.
        Require(out.size() + pending.data.size() == at + n);
        Require(std::equal(out.begin(), out.end(), bytes));
        Require(std::equal(pending.data.begin(), pending.data.end(), bytes + out.size()));
    }
    if (!pending.Empty()) reached |= kFramingFuzzPending;
    return reached;
}

#ifndef FRAMING_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FramingFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace framing_fuzz
