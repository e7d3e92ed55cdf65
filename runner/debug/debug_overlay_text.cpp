// The overlay's text and rectangles: one bitmap font with one texture and a byte table,
// drawn straight into the batch. Formatted texts are cut at 2,047 bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "debug/debug_overlay.h"
#include "debug/debug_overlay_internal.h"
#include "font/builtin_font_data.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"

namespace {

// The formatted entry points also pass this as the length limit. The terminator written by
// vsnprintf lies inside the buffer, so Length stops there first.
constexpr int32_t kFormatBuffer = 2048;
constexpr float kTextZ = 0.7f;

// The one font, made on first use by F(). The glyph array has 105 entries (32 to 136) and starts
// zeroed, so a character without a row in the built-in table has zero width and does not move the
// pen.
struct FontState {
    std::array<DebugGlyph, DEBUG_FONT_LAST - DEBUG_FONT_FIRST + 1> glyphs{};
    bool tableMade = false;
    DeviceTexture* texture = nullptr;  // owned; not in the texture table, so no id is taken
};

FontState& F() {
    static FontState state;
    return state;
}

// Fills the table once, indexed by character minus 32, so 'A' (65) lands in entry 33. Rows outside
// the range are skipped because their index would fall outside the array.
void MakeTable() {
    FontState& f = F();
    if (f.tableMade) return;
    for (const BuiltinGlyph& g : kDebugGlyphs) {
        if (g.character < DEBUG_FONT_FIRST || g.character > DEBUG_FONT_LAST) continue;
        f.glyphs[static_cast<size_t>(g.character - DEBUG_FONT_FIRST)] = {
            static_cast<uint8_t>(g.x), static_cast<uint8_t>(g.y), static_cast<uint8_t>(g.width),
            static_cast<uint8_t>(g.height)};
    }
    f.tableMade = true;
}

void PutVertex(VertexTextured* v, float x, float y, uint32_t colour, float u, float tv) {
    *v = VertexTextured{u, tv, colour, x, y, kTextZ};
}

// Writes the quad (x0, y0)-(x1, y1) with texture rectangle (u0, v0)-(u1, v1) as two triangles.
void PutQuad(VertexTextured* v, float x0, float y0, float x1, float y1, const DebugGlyph& g,
             uint32_t colour) {
    // Texture coordinates are the glyph's pixel rectangle divided by the page size. A glyph at x =
    // 64 with width 8 spans u = 0.25 to 0.28125.
    const float u0 = g.x / 256.0f, v0 = g.y / 128.0f;
    const float u1 = (g.x + g.width) / 256.0f, v1 = (g.y + g.height) / 128.0f;
    // A triangle list has no shared vertices, so the corners (x1, y0) and (x0, y1) are written
    // twice, which makes six vertices per glyph.
    PutVertex(&v[0], x0, y0, colour, u0, v0);
    PutVertex(&v[1], x1, y0, colour, u1, v0);
    PutVertex(&v[2], x0, y1, colour, u0, v1);
    PutVertex(&v[3], x1, y0, colour, u1, v0);
    PutVertex(&v[4], x1, y1, colour, u1, v1);
    PutVertex(&v[5], x0, y1, colour, u0, v1);
}

// Counts bytes up to the terminator or n, whichever comes first. The limit is tested before the
// byte is read, so a text of n bytes needs no terminator.
int32_t Length(const char* text, int32_t n) {
    if (n < 0) return 0;
    int32_t length = 0;
    while (length < n && text[length] != '\0') ++length;
    return length;
}

// Formats the text (cut to the buffer) and hands it to draw; 0 for a null format.
template <class Draw>
int32_t DrawFormatted(const char* format, va_list args, Draw draw) {
    if (format == nullptr) return 0;
    char buf[kFormatBuffer];
    // The size includes the terminator, so a longer result is cut and still ends properly.
    std::vsnprintf(buf, sizeof(buf), format, args);
    return draw(buf);
}

}  // namespace

// Builds the table on demand but not the texture, so text can be measured before anything has been
// drawn.
const DebugGlyph* DebugFont_Glyph(int32_t character) {
    if (character < DEBUG_FONT_FIRST || character > DEBUG_FONT_LAST) return nullptr;
    MakeTable();
    return &F().glyphs[static_cast<size_t>(character - DEBUG_FONT_FIRST)];
}

// Expands the one-byte page to RGBA: each pixel is white and the page byte becomes its alpha. The
// vertex colour can then tint the glyphs freely.
void DebugFont_Init() {
    MakeTable();
    FontState& f = F();
    if (f.texture != nullptr) return;
    std::vector<uint8_t> rgba(static_cast<size_t>(BUILTIN_FONT_PAGE_WIDTH) * BUILTIN_FONT_PAGE_HEIGHT * 4);
    for (size_t i = 0; i * 4 < rgba.size(); ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = kDebugPage[i];
    }
    TextureInfo info{};
    f.texture = GR_Texture_CreateFromPixels(rgba.data(), rgba.size(), BUILTIN_FONT_PAGE_WIDTH,
                                            BUILTIN_FONT_PAGE_HEIGHT, &info);
}

// Clearing the pointer lets the next draw make a new texture. The glyph table stays, as it holds
// no device resource.
void DebugFont_Shutdown() {
    FontState& f = F();
    if (f.texture != nullptr) GR_Texture_Delete(f.texture);
    f.texture = nullptr;
}

const DeviceTexture* DebugFont_Texture() {
    DebugFont_Init();
    return F().texture;
}

const DeviceTexture* Debug_FontTexture() {
    return DebugFont_Texture();
}

// Four corners in strip order: top left, top right, bottom left, bottom right. Swapping the last
// two would fold the strip instead of filling the rectangle. Nothing is drawn when the batch gives
// no room.
void Debug_DrawRect(float x, float y, float width, float height, uint32_t colour) {
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_STRIP, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 4));
    if (v == nullptr) return;
    v[0] = {x, y, 0.0f, colour};
    v[1] = {x + width, y, 0.0f, colour};
    v[2] = {x, y + height, 0.0f, colour};
    v[3] = {x + width, y + height, 0.0f, colour};
}

// Draws up to n bytes and returns how far the pen moved. Null or empty text, or a failed
// reservation, returns 0.
int32_t Debug_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                       int32_t n) {
    if (text == nullptr) return 0;
    const int32_t length = Length(text, n);
    if (length == 0) return 0;
    // Six vertices are reserved for each byte before it is known which bytes draw anything. The
    // surplus is handed back after the loop.
    auto* v = static_cast<VertexTextured*>(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, DebugFont_Texture(),
                                                               VERTEX_FORMAT_TEXTURED, length * 6));
    if (v == nullptr) return 0;
    // Starting on whole pixels keeps unscaled glyphs aligned with the screen's pixels.
    float pen = std::trunc(x);
    const float top = std::trunc(y);
    int32_t quads = 0;
    for (int32_t i = 0; i < length; ++i) {
        // The cast keeps bytes above 127 positive, so 128 to 136 can find their glyphs where char
        // is signed.
        const int32_t c = static_cast<uint8_t>(text[i]);
        if (c == '\t') {
            // Tab stops are multiples of 64 counted from screen x = 0, not from the start of the
            // text. A pen at 10 goes to 64, one at 64 stays, and one at 65 goes to 128.
            pen = std::trunc((pen + 63.0f) / 64.0f) * 64.0f;
            continue;
        }
        const DebugGlyph* g = DebugFont_Glyph(c);
        if (g == nullptr) continue;
        const float advance = g->width * xscale;
        // A space moves the pen without a quad. Counting quads apart from i keeps the written
        // vertices packed at the front of the reservation.
        if (c != ' ') PutQuad(&v[6 * quads++], pen, top, pen + advance, top + g->height * yscale, *g, colour);
        pen += advance;
    }
    // Returns the unused tail: "ab c" reserves 24 vertices, writes 18 and gives back 6.
    if (quads < length) VertexBuilder_Unreserve((length - quads) * 6);
    return static_cast<int32_t>(std::trunc(pen - x));
}

// Adds unscaled glyph widths, using the same unsigned byte lookup as Debug_DrawText. Bytes without
// a glyph add nothing.
int32_t Debug_TextWidth(const char* text, int32_t n) {
    if (text == nullptr) return 0;
    int32_t width = 0;
    for (int32_t i = 0; i < n && text[i] != '\0'; ++i) {
        if (const DebugGlyph* g = DebugFont_Glyph(static_cast<uint8_t>(text[i]))) width += g->width;
    }
    return width;
}

int32_t Debug_DrawTextf(float x, float y, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t width = DrawFormatted(format, args, [&](const char* text) {
        return Debug_DrawText(x, y, 1.0f, 1.0f, colour, text, kFormatBuffer);
    });
    va_end(args);
    return width;
}

int32_t Debug_DrawTextShadowed(float x, float y, uint32_t shadow, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t width = DrawFormatted(format, args, [&](const char* text) {
        // The four diagonal copies go into the batch first, so the coloured text lands on top of
        // its outline.
        constexpr float kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& o : kOffsets)
            Debug_DrawText(x + o[0], y + o[1], 1.0f, 1.0f, shadow, text, kFormatBuffer);
        // The outline sticks out one pixel on the left and one on the right, hence the extra 2.
        return Debug_DrawText(x, y, 1.0f, 1.0f, colour, text, kFormatBuffer) + 2;
    });
    va_end(args);
    return width;
}

int32_t Debug_DrawTextCentred(float y, int32_t width, uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t drawn = DrawFormatted(format, args, [&](const char* text) {
        // Halves the space left over, with an odd pixel going to the left side: width 100 and a
        // text of 41 give x = 30. The return value is the text's width, not this position.
        const float x = static_cast<float>((width + 1 - Debug_TextWidth(text, kFormatBuffer)) / 2);
        return Debug_DrawText(x, y, 1.0f, 1.0f, colour, text, kFormatBuffer);
    });
    va_end(args);
    return drawn;
}
