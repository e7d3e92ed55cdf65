// Nine-slice drawing in stretch mode: the frame cut into 3 x 3 areas by the margins, the
// corners drawn unscaled, the edges and the centre stretched, as 54 vertices of one batch.
#include <cmath>

#include "graphics/draw_state.h"
#include "graphics_api/colour.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/nineslice_grid.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_table.h"

// Works out the edge positions of a nine-slice sprite along each axis and turns them into
// triangles around the sprite's origin. NineSlice_Cut handles one axis at a time and returns four
// source edges in s and four drawn edges in d. Draw calls it for columns and rows, then joins the
// two results into quads. Any non-zero tile mode diverts the draw to the cached mesh, which is
// rebuilt first when its key no longer matches. Both paths cut with unsigned sizes and apply the
// sign of a mirrored size to the positions afterwards.
NineSliceAxis NineSlice_Cut(float drawn, int32_t size, int32_t low, int32_t high, int32_t cropStart,
                            int32_t cropLength, bool clampToCrop) {
    float first = static_cast<float>(low), last = static_cast<float>(high), k = 0.0f;
    const float centre = static_cast<float>(size - low - high);
    // When the margins do not fit, the low one is served first: with margins 8 and 8, drawn 12
    // gives first 8 and last 4, and drawn 5 gives 5 and 0. k stays 0, so the centre collapses.
    if (drawn < first) {
        first = drawn;
        last = 0.0f;
    } else if (drawn < first + last) {
        last = drawn - first;
    } else if (centre > 0.0f) {
        // Margins that fill the frame leave no centre to stretch (and nothing to divide by).
        k = (drawn - first - last) / centre;
    }
    NineSliceAxis a;
    a.s[0] = 0.0f;
    a.s[1] = first;
    a.s[2] = std::fmax(centre, 0.0f) + a.s[1];
    a.s[3] = a.s[2] + last;
    const auto lowCrop = static_cast<float>(cropStart), highCrop = static_cast<float>(cropStart + cropLength);
    for (float& e : a.s) {
        if (!clampToCrop) break;
        if (cropStart > 0 && e < lowCrop) e = lowCrop;
        if (cropStart + cropLength < size && e > highCrop) e = highCrop;
    }
    // Size 32, margins 8 and 8, drawn 48: k is 32 / 16 = 2, s is 0, 8, 24, 32 and d is 0, 8, 40,
    // 48. Taking d from the clamped s keeps the corners unscaled when the crop shortens them.
    a.d[0] = a.s[0];
    a.d[1] = a.s[1];
    a.d[2] = a.d[1] + (a.s[2] - a.s[1]) * k;
    a.d[3] = a.d[2] + (a.s[3] - a.s[2]);
    return a;
}

void CNineSliceData::Draw(float x, float y, float drawnWidth, float drawnHeight, float angle, uint32_t colour,
                          float alpha, int32_t frame, const CSprite& sprite, bool ignoreOrigin) const {
    if (sprite.kind != SPRITE_KIND_BITMAP || sprite.frameCount <= 0) return;
    if (tileModes[0] != 0 || tileModes[1] != 0 || tileModes[2] != 0 || tileModes[3] != 0 ||
        tileModes[4] != 0) {
        auto* self = const_cast<CNineSliceData*>(this);  // the mesh is a cache of the settings
        // The key holds the signed size, so mirroring rebuilds the mesh. Position, angle, colour
        // and alpha are left out because DrawCached applies them per vertex.
        if (meshDirty || mesh.drawnWidth != drawnWidth || mesh.drawnHeight != drawnHeight ||
            mesh.frame != frame || mesh.sprite != sprite.index)
            self->BuildTiledMesh(drawnWidth, drawnHeight, frame, sprite);
        DrawCached(x, y, angle, colour, alpha, ignoreOrigin, sprite);
        return;
    }
    PageEntryFields e;
    if (!PageEntry_Read(sprite.GetPageEntry(frame), &e)) return;
    const TextureEntry* texture = PageEntry_Texture(e);
    if (texture == nullptr) return;
    const float sx = drawnWidth < 0.0f ? -1.0f : 1.0f, sy = drawnHeight < 0.0f ? -1.0f : 1.0f;
    const float w = std::fabs(drawnWidth), h = std::fabs(drawnHeight);
    const NineSliceAxis cols = NineSlice_Cut(w, sprite.width, left, right, e.targetX, e.targetWidth, true);
    const NineSliceAxis rows = NineSlice_Cut(h, sprite.height, top, bottom, e.targetY, e.targetHeight, true);
    float u[4], v[4], px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        // Frame pixels become page texels: with targetX 2 and sourceX 100, edge 8 reads texel
        // column 106.
        u[i] =
            (cols.s[i] - static_cast<float>(e.targetX) + static_cast<float>(e.sourceX)) * texture->texelWidth;
        v[i] = (rows.s[i] - static_cast<float>(e.targetY) + static_cast<float>(e.sourceY)) *
               texture->texelHeight;
        px[i] = cols.d[i] * sx;
        py[i] = rows.d[i] * sy;
    }
    // The origin scales and mirrors with the sprite: width 32, xOrigin 16 and drawn width -64 give
    // ox = -32.
    float ox = 0.0f, oy = 0.0f;
    if (!ignoreOrigin) {
        if (sprite.width > 0)
            ox = w / static_cast<float>(sprite.width) * static_cast<float>(sprite.xOrigin) * sx;
        if (sprite.height > 0)
            oy = h / static_cast<float>(sprite.height) * static_cast<float>(sprite.yOrigin) * sy;
    }
    const float radians = angle * 3.1415927f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    auto place = [&](float gx, float gy, float* outX, float* outY) {
        const float dx = gx - ox, dy = gy - oy;
        if (angle == 0.0f) {
            *outX = x + dx;
            *outY = y + dy;
        } else {
            *outX = x + dx * c + dy * s;
            *outY = y - dx * s + dy * c;
        }
    };
    // Nine areas of two triangles take 54 vertices; collapsed areas are still written, so the
    // count is fixed.
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture->deviceTexture, VERTEX_FORMAT_TEXTURED, 54));
    if (out == nullptr) return;
    const uint32_t packed =
        Colour_WithAlpha(colour, static_cast<uint32_t>(std::isnan(alpha) ? 0 : Colour_AlphaToByte(alpha)));
    const float z = Draw_State().depth;
    // Mirroring one axis turns the triangles over; emitting them backwards keeps the winding.
    const bool reversed = (sx < 0.0f) != (sy < 0.0f);
    // Each pair is a column and row offset; the second table lists each triangle's corners in
    // reverse.
    const int corners[2][6][2] = {{{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}},
                                  {{0, 1}, {1, 0}, {0, 0}, {1, 1}, {1, 0}, {0, 1}}};
    int n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            for (const auto& corner : corners[reversed ? 1 : 0]) {
                const int i = col + corner[0], j = row + corner[1];
                float vx = 0, vy = 0;
                place(px[i], py[j], &vx, &vy);
                out[n++] = VertexTextured{u[i], v[j], packed, vx, vy, z};
            }
        }
    }
}
