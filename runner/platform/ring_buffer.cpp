/*
 * Copies bytes through a fixed circular array, where a transfer that reaches the end carries on at
 * the start. The write index moves only in Write and the read index only in Read, so a count
 * worked out under an earlier hold of the mutex can only be too low by the time of the copy.
 */
#include "platform/ring_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/memory_manager.h"

RingBuffer* RingBuffer::Create(int64_t size) {
    // The upper limit keeps both indices within their 32-bit fields; one byte stays unused, so a
    // size of 1 could hold nothing.
    if (size < 2 || size > INT32_MAX) return nullptr;
    auto* ring = new RingBuffer;
    ring->data =
        static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, true));
    if (ring->data == nullptr) {
        delete ring;
        return nullptr;
    }
    ring->size = size;
    Mutex_Create(&ring->mutex, "QBRingBufferMutex");
    return ring;
}

// Takes no lock, so both threads must be done with the ring.
void RingBuffer::Destroy(RingBuffer* ring) {
    if (ring == nullptr) return;
    MemoryManager::Free(ring->data);
    Mutex_Destroy(&ring->mutex);
    delete ring;
}

int64_t RingBuffer::Available() {
    MutexGuard hold(&mutex);
    return (size + writeIndex - readIndex) % size;
}

int64_t RingBuffer::Read(void* destination, int64_t bytes) {
    const int64_t count = std::min(Available(), std::max<int64_t>(bytes, 0));
    MutexGuard hold(&mutex);
    const int64_t first = std::min(count, size - readIndex);
    auto* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, data + readIndex, static_cast<size_t>(first));
    std::memcpy(out + first, data, static_cast<size_t>(count - first));
    readIndex = static_cast<uint32_t>((readIndex + count) % size);
    return count;
}

int64_t RingBuffer::Write(const void* source, int64_t bytes) {
    int64_t room;
    {
        MutexGuard hold(&mutex);
        // One byte stays free so that a full ring differs from an empty one: size 8, read 2, write
        // 5 gives room 4 beside 3 waiting.
        room = (size + readIndex - writeIndex - 1) % size;
    }
    const int64_t count = std::min(room, std::max<int64_t>(bytes, 0));
    if (count <= 0) return 0;
    MutexGuard hold(&mutex);
    // Size 8, write index 6, count 4: two bytes go to the end, two to the start, and the index
    // becomes 2.
    const int64_t first = std::min(count, size - writeIndex);
    const auto* in = static_cast<const uint8_t*>(source);
    std::memcpy(data + writeIndex, in, static_cast<size_t>(first));
    std::memcpy(data, in + first, static_cast<size_t>(count - first));
    writeIndex = static_cast<uint32_t>((writeIndex + count) % size);
    return count;
}
