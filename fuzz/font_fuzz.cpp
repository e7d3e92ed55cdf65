// Fuzz target for the FONT chunk reader: the input follows a 16-byte file and chunk header,
// so the offsets it holds are file offsets of the image; the payload is the whole input.
// A refused chunk must leave the table empty with the loader's message; a read one must
// give fonts whose glyphs are in order, and measuring every font must not fail. Any broken
// invariant ends the run (abort). The replay test in tests/font runs FontFuzz_Run over the
// seed corpus in fuzz/corpus/font.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/font.h"
#include "font/font_table.h"
#include "fuzz_chunk_image.h"

namespace font_fuzz {

enum FontFuzzPath : unsigned {
    kFontFuzzLoaded = 1,   // the chunk was read
    kFontFuzzRefused = 2,  // the chunk was refused and the table left empty
    kFontFuzzGlyphs = 4,   // a font had glyphs
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

unsigned FontFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("FONT", data, size);
    std::string error;
    unsigned reached = 0;
    for (int32_t version : {16, 17}) {
        if (!Font_LoadVersion(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, version,
                              &error)) {
            Require(Font_Count() == 0);
            Require(error.rfind("damaged data file: FONT: ", 0) == 0);
            reached |= kFontFuzzRefused;
            continue;
        }
        reached |= kFontFuzzLoaded;
        const uint32_t text[] = {'A', 'V', 0x25AF, 0xFFFF, 32, 0};
        for (int32_t i = 0; i < 64; ++i) {
            CFontKW* f = Font_ByIndex(i);
            if (f == nullptr) continue;
            Require(Font_GlyphsSorted(f->glyphs));
            if (!f->glyphs.empty()) reached |= kFontFuzzGlyphs;
            f->TextWidth(text, 1.0f);
            f->TextWidthSpaced(text, 5, 1.0f);
            for (const FontGlyph& g : f->glyphs) CFontKW::FindKerning('A', g);
        }
    }
    Font_Shutdown();
    return reached;
}

#ifndef FONT_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace font_fuzz
