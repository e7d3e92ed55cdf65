// One font: its glyph table sorted by character, the page or texture the glyphs are drawn
// from, its metrics, and the operations that measure and draw one line of 32-bit
// characters. Page fonts (the data file's and the built-in ones) have their glyphs on a
// texture-page rectangle; file fonts render glyphs on demand through FreeType into a glyph
// cache texture of their own (glyph_cache.h).
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GlyphCache;

// A character missing from a font is drawn with this one when the font has it.
constexpr uint32_t FONT_MISSING_GLYPH = 0x25AF;

struct FontKerning {
    int16_t character = 0;  // the character drawn just before
    int16_t amount = 0;     // pixels the pen moves further (times scale x)
};

struct FontGlyph {
    uint16_t character = 0;
    int16_t x = 0, y = 0;  // box on the page (file fonts: cell position, -1 without image)
    int16_t width = 0, height = 0;
    int16_t shift = 0;                 // advance
    int16_t offset = 0;                // box offset from the pen
    std::vector<FontKerning> kerning;  // ascending by character
};

// The 22-byte texture-page item: eleven signed 16-bit fields.
struct FontPageEntry {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t frameWidth = 0, frameHeight = 0;
    int16_t texture = -1;
};

class CFontKW {
public:
    CFontKW();
    ~CFontKW();
    CFontKW(const CFontKW&) = delete;
    CFontKW& operator=(const CFontKW&) = delete;

    // The glyph of a character; a missing one gives the U+25AF glyph or null. File fonts
    // render the glyph into the cache when it has no image and mark its cell used.
    FontGlyph* GetGlyph(uint32_t character);
    // File fonts read a glyph's metrics at its first lookup; this reads every glyph's, for
    // readers of the whole table (a no-op for other fonts).
    void ReadAllMetrics();
    // The glyph's kerning pair for the previous character, or null.
    static const FontKerning* FindKerning(uint32_t previous, const FontGlyph& glyph);
    // The glyph's advance, 0 without a glyph.
    int32_t GetShift(uint32_t character);
    // Width of a line: advances times scale x, truncated at every step, spacing between
    // characters; no kerning.
    int32_t TextWidth(const uint32_t* characters, float spacing);
    // Width of at most count characters, spacing after each one followed by another.
    float TextWidthSpaced(const uint32_t* characters, int32_t count, float spacing);
    // Line height times scale y, truncated.
    int32_t TextHeight() const;
    bool HasGlyphCache() const { return cache != nullptr; }
    // File fonts only: switches SDF glyphs / sets their spread (the cache is reset on change).
    void EnableSDF(bool on);
    void SetSDFSpread(int32_t spread);
    // Frees the font's own texture.
    void FreeTexture();
    // Back to the constructor's state: everything released.
    void Clear();

    // Drawing one 0-terminated line at (x, y), its top-left (font_draw.cpp).
    void Draw(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    void DrawSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float spacing,
                    float wordSpacing);
    void DrawTransformed(float x, float y, const uint32_t* text, float sx, float sy, float angle,
                         uint32_t colour, float alpha);
    void DrawColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                    uint32_t c4, float alpha);
    void DrawTransformedColour(float x, float y, const uint32_t* text, float sx, float sy, float angle,
                               uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    std::string name;
    std::optional<FontPageEntry> page;
    // Sorted by character. A file font's metrics come in at each glyph's first lookup: read
    // them through GetGlyph, or call ReadAllMetrics before walking the table.
    std::vector<FontGlyph> glyphs;
    std::unique_ptr<GlyphCache> cache;
    std::vector<int32_t> cellOf;  // file fonts: the cell each glyph was last rendered into, -1 none
    float size = 12.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t sdfSpread = 8;
    int32_t characterSet = 0;
    int32_t antiAlias = 0;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t pageWidth = 0, pageHeight = 0;
    int32_t lineHeight = 0;
    int32_t textureId = -1;  // a texture of the font's own, -1 for none
    float scaleX = 1.0f, scaleY = 1.0f;
    float texelExpansion = 0.0f;
    bool bold = false, italic = false;
    bool valid = true;
    bool sdf = false;

private:
    FontGlyph* Find(uint32_t character);
    // The index of the character's first glyph, glyphs.size() when it has none.
    size_t FindIndex(uint32_t character);

    // Where Find last found each character below 128: its index in glyphs plus one, 0 for
    // none yet. Text is nearly all ASCII and each character is looked up at every draw and
    // measure; an entry is used only after checking it still names the glyph the sorted
    // search would find, so a glyphs vector changed by its loader is never misread.
    std::array<uint16_t, 128> asciiIndex_{};
};

// The greatest glyph height (the line height of page fonts).
int32_t Font_TallestGlyph(const std::vector<FontGlyph>& glyphs);
// True when the glyphs are in ascending (non-decreasing) character order.
bool Font_GlyphsSorted(const std::vector<FontGlyph>& glyphs);
// The frame counter that glyph cells are stamped with (the batch's frame).
int64_t Font_FrameNumber();
