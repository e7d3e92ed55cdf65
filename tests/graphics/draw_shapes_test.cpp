// The shapes as vertex lists on the recording device: counts, primitive types, positions
// with the one-pixel offsets, colours, and the user primitive's limits. (Fans reach the
// device as lists of their triangles.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "code/script_error.h"
#include "gpu_fake_support.h"
#include "graphics/draw_primitive.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics_api/colour.h"
#include "graphics_api/vertex_builder.h"

namespace draw_shapes_test {

namespace {

// Draws shapes through the public drawing calls and compares the vertices that reach a recording
// device with positions and colours worked out by hand. A typical test draws, takes the recorded
// batches from the fake device, and has their raw bytes copied into typed vertices for comparison.
// Colour, alpha and circle precision are global drawing state, so that state is reset, and the
// recording emptied, both before and after a test. Tests that loop over a table of cases also
// empty the recording in each round, since batch counts and indices are taken from its start.
class DrawShapesTest : public ::testing::Test {
protected:
    FakeGpuScope gpu_;
    void SetUp() override {
        gpu_.Clear();
        GR_ResetDrawColourState();
    }
    void TearDown() override {
        gpu_.Clear();
        GR_ResetDrawColourState();
    }
    // V must be the vertex type the batch was built with: the recorded format is compared with the
    // size of V. The copy takes the smaller of the two byte counts, so a short recording leaves
    // zeroed vertices at the end instead of reading past its bytes. The check is an EXPECT because
    // the fatal ASSERT form cannot be used in a function that returns a value.
    template <typename V>
    static std::vector<V> Vertices(const RecordedBatch& b) {
        EXPECT_EQ(static_cast<size_t>(b.format), sizeof(V));
        std::vector<V> v(static_cast<size_t>(b.count));
        std::memcpy(v.data(), b.bytes.data(), std::min(b.bytes.size(), v.size() * sizeof(V)));
        return v;
    }
};

TEST_F(DrawShapesTest, AFilledRectangleOffsetsOnlyItsSecondCornerAndNudgesWholeEdges) {
    // The second corner gains one pixel, then a right or bottom edge on a whole number gains 0.01.
    // So 10 becomes 11.01, while 10.5 becomes 11.5 and stays there. With the corners swapped, the
    // second one moves from 0 to 1 and is the left edge, and the untouched 10 becomes 10.01 as the
    // right edge.
    const struct {
        float x1, y1, x2, y2;
        float left, top, right, bottom;
    } cases[] = {
        {0, 0, 10, 10, 0, 0, 11.01f, 11.01f},
        {0, 0, 10.5f, 10.5f, 0, 0, 11.5f, 11.5f},
        {10, 10, 0, 0, 1, 1, 10.01f, 10.01f},  // swapped corners: the offset follows the second
        {5, 3, 5, 3, 5, 3, 6.01f, 4.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x1);
        gpu_.Clear();
        GR_Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, false);
        const auto batches = gpu_.Batches();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].type, PRIMITIVE_TRIANGLE_LIST);
        const auto v = Vertices<VertexTextured>(batches[0]);
        ASSERT_EQ(v.size(), 6u) << "two triangles; the fan's third has no area";
        // Sets drop the repeated corners, so what remains must be exactly two x and two y values
        // whatever the vertex order. The float comparison is exact, with no tolerance for
        // rounding.
        std::set<float> xs, ys;
        for (const auto& p : v) xs.insert(p.x), ys.insert(p.y);
        EXPECT_EQ(xs, (std::set<float>{c.left, c.right}));
        EXPECT_EQ(ys, (std::set<float>{c.top, c.bottom}));
        for (const auto& p : v) EXPECT_EQ(p.colour, 0xFF000000u);
    }
}

// Filled rectangles and wide lines are lists holding the triangles their corner fans make,
// so a run of them under one state is one draw call with the very triangles that separate
// fans drew.
TEST_F(DrawShapesTest, FilledRectanglesAndWideLinesJoinOneBatchAsTheirFansTriangles) {
    // Out of the way first: the shared white texture that the first untextured shape makes,
    // and the batch memory's growth (a batch that outgrows its memory is drawn early).
    for (int i = 0; i < 64; ++i) GR_Draw_Rectangle(0, 0, 1, 1, false);
    // The flush has to come before the clear. Rectangles still waiting in the builder could
    // otherwise join the ones drawn below, and the first batch would hold more than 12 vertices.
    VertexBuilder_Flush();
    gpu_.Clear();
    GR_Draw_Rectangle_Colour(0, 0, 9.5f, 4.5f, 1, 2, 3, 4, false);
    GR_Draw_Rectangle(20, 0, 30.5f, 4.5f, false);
    GR_Draw_Line_Width(0, 10, 10, 10, 2);
    GR_Draw_Line_Width(0, 20, 0, 30, 2);
    const auto b = gpu_.Batches();
    ASSERT_EQ(b.size(), 2u) << "the rectangles' batch, then the lines' (another format)";
    EXPECT_EQ(b[0].type, PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(b[1].type, PRIMITIVE_TRIANGLE_LIST);
    const auto rects = Vertices<VertexTextured>(b[0]);
    ASSERT_EQ(rects.size(), 12u);
    // Corners 0 1 2 3 clockwise from the top left (the far corner one pixel on); the fan
    // 0 1 2 3 0 gives these triangles, less its last one, which has no area.
    const int corner[6] = {0, 1, 2, 0, 2, 3};
    // The far edges end in a half, so they get the one-pixel offset without the nudge: 9.5 gives
    // 10.5, 30.5 gives 31.5 and 4.5 gives 5.5. Halves are exact in floating point, which lets the
    // loop compare with equality.
    const float xs[4] = {0, 10.5f, 10.5f, 0}, xs2[4] = {20, 31.5f, 31.5f, 20}, ys[4] = {0, 0, 5.5f, 5.5f};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rects[i].x, xs[corner[i]]);
        EXPECT_EQ(rects[i].y, ys[corner[i]]);
        // The corner colours were passed as 1, 2, 3, 4, so corner n must carry n + 1 under a full
        // alpha byte. This ties each colour to its position, which the positions alone would not
        // show.
        EXPECT_EQ(rects[i].colour, 0xFF000000u | static_cast<uint32_t>(corner[i] + 1));
        EXPECT_EQ(rects[6 + i].x, xs2[corner[i]]);
        EXPECT_EQ(rects[6 + i].y, ys[corner[i]]);
    }
    const auto lines = Vertices<VertexColoured>(b[1]);
    ASSERT_EQ(lines.size(), 12u);
    for (int line = 0; line < 2; ++line) {
        const VertexColoured* q = lines.data() + 6 * line;
        // Two triangles of the fan 0 1 2 3: (0 1 2) and (0 2 3).
        EXPECT_EQ(q[3].x, q[0].x);
        EXPECT_EQ(q[3].y, q[0].y);
        EXPECT_EQ(q[4].x, q[2].x);
        EXPECT_EQ(q[4].y, q[2].y);
        std::set<std::pair<float, float>> corners;
        // The second line runs straight down, so this also covers a quad widened in x instead of
        // y. A line without width would leave only two distinct points.
        for (int i = 0; i < 6; ++i) corners.insert({q[i].x, q[i].y});
        EXPECT_EQ(corners.size(), 4u) << "a quad, not a sliver";
    }
}

TEST_F(DrawShapesTest, AnOutlinedRectangleIsAFiveVertexStripAndFourCornerPoints) {
    // Half alpha is stored as 127, the truncated 127.5, hence the 0x7F top byte expected below.
    GR_Draw_Set_Alpha(0.5f);
    GR_Draw_Rectangle_Colour(0, 0, 10, 10, 1, 2, 3, 4, true);
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].type, PRIMITIVE_LINE_STRIP);
    EXPECT_EQ(batches[1].type, PRIMITIVE_POINT_LIST);
    const auto strip = Vertices<VertexTextured>(batches[0]);
    const auto points = Vertices<VertexTextured>(batches[1]);
    ASSERT_EQ(strip.size(), 5u);
    ASSERT_EQ(points.size(), 4u);
    const float xs[5] = {0, 11.01f, 11.01f, 0, 0}, ys[5] = {0, 0, 11.01f, 11.01f, 0};
    // The fifth vertex closes the outline, so it repeats the position and the colour of the first.
    const uint32_t colours[5] = {1, 2, 3, 4, 1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(strip[i].x, xs[i]) << i;
        EXPECT_EQ(strip[i].y, ys[i]) << i;
        EXPECT_EQ(strip[i].colour, 0x7F000000u | colours[i]) << i;
        // There are only four points against five strip vertices; the closing one has no point of
        // its own.
        if (i < 4) {
            EXPECT_EQ(points[i].x, xs[i]);
            EXPECT_EQ(points[i].colour, strip[i].colour);
        }
    }
}

TEST_F(DrawShapesTest, CircleAndEllipseVertexCountsFollowThePrecision) {
    // A filled circle of n segments is n triangles, so 24 gives 72 vertices; an outline is n + 1
    // strip vertices, so 24 gives 25. The precision is limited to 4 to 64 first: 3 is raised to 4
    // and gives 12, and 1000 drops to 64 and gives 65.
    const struct {
        int32_t precision;
        bool outline;
        int32_t type, count;
    } cases[] = {
        {24, false, PRIMITIVE_TRIANGLE_LIST, 72},
        {24, true, PRIMITIVE_LINE_STRIP, 25},
        {3, false, PRIMITIVE_TRIANGLE_LIST, 12},
        {1000, true, PRIMITIVE_LINE_STRIP, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        gpu_.Clear();
        GR_Draw_Set_Circle_Precision(c.precision);
        GR_Draw_Circle_Colour(20, 10, 5, 0x0000FF, 0x00FF00, c.outline);
        const auto batches = gpu_.Batches();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].type, c.type);
        const auto v = Vertices<VertexColoured>(batches[0]);
        ASSERT_EQ(static_cast<int32_t>(v.size()), c.count);
        for (size_t i = 0; i < v.size(); ++i) {
            // Each triangle of the filled list starts with the centre, so those are the indices
            // divisible by three. An outline has no centre vertex and shows only the second
            // colour.
            const bool centre = !c.outline && i % 3 == 0;
            // The centre (20, 10) moves by the one-pixel offset to (21, 11), while the radius
            // stays 5.
            const float distance = std::hypot(v[i].x - 21.0f, v[i].y - 11.0f);
            EXPECT_NEAR(distance, centre ? 0.0f : 5.0f, 1e-4f) << i;
            EXPECT_EQ(v[i].colour, centre ? 0xFF0000FFu : 0xFF00FF00u) << i;
        }
    }
}

TEST_F(DrawShapesTest, ARoundedRectangleIsThirtyVerticesWithArcsOfHalfTheCornerSize) {
    GR_Draw_RoundRect(0, 0, 40, 20, 10, 10, true);
    auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].type, PRIMITIVE_LINE_STRIP);
    const auto v = Vertices<VertexTextured>(batches[0]);
    ASSERT_EQ(v.size(), 30u);
    // Edges nudged, then offset: L 1, R 41.01, T 1, B 21.01; the first arc's centre lies a
    // corner radius (5) inside the bottom right.
    const float cx = (1.0f + 41.01f) / 2.0f, cy = (1.0f + 21.01f) / 2.0f;
    // Half the width less the radius is 15.005 and half the height less the radius is 5.005. From
    // the middle at (21.005, 11.005), the arc's first point is at x 21.005 + 15.005 + 5 = 41.01,
    // right on the right edge.
    const float dx = 40.01f / 2.0f - 5.0f, dy = 20.01f / 2.0f - 5.0f;
    EXPECT_NEAR(v[1].x, cx + dx + 5.0f, 1e-4f);
    EXPECT_NEAR(v[1].y, cy + dy, 1e-4f);
    EXPECT_EQ(v[0].x, v[1].x) << "outlined: the centre is replaced by the first arc point";
    EXPECT_EQ(v[29].x, v[1].x);
    EXPECT_EQ(v[29].y, v[1].y);
    // Vertices 0 and 29 are left out because they were compared with vertex 1 above. Taking the
    // nearest of the four centres keeps the check free of the order in which the arcs are made.
    for (size_t i = 1; i < 29; ++i) {
        // Every arc point lies 5 from one of the four arc centres.
        float best = 1e9f;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                best = std::min(best, std::hypot(v[i].x - (cx + sx * dx), v[i].y - (cy + sy * dy)));
        EXPECT_NEAR(best, 5.0f, 1e-3f) << i;
    }
    gpu_.Clear();
    GR_Draw_RoundRect(0, 0, 40, 20, 10, 10, false);
    batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].count, 28 * 3) << "a fan of 30 is 28 triangles";
    const auto filled = Vertices<VertexTextured>(batches[0]);
    EXPECT_NEAR(filled[0].x, cx, 1e-4f) << "filled: the fan starts at the centre";
}

TEST_F(DrawShapesTest, TrianglesLinesPointsAndArrows) {
    GR_Draw_Set_Colour(0x123456);
    GR_Draw_Triangle(0, 0, 10, 0, 0, 10, true);
    GR_Draw_Line(0, 0, 5, 5);
    GR_Draw_Point(3, 4);
    GR_Draw_Line_Width(0, 0, 10, 0, 4);
    GR_Draw_Line_Width(3, 3, 3, 3, 4);  // zero length: nothing
    GR_Draw_Arrow(2, 2, 2, 2, 5);       // zero length: nothing
    GR_Draw_Arrow(0, 0, 30, 0, 6);
    const auto b = gpu_.Batches();
    // Five of the seven calls draw something, and the arrow makes two batches, its shaft and its
    // head. A zero-length shape that did emit vertices would disturb this count or the vertex
    // counts below.
    ASSERT_EQ(b.size(), 6u);
    const auto tri = Vertices<VertexTextured>(b[0]);
    ASSERT_EQ(tri.size(), 4u);
    EXPECT_EQ(tri[3].x, tri[0].x);
    EXPECT_EQ(tri[1].x, 11.0f);
    EXPECT_EQ(b[1].type, PRIMITIVE_LINE_LIST);
    EXPECT_EQ(Vertices<VertexColoured>(b[1])[1].x, 6.0f);
    EXPECT_EQ(b[2].type, PRIMITIVE_POINT_LIST);
    EXPECT_EQ(Vertices<VertexColoured>(b[2])[0].y, 5.0f);
    const auto wide = Vertices<VertexColoured>(b[3]);
    ASSERT_EQ(wide.size(), 6u);
    std::set<float> ys;
    for (const auto& p : wide) ys.insert(p.y);
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_NEAR(*ys.begin(), -1.49f, 1e-5f) << "2 either side of the pixel centre at y 0.5, nudged";
    EXPECT_NEAR(*ys.rbegin(), 2.51f, 1e-5f);
    EXPECT_EQ(b[4].type, PRIMITIVE_LINE_LIST);  // the arrow's shaft
    // The end of the arrow at (30, 0) is offset to (31, 1). The back of the head is 6 behind it,
    // at x 25, and its two corners are 2 either side of y 1, at 3 and -1.
    const auto head = Vertices<VertexTextured>(b[5]);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_FLOAT_EQ(head[0].x, 25.0f);
    EXPECT_FLOAT_EQ(head[0].y, 3.0f) << "6 long and 4 wide";
    EXPECT_FLOAT_EQ(head[2].y, -1.0f);
    for (const auto& p : head) EXPECT_EQ(p.colour, 0xFF123456u);
}

TEST_F(DrawShapesTest, HealthBarColoursAndExtents) {
    const uint32_t back = 0x101010, low = 0x0000FF, mid = 0x00FFFF, high = 0x00FF00;
    // The amount is a percentage of the 20 pixel width, held to 100 at most: 150 fills up to 20,
    // 50 up to 10 and 25 up to 5, each then plus 1.01. At 25 the colour is half-way from low to
    // mid, and at 50 it is mid itself. An amount of 0 leaves the background alone.
    const struct {
        float amount;
        size_t rectangles;  // the background, then the bar
        uint32_t bar;
        float right;
    } cases[] = {
        {0, 1, 0, 0},
        {150, 2, high, 21.01f},
        {50, 2, mid, 11.01f},
        {25, 2, Colour_Merge(low, mid, 0.5f), 6.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        gpu_.Clear();
        GR_Draw_Healthbar(0, 0, 20, 5, c.amount, back, low, mid, high, 0, true, false);
        std::vector<VertexTextured> v;
        // The vertices of all batches are strung together, so the test holds whether the
        // background and the bar share a batch or not.
        for (const auto& batch : gpu_.Batches()) {
            const auto part = Vertices<VertexTextured>(batch);
            v.insert(v.end(), part.begin(), part.end());
        }
        ASSERT_EQ(v.size(), 6u * c.rectangles);
        EXPECT_EQ(v[0].colour, 0xFF000000u | back);
        if (c.rectangles == 1) continue;
        float right = 0;
        for (size_t i = 6; i < 12; ++i) {
            EXPECT_EQ(v[i].colour, 0xFF000000u | c.bar);
            right = std::max(right, v[i].x);
        }
        EXPECT_FLOAT_EQ(right, c.right);
    }
}

TEST_F(DrawShapesTest, AUserPrimitiveSubmitsOnlyWholePrimitivesAndAtMost1001Vertices) {
    // Too few vertices for one shape submit nothing, as with one for a line or two for a fan, and
    // neither does type 7. Above that minimum the count is not rounded down: three vertices in a
    // line list go out as three.
    const struct {
        int32_t type, added, submitted;
    } cases[] = {
        {PRIMITIVE_LINE_LIST, 3, 3},    {PRIMITIVE_LINE_LIST, 1, 0},           {7, 6, 0},
        {PRIMITIVE_TRIANGLE_FAN, 2, 0}, {PRIMITIVE_TRIANGLE_LIST, 1500, 1001}, {PRIMITIVE_POINT_LIST, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        gpu_.Clear();
        GR_Primitive_Begin(c.type, -1);
        for (int32_t i = 0; i < c.added; ++i)
            GR_Primitive_Vertex_Colour(static_cast<float>(i), 2.0f, 0x00FF00, 0.5f);
        // The count is read before the end call and stops at the limit, even though the loop goes
        // on adding vertices past it.
        EXPECT_EQ(GR_Primitive_Count(), std::min(c.added, PRIMITIVE_MAX_VERTICES));
        GR_Primitive_End();
        const auto b = gpu_.Batches();
        int32_t total = 0;
        for (const auto& batch : b) total += batch.count;
        EXPECT_EQ(total, c.submitted);
        if (total > 0) {
            const auto v = Vertices<VertexTextured>(b[0]);
            EXPECT_EQ(v[0].colour, 0x7F00FF00u);
            EXPECT_EQ(v[0].x, 0.0f) << "no offset";
        }
    }
}

TEST_F(DrawShapesTest, AUserPrimitiveRefusesATextureItDoesNotKnow) {
    EXPECT_THROW(GR_Primitive_Begin(PRIMITIVE_TRIANGLE_LIST, 12345), QBQVLException);
    // A refused begin must leave no vertices counted.
    EXPECT_EQ(GR_Primitive_Count(), 0);
}

}  // namespace

}  // namespace draw_shapes_test
