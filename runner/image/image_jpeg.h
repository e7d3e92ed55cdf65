// JPEG images read from memory into 32-bit pixels (grey and RGB get alpha 255; the four
// channels of a CMYK image are passed on unchanged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Pixels owned by the caller, or null for data the library refuses (the error returns to
// us instead of ending the process). Data that ends early is finished as the library's own
// end marker would: the rows not present are left as the library fills them.
std::unique_ptr<uint32_t[]> ReadJPEG(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
