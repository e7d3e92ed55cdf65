// Nine-slice drawing with tiled areas: a mesh of quads built once per size, frame and
// settings (repeat, mirror and blank areas are tiled with unscaled copies, hidden areas
// left out), then drawn from the cache.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics_api/colour.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/nineslice_grid.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_table.h"

namespace {

// What the quads of one mesh are built with.
struct MeshBuild {
    // AddQuad appends to this mesh, which belongs to the CNineSliceData being built.
    CNineSliceData::Mesh* mesh;
    const TextureEntry* texture;
    PageEntryFields entry;
    float sx, sy;
    bool reversed;
    // One budget shared by all nine areas; at zero, AddQuad drops further quads.
    int64_t quadsLeft;
};

// One span of an axis: source [s0, s1] drawn at [d0, d1].
struct Span {
    // Source edges are frame pixels; drawn edges are unsigned distances, given their sign in
    // AddQuad.
    float s0, s1, d0, d1;
};

// Cuts the span to the source range [low, high], moving the drawn edges in proportion; false
// when nothing is left.
bool Clip(Span* a, float low, float high) {
    // Source [0, 8] drawn at [0, 16] has scale 2, so a low of 2 moves d0 to 4. An empty source
    // gets scale 0 instead of a division by zero.
    const float scale = a->s1 != a->s0 ? (a->d1 - a->d0) / (a->s1 - a->s0) : 0.0f;
    // The drawn edge moves first because its shift is measured from the old source edge.
    if (a->s0 < low) a->d0 += (low - a->s0) * scale, a->s0 = low;
    if (a->s1 > high) a->d1 -= (a->s1 - high) * scale, a->s1 = high;
    // A collapsed drawn span also fails, so an area squeezed to nothing adds no quad.
    return a->s1 > a->s0 && a->d1 > a->d0;
}

// Cuts a tile's drawn span at end (the area's far edge), cutting its source in proportion.
bool CutAt(Span* a, float end) {
    if (a->d1 > end) {
        // Source [8, 24] drawn at [40, 56] with end 48 becomes [8, 16] at [40, 48]. s1 must be
        // computed before d1 is overwritten.
        a->s1 = a->s0 + (a->s1 - a->s0) * (end - a->d0) / (a->d1 - a->d0);
        a->d1 = end;
    }
    return a->d1 > a->d0;
}

// Appends six vertices, two floats each to positions and uvs, which must stay parallel because
// DrawCached indexes both by vertex. Positions are stored without origin, translation or rotation.
void AddQuad(MeshBuild& b, const Span& x, const Span& y, bool flipX, bool flipY) {
    if (b.quadsLeft <= 0) return;
    --b.quadsLeft;
    const PageEntryFields& e = b.entry;
    auto u = [&](float s) { return (s - e.targetX + e.sourceX) * b.texture->texelWidth; };
    auto v = [&](float t) { return (t - e.targetY + e.sourceY) * b.texture->texelHeight; };
    float u0 = u(x.s0), u1 = u(x.s1), v0 = v(y.s0), v1 = v(y.s1);
    // A flip swaps only texture coordinates, so the triangle winding is unaffected.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    const float px[2] = {x.d0 * b.sx, x.d1 * b.sx}, py[2] = {y.d0 * b.sy, y.d1 * b.sy};
    const float us[2] = {u0, u1}, vs[2] = {v0, v1};
    static const int corners[2][6][2] = {{{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}},
                                         {{0, 1}, {1, 0}, {0, 0}, {1, 1}, {1, 0}, {0, 1}}};
    for (const auto& c : corners[b.reversed ? 1 : 0]) {
        b.mesh->positions.push_back(px[c[0]]);
        b.mesh->positions.push_back(py[c[1]]);
        b.mesh->uvs.push_back(us[c[0]]);
        b.mesh->uvs.push_back(vs[c[1]]);
    }
}

// Unscaled copies of the source span from the area's start: all that fit (repeat, mirror)
// or the first only (blank).
void Tiles(MeshBuild& b, const Span& area, int64_t most, std::vector<Span>* out) {
    const float size = area.s1 - area.s0;
    // Rounding up counts a partial last tile: 40 drawn pixels with size 16 give 3 tiles, the last
    // cut to 8. BuildArea has already rejected empty sources, so size is above zero.
    const double count = std::ceil(static_cast<double>(area.d1 - area.d0) / static_cast<double>(size));
    // The cap comes before the cast, keeping a huge ratio within int64_t.
    const int64_t n = std::min<int64_t>(most, count > 0 ? static_cast<int64_t>(std::min(count, 1.0e12)) : 0);
    for (int64_t i = 0; i < n && static_cast<int64_t>(out->size()) <= b.quadsLeft; ++i) {
        // Each tile is placed from its index rather than by adding to the previous one, so
        // rounding errors do not accumulate.
        Span t{area.s0, area.s1, area.d0 + static_cast<float>(i) * size,
               area.d0 + static_cast<float>(i + 1) * size};
        if (CutAt(&t, area.d1)) out->push_back(t);
    }
}

void BuildArea(MeshBuild& b, Span x, Span y, int32_t mode) {
    const PageEntryFields& e = b.entry;
    const float cropX0 = e.targetX, cropX1 = static_cast<float>(e.targetX + e.targetWidth);
    const float cropY0 = e.targetY, cropY1 = static_cast<float>(e.targetY + e.targetHeight);
    // The negated comparisons reject NaN as well as empty spans.
    if (mode == NINE_SLICE_HIDE || !(x.s1 > x.s0) || !(y.s1 > y.s0) || x.s1 < cropX0 || y.s1 < cropY0) return;
    // A mode outside the known range is treated as stretch.
    if (mode == NINE_SLICE_STRETCH || mode < 0 || mode > NINE_SLICE_HIDE) {
        if (Clip(&x, cropX0, cropX1) && Clip(&y, cropY0, cropY1)) AddQuad(b, x, y, false, false);
        return;
    }
    const int64_t most = mode == NINE_SLICE_BLANK ? 1 : INT64_MAX;
    std::vector<Span> columns, rows;
    // Tiles are laid out with the full source span and cropped afterwards, so transparent borders
    // trimmed from the page still leave their gaps between copies.
    Tiles(b, x, most, &columns);
    Tiles(b, y, most, &rows);
    // Each axis is clipped on its own, so the pairs below are all drawn and the loop ends
    // with the quad budget.
    std::vector<bool> columnKept(columns.size()), rowKept(rows.size());
    // Rejected tiles are flagged rather than erased, since the mirror test below depends on each
    // tile's original index.
    for (size_t i = 0; i < columns.size(); ++i) columnKept[i] = Clip(&columns[i], cropX0, cropX1);
    for (size_t j = 0; j < rows.size(); ++j) rowKept[j] = Clip(&rows[j], cropY0, cropY1);
    const bool mirror = mode == NINE_SLICE_MIRROR;
    for (size_t j = 0; j < rows.size(); ++j) {
        if (!rowKept[j]) continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columnKept[i]) continue;
            AddQuad(b, columns[i], rows[j], mirror && i % 2 == 1, mirror && j % 2 == 1);
            if (b.quadsLeft <= 0) return;
        }
    }
}

}  // namespace

void CNineSliceData::BuildTiledMesh(float drawnWidth, float drawnHeight, int32_t frame,
                                    const CSprite& sprite) {
    // Size, frame and sprite index form the key that Draw compares before reusing the mesh.
    mesh.drawnWidth = drawnWidth;
    mesh.drawnHeight = drawnHeight;
    mesh.frame = frame;
    mesh.sprite = sprite.index;
    // AddQuad only appends, so the previous build has to be emptied first.
    mesh.positions.clear();
    mesh.uvs.clear();
    meshDirty = false;
    MeshBuild b{&mesh, nullptr,       {}, drawnWidth < 0.0f ? -1.0f : 1.0f, drawnHeight < 0.0f ? -1.0f : 1.0f,
                false, kMostMeshQuads};
    if (!PageEntry_Read(sprite.GetPageEntry(frame), &b.entry)) return;
    b.texture = PageEntry_Texture(b.entry);
    if (b.texture == nullptr) return;
    b.reversed = (b.sx < 0.0f) != (b.sy < 0.0f);
    const float w = std::fabs(drawnWidth), h = std::fabs(drawnHeight);
    // The origin is stored beside the vertices, not subtracted from them, so ignoreOrigin can
    // change between draws without a rebuild.
    mesh.xOrigin = sprite.width > 0
                       ? w / static_cast<float>(sprite.width) * static_cast<float>(sprite.xOrigin) * b.sx
                       : 0.0f;
    mesh.yOrigin = sprite.height > 0
                       ? h / static_cast<float>(sprite.height) * static_cast<float>(sprite.yOrigin) * b.sy
                       : 0.0f;
    // Cropping is turned off here because BuildArea does it per tile; clamped edges would shorten
    // the tile period.
    const NineSliceAxis cols = NineSlice_Cut(w, sprite.width, left, right, 0, sprite.width, false);
    const NineSliceAxis rows = NineSlice_Cut(h, sprite.height, top, bottom, 0, sprite.height, false);
    // Row order: corner, top, corner / left, centre, right / corner, bottom, corner.
    const int32_t modes[3][3] = {{NINE_SLICE_STRETCH, tileModes[1], NINE_SLICE_STRETCH},
                                 {tileModes[0], tileModes[4], tileModes[2]},
                                 {NINE_SLICE_STRETCH, tileModes[3], NINE_SLICE_STRETCH}};
    // Neighbouring edges c and c + 1 bound each area. tileModes runs left, top, right, bottom,
    // centre, and the corners use stretch at their unscaled size.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            BuildArea(b, Span{cols.s[c], cols.s[c + 1], cols.d[c], cols.d[c + 1]},
                      Span{rows.s[r], rows.s[r + 1], rows.d[r], rows.d[r + 1]}, modes[r][c]);
}

// Expects a mesh already built for this sprite. The page entry is read again only to find the
// texture; the coordinates come from the mesh.
void CNineSliceData::DrawCached(float x, float y, float angle, uint32_t colour, float alpha,
                                bool ignoreOrigin, const CSprite& sprite) const {
    PageEntryFields e;
    if (!PageEntry_Read(sprite.GetPageEntry(mesh.frame), &e)) return;
    const TextureEntry* texture = PageEntry_Texture(e);
    if (texture == nullptr) return;
    const uint32_t packed =
        Colour_WithAlpha(colour, static_cast<uint32_t>(std::isnan(alpha) ? 0 : Colour_AlphaToByte(alpha)));
    const float z = Draw_State().depth;
    const float ox = ignoreOrigin ? 0.0f : mesh.xOrigin, oy = ignoreOrigin ? 0.0f : mesh.yOrigin;
    const float radians = angle * 3.1415927f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const size_t total = mesh.positions.size() / 2;
    // This gives 16383, so 20004 vertices go out as 16383 and 3621, both multiples of three. A
    // quad may be split between batches, but a triangle never is.
    constexpr size_t kBatch = 16384 / 3 * 3;  // whole triangles
    for (size_t first = 0; first < total; first += kBatch) {
        const size_t n = std::min(kBatch, total - first);
        auto* out = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture->deviceTexture, VERTEX_FORMAT_TEXTURED,
                                static_cast<int32_t>(n)));
        if (out == nullptr) return;
        for (size_t i = 0; i < n; ++i) {
            const float dx = mesh.positions[2 * (first + i)] - ox,
                        dy = mesh.positions[2 * (first + i) + 1] - oy;
            // Rotation is about the origin with y pointing down: at 90 degrees, a point 10 to the
            // right of it lands at y - 10.
            const float vx = angle == 0.0f ? x + dx : x + dx * c + dy * s;
            const float vy = angle == 0.0f ? y + dy : y - dx * s + dy * c;
            out[i] =
                VertexTextured{mesh.uvs[2 * (first + i)], mesh.uvs[2 * (first + i) + 1], packed, vx, vy, z};
        }
    }
}
