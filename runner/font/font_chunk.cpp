// The FONT chunk: one entry per asset font (version 17 and later with the ascender and
// SDF spread), glyph records in ascending character order with their kerning pairs, and
// the texture-page item that holds the glyph page. Every count and offset is checked
// against the data file; a glyph list out of order is refused, since lookups are binary
// searches and would silently miss.
#include <cstring>
#include <memory>

#include "font/font.h"
#include "font/font_internal.h"
#include "font/font_table.h"
#include "option/header.h"

namespace {

constexpr int32_t kNewLayoutVersion = 17;

// The 16-bit value at offset of the image.
bool Half(ImageReader& r, ImageSpan image, uint64_t offset, int16_t* out, const char* what) {
    // Callers widen the position to 64 bits before adding, so one near the 32-bit limit cannot
    // wrap round and pass. In an image of 100 bytes, offset 98 is accepted and 99 refused. The
    // bytes are joined low byte first.
    if (offset + 2 > image.size)
        return r.Fail("at offset " + std::to_string(offset) + " lies outside the data file", what);
    *out = static_cast<int16_t>(image.data[offset] | image.data[offset + 1] << 8);
    return true;
}

bool ReadPage(ImageReader& r, ImageSpan image, uint32_t at, FontPageEntry* p) {
    int16_t f[11] = {};
    // The eleven fields are stored in the order FontPageEntry declares them, so reordering that
    // struct would scramble the page.
    for (uint32_t i = 0; i < 11; ++i) {
        if (!Half(r, image, uint64_t{at} + 2 * i, &f[i], "texture-page item")) return false;
    }
    *p = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
    return true;
}

bool ReadGlyph(ImageReader& r, ImageSpan image, uint32_t at, FontGlyph* g) {
    int16_t f[8] = {};
    for (uint32_t i = 0; i < 8; ++i) {
        if (!Half(r, image, uint64_t{at} + 2 * i, &f[i], "glyph")) return false;
    }
    // Going through uint16_t keeps characters above 32767 positive: a field read as -28672 becomes
    // 36864. The pair count below is widened the same way.
    g->character = static_cast<uint16_t>(f[0]);
    g->x = f[1], g->y = f[2], g->width = f[3], g->height = f[4], g->shift = f[5], g->offset = f[6];
    const uint32_t pairs = static_cast<uint16_t>(f[7]);
    // The count is put to the reader before any pair is read or stored.
    if (!r.TakeEntries(pairs, "kerning pairs")) return false;
    for (uint32_t k = 0; k < pairs; ++k) {
        FontKerning pair;
        // Pairs of four bytes follow the 16-byte glyph record: pair 1 has its character at byte 20
        // and its amount at byte 22.
        if (!Half(r, image, uint64_t{at} + 16 + 4 * k, &pair.character, "kerning pair") ||
            !Half(r, image, uint64_t{at} + 18 + 4 * k, &pair.amount, "kerning pair")) {
            return false;
        }
        g->kerning.push_back(pair);
    }
    return true;
}

// CFontKW::LoadFromChunk: one entry into a font.
bool ReadEntry(ImageReader& r, ImageSpan image, uint32_t at, int32_t version, CFontKW* font,
               const char** name) {
    uint32_t w[14] = {};
    // The last word read in either layout is the glyph list's count, which List reads again below:
    // word 10 (byte 40) in the short layout, word 13 (byte 52) in the long one.
    const uint32_t words = version >= kNewLayoutVersion ? 14 : 11;
    for (uint32_t i = 0; i < words; ++i) {
        if (!r.RecordWord(at, i, &w[i], "font entry")) return false;
    }
    const char* face = nullptr;
    if (!r.Text(w[0], name, "font name") || !r.Text(w[1], &face, "face name")) return false;
    // The font keeps the face name; the entry's own name goes back to the caller for the slot.
    font->name = face != nullptr ? face : "";
    float size = 0.0f;
    if (version >= kNewLayoutVersion) {
        std::memcpy(&size, &w[2], 4);
        // The newer layout stores a float whose sign is dropped, so -12.0 loads as 12.0; the older
        // one stores a whole number.
        size = size < 0.0f ? -size : size;
    } else {
        size = static_cast<float>(static_cast<int32_t>(w[2]));
    }
    font->size = size;
    font->bold = w[3] != 0;
    font->italic = w[4] != 0;
    font->first = static_cast<int32_t>(w[5] & 0xFFFF);
    // Zero in either upper byte leaves the constructor's value. The smoothing byte is stored one
    // higher than its value: 0x03010020 gives first 32, character set 1 and antiAlias 2.
    if (((w[5] >> 16) & 0xFF) != 0) font->characterSet = static_cast<int32_t>((w[5] >> 16) & 0xFF);
    if ((w[5] >> 24) != 0) font->antiAlias = static_cast<int32_t>(w[5] >> 24) - 1;
    font->last = static_cast<int32_t>(w[6]);
    // Offset 0 means no page; the font then has no texture to draw from, as textureId stays -1.
    if (w[7] != 0) {
        FontPageEntry page;
        if (!ReadPage(r, image, w[7], &page)) return false;
        font->page = page;
        font->pageWidth = page.sourceWidth;
        font->pageHeight = page.sourceHeight;
    }
    std::memcpy(&font->scaleX, &w[8], 4);
    std::memcpy(&font->scaleY, &w[9], 4);
    uint32_t listAt = at + 40;
    if (version >= kNewLayoutVersion) {
        font->ascenderOffset = static_cast<int32_t>(w[10]);
        font->ascender = static_cast<int32_t>(w[11]);
        const int32_t spread = static_cast<int32_t>(w[12]);
        // A spread of zero or less leaves sdf off and keeps the spread the constructor took.
        if (spread > 0) {
            font->sdfSpread = spread;
            font->sdf = true;
        }
        listAt = at + 52;
    }
    uint32_t count = 0;
    if (!r.List(listAt, 65536, &count, "glyph list")) return false;
    font->glyphs.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t glyphAt = 0;
        if (!r.RecordWord(listAt + 4, i, &glyphAt, "glyph offset") ||
            !ReadGlyph(r, image, glyphAt, &font->glyphs[i])) {
            return false;
        }
    }
    if (!Font_GlyphsSorted(font->glyphs)) return r.Fail("is not in ascending character order", "glyph list");
    font->lineHeight = Font_TallestGlyph(font->glyphs);
    return true;
}

}  // namespace

bool Font_LoadVersion(ImageSpan image, size_t payloadOffset, size_t payloadSize, int32_t version,
                      std::string* error) {
    // Slots are emptied before anything is read, so a failed load does not bring the earlier fonts
    // back. New fonts gather in a local vector and reach the slots only once the whole chunk has
    // been read.
    Font_ClearSlots();
    ImageReader r(image, payloadOffset, payloadSize, "FONT");
    uint32_t n = 0;
    r.PayloadWord(0, &n, "entry count");
    // One word for the count and one per entry must fit: a payload of 12 bytes holds at most two
    // entries. The 64-bit product keeps a huge count from wrapping.
    if (!r.Failed() && uint64_t{n} * 4 + 4 > payloadSize)
        r.Fail("count " + std::to_string(n) + " does not fit the chunk", "entry count");
    std::vector<std::pair<std::unique_ptr<CFontKW>, std::string>> fonts;
    for (uint32_t i = 0; i < n && !r.Failed(); ++i) {
        uint32_t at = 0;
        if (!r.PayloadWord(1 + uint64_t{i}, &at, "entry offset")) break;
        // An empty entry still takes a place, so the fonts after it keep their numbers.
        if (at == 0) {
            fonts.emplace_back(nullptr, "");
            continue;
        }
        r.SetContext("font " + std::to_string(i));
        auto font = std::make_unique<CFontKW>();
        const char* name = nullptr;
        if (!ReadEntry(r, image, at, version, font.get(), &name)) break;
        fonts.emplace_back(std::move(font), name != nullptr ? name : "");
    }
    // The breaks above carry no status of their own: this test relies on the reader having
    // recorded each failure.
    if (r.Failed()) {
        if (error != nullptr) *error = "damaged data file: " + r.Error();
        return false;
    }
    for (auto& [font, name] : fonts) Font_AddSlot(std::move(font), name.c_str());
    return true;
}

bool Font_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    // The layout follows the header's version at this moment, so the header has to be loaded
    // before the fonts.
    return Font_LoadVersion(image, payloadOffset, payloadSize, Header_FormatVersion(), error);
}
