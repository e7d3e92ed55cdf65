#include "worldart/glyphs.h"

#include <algorithm>
#include <vector>

#include "builtin_images/glyphs_5x7.h"

namespace worldart {

namespace {

// Rows of a 5 x 7 glyph, '#' set.
using Rows = const char* [7];

// The arrows the key font needs beyond ASCII, as rows.
const char* const* ArrowRows(uint32_t cp) {
    static const Rows kLeft = {".....", "..#..", ".#...", "#####", ".#...", "..#..", "....."};
    static const Rows kRight = {".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."};
    static const Rows kUp = {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."};
    static const Rows kDown = {"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."};
    static const Rows kUpLeft = {".....", "###..", "##...", "#.#..", "...#.", "....#", "....."};
    static const Rows kUpRight = {".....", "..###", "...##", "..#.#", ".#...", "#....", "....."};
    static const Rows kDownLeft = {".....", "....#", "...#.", "#.#..", "##...", "###..", "....."};
    static const Rows kDownRight = {".....", "#....", ".#...", "..#.#", "...##", "..###", "....."};
    switch (cp) {
        case 0x2190:
            return kLeft;
        case 0x2192:
            return kRight;
        case 0x2191:
            return kUp;
        case 0x2193:
            return kDown;
        case 0x2B66:
            return kUpLeft;
        case 0x2B67:
            return kUpRight;
        case 0x2B69:
            return kDownLeft;
        case 0x2B68:
            return kDownRight;
        default:
            return nullptr;
    }
}

// Whether pixel (x, y) of the 5 x 7 glyph of cp is set.
bool GlyphBit(uint32_t cp, int32_t x, int32_t y) {
    if (const char* const* rows = ArrowRows(cp)) return rows[y][x] == '#';
    if (cp >= 32 && cp <= 126) return (Glyph5x7(static_cast<int32_t>(cp))[x] >> y & 1) != 0;
    return x == 0 || y == 0 || x == 4 || y == 6;  // no glyph: a box
}

std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        const int32_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : b & (0x7Fu >> n);
        for (int32_t k = 1; k < n && i + static_cast<size_t>(k) < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]) & 0x3Fu);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// Draws the glyph of cp at (x, y), each pixel scale x scale.
void DrawGlyph(Canvas& c, uint32_t cp, int32_t x, int32_t y, int32_t scale, uint32_t colour) {
    for (int32_t gy = 0; gy < 7; ++gy)
        for (int32_t gx = 0; gx < 5; ++gx)
            if (GlyphBit(cp, gx, gy)) c.Rect(x + gx * scale, y + gy * scale, scale, scale, colour);
}

// A key cap of w x h at (x, y) with the glyph cp on it; pressed caps sit a pixel lower and lighter.
void KeyCap(Canvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t cp, bool pressed, int32_t scale) {
    const uint32_t rim = Rgba(26, 22, 34), face = pressed ? Rgba(118, 112, 140) : Rgba(70, 64, 90);
    const int32_t sink = pressed ? 1 : 0;
    c.Rect(x + 1, y + sink, w - 2, h - sink, rim);
    c.Rect(x, y + 1 + sink, w, h - 2 - sink, rim);
    c.Rect(x + 1, y + 1 + sink, w - 2, h - 3 - sink + (pressed ? 1 : 0), face);
    if (!pressed) c.Rect(x + 1, y + h - 2, w - 2, 1, Rgba(44, 40, 58));  // the cap's lower side
    if (cp == 0) return;
    const int32_t gx = x + (w - 5 * scale) / 2, gy = y + sink + std::max(1, (h - 1 - 7 * scale) / 2);
    DrawGlyph(c, cp, gx, gy, scale, Rgba(244, 240, 228));
}

}  // namespace

Canvas Glyphs_FontStrip(const std::string& utf8, uint32_t fill, uint32_t outline) {
    const std::vector<uint32_t> cps = CodePoints(utf8);
    Canvas strip(kFontGlyphWidth * static_cast<int32_t>(cps.size()), kFontGlyphHeight);
    for (size_t i = 0; i < cps.size(); ++i) {
        Canvas g(kFontGlyphWidth, kFontGlyphHeight);
        DrawGlyph(g, cps[i], 1, 1, 1, fill);
        g.Outline(outline);
        strip.Blit(g, kFontGlyphWidth * static_cast<int32_t>(i), 0);
    }
    return strip;
}

Canvas Glyphs_KeySheet() {
    // The glyph at each cell (left / 16, top / 16); 0 leaves the cap blank (unused cells).
    static const uint32_t kCells[4][4] = {
        {'Z', 'X', 'A', 'S'},              // jump and confirm, action and cancel, attack, special
        {'D', 0, 'Q', 'W'},                // use item, -, switch left, switch right
        {0x2191, 0x2192, 0x2193, 0x2190},  // up, right, down, left
        {'?', 0, 'M', 'P'}};               // action 0, -, select, start
    Canvas sheet(128, 64);
    for (int32_t frame = 0; frame < 2; ++frame)
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t col = 0; col < 4; ++col)
                KeyCap(sheet, frame * 64 + col * 16, row * 16, 16, 16, kCells[row][col], frame == 1, 2);
    return sheet;
}

Canvas Glyphs_KeySheetMini() {
    static const uint32_t kCells[4][4] = {
        {'Z', 'X', 'A', 'S'},               // jump and confirm, action and cancel, attack, special
        {'D', 'E', 'Q', 'W'},               // use item (and 11), 12, switch left, switch right
        {'?', 'M', 'P', 0},                 // action 0, select, start, -
        {0x2191, 0x2193, 0x2192, 0x2190}};  // up, down, right, left
    Canvas sheet(64, 36);
    for (int32_t frame = 0; frame < 2; ++frame)
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t col = 0; col < 4; ++col)
                KeyCap(sheet, frame * 32 + col * 8, row * 9, 8, 9, kCells[row][col], frame == 1, 1);
    return sheet;
}

}  // namespace worldart
