// Drawing a vector sprite's frame: its display list walked in order, each shape's stored
// triangles placed in room space and filled with a colour, a gradient texture or a
// bitmap, clipping entries drawn into the stencil buffer, and optional anti-aliasing
// fringes around the edges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "code/console.h"
#include "function/function_graphics.h"
#include "graphics/draw_state.h"
#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace {

// Turns one frame of vector artwork into triangle lists for the vertex builder.
// CSprite::DrawVector builds a DrawContext holding the placement and draw colour, and WalkFrame
// passes the frame's entries in order through DrawItem, DrawShape and EmitPart, which transform
// the stored points and emit them. Fill carries the colours, texture and coordinate map chosen for
// one part of a mesh. Clipping is a running count in the stencil buffer that WalkFrame and Unclip
// keep in step with the list of open clips. Render and sampler states are shared with the rest of
// the renderer, so SavedStates must be built before the walk and restored after it.
constexpr int32_t kMostMeshVertices = 65536;
constexpr int32_t kBatchVertices = 16384;
constexpr int32_t kCmpEqual = 3, kCmpAlways = 8;
constexpr int32_t kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;
constexpr int32_t kAddressWrap = 0, kAddressClamp = 1;

// b after a: p -> b(a(p)).
VectorMatrix Then(const VectorMatrix& a, const VectorMatrix& b) {
    // The six floats are two rows of three, with the translation in elements 2 and 5. Order
    // matters: a shift by 1 followed by a doubling takes 3 to 8, while the opposite order gives 7.
    const float* x = a.m;
    const float* y = b.m;
    return VectorMatrix{{y[0] * x[0] + y[1] * x[3], y[0] * x[1] + y[1] * x[4],
                         y[0] * x[2] + y[1] * x[5] + y[2], y[3] * x[0] + y[4] * x[3],
                         y[3] * x[1] + y[4] * x[4], y[3] * x[2] + y[4] * x[5] + y[5]}};
}
VectorMatrix Translate(float x, float y) {
    return VectorMatrix{{1.0f, 0.0f, x, 0.0f, 1.0f, y}};
}
VectorMatrix Scale(float x, float y) {
    return VectorMatrix{{x, 0.0f, 0.0f, 0.0f, y, 0.0f}};
}
void Apply(const VectorMatrix& m, float x, float y, float* out) {
    out[0] = m.m[0] * x + m.m[1] * y + m.m[2];
    out[1] = m.m[3] * x + m.m[4] * y + m.m[5];
}

int32_t Byte(uint32_t c, int i) {
    return static_cast<int32_t>((c >> (8 * i)) & 0xFF);
}
// Channels are clamped before packing because a colour transform can push them out of range: 300
// becomes 255 and -5 becomes 0, so no channel spills into its neighbour.
uint32_t Pack(const int64_t* c) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(std::clamp<int64_t>(c[i], 0, 255)) << (8 * i);
    return out;
}

// textured decides the vertex format in Emit, and uv is read in shape coordinates, before any
// placement. inner colours the body of a part and edge the outer rim of its fringe.
struct Fill {
    const DeviceTexture* texture = nullptr;
    bool textured = false;
    VectorMatrix uv;  // shape coordinates to texture coordinates
    uint32_t inner = 0, edge = 0;
    int32_t address = kAddressClamp;
};

// What one draw of a frame shares between its items.
struct DrawContext {
    const CSprite* sprite = nullptr;
    const VectorData* data = nullptr;
    VectorMatrix room;       // twentieths of a pixel to room space
    VectorMatrix fillSpace;  // a gradient's square to 0..1
    int32_t drawMultiply[4] = {};
    // Used for the rim of the fringe. It has the same colour channels as drawMultiply but an alpha
    // of 0, so the fringe fades out from the edge.
    int32_t drawColour[4] = {};
    bool aaSetting = false;
    float aaLevel = 1.0f;
    // A user shader is active: solid fills sample this texel of the first page entry.
    const DeviceTexture* texelTexture = nullptr;
    float texelU = 0.0f, texelV = 0.0f;
};

// Per-entry state: matrix takes shape coordinates straight to room space, and fringe is the length
// in shape units by which normals are scaled when aa is set.
struct ItemContext {
    const DrawContext* draw = nullptr;
    const VectorDisplayItem* entry = nullptr;
    VectorMatrix matrix;
    float fringe = 1.0f;
    bool aa = false;
};

// Inner and edge colours: the base (a fill colour, or white for textures) through the
// draw colour and the entry's colour transform.
void Colours(const ItemContext& c, const int32_t* innerBase, const int32_t* edgeBase, Fill* f) {
    int64_t inner[4], edge[4];
    for (int i = 0; i < 4; ++i) {
        // 256 is the neutral multiplier: a base of 200 with multiply 128 and add 10 gives 200 *
        // 128 / 256 + 10 = 110. The product is taken in 64 bits so it cannot overflow before Pack
        // clamps it.
        inner[i] = int64_t{innerBase[i]} * c.entry->multiply[i] / 256 + c.entry->add[i];
        // The rim has its own added term, so a transform can offset it differently from the body.
        edge[i] = int64_t{edgeBase[i]} * c.entry->multiply[i] / 256 + c.entry->edgeAdd[i];
    }
    f->inner = Pack(inner);
    f->edge = Pack(edge);
}

void SolidFill(const ItemContext& c, uint32_t colour, Fill* f) {
    int32_t inner[4], edge[4];
    for (int i = 0; i < 4; ++i) {
        // Integer division rounds down, so 255 times 255 gives 254. The entry's transform is
        // applied afterwards, in Colours.
        inner[i] = Byte(colour, i) * c.draw->drawMultiply[i] / 256;
        edge[i] = Byte(colour, i) * c.draw->drawColour[i] / 256;
    }
    Colours(c, inner, edge, f);
    if (c.draw->texelTexture != nullptr) {
        f->textured = true;
        f->texture = c.draw->texelTexture;
        // With the linear terms zero, every point maps to the same texel, so the fill stays a flat
        // colour while using the textured vertex format.
        f->uv = VectorMatrix{{0.0f, 0.0f, c.draw->texelU, 0.0f, 0.0f, c.draw->texelV}};
    }
}

// The page entry index of the sprite, its fields and its texture record; false when any
// is missing.
bool PageEntryAt(const CSprite& s, int32_t index, PageEntryFields* e, const TextureEntry** t) {
    if (index < 0 || static_cast<size_t>(index) >= s.pageEntries.size()) return false;
    if (!PageEntry_Read(s.pageEntries[static_cast<size_t>(index)], e)) return false;
    *t = Texture_Get(e->texture, false, false, false, true);
    // Callers use both the record's texel sizes and its device texture, so both must be present.
    return *t != nullptr && (*t)->deviceTexture != nullptr;
}

// A textured fill's texture and coordinate map; false when its texture is missing.
bool TexturedFill(const ItemContext& c, const VectorFillStyle& style, Fill* f) {
    const DrawContext& d = *c.draw;
    f->textured = true;
    // The texture supplies the fill's own colour, so the draw colour goes in unscaled as the base.
    Colours(c, d.drawMultiply, d.drawColour, f);
    PageEntryFields e;
    const TextureEntry* t = nullptr;
    if (style.type == VECTOR_FILL_GRADIENT) {
        f->address = kAddressClamp;
        VectorMatrix map = d.fillSpace;
        if (style.pageEntry >= 0) {
            if (!PageEntryAt(*d.sprite, style.pageEntry, &e, &t)) return false;
            // Scaling by one less than the size keeps the ramp inside its page entry. With a
            // source x of 10 and a width of 64, coordinate 1 lands at texel 73, the left edge of
            // the last column, and not at 74, which belongs to a neighbour.
            map =
                Then(map, Scale((e.sourceWidth - 1) * t->texelWidth, (e.sourceHeight - 1) * t->texelHeight));
            map = Then(map, Translate(e.sourceX * t->texelWidth, e.sourceY * t->texelHeight));
            f->texture = t->deviceTexture;
        } else {
            f->texture = style.texture;
        }
        f->uv = Then(style.matrix, map);
        return f->texture != nullptr;
    }
    // A bitmap fill.
    f->address = style.bitmapFlags == 0 || style.bitmapFlags == 2 ? kAddressWrap : kAddressClamp;
    if (style.bitmapItem < 0) return false;
    const VectorItem& bitmap = d.data->items[static_cast<size_t>(style.bitmapItem)];
    if (bitmap.type != VECTOR_ITEM_BITMAP || bitmap.width <= 0 || bitmap.height <= 0) return false;
    // The style matrix yields bitmap pixels, which this divides down to 0..1. For a bitmap 32
    // wide, pixel 16 becomes 0.5, and on a texture page that is then half the entry's source width
    // to the right of its source x.
    VectorMatrix map =
        Scale(1.0f / static_cast<float>(bitmap.width), 1.0f / static_cast<float>(bitmap.height));
    if (bitmap.pageEntry >= 0) {
        if (!PageEntryAt(*d.sprite, bitmap.pageEntry, &e, &t)) return false;
        map = Then(map, Scale(e.sourceWidth * t->texelWidth, e.sourceHeight * t->texelHeight));
        map = Then(map, Translate(e.sourceX * t->texelWidth, e.sourceY * t->texelHeight));
        f->texture = t->deviceTexture;
    } else {
        f->texture = bitmap.texture;
    }
    f->uv = Then(style.matrix, map);
    return f->texture != nullptr;
}

void SetAddress(int32_t mode) {
    RenderStateCache& c = RenderState_Cache();
    RenderStateCache::SetSamplerState(c, 0, SS_addressu, mode);
    RenderStateCache::SetSamplerState(c, 0, SS_addressv, mode);
}

// One vertex of a part: its room position and its texture coordinate.
struct Point {
    float x, y, u, v;
};

// Writes count points with their colours as vertices of one allocation.
void Emit(const Fill& f, const Point* points, const uint32_t* colours, int32_t count) {
    const float z = Draw_State().depth;
    if (f.textured) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, f.texture, VERTEX_FORMAT_TEXTURED, count));
        // When no space is given the batch is skipped, though EmitPart still counts its triangles.
        if (v == nullptr) return;
        for (int32_t i = 0; i < count; ++i)
            v[i] = VertexTextured{points[i].u, points[i].v, colours[i], points[i].x, points[i].y, z};
        return;
    }
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, count));
    if (v == nullptr) return;
    for (int32_t i = 0; i < count; ++i) v[i] = VertexColoured{points[i].x, points[i].y, z, colours[i]};
}

// The vertices, fringe edges and triangles of one part of a mesh; the number of
// triangles emitted.
int32_t EmitPart(const ItemContext& c, const Fill& f, const std::vector<float>& vertices,
                 const std::vector<uint16_t>& triangles, const std::vector<uint16_t>& edges,
                 const std::vector<float>& normals) {
    const auto n = static_cast<int32_t>(vertices.size() / 2);
    // A fringe needs both the edge list and the normals. Normals are indexed like vertices, two
    // floats for each, so they must be at least as long as the vertex array.
    const bool fringe = c.aa && !normals.empty() && !edges.empty();
    std::vector<Point> inner(static_cast<size_t>(n)), outer(fringe ? static_cast<size_t>(n) : 0);
    for (int32_t i = 0; i < n; ++i) {
        const float x = vertices[size_t(i) * 2], y = vertices[size_t(i) * 2 + 1];
        Point& p = inner[size_t(i)];
        float xy[2];
        Apply(c.matrix, x, y, xy);
        p = Point{xy[0], xy[1], 0.0f, 0.0f};
        // Texture coordinates come from the untransformed point, so the fill moves, turns and
        // scales with the shape.
        Apply(f.uv, x, y, xy);
        p.u = xy[0];
        p.v = xy[1];
        if (!fringe) continue;
        // The rim point is pushed out in shape space before either transform, so its texture
        // coordinate continues the fill past the edge instead of repeating the edge's value.
        const float ox = x + normals[size_t(i) * 2] * c.fringe,
                    oy = y + normals[size_t(i) * 2 + 1] * c.fringe;
        Point& q = outer[size_t(i)];
        Apply(c.matrix, ox, oy, xy);
        q = Point{xy[0], xy[1], 0.0f, 0.0f};
        Apply(f.uv, ox, oy, xy);
        q.u = xy[0];
        q.v = xy[1];
    }
    std::vector<Point> points;
    std::vector<uint32_t> colours;
    auto flush = [&] {
        if (!points.empty()) Emit(f, points.data(), colours.data(), static_cast<int32_t>(points.size()));
        points.clear();
        colours.clear();
    };
    auto add = [&](const Point& p, uint32_t colour) {
        points.push_back(p);
        colours.push_back(colour);
    };
    int32_t emitted = 0;
    if (fringe) {
        // Each edge becomes a quad of two triangles between the original points and their
        // pushed-out copies. The colour runs from inner at the shape to edge at the rim.
        for (size_t e = 0; e + 1 < edges.size(); e += 2) {
            const uint16_t i = edges[e], j = edges[e + 1];
            add(inner[i], f.inner);
            add(inner[j], f.inner);
            add(outer[i], f.edge);
            add(outer[i], f.edge);
            add(inner[j], f.inner);
            add(outer[j], f.edge);
            emitted += 2;
            // The limit is rounded down to whole quads: 16384 / 6 * 6 = 16380 vertices. Flushing
            // as soon as another six would pass it keeps a quad from being split between
            // allocations.
            if (points.size() + 6 > static_cast<size_t>(kBatchVertices / 6 * 6)) flush();
        }
        // Sends the fringe ahead of the body, so the body's triangles are drawn over it.
        flush();
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) add(inner[triangles[t + size_t(k)]], f.inner);
        ++emitted;
        // Here the rounding is to whole triangles, giving batches of at most 16383 vertices.
        if (points.size() + 3 > static_cast<size_t>(kBatchVertices / 3 * 3)) flush();
    }
    flush();
    return emitted;
}

// A mesh may hold a fill part, a line part or both; the line goes second and so lies over its
// fill. Parts whose style index is out of range are skipped.
int32_t DrawShape(const ItemContext& c, const VectorItem& shape) {
    int32_t triangles = 0;
    for (const VectorSubshape& s : shape.subshapes) {
        for (const VectorMesh& m : s.meshes) {
            if (m.fillStyle >= 0 && static_cast<size_t>(m.fillStyle) < s.fillStyles.size() &&
                !m.fillTriangles.empty()) {
                // Triangle indices are 16 bits wide and reach 65535, so 65536 vertices is the most
                // they can address. The continue leaves the whole mesh, its line part included.
                if (m.fillVertexCount() > kMostMeshVertices) {
                    DebugConsole_Printf("SWF subshape has too many verts!!\n");
                    continue;
                }
                if (c.aa && static_cast<int64_t>(m.fillNormals.size() / 2) > kMostMeshVertices) {
                    DebugConsole_Printf("SWF subshape has too many aa verts!!\n");
                    continue;
                }
                const VectorFillStyle& style = s.fillStyles[static_cast<size_t>(m.fillStyle)];
                Fill f;
                bool drawable = true;
                if (style.type == VECTOR_FILL_SOLID)
                    SolidFill(c, style.colour, &f);
                else if (style.type == VECTOR_FILL_GRADIENT || style.type == VECTOR_FILL_BITMAP)
                    drawable = TexturedFill(c, style, &f);
                else
                    drawable = false;
                if (drawable) {
                    // Set before the vertices are emitted, since neighbouring fills may need
                    // different modes. SavedStates puts the caller's modes back at the end of the
                    // draw.
                    if (f.textured) SetAddress(f.address);
                    triangles += EmitPart(c, f, m.fillVertices, m.fillTriangles, m.fillEdges, m.fillNormals);
                }
            }
            if (m.lineStyle >= 0 && static_cast<size_t>(m.lineStyle) < s.lineColours.size() &&
                !m.lineTriangles.empty()) {
                Fill f;
                SolidFill(c, s.lineColours[static_cast<size_t>(m.lineStyle)], &f);
                triangles += EmitPart(c, f, m.lineVertices, m.lineTriangles, m.lineEdges, m.lineNormals);
            }
        }
    }
    return triangles;
}

// One shape unit in pixels at the item's placement, for the width of the fringe.
float FringeWidth(const VectorMatrix& item, float level) {
    // Projects the item's origin and the ends of its two unit axes to the screen, and takes the
    // longer axis as the size of one shape unit. Dividing the level by that size gives a fringe of
    // steady width on screen whatever the scale.
    float wvp[16];
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    const ViewportRect& vp = GR_Get_Viewport();
    const float z = Draw_State().depth;
    float screen[3][2];
    const float unit[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        float p[2];
        Apply(item, unit[i][0], unit[i][1], p);
        float h[4];
        // The point is a row vector multiplied by the matrix, so the translation sits in elements
        // 12 to 15.
        for (int k = 0; k < 4; ++k) h[k] = p[0] * wvp[k] + p[1] * wvp[4 + k] + z * wvp[8 + k] + wvp[12 + k];
        // A zero w is replaced by 1 to keep the division defined.
        const float w = h[3] != 0.0f ? h[3] : 1.0f;
        screen[i][0] = h[0] / w * static_cast<float>(vp.w);
        screen[i][1] = h[1] / w * static_cast<float>(vp.h);
    }
    const float ax = screen[1][0] - screen[0][0], ay = screen[1][1] - screen[0][1];
    const float bx = screen[2][0] - screen[0][0], by = screen[2][1] - screen[0][1];
    // Clip space spans 2 units across the viewport, hence the half. If one shape unit covers 0.05
    // pixels, a level of 1 gives a fringe of 20 units.
    const float s = 0.5f * std::max(std::sqrt(ax * ax + ay * ay), std::sqrt(bx * bx + by * by));
    // A collapsed or non-finite projection would give an unusable quotient, so the bare level
    // stands in.
    return s > 0.0f && std::isfinite(s) ? level / s : level;
}

int32_t DrawItem(const DrawContext& d, const VectorDisplayItem& entry, bool aa) {
    if (!entry.present) return 0;
    ItemContext c;
    c.draw = &d;
    c.entry = &entry;
    // The entry's own matrix applies first, in shape units, and then the placement of the whole
    // sprite.
    c.matrix = Then(entry.matrix, d.room);
    c.aa = aa;
    c.fringe = aa ? FringeWidth(c.matrix, d.aaLevel) : 1.0f;
    const VectorItem& item = d.data->items[static_cast<size_t>(entry.item)];
    // Items that are not shapes draw nothing themselves; bitmaps appear through the fills that
    // refer to them.
    return item.type == VECTOR_ITEM_SHAPE ? DrawShape(c, item) : 0;
}

void Set(int32_t state, int32_t value) {
    RenderStateCache::SetRenderState(RenderState_Cache(), state, value);
}

// The states a draw changes, saved before and restored after.
struct SavedStates {
    // The order is fixed: ColourWrite and DepthWrite read positions 4 and 5 of the saved values,
    // so a change here must be matched there.
    static constexpr int32_t kStates[6] = {RS_stencilref,  RS_stencilenable,    RS_stencilfunc,
                                           RS_stencilpass, RS_colorwriteenable, RS_zwriteenable};
    int32_t render[6] = {};
    int32_t address[2] = {};
    SavedStates() {
        RenderStateCache& c = RenderState_Cache();
        for (int i = 0; i < 6; ++i) render[i] = RenderStateCache::GetRenderState(c, kStates[i]);
        address[0] = RenderStateCache::GetSamplerState(c, 0, SS_addressu);
        address[1] = RenderStateCache::GetSamplerState(c, 0, SS_addressv);
    }
    void Restore() const {
        RenderStateCache& c = RenderState_Cache();
        for (int i = 0; i < 6; ++i) RenderStateCache::SetRenderState(c, kStates[i], render[i]);
        RenderStateCache::SetSamplerState(c, 0, SS_addressu, address[0]);
        RenderStateCache::SetSamplerState(c, 0, SS_addressv, address[1]);
    }
    int32_t ColourWrite() const { return render[4]; }
    int32_t DepthWrite() const { return render[5]; }
};

// Draws entries again with decrement and no colour, taking them off the stencil.
void Unclip(const DrawContext& d, const VectorDisplayItem& entry) {
    // The same geometry goes through again so each earlier increment is met by one decrement. It
    // is drawn without anti-aliasing because the mask was too; a fringe here would lower pixels
    // that were never raised. The states are left changed, so the caller must set them again
    // before drawing anything visible.
    Set(RS_stencilfunc, kCmpAlways);
    Set(RS_stencilpass, kOpDecrement);
    Set(RS_colorwriteenable, 0);
    Set(RS_zwriteenable, 0);
    DrawItem(d, entry, false);
}

void WalkFrame(const DrawContext& d, const VectorFrame& frame, const SavedStates& saved) {
    std::vector<const VectorDisplayItem*> clips;
    for (const VectorDisplayItem& entry : frame.items) {
        for (size_t i = 0; i < clips.size();) {
            // A clip covers entries up to and including its clip depth: with a clip depth of 5 it
            // still applies at depth 5 and is taken off before an entry at depth 6.
            if (clips[i]->clipDepth >= entry.depth) {
                ++i;
                continue;
            }
            Unclip(d, *clips[i]);
            // The reference is the number of clips still open, taken before the erase, hence the
            // minus one. Equality then passes pixels that each remaining clip raised once, which
            // is the intersection of the clips.
            Set(RS_stencilref, static_cast<int32_t>(clips.size()) - 1);
            Set(RS_stencilfunc, kCmpEqual);
            Set(RS_stencilpass, kOpKeep);
            // The caller's own write masks come back here, not a fixed value, so a draw made with
            // some channels disabled keeps them disabled.
            Set(RS_colorwriteenable, saved.ColourWrite());
            Set(RS_zwriteenable, saved.DepthWrite());
            clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const bool mask = entry.clipDepth > 0;
        if (mask) {
            Set(RS_stencilenable, 1);
            // A mask raises the count wherever it covers, even outside the clips already open. The
            // equality test against the total makes nesting work, as a pixel missed by one clip
            // falls short.
            Set(RS_stencilfunc, kCmpAlways);
            Set(RS_stencilpass, kOpIncrement);
            Set(RS_colorwriteenable, 0);
            Set(RS_zwriteenable, 0);
            // Pushed before the empty test below, which would otherwise switch the stencil off
            // while the mask is being drawn.
            clips.push_back(&entry);
        }
        if (clips.empty()) Set(RS_stencilenable, 0);
        // Masks skip the fringe, which would widen the clipped area past the shape's edge.
        DrawItem(d, entry, !mask && d.aaSetting);
        if (mask) {
            // From here on content must match the new count, this mask included.
            Set(RS_stencilref, static_cast<int32_t>(clips.size()));
            Set(RS_stencilfunc, kCmpEqual);
            Set(RS_stencilpass, kOpKeep);
            Set(RS_colorwriteenable, saved.ColourWrite());
            Set(RS_zwriteenable, saved.DepthWrite());
        }
    }
    // Clips still open at the end of the frame are removed too, so their counts do not leak into
    // later drawing. The states this leaves behind are reset by Restore in DrawVector.
    for (const VectorDisplayItem* entry : clips) Unclip(d, *entry);
}

// The first page entry's top-left texel, for solid fills drawn under a user shader.
void ShaderTexel(const CSprite& s, DrawContext* d) {
    // Without a requested shader, or when the page entry is missing, the texel texture stays null
    // and solid fills use the plain coloured format.
    if (Shader_Requested() == nullptr) return;
    PageEntryFields e;
    const TextureEntry* t = nullptr;
    if (!PageEntryAt(s, 0, &e, &t)) return;
    d->texelTexture = t->deviceTexture;
    d->texelU = e.sourceX * t->texelWidth;
    d->texelV = e.sourceY * t->texelHeight;
}

}  // namespace

void CSprite::DrawVector(int32_t frame, float xo, float yo, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) const {
    if (vector == nullptr || vector->items.empty() || vector->timeline.frames.empty()) return;
    const auto count = static_cast<int32_t>(vector->timeline.frames.size());
    // The remainder keeps the sign of the frame, so negative frames are shifted up: with 10
    // frames, -3 becomes 7.
    int32_t f = frame % count;
    if (f < 0) f += count;
    const SavedStates saved;
    DrawContext d;
    d.sprite = this;
    d.data = vector.get();
    // Non-finite alpha is treated as fully transparent, and clamping comes before the conversion
    // to an integer, where an out-of-range value would be undefined. An alpha of 0.5 gives 127.
    const float a = std::isfinite(alpha) ? std::clamp(alpha * 255.0f, 0.0f, 255.0f) : 0.0f;
    for (int i = 0; i < 3; ++i) d.drawMultiply[i] = d.drawColour[i] = Byte(colour, i);
    d.drawMultiply[3] = static_cast<int32_t>(a);
    d.drawColour[3] = 0;
    float rotation[16];
    Matrix_BuildRotationZ(rotation, angle);
    // Takes the two-dimensional part of the 4 by 4 rotation, transposed from its row-vector layout
    // into the two rows VectorMatrix uses.
    const VectorMatrix rotate{
        {rotation[0], rotation[4], rotation[12], rotation[1], rotation[5], rotation[13]}};
    // The origin is removed first, in twentieths, so scaling and rotation turn about it. With an
    // origin of 10 and scale 1, shape x 240 becomes (240 - 200) * 0.05 = 2 pixels right of the
    // drawing position.
    d.room =
        Then(Then(Then(Translate(-20.0f * xo, -20.0f * yo), Scale(0.05f * xscale, 0.05f * yscale)), rotate),
             Translate(x, y));
    const float k = 1.0f / 32768.0f;
    // Maps -16384..16384 on both axes to 0..1: 16384 / 32768 + 0.5 = 1.
    d.fillSpace = VectorMatrix{{k, 0.0f, 0.5f, 0.0f, k, 0.5f}};
    d.aaSetting = Graphics_SwfAntiAlias();
    d.aaLevel = Graphics_SwfAntiAliasLevel();
    ShaderTexel(*this, &d);
    WalkFrame(d, vector->timeline.frames[static_cast<size_t>(f)], saved);
    saved.Restore();
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX,
                              bool tileY, const float* area, uint32_t colour, float alpha) const {
    // A zero scale would give a zero tile step, and there would be nothing to see.
    if (xscale == 0.0f || yscale == 0.0f) return;
    const float tw = std::fabs(xscale) * static_cast<float>(width);
    const float th = std::fabs(yscale) * static_cast<float>(height);
    // Start and count along one axis.
    auto axis = [](bool tile, float pos, float origin, float scale, float step, float low, float extent,
                   float* start, int64_t* count) {
        // The distance from a copy's low edge to its origin. A mirrored copy extends the other
        // way, so a step is added: origin 10 at scale -1 and width 64 gives 54.
        float o = origin * scale;
        if (scale < 0.0f) o += step;
        if (!tile || !(step > 0.0f) || !std::isfinite(pos - low - o)) {
            *start = pos;
            *count = 1;
            return;
        }
        // Finds the first copy that reaches the low edge of the area. For position 100, origin 10,
        // step 64 and low 0, the remainder is 26 and the start is 10 + 26 - 64 = -28, whose copy
        // begins at -38; two steps on is 100 again.
        float a = std::fmod(pos - low - o, step);
        if (a < 0.0f) a += step;
        *start = o + low + (a > 0.0f ? a - step : a);
        // One extra copy makes up for the first starting before the area: an extent of 200 with
        // step 64 needs 4 + 1 = 5.
        const double n = std::ceil(static_cast<double>(extent) / step) + 1.0;
        *count =
            std::isfinite(n) ? static_cast<int64_t>(std::clamp(n, 0.0, double(SPRITE_QUAD_MAX_TILES))) : 1;
    };
    float sx = 0, sy = 0;
    int64_t nx = 1, ny = 1;
    axis(tileX, x, static_cast<float>(xOrigin), xscale, tw, area[0], area[2], &sx, &nx);
    axis(tileY, y, static_cast<float>(yOrigin), yscale, th, area[1], area[3], &sy, &ny);
    // The number of copies is capped as bitmap tiling caps it.
    if (nx * ny > SPRITE_QUAD_MAX_TILES) ny = std::max<int64_t>(1, SPRITE_QUAD_MAX_TILES / nx);
    // Copies go row by row, each a full DrawVector call at the sprite's own origin and without
    // rotation, so each saves and restores the states itself.
    for (int64_t i = 0; i < ny; ++i)
        for (int64_t j = 0; j < nx; ++j)
            DrawVector(frame, static_cast<float>(xOrigin), static_cast<float>(yOrigin),
                       sx + static_cast<float>(j) * tw, sy + static_cast<float>(i) * th, xscale, yscale, 0.0f,
                       colour, alpha);
}
