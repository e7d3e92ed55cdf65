// Font fixtures: FONT chunks from the writer, a scope that gives the font table a clean
// start (and the recording device for fonts that make textures), and decoding of UTF-8
// test text into the 0-terminated code points the font operations take.
#pragma once

#include <string>
#include <vector>

#include "chunk_image_support.h"
#include "datafile/chunk_font.h"
#include "font/font.h"
#include "font/font_table.h"
#include "gpu_fake_support.h"
#include "sprite/texture_table.h"
#include "support/utf8.h"

namespace fonttest {

class FontScope {
public:
    FontScope() { Font_InitFreeType(); }
    ~FontScope() {
        Font_Shutdown();
        Texture_FreeAll();
        Font_SetTexturePageSize(FONT_TEXTURE_PAGE_SIZE_DEFAULT);
        Font_SetAddAntiAlias(true);
    }
    FakeGpuScope gpu;
};

inline ChunkImage Image(const datafile::FontChunk& chunk) {
    datafile::ImageBuilder b;
    datafile::Font_Encode(b, chunk);
    return ChunkImage_Build(b, "FONT");
}

inline bool Load(const ChunkImage& image, int32_t version, std::string* error) {
    return Font_LoadVersion(image.Span(), image.payload, image.payloadSize, version, error);
}

inline std::vector<uint32_t> U32(const char* text) {
    std::vector<uint32_t> out;
    for (uint32_t c = UTF8_GetChar(&text); c != 0; c = UTF8_GetChar(&text)) out.push_back(c);
    out.push_back(0);
    return out;
}

// A glyph of width w and advance shift at x on the page, height 10.
inline datafile::FontGlyphEntry Glyph(uint16_t c, int16_t x, int16_t w, int16_t shift,
                                      std::vector<datafile::FontKerningEntry> kerning = {}) {
    return {c, x, 0, w, 10, shift, 0, std::move(kerning)};
}

// The DejaVu face the build draws the built-in fonts from.
inline const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace fonttest
