#include "graphics/draw_tilemap.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "background/background.h"
#include "graphics/draw_state.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace {

uint32_t g_globalMask = 0x7FFFFFFF;
int64_t g_reservations = 0;

// Where a tile set's images lie on its texture.
struct TileSetTexture {
    const DeviceTexture* texture = nullptr;
    const TexturePageEntry* entry = nullptr;
    float texelW = 0, texelH = 0;  // texture coordinate per page pixel
    float offX = 0, offY = 0;      // the tile set's corner on the page
    float scaleX = 1, scaleY = 1;  // stored pixels per tile-set pixel
    bool batched = true;           // false: a cropped entry, drawn cell by cell
};

bool UsableLayout(const CBackground& set) {
    return set.tileWidth > 0 && set.tileHeight > 0 && set.tileColumns > 0 && set.framesPerTile > 0;
}

// False when there is nothing to draw with yet (no texture, or its page not loaded).
bool ResolveTexture(const CBackground& set, TileSetTexture* out) {
    if (set.pageEntry != nullptr) {
        PageEntryFields e;
        if (!PageEntry_Read(set.pageEntry, &e) || e.frameWidth <= 0 || e.frameHeight <= 0) return false;
        const TextureEntry* t = Texture_Get(e.texture, false, false, false, true);
        if (t == nullptr || t->deviceTexture == nullptr) return false;
        out->texture = t->deviceTexture;
        out->entry = reinterpret_cast<const TexturePageEntry*>(set.pageEntry);
        out->texelW = t->texelWidth;
        out->texelH = t->texelHeight;
        out->offX = e.sourceX;
        out->offY = e.sourceY;
        out->scaleX = float(e.sourceWidth) / float(e.frameWidth);
        out->scaleY = float(e.sourceHeight) / float(e.frameHeight);
        out->batched = e.targetX == 0 && e.targetY == 0 && e.targetWidth == e.frameWidth &&
                       e.targetHeight == e.frameHeight;
        return true;
    }
    if (set.textureId < 0 || !Texture_EnsureLoaded(set.textureId, false, false, false, true)) return false;
    const TextureEntry* t = Texture_GetRecord(set.textureId);
    if (t == nullptr || t->deviceTexture == nullptr) return false;
    out->texture = t->deviceTexture;
    out->texelW = t->texelWidth;
    out->texelH = t->texelHeight;
    return true;
}

// The image a cell value shows in an animation frame; 0 for none (empty, blank or unknown).
int32_t CellImage(const CBackground& set, uint32_t cell, int32_t frame) {
    const auto tile = static_cast<int32_t>(cell & TILE_INDEX_MASK);
    if (tile == 0) return 0;
    return std::max(0, set.TileId(tile, frame));
}

// The image's rectangle inside the tile set, in tile-set pixels.
struct TileRect {
    float left, top;
};
TileRect ImageRect(const CBackground& set, int32_t image) {
    const int32_t column = image % set.tileColumns, row = image / set.tileColumns;
    return {float(set.borderX) + float(column) * float(set.tileWidth + 2 * set.borderX),
            float(set.borderY) + float(row) * float(set.tileHeight + 2 * set.borderY)};
}

// Six vertices of one cell: (top-left, top-right, bottom-left), (bottom-left, top-right,
// bottom-right); mirror swaps the image's sides, flip its top and bottom, and rotate then
// turns it 90 degrees clockwise.
void WriteCell(VertexTextured* v, const TileSetTexture& tex, const CBackground& set, int32_t image,
               uint32_t cell, float x0, float y0, float z, uint32_t colour) {
    const TileRect r = ImageRect(set, image);
    float l = (tex.offX + r.left * tex.scaleX) * tex.texelW;
    float t = (tex.offY + r.top * tex.scaleY) * tex.texelH;
    float rt = l + float(set.tileWidth) * tex.scaleX * tex.texelW;
    float b = t + float(set.tileHeight) * tex.scaleY * tex.texelH;
    if ((cell & TILE_MIRROR) != 0) std::swap(l, rt);
    if ((cell & TILE_FLIP) != 0) std::swap(t, b);
    // Texture coordinates of the corners top-left, top-right, bottom-right, bottom-left.
    float u[4] = {l, rt, rt, l}, w[4] = {t, t, b, b};
    if ((cell & TILE_ROTATE) != 0) {
        const float ru[4] = {l, l, rt, rt}, rw[4] = {b, t, t, b};
        std::copy(ru, ru + 4, u);
        std::copy(rw, rw + 4, w);
    }
    const float x1 = x0 + float(set.tileWidth), y1 = y0 + float(set.tileHeight);
    const float px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
    constexpr int kOrder[6] = {0, 1, 3, 3, 1, 2};
    for (int i = 0; i < 6; ++i) {
        const int c = kOrder[i];
        v[i] = {u[c], w[c], colour, px[c], py[c], z};
    }
}

// Cells of the batch reserved a block at a time; what is left unused goes back at the end.
class CellBatch {
public:
    explicit CellBatch(const DeviceTexture* texture) : texture_(texture) {}
    ~CellBatch() {
        if (left_ > 0) VertexBuilder_Unreserve(left_ * 6);
    }
    CellBatch(const CellBatch&) = delete;
    CellBatch& operator=(const CellBatch&) = delete;

    // Room for one cell, reserving min(toVisit, the block size) cells when used up.
    VertexTextured* Next(int64_t toVisit) {
        if (left_ == 0) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(toVisit, TILEMAP_TILES_PER_RESERVE));
            next_ = static_cast<VertexTextured*>(
                VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture_, VERTEX_FORMAT_TEXTURED, n * 6));
            if (next_ == nullptr) return nullptr;
            ++g_reservations;
            left_ = n;
        }
        --left_;
        VertexTextured* out = next_;
        next_ += 6;
        return out;
    }

private:
    const DeviceTexture* texture_;
    VertexTextured* next_ = nullptr;
    int32_t left_ = 0;
};

// The visible cells along one axis: [first, last) of count cells of size from the
// truncated position.
std::pair<int32_t, int32_t> VisibleRange(float viewFrom, float viewTo, float position, int32_t size,
                                         int32_t count) {
    const double at = std::trunc(double(position));
    const double first = std::trunc((double(viewFrom) - at) / size);
    const double last = std::trunc((double(viewTo) - at + size) / size);
    if (!std::isfinite(first) || !std::isfinite(last)) return {0, 0};  // a position or view gone wrong
    const auto clampTo = [count](double v) {
        return static_cast<int32_t>(std::clamp(v, 0.0, double(count)));
    };
    return {clampTo(first), clampTo(last)};
}

struct CellSource {
    const CBackground& set;
    const TileSetTexture& tex;
    const TileData* cells;
    int32_t width, height;
    uint32_t mask;
    int32_t frame;
};

void DrawBatched(const CellSource& s, const ViewRect& view, float x, float y, float z) {
    const auto [c0, c1] = VisibleRange(view.left, view.right, x, s.set.tileWidth, s.width);
    const auto [r0, r1] = VisibleRange(view.top, view.bottom, y, s.set.tileHeight, s.height);
    CellBatch batch(s.tex.texture);
    int64_t toVisit = int64_t{c1 - c0} * (r1 - r0);
    for (int32_t cy = r0; cy < r1; ++cy) {
        const TileData* row = s.cells + static_cast<size_t>(cy) * static_cast<size_t>(s.width);
        for (int32_t cx = c0; cx < c1; ++cx, --toVisit) {
            const uint32_t cell = row[cx] & s.mask;
            const int32_t image = CellImage(s.set, cell, s.frame);
            if (image == 0) continue;
            VertexTextured* v = batch.Next(toVisit);
            if (v == nullptr) return;
            WriteCell(v, s.tex, s.set, image, cell, x + float(cx) * float(s.set.tileWidth),
                      y + float(cy) * float(s.set.tileHeight), z, 0xFFFFFFFFu);
        }
    }
}

// One cell through the page-entry primitive: the cropped entry places its stored part.
void DrawCellPart(const CellSource& s, uint32_t cell, int32_t image, float x, float y, uint32_t colour,
                  float alpha) {
    const TileRect r = ImageRect(s.set, image);
    const float sx = (cell & TILE_MIRROR) != 0 ? -1.0f : 1.0f, sy = (cell & TILE_FLIP) != 0 ? -1.0f : 1.0f;
    const float tw = float(s.set.tileWidth), th = float(s.set.tileHeight);
    const bool rotate = (cell & TILE_ROTATE) != 0;
    const float ox = rotate ? th / 2 * (1 + sy) : tw / 2 * (1 - sx);
    const float oy = rotate ? tw / 2 * (1 - sx) : th / 2 * (1 - sy);
    const float angle = rotate ? -std::numbers::pi_v<float> / 2 : 0.0f;
    TPE_DrawPart(s.tex.entry, r.left, r.top, tw, th, x + ox, y + oy, sx, sy, angle, colour, alpha);
}

// The drawing depth set for a scope (the page-entry primitives draw at the state's depth).
class ScopedDepth {
public:
    explicit ScopedDepth(float depth) : saved_(Draw_State().depth) { Draw_State().depth = depth; }
    ~ScopedDepth() { Draw_State().depth = saved_; }
    ScopedDepth(const ScopedDepth&) = delete;
    ScopedDepth& operator=(const ScopedDepth&) = delete;

private:
    float saved_;
};

// Every cell of the map through DrawCellPart, at depth z.
void DrawPerCell(const CellSource& s, float x, float y, float z) {
    const ScopedDepth depth(z);
    for (int32_t cy = 0; cy < s.height; ++cy) {
        for (int32_t cx = 0; cx < s.width; ++cx) {
            const uint32_t cell =
                s.cells[static_cast<size_t>(cy) * static_cast<size_t>(s.width) + cx] & s.mask;
            const int32_t image = CellImage(s.set, cell, s.frame);
            if (image == 0) continue;
            DrawCellPart(s, cell, image, x + float(cx) * float(s.set.tileWidth),
                         y + float(cy) * float(s.set.tileHeight), 0xFFFFFF, 1.0f);
        }
    }
}

// The animation frame a (possibly stepped-past) frame value shows.
int32_t WrapFrame(float frame, int32_t framesPerTile) {
    if (!std::isfinite(frame)) return 0;
    const auto f = static_cast<int64_t>(std::clamp(double(frame), -1e15, 1e15)) % framesPerTile;
    return static_cast<int32_t>(f < 0 ? f + framesPerTile : f);
}

}  // namespace

void Layer_DrawTilemap(const ViewRect& view, const CLayer* layer, const CLayerElement& tilemap, float x,
                       float y, float depth) {
    if (layer != nullptr) {
        x = tilemap.x + layer->x;
        y = tilemap.y + layer->y;
        depth = Draw_State().depth;
    }
    const CBackground* set = Background_Get(tilemap.tileSet);
    if (set == nullptr || !UsableLayout(*set) || tilemap.cells == nullptr || tilemap.width <= 0 ||
        tilemap.height <= 0)
        return;
    TileSetTexture tex;
    if (!ResolveTexture(*set, &tex)) return;
    const CellSource source{*set,
                            tex,
                            tilemap.cells,
                            tilemap.width,
                            tilemap.height,
                            tilemap.tileMask & g_globalMask,
                            WrapFrame(tilemap.animationFrame, set->framesPerTile)};
    if (tex.batched)
        DrawBatched(source, view, x, y, depth);
    else
        DrawPerCell(source, x, y, depth);
}

void Tile_Draw(int32_t tileSet, TileData tile, float frame, float x, float y, float depth) {
    const CBackground* set = Background_Get(tileSet);
    if (set == nullptr || !UsableLayout(*set)) return;
    TileSetTexture tex;
    if (!ResolveTexture(*set, &tex)) return;
    const int32_t f = WrapFrame(frame, set->framesPerTile);
    if (tex.batched) {
        const int32_t image = CellImage(*set, tile, f);
        if (image == 0) return;
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, tex.texture, VERTEX_FORMAT_TEXTURED, 6));
        if (v != nullptr) WriteCell(v, tex, *set, image, tile, x, y, depth, Draw_PackedColour());
        return;
    }
    const uint32_t cell = tile & g_globalMask;
    const int32_t image = CellImage(*set, cell, f);
    if (image == 0) return;
    const CellSource source{*set, tex, nullptr, 1, 1, g_globalMask, f};
    const ScopedDepth scoped(depth);
    const DrawState& state = Draw_State();
    DrawCellPart(source, cell, image, x, y, state.colour & 0xFFFFFF, float(state.alpha) / 255.0f);
}

void Tilemap_SetGlobalMask(uint32_t mask) {
    g_globalMask = mask;
}

uint32_t Tilemap_GetGlobalMask() {
    return g_globalMask;
}

int64_t Tilemap_ReservationCount() {
    return g_reservations;
}
