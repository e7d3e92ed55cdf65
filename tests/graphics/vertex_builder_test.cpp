// The recording vertex builder: which allocations share a batch, and what it refuses.
#include <gtest/gtest.h>

#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"

namespace {

// The recorded batches and the draw state are global. Ending the frame empties the batches on both
// sides of a test, so counts start at zero, and the draw state goes back to its defaults because
// the colour test changes it.
class VertexBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { VertexBuilder_EndFrame(); }
    void TearDown() override {
        VertexBuilder_EndFrame();
        Draw_State() = DrawState{};
    }
};

// The rows build on each other: each allocation is compared with the batch left by the row before,
// and the expected number is the running total.
TEST_F(VertexBuilderTest, AllocationsJoinWhileTypeTextureAndFormatStayTheSame) {
    const struct {
        int32_t type, texture, format, count;
        size_t batches;  // recorded batches after the call
    } calls[] = {
        {PRIMITIVE_TRIANGLE_LIST, 3, VERTEX_FORMAT_TEXTURED, 6, 1},
        {PRIMITIVE_TRIANGLE_LIST, 3, VERTEX_FORMAT_TEXTURED, 3, 1},  // joins
        {PRIMITIVE_TRIANGLE_LIST, 4, VERTEX_FORMAT_TEXTURED, 3, 2},  // another texture
        {PRIMITIVE_TRIANGLE_LIST, 4, VERTEX_FORMAT_COLOURED, 3, 3},  // another format
        {PRIMITIVE_LINE_STRIP, 4, VERTEX_FORMAT_COLOURED, 2, 4},
        {PRIMITIVE_LINE_STRIP, 4, VERTEX_FORMAT_COLOURED, 2, 5},  // strips never join
        {PRIMITIVE_TRIANGLE_FAN, 4, VERTEX_FORMAT_COLOURED, 3, 6},
    };
    for (const auto& c : calls) {
        EXPECT_NE(VertexBuilder_Alloc(c.type, c.texture, c.format, c.count), nullptr);
        EXPECT_EQ(VertexBuilder_Batches().size(), c.batches);
    }
    const auto& b = VertexBuilder_Batches();
    // The first two rows joined: 6 + 3 vertices of 24 bytes each.
    EXPECT_EQ(b[0].count, 9);
    EXPECT_EQ(b[0].bytes.size(), 9u * 24u);
    // The first line strip alone, 2 vertices of 16 bytes; the identical second strip became batch
    // 4.
    EXPECT_EQ(b[3].count, 2);
    EXPECT_EQ(b[3].bytes.size(), 2u * 16u);
}

// A refused allocation returns null and must not leave an empty batch behind.
TEST_F(VertexBuilderTest, NoRoomForNothingOrForAnUnknownFormat) {
    EXPECT_EQ(VertexBuilder_Alloc(PRIMITIVE_LINE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 0),
              nullptr);
    EXPECT_EQ(VertexBuilder_Alloc(PRIMITIVE_LINE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, -4),
              nullptr);
    EXPECT_EQ(VertexBuilder_Alloc(PRIMITIVE_LINE_LIST, VERTEX_TEXTURE_NONE, 20, 4), nullptr);
    EXPECT_TRUE(VertexBuilder_Batches().empty());
}

TEST_F(VertexBuilderTest, ThePackedColourCarriesTheAlphaTruncatedAndClamped) {
    // Alpha is scaled by 255 and cut, not rounded: 0.999 gives 254.745 and so 0xFE. Values outside
    // 0 to 1 are clamped.
    const struct {
        float alpha;
        uint32_t top;
    } cases[] = {{1.0f, 0xFF}, {0.5f, 0x7F}, {0.0f, 0}, {2.0f, 0xFF}, {-1.0f, 0}, {0.999f, 0xFE}};
    Draw_State().colour = 0xFF123456;  // the top byte of the colour is not kept
    for (const auto& c : cases) {
        Draw_State().alpha = c.alpha;
        // With alpha 0.5 the result is 0x7F123456.
        EXPECT_EQ(Draw_PackedColour(), (c.top << 24) | 0x123456u) << c.alpha;
    }
}

}  // namespace
