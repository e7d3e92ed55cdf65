/*
 * Identifies which container a texture page uses and reads its size and pixel layout without
 * decoding any pixels. TexturePage_Kind looks at the first four bytes, and TexturePage_ReadInfo
 * branches on that answer to fill a PageInfo. RawPage_Pixels then takes this PageInfo and gives a
 * pointer into the caller's own buffer, so the buffer has to outlive the pointer. Nothing is kept
 * between calls.
 */
#include "image/texture_page_format.h"

#include <cstring>

#include "code/console.h"
#include "image/image_limits.h"
#include "image/image_png.h"
#include "image/image_qoif.h"

namespace {

// Built byte by byte, lowest first, so the host's byte order and the alignment of p do not matter:
// 52 41 57 20 gives 0x20574152.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint8_t kPngStart[4] = {0x89, 'P', 'N', 'G'};

}  // namespace

PageKind TexturePage_Kind(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4) return PageKind::Unknown;
    const uint32_t magic = ReadU32(data);
    if (magic == kRawPageMagic) return PageKind::Raw;
    if (magic == kQoifMagic) return PageKind::Qoif;
    if (magic == kQoifPackedMagic) return PageKind::PackedQoif;
    if (std::memcmp(data, kPngStart, 4) == 0) return PageKind::Png;
    return PageKind::Unknown;
}

bool TexturePage_ReadInfo(const uint8_t* data, size_t size, PageInfo* info) {
    *info = PageInfo{};
    info->kind = TexturePage_Kind(data, size);
    switch (info->kind) {
        case PageKind::Raw: {
            if (size < kRawPageHeaderSize) return false;
            const uint32_t w = ReadU32(data + 4), h = ReadU32(data + 8);
            if (!Image_SizeAllowed(w, h)) return false;
            info->width = static_cast<int32_t>(w);
            info->height = static_cast<int32_t>(h);
            // Only a field of exactly 1 selects 16 bits; other values read as 32.
            const bool sixteen = ReadU32(data + 12) == 1;
            info->bitsPerPixel = sixteen ? 16 : 32;
            info->format = sixteen ? 11 : 6;
            return true;
        }
        case PageKind::Png:
            if (!PNG_GetSize(data, size, &info->width, &info->height)) {
                DebugConsole_Printf("an error occured\n");
                info->width = info->height = 1;
            }
            return true;
        case PageKind::Qoif:
        case PageKind::PackedQoif:
            return Qoif_ReadHeader(data, size, &info->width, &info->height);
        case PageKind::Unknown:
            break;
    }
    return false;
}

const uint8_t* RawPage_Pixels(const uint8_t* data, size_t size, const PageInfo& info) {
    if (info.kind != PageKind::Raw || !Image_SizeAllowed(info.width, info.height)) return nullptr;
    const size_t bytes = size_t(info.width) * size_t(info.height) * size_t(info.bitsPerPixel / 8);
    // The header size is tested first because the unsigned subtraction would wrap for a shorter
    // buffer. A 2 x 3 page at 32 bits needs 24 bytes after the header.
    if (size < kRawPageHeaderSize || size - kRawPageHeaderSize < bytes) return nullptr;
    return data + kRawPageHeaderSize;
}
