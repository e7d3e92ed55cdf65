// Drawing a path: one line strip of the vertex builder, a vertex per 4 pixels of length,
// placed absolutely or from the given start, with the current depth, colour and alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "gpu_fake_support.h"
#include "graphics/draw_state.h"
#include "path/path.h"

namespace path_draw_test {

namespace {

// Checks what drawing a path leaves in a recording graphics device: how many batches, how many
// vertices, and each vertex's position, depth and colour. A test builds a two-point path along the
// x axis, draws it, and copies the recorded bytes back into coloured vertices to compare them. The
// device and the global draw state outlive a single test, so both are reset before and after each
// one.
class PathDrawTest : public ::testing::Test {
protected:
    FakeGpuScope gpu_;  // the draws reach a recording device
    void SetUp() override {
        gpu_.Clear();
        Draw_State() = DrawState{};
    }
    void TearDown() override {
        gpu_.Clear();
        Draw_State() = DrawState{};
    }
    // Only for a batch of the coloured format whose bytes hold at least count vertices. The bytes
    // are copied, not cast, so their alignment does not matter.
    static std::vector<VertexColoured> Vertices(const RecordedBatch& batch) {
        std::vector<VertexColoured> v(static_cast<size_t>(batch.count));
        std::memcpy(v.data(), batch.bytes.data(), v.size() * sizeof(VertexColoured));
        return v;
    }
};

// A closed line runs out and back, so its path length is twice the length given here.
CPath Line(float length, bool closed) {
    CPath p;
    p.SetClosed(closed);
    p.AddPoint(0, 0, 100);
    p.AddPoint(length, 0, 100);
    return p;
}

TEST_F(PathDrawTest, TheVertexCountIsALengthQuarterRoundedHalfToEven) {
    const struct {
        float length;
        bool closed;
        int32_t vertices;  // 0: nothing drawn
    } cases[] = {
        {2, false, 0},     // 0.5 rounds to 0
        {1, true, 0},      // closed, length 2: still nothing
        {6, false, 2},     // 1.5 -> 2
        {10, false, 2},    // 2.5 -> 2
        {14, false, 4},    // 3.5 -> 4
        {100, false, 25},  //
        {100, true, 51},   // length 200: 50, and one more to close
    };
    // 2.5 -> 2 together with 3.5 -> 4 is what tells half-to-even from plain half-up rounding,
    // which would give 3 and 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Batches pile up across draws; without this the second drawn case would find two.
        gpu_.Clear();
        Line(c.length, c.closed).Draw(0, 0, true);
        const auto& batches = gpu_.Batches();
        if (c.vertices == 0) {
            EXPECT_TRUE(batches.empty());
            continue;
        }
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].type, PRIMITIVE_LINE_STRIP);
        EXPECT_EQ(batches[0].texture, 0u) << "no texture";
        EXPECT_EQ(batches[0].format, VERTEX_FORMAT_COLOURED);
        EXPECT_EQ(batches[0].count, c.vertices);
    }
}

TEST_F(PathDrawTest, VerticesSampleThePathFromItsStart) {
    Draw_State().depth = -7.5f;
    GR_Draw_Set_Colour(0x112233);
    GR_Draw_Set_Alpha(0.5f);
    CPath p = Line(100, true);
    // Moves the start off the origin. The absolute strip must then begin at x = 5, while the
    // relative one must drop that offset and begin at 10, not 15.
    p.Shift(5, 5);
    p.Draw(0, 0, true);
    p.Draw(10, 20, false);  // relative: starts at (10, 20)
    const auto& batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 2u) << "strips never share a batch";
    const auto absolute = Vertices(batches[0]);
    const auto relative = Vertices(batches[1]);
    ASSERT_EQ(absolute.size(), 51u);
    // 51 vertices make 50 steps: j = 25 is the far end at x = 100, and j = 50 is back at x = 0.
    for (size_t j = 0; j < absolute.size(); ++j) {
        SCOPED_TRACE(j);
        // Along the path and back: fraction j / 50 of 200 pixels.
        const float along = 200.0f * static_cast<float>(j) / 50.0f;
        const float x = along <= 100.0f ? along : 200.0f - along;
        EXPECT_NEAR(absolute[j].x, 5.0f + x, 1e-3);
        EXPECT_EQ(absolute[j].y, 5.0f);
        EXPECT_EQ(absolute[j].z, -7.5f);
        EXPECT_EQ(absolute[j].colour, 0x7F112233u) << "alpha 127.5 truncated";
        EXPECT_NEAR(relative[j].x, 10.0f + x, 1e-3);
        EXPECT_EQ(relative[j].y, 20.0f);
    }
}

TEST_F(PathDrawTest, AHugeLengthDrawsABoundedNumberOfVertices) {
    // A quarter of 1e18 is 2.5e17, far beyond int32_t, so the count has to be bounded before it
    // can be an integer.
    Line(1e18f, false).Draw(0, 0, true);
    ASSERT_EQ(gpu_.Batches().size(), 1u);
    EXPECT_EQ(gpu_.Batches()[0].count, PATH_MAX_DRAW_VERTICES);
    gpu_.Clear();
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(std::numeric_limits<float>::infinity(), 0, 100);
    p.Draw(0, 0, true);
    EXPECT_TRUE(gpu_.Batches().empty()) << "an infinite length is no length to draw";
}

}  // namespace

}  // namespace path_draw_test
