#include "sprite/sprite_quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/draw_state.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "sprite/texture_table.h"

bool PageEntry_Read(const uint8_t* bytes, PageEntryFields* out) {
    if (bytes == nullptr) return false;
    int16_t f[11];
    std::memcpy(f, bytes, sizeof f);
    *out = PageEntryFields{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
    return true;
}

const TextureEntry* PageEntry_Texture(const PageEntryFields& entry) {
    const TextureEntry* t = Texture_GetRecord(entry.texture);
    return t != nullptr && t->deviceTexture != nullptr ? t : nullptr;
}

namespace {

// A rectangle of the page (u0, v0)-(u1, v1) drawn over the four corners given.
struct Quad {
    float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
    float u0, v0, u1, v1;
};

void Emit(const TextureEntry& texture, const Quad& q, uint32_t colour, float alpha) {
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture.deviceTexture, VERTEX_FORMAT_TEXTURED, 6));
    if (v == nullptr) return;
    const uint32_t* c = GR_Get_Vertex_Colours(colour, alpha);
    const float z = Draw_State().depth;
    const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
    const int order[6] = {0, 1, 3, 3, 1, 2};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        v[i] = VertexTextured{us[k], vs[k], c[k], q.x[k], q.y[k], z};
    }
}

// Texture coordinates of the source rectangle.
void SourceUV(const PageEntryFields& e, const TextureEntry& t, Quad* q) {
    q->u0 = static_cast<float>(e.sourceX) * t.texelWidth;
    q->v0 = static_cast<float>(e.sourceY) * t.texelHeight;
    q->u1 = static_cast<float>(e.sourceX + e.sourceWidth) * t.texelWidth;
    q->v1 = static_cast<float>(e.sourceY + e.sourceHeight) * t.texelHeight;
}

// The frame's target rectangle in frame pixels relative to the origin.
void TargetRect(const PageEntryFields& e, float ox, float oy, float* l, float* t, float* r, float* b) {
    *l = static_cast<float>(e.targetX) - ox;
    *t = static_cast<float>(e.targetY) - oy;
    *r = *l + static_cast<float>(e.targetWidth);
    *b = *t + static_cast<float>(e.targetHeight);
}

}  // namespace

bool SpriteQuad_Draw(const uint8_t* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha) {
    PageEntryFields e;
    if (!PageEntry_Read(entry, &e)) return false;
    const TextureEntry* t = PageEntry_Texture(e);
    if (t == nullptr) return false;
    Quad q;
    SourceUV(e, *t, &q);
    float l, top, r, b;
    TargetRect(e, xOrigin, yOrigin, &l, &top, &r, &b);
    const float xs[4] = {l, r, r, l}, ys[4] = {top, top, b, b};
    const float c = angle != 0.0f ? std::cos(angle) : 1.0f, s = angle != 0.0f ? std::sin(angle) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float px = xs[i] * xscale, py = ys[i] * yscale;
        // Counter-clockwise on a screen whose y grows downwards.
        q.x[i] = x + px * c + py * s;
        q.y[i] = y - px * s + py * c;
    }
    Emit(*t, q, colour, alpha);
    return true;
}

bool SpriteQuad_DrawPart(const uint8_t* entry, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha) {
    PageEntryFields e;
    if (!PageEntry_Read(entry, &e)) return false;
    const TextureEntry* t = PageEntry_Texture(e);
    if (t == nullptr) return false;
    // The part clipped to the cropped image inside the frame.
    float l = std::fmax(left, static_cast<float>(e.targetX));
    float tp = std::fmax(top, static_cast<float>(e.targetY));
    const float r = std::fmin(left + width, static_cast<float>(e.targetX + e.targetWidth));
    const float b = std::fmin(top + height, static_cast<float>(e.targetY + e.targetHeight));
    if (!(r > l) || !(b > tp)) return true;  // nothing of the part is on the image
    Quad q;
    const float sx = static_cast<float>(e.sourceX - e.targetX),
                sy = static_cast<float>(e.sourceY - e.targetY);
    q.u0 = (l + sx) * t->texelWidth;
    q.u1 = (r + sx) * t->texelWidth;
    q.v0 = (tp + sy) * t->texelHeight;
    q.v1 = (b + sy) * t->texelHeight;
    const float x0 = x + (l - left) * xscale, x1 = x + (r - left) * xscale;
    const float y0 = y + (tp - top) * yscale, y1 = y + (b - top) * yscale;
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) q.x[i] = xs[i], q.y[i] = ys[i];
    Emit(*t, q, colour, alpha);
    return true;
}

// First copy and count along one axis: copies every step from start, covering [low, high).
static void TileSpan(float start, float step, float low, float high, bool tile, float* first,
                     int64_t* count) {
    if (!tile || !(step > 0.0f) || !std::isfinite(start)) {
        *first = start;
        *count = 1;
        return;
    }
    const float k = std::floor((low - start) / step);
    *first = start + k * step;
    const double n = std::ceil(static_cast<double>(high - *first) / static_cast<double>(step)) + 1.0;
    *count = n < 1.0 ? 1
                     : (n > static_cast<double>(SPRITE_QUAD_MAX_TILES) ? SPRITE_QUAD_MAX_TILES
                                                                       : static_cast<int64_t>(n));
}

bool SpriteQuad_DrawTiled(const uint8_t* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                          float yscale, bool tileX, bool tileY, uint32_t colour, float alpha) {
    PageEntryFields e;
    if (!PageEntry_Read(entry, &e)) return false;
    if (PageEntry_Texture(e) == nullptr) return false;
    const float w = static_cast<float>(e.frameWidth) * std::fabs(xscale);
    const float h = static_cast<float>(e.frameHeight) * std::fabs(yscale);
    const ViewRect& view = GR_Get_View_Rect();
    float x0 = 0, y0 = 0;
    int64_t nx = 0, ny = 0;
    TileSpan(x, w, view.left, view.right, tileX, &x0, &nx);
    TileSpan(y, h, view.top, view.bottom, tileY, &y0, &ny);
    // Whatever the view, the copies drawn stay bounded.
    if (nx * ny > SPRITE_QUAD_MAX_TILES) ny = std::max<int64_t>(1, SPRITE_QUAD_MAX_TILES / nx);
    for (int64_t i = 0; i < ny; ++i)
        for (int64_t j = 0; j < nx; ++j)
            SpriteQuad_Draw(entry, xOrigin, yOrigin, x0 + static_cast<float>(j) * w,
                            y0 + static_cast<float>(i) * h, xscale, yscale, 0.0f, colour, alpha);
    return true;
}
