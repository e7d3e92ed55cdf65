/*
 * Checks and indexes a chunked container held in memory, without copying payloads. The size word
 * test and the chunk walk are separate steps, so a caller that needs both runs both. The walk
 * produces a list of chunks whose bounds lie inside the image, and lookups by identifier then
 * search that list instead of the bytes.
 */
#include "loader/data_file.h"

std::string Chunk_Name(uint32_t id) {
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i) {
        // The lowest byte is the first letter: 0x4D524F46 gives 46 4F 52 4D, "FORM".
        const auto c = static_cast<char>((id >> (8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F) name[static_cast<size_t>(i)] = c;
    }
    return name;
}

bool DataFile_SizeWordMatches(ImageSpan image) {
    // The size > 8 test comes first because it keeps the word read inside the image and size - 8
    // from wrapping. An image of 108 bytes must hold 100 here.
    return image.data != nullptr && image.size > 8 && DataFile_Word(image.data, 4) == image.size - 8;
}

bool DataFile_ListChunks(ImageSpan image, std::vector<ChunkInfo>* chunks, std::string* error) {
    chunks->clear();
    if (image.data == nullptr) return true;
    size_t offset = 8;
    while (offset < image.size) {
        // Written as a subtraction, which the loop condition keeps from wrapping; offset + 8 could
        // overflow.
        if (image.size - offset < 8) {
            *error = "chunk header at offset " + std::to_string(offset) + " runs past the end of the file (" +
                     std::to_string(image.size) + " bytes)";
            return false;
        }
        ChunkInfo chunk;
        chunk.id = DataFile_Word(image.data, offset);
        chunk.headerOffset = offset;
        chunk.payloadOffset = offset + 8;
        chunk.payloadSize = DataFile_Word(image.data, offset + 4);
        // The header check above guarantees payloadOffset <= image.size, so this cannot wrap
        // either. On failure the chunks already listed stay in *chunks.
        if (chunk.payloadSize > image.size - chunk.payloadOffset) {
            *error = Chunk_Name(chunk.id) + ": payload of " + std::to_string(chunk.payloadSize) +
                     " bytes at offset " + std::to_string(chunk.payloadOffset) +
                     " runs past the end of the file (" + std::to_string(image.size) + " bytes)";
            return false;
        }
        chunks->push_back(chunk);
        // Even an empty payload moves offset on by the 8 header bytes, so the loop always ends.
        offset = chunk.payloadOffset + chunk.payloadSize;
    }
    return true;
}

const ChunkInfo* DataFile_FindChunk(const std::vector<ChunkInfo>& chunks, uint32_t id) {
    for (const ChunkInfo& chunk : chunks)
        if (chunk.id == id) return &chunk;
    // A found pointer points into the caller's vector and is good only until that vector changes.
    return nullptr;
}
