// Recognising a texture page's container from its first four bytes and reading its header
// without decoding: "RAW ", PNG, "fioq" and "2zoq".
#pragma once

#include <cstddef>
#include <cstdint>

enum class PageKind { Unknown, Raw, Png, Qoif, PackedQoif };

constexpr uint32_t kRawPageMagic = 0x20574152u;  // "RAW "
constexpr size_t kRawPageHeaderSize = 16;

// The decoder information of a page: its size, bits per pixel and pixel format
// (6: 8-bit RGBA; 11: 4 bits per channel).
struct PageInfo {
    PageKind kind = PageKind::Unknown;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 32;
    int32_t format = 6;
};

// The container of the bytes (Unknown for fewer than 4 bytes or another magic).
PageKind TexturePage_Kind(const uint8_t* data, size_t size);

// Reads the header of any page kind. False for an unknown magic or a header that cannot
// be read; a PNG whose header fails is reported 1 x 1 as the later decode will fail too.
bool TexturePage_ReadInfo(const uint8_t* data, size_t size, PageInfo* info);

// The pixels of a "RAW " page when its data hold every row the header promises and its
// sides are within the device limit; null otherwise.
const uint8_t* RawPage_Pixels(const uint8_t* data, size_t size, const PageInfo& info);
