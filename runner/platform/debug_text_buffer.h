// The growable text buffer of the remote debugger's replies.
#pragma once

#include <cstddef>

struct DebugTextBuffer {
    char* text = nullptr;  // from the C run-time heap
    size_t capacity = 0;
    size_t length = 0;
};

// Grows the buffer so that n more bytes fit after length (by half again, or to half
// again length + n). False, with the buffer unchanged, when memory runs out.
bool DebugTextBuffer_Grow(DebugTextBuffer* buffer, size_t n);
// Frees the text and empties the buffer.
void DebugTextBuffer_Free(DebugTextBuffer* buffer);
