// Fuzz target for the reliable-UDP header: the input is one received datagram. A payload
// handed back lies inside the datagram (at 8 for plain, 12 for reliable datagrams) and only
// comes with a matching checksum; a repeat of the same reliable datagram is never handed
// back twice. Any broken invariant ends the run (abort). The replay test runs it over
// fuzz/corpus/reliable_udp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "code/console.h"
#include "code/crc32.h"
#include "networking/message_framing.h"
#include "networking/reliable_udp.h"

namespace reliable_udp_fuzz {

// Paths of ReliableUdpFuzz_Run that an input reached.
enum ReliableUdpFuzzPath : unsigned {
    kReliableUdpFuzzPayload = 1,  // a payload was handed back
    kReliableUdpFuzzDropped = 2,  // the datagram was dropped
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

unsigned ReliableUdpFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > 65536) return 0;
    ReliableUdp_Reset();
    Console_BeginCapture();
    const uint8_t* payload = ReliableUdp_Receive(0, data, size, "127.0.0.1", 4000);
    const uint8_t* again = ReliableUdp_Receive(0, data, size, "127.0.0.1", 4000);
    Console_EndCapture();
    ReliableUdp_Reset();
    if (payload == nullptr) return kReliableUdpFuzzDropped;
    Require(size >= 8 && CRC32_Update(data + 4, static_cast<int>(size - 4)) == Net_ReadU32(data));
    Require(payload == data + (data[4] == RELIABLE_UDP_PLAIN ? 8 : RELIABLE_UDP_HEADER_SIZE));
    Require(payload <= data + size);
    if (data[4] == RELIABLE_UDP_RELIABLE) Require(again == nullptr);
    return kReliableUdpFuzzPayload;
}

#ifndef RELIABLE_UDP_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReliableUdpFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace reliable_udp_fuzz
