// The runner's own image table, compiled into the program: a 32-bit count, count pairs of
// (size, offset from the table's start) and the images. Images 0..14 are 64 x 64 "fioq"
// pages (1..14 the particle shapes), 15 the 256 x 128 "fioq" debug font sheet, 16 a 64 x 64
// PNG particle texture. An image is decoded when its texture is first made.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct DeviceTexture;

// The table built into the program (written at build time by make_builtin_images).
extern const uint8_t kBuiltinImageTable[];
extern const size_t kBuiltinImageTableSize;

// Uses table (size bytes) from now on; until called, the built-in table is used. False,
// with no images, when the count or an entry does not lie inside the table.
bool EmbeddedImages_Init(const uint8_t* table, size_t size);
// Images in the table.
int32_t EmbeddedImage_Count();
// A pending device texture of image n (scaled); null for n outside the table or bytes of
// no known format. The texture borrows the image's bytes.
DeviceTexture* EmbeddedImage_CreateDecoder(int32_t n);
// True when p points into the images of the table.
bool EmbeddedImage_Contains(const void* p);

// Where character c (32..136) lies on the debug font sheet; the width is also the advance.
struct DebugFontGlyph {
    uint8_t x = 0, y = 0, width = 0, height = 0;
};
bool DebugFont_GetGlyph(int32_t c, DebugFontGlyph* out);
