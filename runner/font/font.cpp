/*
 * Finds glyphs, measures lines and manages what a font holds. Width measuring goes through
 * GetGlyph, which searches the sorted glyphs vector and, when there is a cache, also reads metrics
 * and renders an image that is not there yet; so measuring text can change the cache. cellOf runs
 * parallel to glyphs and needs an element for each of them before a cached font is used.
 */
#include "font/font.h"

#include <algorithm>

#include "font/font_table.h"
#include "font/glyph_cache.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/texture_table.h"

CFontKW::CFontKW() : sdfSpread(Font_CurrentSDFSpread()) {}

CFontKW::~CFontKW() {
    Clear();
}

FontGlyph* CFontKW::Find(uint32_t character) {
    const size_t index = FindIndex(character);
    if (index == glyphs.size()) return nullptr;
    if (cache != nullptr) cache->ReadMetrics(*this, index);
    return &glyphs[index];
}

size_t CFontKW::FindIndex(uint32_t character) {
    const bool ascii = character < asciiIndex_.size();
    if (ascii) {
        // The first glyph of the character in the sorted vector is the one the search finds.
        const size_t k = asciiIndex_[character];
        // k is the index plus one: if 'A' sits at index 33, the entry holds 34. The second test
        // rejects an entry that names a later duplicate of the character.
        if (k != 0 && k <= glyphs.size() && glyphs[k - 1].character == character &&
            (k == 1 || glyphs[k - 2].character < character))
            return k - 1;
    }
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), character,
                               [](const FontGlyph& g, uint32_t c) { return g.character < c; });
    if (it == glyphs.end() || it->character != character) return glyphs.size();
    const size_t index = static_cast<size_t>(it - glyphs.begin());
    // Index plus one must fit 16 bits, so 65534 is the last index remembered; later ones are
    // searched for each time.
    if (ascii && index < 0xFFFF) asciiIndex_[character] = static_cast<uint16_t>(index + 1);
    return index;
}

void CFontKW::ReadAllMetrics() {
    if (cache == nullptr) return;
    for (size_t i = 0; i < glyphs.size(); ++i) cache->ReadMetrics(*this, i);
}

FontGlyph* CFontKW::GetGlyph(uint32_t character) {
    FontGlyph* g = Find(character);
    if (g == nullptr) {
        if (character == FONT_MISSING_GLYPH) return nullptr;
        g = Find(FONT_MISSING_GLYPH);
        if (g == nullptr) return nullptr;
    }
    if (cache != nullptr) {
        const size_t index = static_cast<size_t>(g - glyphs.data());
        // A box at (-1, -1) marks a glyph without an image. AddGlyph may give a negative cell; the
        // glyph is then still returned for its metrics, with no cell to stamp.
        if (g->x == -1 && g->y == -1)
            cellOf[index] = cache->AddGlyph(*this, index, Font_FrameNumber(), antiAlias != 0);
        if (cellOf[index] >= 0) cache->Touch(cellOf[index], Font_FrameNumber());
    }
    return g;
}

const FontKerning* CFontKW::FindKerning(uint32_t previous, const FontGlyph& glyph) {
    auto it = std::lower_bound(glyph.kerning.begin(), glyph.kerning.end(), previous,
                               [](const FontKerning& k, uint32_t c) {
                                   return static_cast<int32_t>(k.character) < static_cast<int32_t>(c);
                               });
    return it != glyph.kerning.end() && static_cast<uint32_t>(static_cast<int32_t>(it->character)) == previous
               ? &*it
               : nullptr;
}

int32_t CFontKW::GetShift(uint32_t character) {
    const FontGlyph* g = GetGlyph(character);
    return g != nullptr ? g->shift : 0;
}

int32_t CFontKW::TextWidth(const uint32_t* text, float spacing) {
    if (text == nullptr || text[0] == 0) return 0;
    float w = 0.0f;
    for (const uint32_t* c = text; *c != 0; ++c) {
        const FontGlyph* g = GetGlyph(*c);
        const float shift = g != nullptr ? static_cast<float>(g->shift) : 0.0f;
        // Truncating at each step loses fractions: two advances of 7 at scale 1.5 give 10, then
        // 20, where the plain sum is 21.
        w = static_cast<float>(static_cast<int32_t>(w + shift * scaleX));
        if (c[1] != 0) w = static_cast<float>(static_cast<int32_t>(w + spacing));
    }
    return static_cast<int32_t>(w);
}

float CFontKW::TextWidthSpaced(const uint32_t* text, int32_t count, float spacing) {
    if (text == nullptr || count <= 0) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < count && text[i] != 0; ++i) {
        const FontGlyph* g = GetGlyph(text[i]);
        sum += (g != nullptr ? static_cast<float>(g->shift) : 0.0f) * scaleX;
        // Looks one past the counted characters, so text[count] must be readable unless the line
        // ends sooner. With count 2 and "abc", spacing is added twice.
        if (text[i + 1] != 0) sum += spacing;
    }
    return sum;
}

int32_t CFontKW::TextHeight() const {
    return static_cast<int32_t>(static_cast<float>(lineHeight) * scaleY);
}

void CFontKW::EnableSDF(bool on) {
    if (cache == nullptr) return;
    sdf = on;
    // Images rendered the other way are of no use after a switch, hence the reset; an unchanged
    // setting keeps them.
    if (on != cache->sdf) {
        cache->sdf = on;
        cache->Reset(*this);
    }
}

void CFontKW::SetSDFSpread(int32_t spread) {
    if (cache == nullptr) return;
    sdfSpread = spread;
    if (spread != cache->spread) {
        cache->spread = spread;
        // The spread shapes SDF images only, so plain ones survive a change.
        if (cache->sdf) cache->Reset(*this);
    }
}

void CFontKW::FreeTexture() {
    if (textureId >= 0) Texture_Free(textureId);
    // With the id back at -1, a second call, such as the destructor's after an explicit Clear,
    // does nothing.
    textureId = -1;
}

void CFontKW::Clear() {
    cache.reset();
    FreeTexture();
    name.clear();
    page.reset();
    // asciiIndex_ can keep its old entries, since FindIndex checks each against the current
    // vector.
    glyphs.clear();
    cellOf.clear();
    size = 12.0f;
    scaleX = scaleY = 1.0f;
    lineHeight = 0;
}

int32_t Font_TallestGlyph(const std::vector<FontGlyph>& glyphs) {
    int32_t h = 0;
    // Starting from 0 gives an empty table a line height of 0.
    for (const FontGlyph& g : glyphs) h = std::max<int32_t>(h, g.height);
    return h;
}

bool Font_GlyphsSorted(const std::vector<FontGlyph>& glyphs) {
    for (size_t i = 1; i < glyphs.size(); ++i) {
        // Equal neighbours pass; a lookup then takes the first of them.
        if (glyphs[i].character < glyphs[i - 1].character) return false;
    }
    return true;
}

int64_t Font_FrameNumber() {
    return VertexBuilder_Stats().frame;
}
