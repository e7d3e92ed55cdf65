// Encoders of the runner's texture page containers: "fioq" (compact lossless), "2zoq"
// ("fioq" packed with bzip2) and "RAW " (uncompressed). Pixels are 32-bit words with red in
// the low byte, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

// A complete "fioq" image (sides up to 65535).
std::vector<uint8_t> PageEncoder_Qoif(const uint32_t* pixels, uint16_t width, uint16_t height);
// A "fioq" image packed into a "2zoq" image; empty when bzip2 fails.
std::vector<uint8_t> PageEncoder_PackedQoif(const uint32_t* pixels, uint16_t width, uint16_t height);
// A "RAW " page of 32-bit pixels.
std::vector<uint8_t> PageEncoder_Raw32(const uint32_t* pixels, uint32_t width, uint32_t height);
// A "RAW " page of 16-bit pixels (format flag 1).
std::vector<uint8_t> PageEncoder_Raw16(const uint16_t* pixels, uint32_t width, uint32_t height);
