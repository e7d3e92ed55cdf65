#include "loader/data_file.h"

std::string Chunk_Name(uint32_t id) {
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>((id >> (8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F) name[static_cast<size_t>(i)] = c;
    }
    return name;
}

uint32_t DataFile_Word(const uint8_t* image, size_t offset) {
    const uint8_t* b = image + offset;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void DataFile_PutWord(uint8_t* image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

bool DataFile_SizeWordMatches(ImageSpan image) {
    return image.data != nullptr && image.size > 8 && DataFile_Word(image.data, 4) == image.size - 8;
}

bool DataFile_ListChunks(ImageSpan image, std::vector<ChunkInfo>* chunks, std::string* error) {
    chunks->clear();
    if (image.data == nullptr) return true;
    size_t offset = 8;
    while (offset < image.size) {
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
        if (chunk.payloadSize > image.size - chunk.payloadOffset) {
            *error = Chunk_Name(chunk.id) + ": payload of " + std::to_string(chunk.payloadSize) +
                     " bytes at offset " + std::to_string(chunk.payloadOffset) +
                     " runs past the end of the file (" + std::to_string(image.size) + " bytes)";
            return false;
        }
        chunks->push_back(chunk);
        offset = chunk.payloadOffset + chunk.payloadSize;
    }
    return true;
}

const ChunkInfo* DataFile_FindChunk(const std::vector<ChunkInfo>& chunks, uint32_t id) {
    for (const ChunkInfo& chunk : chunks)
        if (chunk.id == id) return &chunk;
    return nullptr;
}
