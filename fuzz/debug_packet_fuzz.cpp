// Fuzz target for the remote debugger's request reader: the input's first four bytes are
// the command, the rest its payload; the runner's packet handler takes the request as a
// debugger link would hand it over. A reply that comes back must carry the envelope
// {0xBE11C0DE, its own size} and stay under the reply limit. Any broken invariant ends the
// run (abort). The replay test in tests/debug runs DebugPacketFuzz_Run over
// fuzz/corpus/debug_packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "debug/debug_packet.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "networking/message_framing.h"

namespace debug_packet_fuzz {

// Paths of DebugPacketFuzz_Run that an input reached.
enum DebugPacketFuzzPath : unsigned {
    kDebugFuzzReplied = 1,  // a reply was built
    kDebugFuzzSilent = 2,   // no reply (a command without one, or a refused request)
    kDebugFuzzBatch = 4,    // a batch was answered
    kDebugFuzzWatch = 8,    // watches were evaluated and answered
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

unsigned DebugPacketFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4 || size > (1u << 20)) return 0;
    uint32_t command;
    std::memcpy(&command, data, 4);
    // Commands that end the process's link or restart the game are left to the unit tests.
    if (command == DEBUG_CMD_QUIT || command == DEBUG_CMD_RESTART) return 0;
    const size_t payload = size - 4;
    const size_t total = payload + 16 < NETWORK_DEBUG_HEADER_SIZE ? NETWORK_DEBUG_HEADER_SIZE : payload + 16;
    std::vector<uint8_t> message(total, 0);
    Net_WriteU32(message.data(), NETWORK_DEBUG_MAGIC);
    Net_WriteU32(message.data() + 4, NETWORK_DEBUG_HEADER_SIZE);
    Net_WriteU32(message.data() + 8, static_cast<uint32_t>(total));
    Net_WriteU32(message.data() + 12, command);
    if (payload > 0) std::memcpy(message.data() + 16, data + 4, payload);
    ProcessDebugPacket(nullptr, message.data(), message.size());
    size_t replySize = 0;
    const uint8_t* reply = Debug_LastReply(&replySize);
    // The handler's state (pause, step, messages) must not leak into the next input.
    Debug_ResetLink();
    if (replySize == 0) return kDebugFuzzSilent;
    Require(reply != nullptr && replySize >= 8 && replySize <= static_cast<size_t>(DEBUG_REPLY_LIMIT));
    Require(Net_ReadU32(reply) == NETWORK_DEBUG_MAGIC);
    Require(Net_ReadU32(reply + 4) == replySize);
    unsigned reached = kDebugFuzzReplied;
    if (command == DEBUG_CMD_BATCH) reached |= kDebugFuzzBatch;
    if (command == DEBUG_CMD_WATCHES) reached |= kDebugFuzzWatch;
    return reached;
}

#ifndef DEBUG_PACKET_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DebugPacketFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace debug_packet_fuzz
