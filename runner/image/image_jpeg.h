// JPEG images read from memory into 32-bit pixels (grey and RGB get alpha 255; the four
// channels of a CMYK image are passed on unchanged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Scans a progressive image may have; real ones have about ten.
constexpr int JPEG_MAX_SCANS = 100;

// Pixels owned by the caller, or null for data the library refuses (the error returns to
// us instead of ending the process), for a size past the outside-image pixel cap (checked
// on the header, before anything is allocated) and for a progressive image of more than
// JPEG_MAX_SCANS scans. Data that ends early is finished as the library's own end marker
// would: the rows not present are left as the library fills them.
std::unique_ptr<uint32_t[]> ReadJPEG(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
// Width and height from the image's header alone (nothing decoded); -1, -1 and false when
// the header cannot be read.
bool JPEG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
