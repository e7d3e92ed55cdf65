// Drawing one line of a page or file font: a textured quad per glyph into the vertex
// batch (the 24-byte layout), kerning and advances in the font's scale, SDF fonts padded
// by their spread and drawn between Font_BeginSDF and Font_EndSDF. Sprite fonts draw their
// frames through font_sprite.h.
#include <algorithm>
#include <cmath>

#include "font/font.h"
#include "font/font_sprite.h"
#include "font/font_table.h"
#include "graphics/draw_state.h"
#include "graphics_api/colour.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/texture_table.h"

namespace {

struct Corner {
    float x, y;
};

// The glyphs' texture and its texel size; false when it is not there (not loaded yet).
bool Texture(const CFontKW& font, const DeviceTexture** texture, float* tw, float* th) {
    // A page names the texture it lies on; a font without one draws from its own texture.
    const int32_t id = font.page ? font.page->texture : font.textureId;
    const TextureEntry* entry = Texture_GetRecord(id);
    if (entry == nullptr || entry->deviceTexture == nullptr) return false;
    *texture = entry->deviceTexture;
    *tw = entry->texelWidth;
    *th = entry->texelHeight;
    return true;
}

uint32_t Packed(uint32_t colour, float alpha) {
    // Clamping follows the conversion, so 1.2 becomes 306 and then 255, while 0.5 truncates to
    // 127. The colour's own top byte is discarded.
    const int32_t a = std::clamp(static_cast<int32_t>(alpha * 255.0f), 0, 255);
    return (colour & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24;
}

// Six vertices of a quad with corners top-left, top-right, bottom-right, bottom-left; false
// when the batch has no room.
bool Quad(const DeviceTexture* texture, const Corner (&c)[4], float u0, float v0, float u1, float v1,
          const uint32_t (&colour)[4]) {
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture, VERTEX_FORMAT_TEXTURED, 6));
    if (v == nullptr) return false;
    const float z = Draw_State().depth;
    const VertexTextured tl{u0, v0, colour[0], c[0].x, c[0].y, z}, tr{u1, v0, colour[1], c[1].x, c[1].y, z};
    const VertexTextured br{u1, v1, colour[2], c[2].x, c[2].y, z}, bl{u0, v1, colour[3], c[3].x, c[3].y, z};
    // Two triangles share the diagonal from top-left to bottom-right, which is why those two
    // corners appear twice.
    v[0] = tl, v[1] = tr, v[2] = br, v[3] = br, v[4] = bl, v[5] = tl;
    return true;
}

// The glyph's texture rectangle (u0, v0, u1, v1), grown by e texels on a page.
void UV(const CFontKW& f, const FontGlyph& g, float tw, float th, float e, float* uv) {
    const float sx = f.page ? f.page->sourceX : 0.0f, sy = f.page ? f.page->sourceY : 0.0f;
    const float grow = f.page ? e : 0.0f;
    // The rectangle starts one texel outside the glyph box and is two texels larger, matching the
    // border the quads add. With sourceX 100, x 10, width 8 and e 0 it runs from texel 109 to 119;
    // with e 0.5, from 108.5 to 119.5. Multiplying by the texel size turns that into texture
    // coordinates.
    uv[0] = (sx + g.x - 1 - grow) * tw;
    uv[1] = (sy + g.y - 1 - grow) * th;
    uv[2] = (sx + g.x - 1 + g.width + 2 + grow) * tw;
    uv[3] = (sy + g.y - 1 + g.height + 2 + grow) * th;
}

// Brackets a line of an SDF font.
struct SdfScope {
    // The flag is copied so that the end call matches the begin call whatever happens to f.sdf
    // meanwhile. Being a scope, it also closes on the early returns in the draw functions.
    explicit SdfScope(CFontKW& f) : on(f.sdf) {
        if (on) Font_BeginSDF(f);
    }
    ~SdfScope() {
        if (on) Font_EndSDF();
    }
    bool on;
};

enum class Mode { Plain, Spaced };

// Draw and DrawSpaced, and the unrotated DrawTransformed (scaled pad and border).
void DrawUpright(CFontKW& f, float x, float y, const uint32_t* text, uint32_t colour, float alpha, float sx,
                 float sy, Mode mode, bool scaledBorder, float spacing, float wordSpacing) {
    SdfScope sdf(f);
    const DeviceTexture* texture = nullptr;
    float tw = 0, th = 0;
    // The texture is resolved once for the line; without it nothing is drawn and no glyph is
    // looked up.
    if (text == nullptr || !Texture(f, &texture, &tw, &th)) return;
    const float pad = f.sdf ? static_cast<float>(f.sdfSpread) : 0.0f;
    const float e = f.texelExpansion;
    const uint32_t c = Packed(colour, alpha);
    const uint32_t colours[4] = {c, c, c, c};
    float px = x;
    // The two modes place the line differently. With line height 20, ascender 15, ascenderOffset 2
    // and scale 1, Spaced starts 3 pixels below y and Plain 2 above it.
    float py = mode == Mode::Spaced
                   ? y + static_cast<float>(f.lineHeight - f.ascender - f.ascenderOffset) * sy
                   : y - static_cast<float>(f.ascenderOffset) * sy;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const FontGlyph* g = f.GetGlyph(*ch);
        if (g == nullptr) {
            // A character without a glyph breaks the kerning chain, so the next glyph is not
            // kerned against the one before the gap. It has no advance, but Spaced still adds its
            // spacing.
            previous = nullptr;
            if (mode == Mode::Spaced) px += spacing + (*ch == 32 ? wordSpacing : 0.0f);
            continue;
        }
        if (previous != nullptr && !g->kerning.empty()) {
            // Kerning moves the pen before the box is placed, so it shifts this glyph and all that
            // follow.
            if (const FontKerning* k = CFontKW::FindKerning(previous->character, *g)) px += k->amount * sx;
        }
        // A glyph with an empty box, as a space may have, makes no quad but still advances the pen
        // below.
        if (g->width * g->height > 0) {
            float l, t;
            // The forms differ in whether the one-texel border scales with the text. At sx 2,
            // offset 3 and no pad or growth, the left edge is px + 4 with a scaled border and px +
            // 5 without; at scale 1 they agree.
            if (scaledBorder) {
                l = px + (g->offset - 1 - pad) * sx - e;
                t = py - (pad + 1) * sy - e;
            } else {
                l = px + (g->offset - pad) * sx - 1 - e;
                t = py - 1 - pad - e;
            }
            // Both edges gain 2 * e because the left and top already moved out by e. A glyph 8
            // wide at scale 1 with e 0.5 gives a quad 11 wide, the same span as its texture
            // rectangle on a page.
            const float r = l + (g->width + 2) * sx + 2 * e, b = t + (g->height + 2) * sy + 2 * e;
            float uv[4];
            UV(f, *g, tw, th, e, uv);
            // A full batch ends the line here; quads already added stay.
            if (!Quad(texture, {{l, t}, {r, t}, {r, b}, {l, b}}, uv[0], uv[1], uv[2], uv[3], colours)) return;
        }
        px += g->shift * sx;
        if (mode == Mode::Spaced) px += spacing + (*ch == 32 ? wordSpacing : 0.0f);
        previous = g;
    }
}

// The rotated and colour forms: each glyph box relative to the pen, rotated by (c, s) around
// it; colours merged across the line's width when given.
void DrawGeneral(CFontKW& f, float x, float y, const uint32_t* text, float sx, float sy, float angle,
                 const uint32_t* gradient, uint32_t colour, float alpha, bool expand) {
    SdfScope sdf(f);
    const DeviceTexture* texture = nullptr;
    float tw = 0, th = 0;
    if (text == nullptr || !Texture(f, &texture, &tw, &th)) return;
    const float pad = f.sdf ? static_cast<float>(f.sdfSpread) : 0.0f;
    const float e = expand ? f.texelExpansion : 0.0f;
    // Degrees to radians.
    const float theta = angle * 0.017453292f;
    const float s = std::sin(theta), c = std::cos(theta);
    float lineWidth = 0.0f;
    // The full width is needed before the first quad, since each glyph's colours depend on its
    // share of the line. This pass also renders uncached glyphs of a file font.
    if (gradient != nullptr) {
        for (const uint32_t* ch = text; *ch != 0; ++ch) {
            const FontGlyph* g = f.GetGlyph(*ch);
            lineWidth = static_cast<float>(
                static_cast<int32_t>(lineWidth + (g != nullptr ? g->shift : 0) * f.scaleX));
        }
    }
    // Moves the start up by the ascender offset along the line's own vertical: at angle 0 only y
    // changes, at 90 only x.
    x -= f.ascenderOffset * s * sy;
    y -= f.ascenderOffset * c * sy;
    // pen places the boxes and includes kerning and sx. before feeds the gradient alone, counting
    // advances in the font's own scale without kerning, as lineWidth does.
    float pen = 0.0f, before = 0.0f;
    const FontGlyph* previous = nullptr;
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const FontGlyph* g = f.GetGlyph(*ch);
        if (g == nullptr) continue;  // the glyph before the gap stays the previous one
        if (previous != nullptr && !g->kerning.empty()) {
            if (const FontKerning* k = CFontKW::FindKerning(previous->character, *g)) pen += k->amount * sx;
        }
        const float advance = g->shift * f.scaleX;
        if (g->width * g->height > 0) {
            const float dx0 = pen + (g->offset - 1 - pad) * sx, dy0 = -(pad + 1) * sy;
            const float dx1 = dx0 + (g->width + 2) * sx, dy1 = dy0 + (g->height + 2) * sy;
            auto at = [&](float dx, float dy, float grow) {
                // dx already contains the pen, so the whole line turns as one around its start (x,
                // y). At 90 degrees an offset of 10 along the line lands 10 pixels above the
                // start.
                return Corner{x + dx * c + dy * s + grow, y - dx * s + dy * c + grow};
            };
            const Corner corners[4] = {at(dx0, dy0, -e), at(dx1, dy0, -e), at(dx1, dy1, e), at(dx0, dy1, e)};
            uint32_t colours[4];
            if (gradient != nullptr) {
                // Shares of the line at the glyph's left and right edges: advances of 10 and 30
                // give 0 to 0.25, then 0.25 to 1. Neighbours meet in the same colour. A line
                // without width uses 0 for both, which avoids dividing by zero.
                const float f0 = lineWidth > 0 ? before / lineWidth : 0.0f,
                            f1 = lineWidth > 0 ? (before + advance) / lineWidth : 0.0f;
                const uint32_t a = Packed(0, alpha);
                // gradient runs top-left, top-right, bottom-right, bottom-left, so the lower edge
                // blends from entry 3 to entry 2. The merged top byte is replaced by the line's
                // alpha.
                colours[0] = (Colour_Merge(gradient[0], gradient[1], f0) & 0xFFFFFFu) | a;
                colours[1] = (Colour_Merge(gradient[0], gradient[1], f1) & 0xFFFFFFu) | a;
                colours[2] = (Colour_Merge(gradient[3], gradient[2], f1) & 0xFFFFFFu) | a;
                colours[3] = (Colour_Merge(gradient[3], gradient[2], f0) & 0xFFFFFFu) | a;
            } else {
                std::fill(colours, colours + 4, Packed(colour, alpha));
            }
            float uv[4];
            UV(f, *g, tw, th, e, uv);
            if (!Quad(texture, corners, uv[0], uv[1], uv[2], uv[3], colours)) return;
        }
        // Both counters move on even when the box was empty, or later glyphs would take the wrong
        // place and colour.
        before += advance;
        pen += g->shift * sx;
        previous = g;
    }
}

}  // namespace

void CFontKW::Draw(float x, float y, const uint32_t* text, uint32_t colour, float alpha) {
    if (sprite >= 0) return SpriteFont_Draw(*this, x, y, text, scaleX, scaleY, colour, alpha, false, 0);
    DrawUpright(*this, x, y, text, colour, alpha, scaleX, scaleY, Mode::Plain, false, 0, 0);
}

void CFontKW::DrawSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float spacing,
                         float wordSpacing) {
    // Sprite fonts receive spacing here but not wordSpacing, which affects quad glyphs alone.
    if (sprite >= 0) return SpriteFont_Draw(*this, x, y, text, scaleX, scaleY, colour, alpha, true, spacing);
    DrawUpright(*this, x, y, text, colour, alpha, scaleX, scaleY, Mode::Spaced, false, spacing, wordSpacing);
}

void CFontKW::DrawTransformed(float x, float y, const uint32_t* text, float sx, float sy, float angle,
                              uint32_t colour, float alpha) {
    if (sprite >= 0 && std::fabs(angle) < 0.001f)
        return SpriteFont_Draw(*this, x, y, text, sx, sy, colour, alpha, false, 0);
    if (sprite >= 0) return SpriteFont_DrawRotated(*this, x, y, text, sx, sy, angle, colour, alpha);
    // Angles within 0.001 of zero take the upright path, which needs no sine or cosine; 360 counts
    // as rotated. The scaled border is asked for, so boxes are laid out as in the rotated form.
    if (std::fabs(angle) < 0.001f) {
        DrawUpright(*this, x, y, text, colour, alpha, sx, sy, Mode::Plain, true, 0, 0);
    } else {
        DrawGeneral(*this, x, y, text, sx, sy, angle, nullptr, colour, alpha, true);
    }
}

void CFontKW::DrawColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha) {
    const uint32_t gradient[4] = {c1, c2, c3, c4};
    if (sprite >= 0)
        return SpriteFont_DrawColour(*this, x, y, text, scaleX, scaleY, 0.0f, gradient, alpha, false);
    // The colour argument of 0 is unused once a gradient is given.
    DrawGeneral(*this, x, y, text, scaleX, scaleY, 0.0f, gradient, 0, alpha, false);
}

void CFontKW::DrawTransformedColour(float x, float y, const uint32_t* text, float sx, float sy, float angle,
                                    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const uint32_t gradient[4] = {c1, c2, c3, c4};
    if (sprite >= 0) return SpriteFont_DrawColour(*this, x, y, text, sx, sy, angle, gradient, alpha, true);
    // There is no upright shortcut: the gradient is handled in DrawGeneral, so angle 0 goes there
    // too.
    DrawGeneral(*this, x, y, text, sx, sy, angle, gradient, 0, alpha, false);
}
