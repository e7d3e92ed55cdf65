// Fuzz target for font files handed to FreeType through the file-font path (font_add):
// the input is the file's bytes. A face FreeType refuses must leave the font invalid; an
// accepted one must give sorted glyphs, and drawing characters into its glyph cache (a
// small texture, so cells are reused and clipped) must stay inside the texture (the
// address sanitizer watches). The replay test in tests/font runs FontFileFuzz_Run over
// the seed corpus in fuzz/corpus/font_file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "font/font.h"
#include "font/font_table.h"
#include "font/glyph_cache.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "host/gpu_fake.h"

namespace font_file_fuzz {

enum FontFileFuzzPath : unsigned {
    kFontFileFuzzRefused = 1,  // FreeType refused the face
    kFontFileFuzzFace = 2,     // the face was read
    kFontFileFuzzCells = 4,    // glyphs were rendered into cells
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

unsigned FontFileFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    if (GR_D3D_Device() == nullptr) GR_D3D_Init(std::make_unique<GpuFakeDevice>(64, 48), 64, 48, 0);
    Font_InitFreeType();
    Font_SetTexturePageSize(64);
    unsigned reached = 0;
    {
        CFontKW font;
        font.name = "fuzz";
        font.size = 12.0f;
        font.first = 32;
        font.last = 127;
        font.antiAlias = 3;
        Font_LoadFreeTypeBytes(font, data, size);
        if (!font.valid) {
            reached = kFontFileFuzzRefused;
        } else {
            reached = kFontFileFuzzFace;
            Require(Font_GlyphsSorted(font.glyphs));
            const uint32_t text[] = {'W', 'g', 'A', 'V', '@', 0x25AF, 'x', 0};
            font.Draw(0, 0, text, 0xFFFFFF, 1.0f);
            font.EnableSDF(true);
            font.Draw(0, 0, text, 0xFFFFFF, 1.0f);
            if (font.cache != nullptr && !font.cache->cells.empty()) reached |= kFontFileFuzzCells;
        }
    }
    Font_SetTexturePageSize(FONT_TEXTURE_PAGE_SIZE_DEFAULT);
    Font_Shutdown();
    return reached;
}

#ifndef FONT_FILE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontFileFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace font_file_fuzz
