// The data file's container: "FORM", a size word, then chunks of {four letters, payload
// size, payload} one after another up to the end of the file. Listing the chunks checks
// that every header and every payload lies inside the file, so the readers that follow
// can trust the chunk bounds they are given.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/image_reader.h"

// A chunk identifier: its four letters read as one little-endian word.
constexpr uint32_t Chunk_Id(const char (&letters)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

// The identifier as four letters (bytes outside printable ASCII shown as '?').
std::string Chunk_Name(uint32_t id);

// One chunk of the file.
struct ChunkInfo {
    uint32_t id = 0;
    size_t headerOffset = 0;   // where its identifier lies
    size_t payloadOffset = 0;  // headerOffset + 8
    size_t payloadSize = 0;
};

// The little-endian word at offset of image (the caller has checked offset + 4 <= size).
// Inline: the loader reads millions of words (every occurrence-chain link, every string
// and page-entry offset), and a call per word was most of the first pass.
inline uint32_t DataFile_Word(const uint8_t* image, size_t offset) {
    uint32_t word;
    std::memcpy(&word, image + offset, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}
// Writes value as a little-endian word at offset of image.
inline void DataFile_PutWord(uint8_t* image, size_t offset, uint32_t value) {
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    std::memcpy(image + offset, &value, 4);
}

// True when the image is longer than 8 bytes and its size word (offset 4) is size - 8.
bool DataFile_SizeWordMatches(ImageSpan image);
// Lists the chunks from offset 8 to the end of the image. False, with *error naming the
// chunk, when a chunk header or payload runs past the end of the file.
bool DataFile_ListChunks(ImageSpan image, std::vector<ChunkInfo>* chunks, std::string* error);
// The first chunk with that identifier, or null.
const ChunkInfo* DataFile_FindChunk(const std::vector<ChunkInfo>& chunks, uint32_t id);
