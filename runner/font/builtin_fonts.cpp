/*
 * Builds page fonts from coverage bytes and glyph tables compiled into the program. Both entry
 * points share one template that creates the texture, page and glyph list, then fill in the name,
 * size and smoothing themselves. The returned font owns its texture, which goes when the font is
 * cleared or destroyed.
 */
#include "font/builtin_fonts.h"

#include <vector>

#include "font/builtin_font_data.h"
#include "font/font.h"
#include "font/font_texture.h"

namespace {

template <size_t N>
std::unique_ptr<CFontKW> Make(const uint8_t* coverage, const BuiltinGlyph (&table)[N]) {
    auto font = std::make_unique<CFontKW>();
    std::vector<uint8_t> rgba(static_cast<size_t>(BUILTIN_FONT_PAGE_WIDTH) * BUILTIN_FONT_PAGE_HEIGHT * 4);
    for (size_t i = 0; i * 4 < rgba.size(); ++i) {
        // Colour is white in every texel and the glyph's shape is carried by alpha alone.
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    font->textureId = FontTexture_Create(BUILTIN_FONT_PAGE_WIDTH, BUILTIN_FONT_PAGE_HEIGHT, rgba.data());
    const auto w = static_cast<int16_t>(BUILTIN_FONT_PAGE_WIDTH),
               h = static_cast<int16_t>(BUILTIN_FONT_PAGE_HEIGHT);
    // The page starts at (0, 0) and spans the whole texture, so glyph boxes are texture positions
    // as they stand. Drawing takes the id from the page; freeing takes it from textureId.
    font->page = FontPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(font->textureId)};
    font->pageWidth = w;
    font->pageHeight = h;
    for (const BuiltinGlyph& g : table) {
        FontGlyph glyph;
        glyph.character = static_cast<uint16_t>(g.character);
        glyph.x = g.x, glyph.y = g.y, glyph.width = g.width, glyph.height = g.height;
        glyph.shift = g.shift, glyph.offset = g.offset;
        // Nothing sorts here: the table must already ascend by character for the binary search.
        font->glyphs.push_back(glyph);
    }
    font->lineHeight = Font_TallestGlyph(font->glyphs);
    font->first = table[0].character;
    font->last = table[N - 1].character;
    return font;
}

}  // namespace

std::unique_ptr<CFontKW> BuiltinFont_Make() {
    auto font = Make(kBuiltinPage, kBuiltinGlyphs);
    font->name = "DejaVu Sans Mono";
    font->size = 11.0f;
    font->bold = true;
    font->characterSet = 1;
    font->antiAlias = 2;
    return font;
}

std::unique_ptr<CFontKW> DebugFont_Make() {
    auto font = Make(kDebugPage, kDebugGlyphs);
    font->name = "debug";
    font->size = 10.0f;
    font->antiAlias = 3;
    font->texelExpansion = 0.5f;
    return font;
}
