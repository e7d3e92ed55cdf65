/*
 * Turns textures, parts of them and texture-page entries into textured vertices in the shared
 * batch. A draw function first resolves its texture, through LoadedTexture for ids or EntryTexture
 * for entries, then describes a Quad; WritePlaced turns it, converts its pixels to texture
 * coordinates and has Texture_WriteQuad write two triangles at the current depth. TPE_DrawPos
 * skips the placement because its corners are given, and the two tilers reserve and fill vertices
 * themselves. A texture that cannot be had gives false, while a tiler whose reservation fails
 * partway keeps what it has written and returns true.
 */
#include "sprite/texture_draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw_state.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_colours.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "option/header.h"
#include "room/camera.h"
#include "sprite/texture_table.h"

namespace {

// Angles closer to zero than this are drawn without rotation.
constexpr float kAngleThreshold = 0.001f;
// The four-colour forms use this finer limit, so they turn an angle of 0.0005 that the other forms
// draw straight.
constexpr float kGeneralAngleThreshold = 0.0001f;
// The most vertices one reservation of the batch takes.
constexpr int32_t kBatchLimit = 16384;

// A quad before placement: corner offsets from the drawing point, and the texture
// rectangle in pixels.
struct Quad {
    // These offsets are already scaled and have the origin taken off. A negative scale puts dx1
    // left of dx0, or dy1 above dy0, which mirrors the image without any special case.
    float dx0, dy0, dx1, dy1;
    float sx, sy, sw, sh;
};

// The four corners (top-left, top-right, bottom-right, bottom-left) of the quad placed
// at (x, y) and turned by angle unless the angle is within the threshold of zero.
void Place(const Quad& q, float x, float y, float angle, float threshold, float* corners) {
    const float dx[4] = {q.dx0, q.dx1, q.dx1, q.dx0};
    const float dy[4] = {q.dy0, q.dy0, q.dy1, q.dy1};
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) {
            corners[2 * i] = x + dx[i];
            corners[2 * i + 1] = y + dy[i];
        }
        return;
    }
    // The angle is in radians and y grows downwards, so a positive angle turns the quad
    // anticlockwise on screen: at a quarter turn the offset (10, 0) lands at about (x, y - 10).
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = x + dx[i] * c + dy[i] * s;
        corners[2 * i + 1] = y - dx[i] * s + dy[i] * c;
    }
}

// Multiplying by the texel size turns source pixels into texture coordinates: with a texel width
// of 1/128, a source 32 pixels wide starting at pixel 16 runs from u 0.125 to 0.375. The colours
// follow the corner order of Place.
bool WritePlaced(const TextureEntry& t, const Quad& q, float x, float y, float angle, float threshold,
                 const uint32_t* colours) {
    float corners[8];
    Place(q, x, y, angle, threshold, corners);
    return Texture_WriteQuad(t.deviceTexture, corners, q.sx * t.texelWidth, q.sy * t.texelHeight,
                             (q.sx + q.sw) * t.texelWidth, (q.sy + q.sh) * t.texelHeight, colours);
}

void Fill(uint32_t* colours, uint32_t c) {
    std::fill(colours, colours + 4, c);
}

// The texture of an id drawn by the id primitives: only once it is loaded.
TextureEntry* LoadedTexture(int32_t id) {
    return Texture_EnsureLoaded(id, false, false, false, true) ? Texture_GetRecord(id) : nullptr;
}

// A null entry comes back as a null texture, so callers that test the texture may dereference the
// entry afterwards without a test of its own.
TextureEntry* EntryTexture(const TexturePageEntry* entry) {
    return entry != nullptr ? Texture_Get(entry->texturePage, false, false, false, true) : nullptr;
}

// An entry cannot be drawn zero wide or high: it becomes one pixel, in the loaded file.
void RepairTarget(TexturePageEntry* entry) {
    // The change is made in the entry itself, so it lasts beyond this draw and every later reader
    // sees it. Callers need a writable entry and must repair it before they read the target size.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
}

// The part of a frame rectangle inside the stored crop, for the partial-drawing forms:
// the left and top cut moves the drawing point along the turned axes.
struct Cut {
    float left, top, width, height, x, y;
};
// Rectangle positions come in as frame pixels and leave as pixels of the crop. With targetX 4,
// left 1, width 10, xscale 2 and no angle, 3 pixels lie before the crop: left becomes 0, width 7
// and x moves right by 6. A left of 6 just becomes 2. The far edges are not cut here, and a width
// or height can come out negative when the rectangle ends before the crop.
Cut CutToCrop(const TexturePageEntry& e, Cut r, float xscale, float yscale, float angle) {
    if (r.left < e.targetX) {
        const float d = e.targetX - r.left;
        r.left = 0;
        r.width -= d;
        r.x += d * std::cos(angle) * xscale;
        r.y -= d * std::sin(angle) * yscale;
    } else {
        r.left -= e.targetX;
    }
    if (r.top < e.targetY) {
        const float d = e.targetY - r.top;
        r.top = 0;
        r.height -= d;
        r.x += d * std::sin(angle) * xscale;
        r.y += d * std::cos(angle) * yscale;
    } else {
        r.top -= e.targetY;
    }
    return r;
}

// Tile positions along one axis: the first at or before the region's start, stepping on
// while before its end; without tiling the one position when it starts before the end.
// Positions are kept within a range where whole pixels are exact.
constexpr double kFarAway = 1e12;
int64_t FirstTile(float at, int32_t step, bool tiled, float start) {
    // Clamping comes first because llround has no defined result for a value outside the range of
    // its integer type.
    int64_t c = std::llround(std::clamp<double>(at, -kFarAway, kFarAway));
    if (!tiled) return c;
    // The step must be above zero, which the caller checks. The remainder keeps the sign of the
    // position, so taking off one step from a positive one leaves c above -step and at most 0.
    // With position 10, step 32 and region start 100, c goes from 10 to -22, jumps two steps to
    // 42, and the last loop moves it to 74, the tile that spans 100.
    c %= step;
    if (c > 0) c -= step;
    const double from = std::clamp<double>(start, -kFarAway, kFarAway);
    // Whole steps up to the region at once, then the last one as the rule has it.
    if (from > double(c + step)) c += int64_t((from - double(c + step)) / step) * step;
    while (from > double(c + step)) c += step;
    return c;
}

}  // namespace

bool Texture_WriteQuad(const DeviceTexture* texture, const float* corners, float u0, float v0, float u1,
                       float v1, const uint32_t* colours) {
    // Six vertices are reserved because a triangle list shares none: the two corners on the
    // diagonal are written twice. When no room is given, nothing is written and the caller gets
    // false.
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture, VERTEX_FORMAT_TEXTURED, 6));
    if (v == nullptr) return false;
    const float z = Draw_State().depth;
    const VertexTextured tl{u0, v0, colours[0], corners[0], corners[1], z};
    const VertexTextured tr{u1, v0, colours[1], corners[2], corners[3], z};
    const VertexTextured br{u1, v1, colours[2], corners[4], corners[5], z};
    const VertexTextured bl{u0, v1, colours[3], corners[6], corners[7], z};
    // The quad is split along the diagonal from top left to bottom right, and both triangles run
    // round it in the same direction.
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
    return true;
}

bool Texture_Draw(int32_t id, float xo, float yo, float x, float y, float xscale, float yscale, float angle,
                  uint32_t colour, float alpha) {
    TextureEntry* t = LoadedTexture(id);
    if (t == nullptr) return false;
    if (t->width == 0 || t->height == 0) {
        // A record without a size is treated as 8 by 8, with 1/8 as its texel size. This is stored
        // in the record, so it also holds for later draws of the same texture.
        t->width = t->height = t->deviceWidth = t->deviceHeight = 8;
        t->texelWidth = t->texelHeight = 0.125f;
    }
    const float w = t->width, h = t->height;
    // The origin is scaled with the image, so the drawing point stays on the same pixel: with
    // width 64, xo 32 and xscale 2 the offsets run from -64 to 64.
    const Quad q{-xo * xscale, -yo * yscale, (w - xo) * xscale, (h - yo) * yscale, 0, 0, w, h};
    uint32_t colours[4];
    // Alpha fills the top byte, and the mask keeps stray high bits of the colour from mixing into
    // it.
    Fill(colours, Colour_AlphaTruncated(alpha) << 24 | (colour & 0xFFFFFFu));
    return WritePlaced(*t, q, x, y, angle, kAngleThreshold, colours);
}

bool TPE_Draw(TexturePageEntry* entry, float xo, float yo, float x, float y, float xscale, float yscale,
              float angle, uint32_t colour, float alpha) {
    const TextureEntry* t = EntryTexture(entry);
    if (t == nullptr) return false;
    RepairTarget(entry);
    const TexturePageEntry& e = *entry;
    // The origin counts in pixels of the whole frame, while only the crop is drawn. With targetX
    // 4, xo 16, xscale 2 and targetWidth 24, the quad runs from -24 to 24. Source and target sizes
    // may differ; the source is then stretched over the target.
    const float left = (e.targetX - xo) * xscale, top = (e.targetY - yo) * yscale;
    const Quad q{left,
                 top,
                 left + e.targetWidth * xscale,
                 top + e.targetHeight * yscale,
                 float(e.sourceX),
                 float(e.sourceY),
                 float(e.sourceWidth),
                 float(e.sourceHeight)};
    return WritePlaced(*t, q, x, y, angle, kAngleThreshold, GR_Get_Vertex_Colours(colour, alpha));
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha) {
    const TextureEntry* t = LoadedTexture(id);
    if (t == nullptr) return false;
    const uint32_t a = Colour_AlphaTruncated(alpha) << 24;
    const uint32_t colours[4] = {a | (c1 & 0xFFFFFFu), a | (c2 & 0xFFFFFFu), a | (c3 & 0xFFFFFFu),
                                 a | (c4 & 0xFFFFFFu)};
    // Left and top only choose the source pixels. The drawing point is the top-left corner of the
    // result, and the quad turns about it.
    const Quad q{0, 0, width * xscale, height * yscale, left, top, width, height};
    return WritePlaced(*t, q, x, y, angle, kGeneralAngleThreshold, colours);
}

bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    const TextureEntry* t = LoadedTexture(id);
    if (t == nullptr) return false;
    uint32_t colours[4];
    Fill(colours, Colour_AlphaTruncated(alpha) << 24 | (colour & 0xFFFFFFu));
    const Quad q{0, 0, width * xscale, height * yscale, left, top, width, height};
    return WritePlaced(*t, q, x, y, angle, kAngleThreshold, colours);
}

bool TPE_DrawPart(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                  float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    const TextureEntry* t = EntryTexture(entry);
    if (t == nullptr) return false;
    const TexturePageEntry& e = *entry;
    Cut r = CutToCrop(e, {left, top, width, height, x, y}, xscale, yscale, angle);
    // CutToCrop has made left relative to the crop, so the room remaining to its right is
    // targetWidth - left: with a target 20 wide and left 15, a width of 10 is cut to 5.
    r.width = std::min(r.width, e.targetWidth - r.left);
    r.height = std::min(r.height, e.targetHeight - r.top);
    // Nothing of the rectangle is stored, or the entry has no size to scale it by.
    if (r.width <= 0 || r.height <= 0 || e.targetWidth == 0 || e.targetHeight == 0) return true;
    // The page may hold the image at another size than the target. With sourceWidth 16 and
    // targetWidth 32, rx is 0.5, so a part 10 wide at left 8 reads 5 page pixels starting 4 into
    // the source. The test above keeps both divisors from being zero.
    const float rx = float(e.sourceWidth) / float(e.targetWidth),
                ry = float(e.sourceHeight) / float(e.targetHeight);
    const Quad q{0,
                 0,
                 r.width * xscale,
                 r.height * yscale,
                 e.sourceX + r.left * rx,
                 e.sourceY + r.top * ry,
                 r.width * rx,
                 r.height * ry};
    return WritePlaced(*t, q, r.x, r.y, angle, kAngleThreshold, GR_Get_Vertex_Colours(colour, alpha));
}

bool TPE_DrawGeneral(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float alpha) {
    const TextureEntry* t = EntryTexture(entry);
    if (t == nullptr) return false;
    const TexturePageEntry& e = *entry;
    Cut r = CutToCrop(e, {left, top, width, height, x, y}, xscale, yscale, angle);
    r.width = std::min(r.width, float(e.targetWidth));
    r.height = std::min(r.height, float(e.targetHeight));
    const uint32_t a = Colour_AlphaRounded(alpha) << 24;
    uint32_t colours[4] = {a | (c1 & 0xFFFFFFu), a | (c2 & 0xFFFFFFu), a | (c3 & 0xFFFFFFu),
                           a | (c4 & 0xFFFFFFu)};
    if (GR_GetCornerIds()) {
        // While corner ids are on, bits 0 and 16 of each colour give way to the corner's number,
        // at the cost of the lowest bit of two channels. Opaque white at the top left, 0xFFFFFFFF,
        // becomes 0xFFFEFFFE.
        const uint32_t ids[4] = {0, 1, 0x10000, 0x10001};
        for (int i = 0; i < 4; ++i) colours[i] = (colours[i] & ~0x10001u) | ids[i];
    }
    const Quad q{0,       0,       r.width * xscale, r.height * yscale, e.sourceX + r.left, e.sourceY + r.top,
                 r.width, r.height};
    return WritePlaced(*t, q, r.x, r.y, angle, kGeneralAngleThreshold, colours);
}

bool TPE_DrawPos(const TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, uint32_t colour, float alpha) {
    const TextureEntry* t = EntryTexture(entry);
    if (t == nullptr) return false;
    const TexturePageEntry& e = *entry;
    // The points are final positions in the order top-left, top-right, bottom-right, bottom-left.
    // The whole source rectangle is stretched between them, and the entry's target rectangle plays
    // no part.
    const float corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return Texture_WriteQuad(t->deviceTexture, corners, e.sourceX * t->texelWidth, e.sourceY * t->texelHeight,
                             (e.sourceX + e.sourceWidth) * t->texelWidth,
                             (e.sourceY + e.sourceHeight) * t->texelHeight,
                             GR_Get_Vertex_Colours(colour, alpha));
}

bool Texture_DrawSimple(int32_t id, float x, float y) {
    const TextureEntry* t = LoadedTexture(id);
    if (t == nullptr) return false;
    const float w = t->width, h = t->height;
    const Quad q{0, 0, w, h, 0, 0, w, h};
    return WritePlaced(*t, q, x, y, 0.0f, kAngleThreshold,
                       GR_Get_Vertex_Colours(0xFFFFFF, Draw_State().alpha));
}

bool TPE_DrawSimple(TexturePageEntry* entry, float x, float y) {
    const TextureEntry* t = EntryTexture(entry);
    if (t == nullptr) return false;
    RepairTarget(entry);
    const TexturePageEntry& e = *entry;
    // Here (x, y) is the top-left corner of the whole frame, so the target offset keeps the crop
    // at its place inside it.
    const Quad q{float(e.targetX),
                 float(e.targetY),
                 float(e.targetX + e.targetWidth),
                 float(e.targetY + e.targetHeight),
                 float(e.sourceX),
                 float(e.sourceY),
                 float(e.sourceWidth),
                 float(e.sourceHeight)};
    return WritePlaced(*t, q, x, y, 0.0f, kAngleThreshold,
                       GR_Get_Vertex_Colours(0xFFFFFF, Draw_State().alpha));
}

bool Texture_DrawTiled(int32_t id, float xo, float yo, float x, float y, float xscale, float yscale,
                       bool tileX, bool tileY, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha) {
    const TextureEntry* t = LoadedTexture(id);
    if (t == nullptr) return false;
    // Steps are cut to whole pixels, but the quads keep their full scaled size: a width of 10 at
    // scale 1.25 steps by 12 and draws 12.5, so neighbours overlap by half a pixel.
    const auto stepX = static_cast<int32_t>(t->width * xscale);
    const auto stepY = static_cast<int32_t>(t->height * yscale);
    // A step of zero or less would keep the loops below from advancing, and FirstTile would divide
    // by zero. Mirrored scales and those that shrink a tile below one pixel therefore draw
    // nothing, even when neither axis tiles.
    if (stepX <= 0 || stepY <= 0) return false;
    const uint32_t c = Colour_AlphaRounded(alpha) << 24 | (colour & 0xFFFFFFu);
    const float w = t->width * xscale, h = t->height * yscale;
    const float u1 = t->width * t->texelWidth, v1 = t->height * t->texelHeight;
    const int64_t firstRow = FirstTile(y, stepY, tileY, regionTop);
    // The region's ends are summed as doubles so that a large start does not swallow a small size.
    const double right = double(regionLeft) + regionWidth, bottom = double(regionTop) + regionHeight;
    for (int64_t col = FirstTile(x, stepX, tileX, regionLeft); double(col) < right; col += stepX) {
        for (int64_t row = firstRow; double(row) < bottom; row += stepY) {
            auto* v = static_cast<VertexTextured*>(
                VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_FAN, t->deviceTexture, VERTEX_FORMAT_TEXTURED, 4));
            if (v == nullptr) return true;
            const float z = Draw_State().depth;
            const float x0 = float(col) - xo * xscale, y0 = float(row) - yo * yscale;
            v[0] = {0, 0, c, x0, y0, z};
            v[1] = {u1, 0, c, x0 + w, y0, z};
            v[2] = {u1, v1, c, x0 + w, y0 + h, z};
            v[3] = {0, v1, c, x0, y0 + h, z};
            // An axis that does not tile stops after one position, and even that one is drawn only
            // if it starts before the region's end.
            if (!tileY) break;
        }
        if (!tileX) break;
    }
    return true;
}

bool TPE_DrawTiled(TexturePageEntry* entry, float xo, float yo, float x, float y, float xscale, float yscale,
                   bool tileX, bool tileY, uint32_t colour, float alpha) {
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return false;
    const TextureEntry* t = EntryTexture(entry);
    if (t == nullptr) return false;
    const CCamera* camera = CameraManager().GetActiveCamera();
    // Without tiling, or under a camera that is not 2D in the newer runtime, one plain copy is
    // drawn and the result is true whatever TPE_Draw returns.
    if ((Header_IsNewerRuntime() && camera != nullptr && !camera->Is2D()) || (!tileX && !tileY)) {
        TPE_Draw(entry, xo, yo, x, y, xscale, yscale, 0.0f, colour, alpha);
        return true;
    }
    const TexturePageEntry& e = *entry;
    const ViewRect& view = GR_Get_View_Rect();
    // Cells are spaced by the full frame size, not the crop, so the empty margin round the crop is
    // repeated too. The absolute scale keeps the step positive for mirrored frames.
    const float stepX = e.boundingWidth * std::fabs(xscale), stepY = e.boundingHeight * std::fabs(yscale);
    if (!(stepX > 0) || !(stepY > 0)) return true;  // a frame of no size fills no cell
    // Whole cells over the view and one more on each side, the first one step before it.
    const auto span = [](bool tiled, float from, float to, float step) {
        // For a view from 0 to 100 and a step of 32 this gives trunc(131 / 32 + 2) = 6 cells, a
        // span of 192. An axis that does not tile spans one step, hence one cell.
        return tiled ? std::trunc((to - from + step - 1) / step + 2) * step : step;
    };
    const float spanX = span(tileX, view.left, view.right, stepX);
    const float spanY = span(tileY, view.top, view.bottom, stepY);
    // fmod keeps the sign of x - view.left, so the start lies less than two steps before the view:
    // x 10 starts at -22, x -10 at -42. The spare cells in the span make up for this, and six
    // cells from -42 still reach 150.
    const float startX = tileX ? std::fmod(x - view.left, stepX) + view.left - stepX : x;
    const float startY = tileY ? std::fmod(y - view.top, stepY) + view.top - stepY : y;
    const auto columns = static_cast<int64_t>(spanX / stepX), rows = static_cast<int64_t>(spanY / stepY);
    if (columns <= 0 || rows <= 0) return true;
    const uint32_t* corner = GR_Get_Vertex_Colours(colour, alpha);
    // The colours are copied out of the returned array so that they stay the same across all the
    // reservations below.
    const uint32_t cs[4] = {corner[0], corner[1], corner[2], corner[3]};
    const float u0 = e.sourceX * t->texelWidth, v0 = e.sourceY * t->texelHeight;
    const float u1 = (e.sourceX + e.sourceWidth) * t->texelWidth,
                v1 = (e.sourceY + e.sourceHeight) * t->texelHeight;
    const float w = e.targetWidth * xscale, h = e.targetHeight * yscale;
    const float z = Draw_State().depth;
    // Left counts vertices, six to a cell, while cell runs on from one batch to the next so that
    // each batch resumes where the last one ended.
    int64_t left = rows * columns * 6, cell = 0;
    while (left > 0) {
        int64_t n = std::min<int64_t>(left, kBatchLimit);
        // A batch must not split a cell: 16384 is cut to 16380 vertices, or 2730 cells. A grid of
        // 3000 cells thus takes one batch of 16380 and one of 1620.
        if (n > 6) n -= n % 6;
        auto* v = static_cast<VertexTextured*>(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, t->deviceTexture,
                                                                   VERTEX_FORMAT_TEXTURED, int32_t(n)));
        if (v == nullptr) return true;
        for (int64_t k = 0; k < n; k += 6, ++cell) {
            // Cells are numbered row by row: with 6 columns, cell 8 is column 2 of row 1. The
            // scaled target offset then moves the crop to its place within the cell.
            const float cx = startX + float(cell % columns) * stepX + e.targetX * std::fabs(xscale);
            const float cy = startY + float(cell / columns) * stepY + e.targetY * std::fabs(yscale);
            const VertexTextured bl{u0, v1, cs[0], cx, cy + h, z}, tl{u0, v0, cs[1], cx, cy, z};
            const VertexTextured tr{u1, v0, cs[2], cx + w, cy, z}, br{u1, v1, cs[3], cx + w, cy + h, z};
            v[k] = bl;
            v[k + 1] = tl;
            v[k + 2] = tr;
            v[k + 3] = tr;
            v[k + 4] = br;
            v[k + 5] = bl;
        }
        left -= n;
    }
    return true;
}
