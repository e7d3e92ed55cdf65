/*
 * Replaces a text buffer's block with a larger one, copying before freeing, so that a failed
 * growth leaves the old text in place.
 */
#include "platform/debug_text_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

bool DebugTextBuffer_Grow(DebugTextBuffer* buffer, size_t n) {
    const size_t base = buffer->capacity != 0 ? buffer->capacity : n;
    const size_t needed = buffer->length + n;
    if (needed < buffer->length || base > SIZE_MAX / 3 || needed > SIZE_MAX / 3) return false;
    // With capacity 100, length 90 and n 100, 150 falls short of the 190 needed, so 285 bytes are
    // allocated.
    size_t capacity = base * 3 / 2;
    if (capacity < needed) capacity = needed * 3 / 2;
    auto* text = static_cast<char*>(std::malloc(capacity));
    if (text == nullptr) return false;
    if (buffer->text != nullptr) std::memcpy(text, buffer->text, buffer->capacity);
    std::free(buffer->text);
    buffer->text = text;
    buffer->capacity = capacity;
    return true;
}

void DebugTextBuffer_Free(DebugTextBuffer* buffer) {
    std::free(buffer->text);
    *buffer = DebugTextBuffer{};
}
