// The engine's compact lossless page format "fioq" and its bzip2-packed form "2zoq".
//
// "fioq": 12-byte header (magic, u16 width, u16 height, u32 unused) and an operation stream;
// "2zoq": the same outer header with the unpacked size at offset 8, then a bzip2 stream
// holding a complete "fioq" image. Pixels come out as 32-bit words, red in the low byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint32_t kQoifMagic = 0x716F6966u;    // "fioq" read as a little-endian word
constexpr uint32_t kQoifPackedMagic = 0x716F7A32u;  // "2zoq"
constexpr size_t kQoifHeaderSize = 12;

// Width and height from offsets 4 and 6. False when fewer than 12 bytes are given.
bool Qoif_ReadHeader(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// Decodes a "fioq" or "2zoq" image into width x height pixels owned by the caller; null
// for a short input, a wrong magic, a zero or oversized side, a bzip2 failure, an unpacked
// size that disagrees with the stream, a "2zoq" whose inner header disagrees with the outer
// one, a stream that ends before the last pixel or a run that passes it.
std::unique_ptr<uint32_t[]> Image_DecodeQoif(const uint8_t* data, size_t size, int32_t* width,
                                             int32_t* height);

// Decodes the operation stream of a "fioq" image (the bytes after its header) into exactly
// count pixels. False when the stream ends early or an operation would pass the last pixel.
bool Qoif_DecodeOps(const uint8_t* ops, size_t size, uint32_t* out, size_t count);
