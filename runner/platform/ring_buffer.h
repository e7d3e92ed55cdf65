// A byte ring shared by one writer and one reader thread under its own lock
// ("QBRingBufferMutex"). It holds at most size - 1 bytes; equal indices mean empty.
#pragma once

#include <cstdint>

#include "platform/mutex.h"

struct RingBuffer {
    Mutex mutex;
    uint8_t* data = nullptr;
    int64_t size = 0;
    uint32_t readIndex = 0;
    uint32_t writeIndex = 0;

    // A cleared ring of `size` bytes (null for a size below 2 or above 2 GB).
    static RingBuffer* Create(int64_t size);
    // Frees the ring and its data. Null: nothing.
    static void Destroy(RingBuffer* ring);
    // Bytes waiting to be read.
    int64_t Available();
    // Copies up to `bytes` waiting bytes out; the bytes copied.
    int64_t Read(void* destination, int64_t bytes);
    // Copies up to the free room of `bytes` in; the bytes copied (the rest is dropped).
    int64_t Write(const void* source, int64_t bytes);
};
