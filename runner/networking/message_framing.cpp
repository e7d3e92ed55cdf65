#include "networking/message_framing.h"

#include <algorithm>

#include "platform/timing.h"

namespace {

// True when a run shorter than a header begins the way one of the two headers begins: the
// stream was cut inside a header, and the rest is on its way.
bool IsHeaderStart(const uint8_t* bytes, size_t length) {
    for (const uint32_t magic : {NETWORK_MESSAGE_MAGIC, NETWORK_DEBUG_MAGIC}) {
        uint8_t header[8];
        Net_WriteU32(header, magic);
        Net_WriteU32(header + 4, magic == NETWORK_MESSAGE_MAGIC ? NETWORK_MESSAGE_HEADER_SIZE
                                                                : NETWORK_DEBUG_HEADER_SIZE);
        if (std::memcmp(bytes, header, std::min<size_t>(length, sizeof header)) == 0) return true;
    }
    return false;
}

}  // namespace

int64_t Framing_MessageLength(const uint8_t* bytes, size_t length) {
    if (length < NETWORK_MESSAGE_HEADER_SIZE)
        return IsHeaderStart(bytes, length) ? 0 : static_cast<int64_t>(length);
    const uint32_t magic = Net_ReadU32(bytes);
    const uint32_t headerSize = Net_ReadU32(bytes + 4);
    uint64_t need = 0;
    if (magic == NETWORK_MESSAGE_MAGIC && headerSize == NETWORK_MESSAGE_HEADER_SIZE) {
        need = uint64_t{Net_ReadU32(bytes + 8)} + NETWORK_MESSAGE_HEADER_SIZE;
    } else if (magic == NETWORK_DEBUG_MAGIC && headerSize == NETWORK_DEBUG_HEADER_SIZE) {
        need = Net_ReadU32(bytes + 8);
        // A total below its own header would never move the reader on.
        if (need < NETWORK_DEBUG_HEADER_SIZE) return -1;
    } else {
        return static_cast<int64_t>(length);
    }
    if (need > NETWORK_MAX_MESSAGE) return -1;
    return need <= length ? static_cast<int64_t>(need) : 0;
}

void Framing_JoinPending(PartialBuffer& pending, const uint8_t** bytes, size_t* length,
                         std::vector<uint8_t>* joined) {
    if (pending.Empty()) return;
    joined->swap(pending.data);
    joined->insert(joined->end(), *bytes, *bytes + *length);
    *bytes = joined->data();
    *length = joined->size();
}

FramingResult Framing_Unpack(PartialBuffer& pending, const uint8_t* bytes, size_t length,
                             const FramingDeliver& deliver) {
    std::vector<uint8_t> joined;
    Framing_JoinPending(pending, &bytes, &length, &joined);
    const int64_t firstSince = pending.since;
    size_t offset = 0;
    while (offset < length) {
        const int64_t n = Framing_MessageLength(bytes + offset, length - offset);
        if (n < 0) {
            pending.data.clear();
            return FramingResult::Malformed;
        }
        if (n == 0) {
            pending.data.assign(bytes + offset, bytes + length);
            // A tail that was already waiting keeps its age; a new one starts now.
            pending.since = offset == 0 && !joined.empty() ? firstSince : Timing_Time();
            return FramingResult::Ok;
        }
        if (!deliver(bytes + offset, static_cast<size_t>(n))) return FramingResult::Ok;
        offset += static_cast<size_t>(n);
    }
    return FramingResult::Ok;
}

void Framing_WriteHeader(uint8_t* out, uint32_t payloadSize) {
    Net_WriteU32(out, NETWORK_MESSAGE_MAGIC);
    Net_WriteU32(out + 4, NETWORK_MESSAGE_HEADER_SIZE);
    Net_WriteU32(out + 8, payloadSize);
}
