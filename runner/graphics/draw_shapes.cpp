/*
 * Turns shapes into vertices written straight into memory from the vertex batch, and clears the
 * render target. The plain and the colour form of a shape end in the same code; they differ in
 * whether the colour is the packed draw colour or a given one joined with the draw alpha. That
 * shared code adds the draw offsets, allocates an exact number of vertices and fills them all.
 * When the allocation returns null, that piece of the shape is silently left out. Filled
 * rectangles and triangles go through WhiteFill, so they can share the batch in hand even when it
 * uses another texture.
 */
#include "graphics/draw_shapes.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw_state.h"
#include "graphics/white_texture.h"
#include "graphics_api/colour.h"
#include "graphics_api/vertex_builder.h"

namespace {

VertexColoured* Coloured(int32_t type, int32_t n) {
    return static_cast<VertexColoured*>(
        VertexBuilder_Alloc(type, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, n));
}

// These vertices are on the white texture itself, so the Put that writes texture coordinates 0, 0
// suits them. Memory from Filled may belong to another texture and needs the WhiteFill form of
// Put.
VertexTextured* Textured(int32_t type, int32_t n) {
    return static_cast<VertexTextured*>(
        VertexBuilder_Alloc(type, GR_WhiteTexture(), VERTEX_FORMAT_TEXTURED, n));
}

// A filled shape of n vertices in the textured format: it samples opaque white either from
// the white texture or from a white texel of the batch in hand's texture, where it joins
// that batch instead of ending it (the same pixels, one draw call fewer).
struct WhiteFill {
    VertexTextured* vertices = nullptr;
    float u = 0.0f, v = 0.0f;
};

// The white source is asked for before allocating, because the allocation must use the texture it
// names. Its u and v are meant for that texture alone.
WhiteFill Filled(int32_t type, int32_t n) {
    const WhiteFillSource source = VertexBuilder_WhiteFill(GR_WhiteTexture(), type);
    auto* v =
        static_cast<VertexTextured*>(VertexBuilder_Alloc(type, source.texture, VERTEX_FORMAT_TEXTURED, n));
    return {v, source.u, source.v};
}

void Put(VertexColoured* v, float x, float y, uint32_t colour) {
    *v = VertexColoured{x, y, Draw_State().depth, colour};
}

void Put(VertexTextured* v, float x, float y, uint32_t colour) {
    *v = VertexTextured{0.0f, 0.0f, colour, x, y, Draw_State().depth};
}

void Put(const WhiteFill& fill, int32_t i, float x, float y, uint32_t colour) {
    fill.vertices[i] = VertexTextured{fill.u, fill.v, colour, x, y, Draw_State().depth};
}

// A whole-number far edge moves on by 0.01 so the last row or column is covered.
float NudgeWhole(float v) {
    // 10 becomes 10.01, while 10.5 is returned unchanged.
    return v == std::floor(v) ? v + 0.01f : v;
}

}  // namespace

void GR_Draw_Point(float x, float y) {
    GR_Draw_Point_Colour(x, y, Draw_PackedColour());
}

// The colour comes without alpha and is packed here, so the packed draw colour can pass through it
// as well.
void GR_Draw_Point_Colour(float x, float y, uint32_t colour) {
    const DrawState& s = Draw_State();
    VertexColoured* v = Coloured(PRIMITIVE_POINT_LIST, 1);
    if (v == nullptr) return;
    Put(v, x + s.xOffset, y + s.yOffset, GR_Draw_WithAlpha(colour));
}

// Takes packed colours and coordinates without the draw offsets, which are added here; a caller
// that added them too would shift the line twice.
static void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    const DrawState& s = Draw_State();
    VertexColoured* v = Coloured(PRIMITIVE_LINE_LIST, 2);
    if (v == nullptr) return;
    Put(v, x1 + s.xOffset, y1 + s.yOffset, c1);
    Put(v + 1, x2 + s.xOffset, y2 + s.yOffset, c2);
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    Line(x1, y1, x2, y2, Draw_PackedColour(), Draw_PackedColour());
}

void GR_Draw_Line_Colour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    Line(x1, y1, x2, y2, GR_Draw_WithAlpha(colour1), GR_Draw_WithAlpha(colour2));
}

// A wide line runs through the centres of the pixels its ends name: half of the one-pixel
// offset, so that a line one pixel wide at y covers the band from y to y + 1 and lights row
// y. With the whole offset its edges fell on y + 0.5 and y + 1.5, both pixel centres, and the
// rasterizer's tie rule lit row y + 1. The hundredth more keeps every edge of a line at a whole
// or half coordinate off the pixel centres, so no tie rule decides which pixels it lights.
constexpr float kWideLineNudge = 0.01f;

// With offsets of 1, a line of width 1 from (0, 5) to (10, 5) is moved to y 5.51. Half the width
// on either side puts its edges at 5.01 and 6.01, so the centre of row 5 at 5.5 lies inside and
// that of row 6 at 6.5 does not.
static void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    const DrawState& s = Draw_State();
    const float ox = s.xOffset * 0.5f + kWideLineNudge, oy = s.yOffset * 0.5f + kWideLineNudge;
    const float X1 = x1 + ox, Y1 = y1 + oy, X2 = x2 + ox, Y2 = y2 + oy;
    const float length = std::hypot(X2 - X1, Y2 - Y1);
    // The negated test also rejects a NaN length, and it comes before the divisions by length.
    if (!(length > 0.0f)) return;
    const float h = width * 0.5f;
    // px and py are half the width along the segment's direction with the axes swapped; giving
    // them opposite signs at the corners makes the step perpendicular. A segment of (30, 40) with
    // width 10 has length 50, so px is 4 and py is 3, and the step (-4, 3) is at right angles to
    // it.
    const float px = (Y2 - Y1) * h / length, py = (X2 - X1) * h / length;
    // The quad's two triangles as a list, the ones a fan of its corners would make: a list
    // joins the batch in hand, where a fan is a draw call of its own.
    VertexColoured* v = Coloured(PRIMITIVE_TRIANGLE_LIST, 6);
    if (v == nullptr) return;
    Put(v, X1 - px, Y1 + py, c1);
    Put(v + 1, X2 - px, Y2 + py, c2);
    Put(v + 2, X2 + px, Y2 - py, c2);
    // The second triangle reuses corners 0 and 2, so both triangles meet exactly along the
    // diagonal.
    v[3] = v[0];
    v[4] = v[2];
    Put(v + 5, X1 + px, Y1 - py, c1);
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
    WideLine(x1, y1, x2, y2, width, Draw_PackedColour(), Draw_PackedColour());
}

void GR_Draw_Line_Width_Colour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                               uint32_t colour2) {
    WideLine(x1, y1, x2, y2, width, GR_Draw_WithAlpha(colour1), GR_Draw_WithAlpha(colour2));
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    // The alpha byte is stripped because the colour form packs the draw alpha itself.
    const uint32_t c = Draw_PackedColour() & 0xFFFFFFu;
    GR_Draw_Rectangle_Colour(x1, y1, x2, y2, c, c, c, c, outline);
}

void GR_Draw_Rectangle_Colour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                              uint32_t colour3, uint32_t colour4, bool outline) {
    const DrawState& s = Draw_State();
    // Only the second corner is offset.
    const float X2 = x2 + s.xOffset, Y2 = y2 + s.yOffset;
    // After sorting, the colours belong to positions, not to the corners as given: colour1 is top
    // left, colour2 top right, colour3 bottom right and colour4 bottom left, whichever corner came
    // first.
    const float left = std::min(x1, X2), top = std::min(y1, Y2);
    // The nudge follows the offset: x from 0 to 9 with an offset of 1 ends at 10, which becomes
    // 10.01.
    const float right = NudgeWhole(std::max(x1, X2)), bottom = NudgeWhole(std::max(y1, Y2));
    const uint32_t c[4] = {GR_Draw_WithAlpha(colour1), GR_Draw_WithAlpha(colour2), GR_Draw_WithAlpha(colour3),
                           GR_Draw_WithAlpha(colour4)};
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    if (!outline) {
        // The triangles of the closed fan of corners 0 1 2 3 0, as a list, so that a run of
        // rectangles is one draw call. The fan's third triangle (0 3 0) has no area and is left out.
        static constexpr int kCorner[6] = {0, 1, 2, 0, 2, 3};
        const WhiteFill fill = Filled(PRIMITIVE_TRIANGLE_LIST, 6);
        if (fill.vertices == nullptr) return;
        for (int i = 0; i < 6; ++i) Put(fill, i, xs[kCorner[i]], ys[kCorner[i]], c[kCorner[i]]);
        return;
    }
    VertexTextured* v = Textured(PRIMITIVE_LINE_STRIP, 5);
    if (v == nullptr) return;
    // The fifth vertex wraps round to corner 0 and closes the outline.
    for (int i = 0; i < 5; ++i) Put(v + i, xs[i % 4], ys[i % 4], c[i % 4]);
    // The strip leaves the corner pixels to chance; points make sure of them.
    VertexTextured* p = Textured(PRIMITIVE_POINT_LIST, 4);
    // If only the points cannot be allocated, the strip already written still stands.
    if (p == nullptr) return;
    for (int i = 0; i < 4; ++i) Put(p + i, xs[i], ys[i], c[i]);
}

// Sorts the corners and nudges the far edges before any offset is added, the reverse of the
// rectangle's order. GR_Emit_RoundRect does neither, so its direct callers must pass the edges as
// they want them.
static void RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                      uint32_t edge, bool outline) {
    const float right = NudgeWhole(std::max(x1, x2)), bottom = NudgeWhole(std::max(y1, y2));
    GR_Emit_RoundRect(std::min(x1, x2), std::min(y1, y2), right, bottom, rx, ry, centre, edge, outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline) {
    RoundRect(x1, y1, x2, y2, radiusX, radiusY, Draw_PackedColour(), Draw_PackedColour(), outline);
}

void GR_Draw_RoundRect_Colour(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                              uint32_t centre, uint32_t edge, bool outline) {
    RoundRect(x1, y1, x2, y2, radiusX, radiusY, GR_Draw_WithAlpha(centre), GR_Draw_WithAlpha(edge), outline);
}

void GR_Emit_RoundRect(float left, float top, float right, float bottom, float radiusX, float radiusY,
                       uint32_t centre, uint32_t edge, bool outline) {
    const DrawState& s = Draw_State();
    const float L = left + s.xOffset, R = right + s.xOffset, T = top + s.yOffset, B = bottom + s.yOffset;
    const float W = std::fabs(R - L), H = std::fabs(B - T);
    const float cx = (L + R) / 2.0f, cy = (T + B) / 2.0f;
    // A corner can be no larger than the shape. With a width of 20 and a radiusX of 50, ax is 20
    // and dx is 0, so the left and right arcs meet in the middle and no straight edge remains at
    // the top and bottom.
    const float ax = std::min(W, radiusX), ay = std::min(H, radiusY);
    const float dx = W / 2.0f - ax / 2.0f, dy = H / 2.0f - ay / 2.0f;
    const int32_t n = GR_Draw_Get_Circle_Precision();
    // One centre, n + 4 arc points because each of the four arcs includes both its ends, and one
    // closing point make n + 6. A precision of 24 gives 1 + 28 + 1 = 30 vertices, and the sum also
    // holds when n is not a multiple of 4.
    VertexTextured* v = Textured(outline ? PRIMITIVE_LINE_STRIP : PRIMITIVE_TRIANGLE_FAN, n + 6);
    if (v == nullptr) return;
    Put(v, cx, cy, centre);
    // Four arcs; the shared end entries join them with straight edges.
    const struct {
        int32_t from, to;
        float acx, acy;
    } arcs[4] = {{0, n / 4, cx + dx, cy + dy},
                 {n / 4, n / 2, cx - dx, cy + dy},
                 {n / 2, 3 * (n / 4), cx - dx, cy - dy},
                 {3 * (n / 4), n, cx + dx, cy - dy}};
    int32_t k = 1;
    // The arcs follow one another round the shape, each starting at the index where the last one
    // ended but about a different centre.
    for (const auto& arc : arcs) {
        for (int32_t i = arc.from; i <= arc.to; ++i)
            Put(v + k++, arc.acx + ax / 2.0f * GR_Circle_Cos(i), arc.acy + ay / 2.0f * GR_Circle_Sin(i),
                edge);
    }
    // The first edge point is repeated to close the shape. An outline has no use for the centre in
    // entry 0, so that becomes the same point; otherwise the strip would begin with a line from
    // the middle to the edge.
    v[k] = v[1];
    if (outline) v[0] = v[1];
}

// Expects packed colours and three points without offsets. The outline repeats the first point as
// a fourth vertex to close the strip, while the fill takes three vertices as a list.
static void Triangle(const float* x, const float* y, const uint32_t* c, bool outline) {
    const DrawState& s = Draw_State();
    if (outline) {
        VertexTextured* v = Textured(PRIMITIVE_LINE_STRIP, 4);
        if (v == nullptr) return;
        for (int32_t i = 0; i < 4; ++i) Put(v + i, x[i % 3] + s.xOffset, y[i % 3] + s.yOffset, c[i % 3]);
        return;
    }
    const WhiteFill fill = Filled(PRIMITIVE_TRIANGLE_LIST, 3);
    if (fill.vertices == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) Put(fill, i, x[i] + s.xOffset, y[i] + s.yOffset, c[i]);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    const uint32_t c[3] = {Draw_PackedColour(), Draw_PackedColour(), Draw_PackedColour()};
    Triangle(x, y, c, outline);
}

void GR_Draw_Triangle_Colour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                             uint32_t colour2, uint32_t colour3, bool outline) {
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    const uint32_t c[3] = {GR_Draw_WithAlpha(colour1), GR_Draw_WithAlpha(colour2),
                           GR_Draw_WithAlpha(colour3)};
    Triangle(x, y, c, outline);
}

// A circle is the ellipse inscribed in the square around it, so the offsets are left to the
// ellipse code.
void GR_Draw_Circle(float x, float y, float radius, bool outline) {
    GR_Draw_Ellipse(x - radius, y - radius, x + radius, y + radius, outline);
}

void GR_Draw_Circle_Colour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline) {
    GR_Draw_Ellipse_Colour(x - radius, y - radius, x + radius, y + radius, centre, edge, outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    GR_Emit_Ellipse(x1, y1, x2, y2, Draw_PackedColour(), Draw_PackedColour(), outline);
}

void GR_Draw_Ellipse_Colour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                            bool outline) {
    GR_Emit_Ellipse(x1, y1, x2, y2, GR_Draw_WithAlpha(centre), GR_Draw_WithAlpha(edge), outline);
}

void GR_Emit_Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const DrawState& s = Draw_State();
    const float X1 = x1 + s.xOffset, Y1 = y1 + s.yOffset, X2 = x2 + s.xOffset, Y2 = y2 + s.yOffset;
    const float cx = (X1 + X2) / 2.0f, cy = (Y1 + Y2) / 2.0f;
    // Absolute values let the two corners come in either order.
    const float rx = std::fabs(X1 - X2) / 2.0f, ry = std::fabs(Y1 - Y2) / 2.0f;
    const int32_t n = GR_Draw_Get_Circle_Precision();
    // Index n is asked for as well as 0, so the circle table must answer for it with the starting
    // point again, or the shape would not close.
    auto point = [&](VertexColoured* v, int32_t i) {
        Put(v, cx + rx * GR_Circle_Cos(i), cy + ry * GR_Circle_Sin(i), edge);
    };
    if (outline) {
        VertexColoured* v = Coloured(PRIMITIVE_LINE_STRIP, n + 1);
        if (v == nullptr) return;
        for (int32_t i = 0; i <= n; ++i) point(v + i, i);
        return;
    }
    // Each slice repeats the centre, so a precision of 24 takes 72 vertices. As with wide lines, a
    // list is used where a fan would give the same triangles.
    VertexColoured* v = Coloured(PRIMITIVE_TRIANGLE_LIST, 3 * n);
    if (v == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        Put(v + 3 * i, cx, cy, centre);
        point(v + 3 * i + 1, i);
        point(v + 3 * i + 2, i + 1);
    }
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const DrawState& s = Draw_State();
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::hypot(dx, dy);
    // Rejects a zero or NaN length before it becomes a divisor.
    if (!(length > 0.0f)) return;
    // The head is never longer than the arrow. From (0, 0) to (10, 0) with size 6 the tip is at
    // (10, 0) and the base runs from (4, 2) to (4, -2), so the base is two thirds as wide as the
    // head is long.
    const float head = std::min(length, size);
    const float ax = dx * head / length, ay = dy * head / length;
    const uint32_t c = Draw_PackedColour();
    // Line adds the offsets itself and gets the plain coordinates; the head's vertices below add
    // them on their own.
    Line(x1, y1, x2, y2, c, c);
    VertexTextured* v = Textured(PRIMITIVE_TRIANGLE_LIST, 3);
    if (v == nullptr) return;
    const float ox = s.xOffset, oy = s.yOffset;
    Put(v, x2 - ax - ay / 3.0f + ox, y2 - ay + ax / 3.0f + oy, c);
    Put(v + 1, x2 + ox, y2 + oy, c);
    Put(v + 2, x2 - ax + ay / 3.0f + ox, y2 - ay - ax / 3.0f + oy, c);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, double up) {
    // An exact comparison: 0.999 or 2 draws the button sunk.
    const bool raised = up == 1.0;
    const uint32_t light = raised ? 0xFFFFFFu : 0x808080u, dark = raised ? 0x808080u : 0xFFFFFFu;
    // The two triangles share the diagonal from top right to bottom left, which lights the top and
    // left sides apart from the bottom and right ones.
    GR_Draw_Triangle_Colour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    GR_Draw_Triangle_Colour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    const uint32_t c = Draw_PackedColour() & 0xFFFFFFu;
    // The face is drawn last and inset by 2 on each side, leaving just a rim of the triangles
    // visible as the bevel.
    GR_Draw_Rectangle_Colour(x1 + 2, y1 + 2, x2 - 2, y2 - 2, c, c, c, c, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, bool showBorder) {
    // The background covers the full bar and has to be drawn before the filled part, while x1 to
    // y2 still hold the full extent.
    if (showBack) {
        GR_Draw_Rectangle_Colour(x1, y1, x2, y2, backColour, backColour, backColour, backColour, false);
        if (showBorder) GR_Draw_Rectangle_Colour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // NaN is replaced first because clamp would pass it through.
    const float a = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 100.0f);
    // An empty bar ends here, showing at most its background and that background's border.
    if (a == 0.0f) return;
    // One edge moves and the opposite one stays fixed. With an amount of 25, a bar from x 0 to 200
    // ends at 50 in the default direction and begins at 150 in direction 1.
    switch (direction) {
        case 1:
            x1 = x2 - a / 100.0f * (x2 - x1);
            break;
        case 2:
            y2 = y1 + a / 100.0f * (y2 - y1);
            break;
        case 3:
            y1 = y2 - a / 100.0f * (y2 - y1);
            break;
        default:
            x2 = x1 + a / 100.0f * (x2 - x1);
            break;
    }
    // The amount is split at 50, each half with its own factor from 0 to 1. 25 merges minColour
    // and midColour at 0.5, 75 merges midColour and maxColour at 0.5, and exactly 50 belongs to
    // the lower half with factor 1.
    const uint32_t c = a > 50.0f ? Colour_Merge(midColour, maxColour, (a - 50.0f) / 50.0f)
                                 : Colour_Merge(minColour, midColour, a / 50.0f);
    GR_Draw_Rectangle_Colour(x1, y1, x2, y2, c, c, c, c, false);
    // The coordinates have been narrowed by now, so this border surrounds the filled part, not the
    // whole bar.
    if (showBorder) GR_Draw_Rectangle_Colour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_Clear(uint32_t colour) {
    // Vertices queued before the clear have to be drawn before it, or they would appear on top of
    // the cleared target.
    VertexBuilder_Flush();
    GR_D3D_Clear(colour, 1.0f, 7);
}

// The alpha byte replaces whatever the top byte of the colour held: colour 0x0000FF with an alpha
// byte of 128 becomes 0x800000FF. NaN counts as 0.
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) {
    const auto a = static_cast<uint32_t>(std::isnan(alpha) ? 0 : Colour_AlphaToByte(alpha));
    GR_Draw_Clear((colour & 0xFFFFFFu) | a << 24);
}
