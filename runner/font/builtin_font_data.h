// The pages and glyph tables of the built-in fonts, drawn at build time from the DejaVu
// Sans Mono face (tools/fontgen): coverage bytes of a 256 x 128 page, and one glyph per
// character in order ("builtin": 32 to 127; "debug": 32 to 136).
#pragma once

#include <cstdint>

struct BuiltinGlyph {
    int16_t character, x, y, width, height, shift, offset;
};

constexpr int32_t BUILTIN_FONT_PAGE_WIDTH = 256;
constexpr int32_t BUILTIN_FONT_PAGE_HEIGHT = 128;

extern const uint8_t kBuiltinPage[256 * 128];
extern const BuiltinGlyph kBuiltinGlyphs[96];
extern const uint8_t kDebugPage[256 * 128];
extern const BuiltinGlyph kDebugGlyphs[105];
