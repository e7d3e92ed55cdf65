/*
 * Turns an image table held in memory into pointer and size pairs, and answers lookups by index or
 * address from them. The parsed table is one global, filled by EmbeddedImages_Init or else from
 * the built-in table at the first lookup. Image bytes are never copied, so the table must outlive
 * its use here.
 */
#include "image/builtin_images.h"

#include <cstring>
#include <vector>

#include "graphics_api/gr_texture.h"

namespace {
struct Image {
    const uint8_t* bytes;
    size_t size;
};
struct Table {
    bool ready = false;
    const uint8_t* start = nullptr;
    size_t size = 0;
    std::vector<Image> images;
};
Table g_table;

uint32_t Word(const uint8_t* p) {
    uint32_t w = 0;
    std::memcpy(&w, p, 4);
    return w;
}

// ready is set even when the table is refused, so Current does not parse again or fall back to the
// built-in table.
bool Read(const uint8_t* table, size_t size, Table* out) {
    *out = Table{true, table, size, {}};
    if (table == nullptr || size < 4) return false;
    const uint32_t count = Word(table);
    // Dividing avoids overflow from a huge count: 20 bytes hold (20 - 4) / 8 = 2 entries, so a
    // count of 3 is refused.
    if (count > (size - 4) / 8) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = Word(table + 4 + 8 * size_t{i});
        const uint32_t offset = Word(table + 8 + 8 * size_t{i});
        // Testing offset first keeps size - offset from wrapping.
        if (offset > size || length > size - offset) {
            out->images.clear();
            return false;
        }
        out->images.push_back({table + offset, length});
    }
    return true;
}

const Table& Current() {
    if (!g_table.ready) Read(kBuiltinImageTable, kBuiltinImageTableSize, &g_table);
    return g_table;
}
}  // namespace

bool EmbeddedImages_Init(const uint8_t* table, size_t size) {
    return Read(table, size, &g_table);
}

int32_t EmbeddedImage_Count() {
    return static_cast<int32_t>(Current().images.size());
}

DeviceTexture* EmbeddedImage_CreateDecoder(int32_t n) {
    const Table& table = Current();
    if (n < 0 || static_cast<size_t>(n) >= table.images.size()) return nullptr;
    TextureInfo info;
    return TexturePage_CreateDecoder(table.images[size_t(n)].bytes, table.images[size_t(n)].size, &info,
                                     true);
}

bool EmbeddedImage_Contains(const void* p) {
    for (const Image& image : Current().images) {
        const auto* byte = static_cast<const uint8_t*>(p);
        if (byte >= image.bytes && byte < image.bytes + image.size) return true;
    }
    return false;
}

bool DebugFont_GetGlyph(int32_t c, DebugFontGlyph* out) {
    // 'A' (65) is cell 33, at x = 16, y = 32.
    if (c < 32 || c > 136) return false;
    // Glyphs sit at (1, 1) of 16 x 16 cells, 16 a row: 10 x 14 pixels with 2 of spacing.
    const int32_t cell = c - 32;
    *out = DebugFontGlyph{uint8_t((cell % 16) * 16), uint8_t((cell / 16) * 16), 12, 15};
    return true;
}
