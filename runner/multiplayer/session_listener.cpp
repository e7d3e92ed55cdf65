/*
 * Reads and writes the fields of an event's payload with bounds checks: a field past the end reads
 * as 0 or empty text, and writing it does nothing.
 */
#include "multiplayer/session_listener.h"

#include <cstring>

int32_t RollbackEvent::Int(int32_t i) const {
    int32_t value = 0;
    // Index 202 ends exactly at byte 812 and fits; 203 would need 816.
    if (i >= 0 && (i + 1) * 4 <= ROLLBACK_EVENT_PAYLOAD) std::memcpy(&value, payload + i * 4, 4);
    return value;
}

void RollbackEvent::SetInt(int32_t i, int32_t value) {
    if (i >= 0 && (i + 1) * 4 <= ROLLBACK_EVENT_PAYLOAD) std::memcpy(payload + i * 4, &value, 4);
}

const char* RollbackEvent::Text(int32_t offset) const {
    if (offset < 0 || offset >= ROLLBACK_EVENT_PAYLOAD) return "";
    // A payload without a terminator inside it reads as empty, never past its end.
    if (std::memchr(payload + offset, 0, static_cast<size_t>(ROLLBACK_EVENT_PAYLOAD - offset)) == nullptr)
        return "";
    return reinterpret_cast<const char*>(payload + offset);
}
