// The data image a chunk-reader fuzz target reads: a 16-byte file and chunk header ("FORM",
// size, the chunk's identifier, size) and the input as the payload, so the offsets the input
// holds are file offsets of the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Bytes before the payload.
constexpr size_t kFuzzChunkHeaderSize = 16;

inline std::vector<uint8_t> FuzzChunkImage(const char* chunkId, const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(kFuzzChunkHeaderSize + size);
    const auto payloadSize = static_cast<uint32_t>(size);
    const uint32_t formSize = payloadSize + 8;
    std::memcpy(image.data(), "FORM", 4);
    std::memcpy(image.data() + 4, &formSize, 4);
    std::memcpy(image.data() + 8, chunkId, 4);
    std::memcpy(image.data() + 12, &payloadSize, 4);
    if (size > 0) std::memcpy(image.data() + kFuzzChunkHeaderSize, data, size);
    return image;
}
