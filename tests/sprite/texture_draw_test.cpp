// Textured quads as the batch receives them (recording device): corners, texture
// coordinates, colours, alpha bytes, the rotation threshold, crops and tiling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gpu_fake_support.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_colours.h"
#include "graphics_api/view.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace texture_draw_test {

namespace {

class TextureDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint32_t> px(16 * 8, 0xFFFFFFFFu);
        page_ = Texture_CreateFromPixels(16, 8, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
        // A 10 x 6 frame whose stored 4 x 3 crop sits at (2, 1) on the frame and at (8, 4) on
        // the page.
        entry_ = TexturePageEntry{8, 4, 4, 3, 2, 1, 4, 3, 10, 6, static_cast<int16_t>(page_)};
        scope_.Clear();
    }
    void TearDown() override {
        GR_SetCornerIds(false);
        Texture_FreeAll();
    }
    // Every textured vertex drawn since the last call.
    std::vector<VertexTextured> Drawn() {
        std::vector<VertexTextured> out;
        for (const RecordedBatch& b : scope_.Batches()) {
            EXPECT_EQ(b.format, VERTEX_FORMAT_TEXTURED);
            const size_t n = b.bytes.size() / sizeof(VertexTextured);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, b.bytes.data(), n * sizeof(VertexTextured));
        }
        scope_.Clear();
        return out;
    }

    FakeGpuScope scope_;
    int32_t page_ = -1;
    TexturePageEntry entry_{};
};

MATCHER_P2(At, x, y, "") {
    return std::fabs(arg.x - x) < 1e-4f && std::fabs(arg.y - y) < 1e-4f;
}
MATCHER_P2(UV, u, v, "") {
    return std::fabs(arg.u - u) < 1e-6f && std::fabs(arg.v - v) < 1e-6f;
}

TEST_F(TextureDrawTest, AlphaIsTruncatedInTheIdFormsAndRoundedInTheGeneralEntryForm) {
    struct Case {
        float alpha;
        uint32_t truncated, rounded;
    } cases[] = {{0.5f, 127, 128}, {1.5f, 255, 255}, {-0.2f, 0, 0}, {1.0f, 255, 255}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        ASSERT_TRUE(Texture_Draw(page_, 0, 0, 0, 0, 1, 1, 0, 0x123456, c.alpha));
        ASSERT_TRUE(Texture_DrawPart(page_, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0x123456, c.alpha));
        ASSERT_TRUE(TPE_DrawGeneral(&entry_, 2, 1, 4, 3, 0, 0, 1, 1, 0, 0x123456, 0x123456, 0x123456,
                                    0x123456, c.alpha));
        const std::vector<VertexTextured> v = Drawn();
        ASSERT_EQ(v.size(), 18u);
        EXPECT_EQ(v[0].colour, c.truncated << 24 | 0x123456u);
        EXPECT_EQ(v[6].colour, c.truncated << 24 | 0x123456u);
        EXPECT_EQ(v[12].colour, c.rounded << 24 | 0x123456u);
    }
}

TEST_F(TextureDrawTest, SmallAnglesAreDrawnUnturnedBelowEachFormsThreshold) {
    // 0.0005 rad: under Texture_Draw's threshold, over Texture_DrawGeneral's.
    ASSERT_TRUE(Texture_Draw(page_, 0, 0, 10, 10, 1, 1, 0.0005f, 0xFFFFFF, 1));
    ASSERT_TRUE(Texture_DrawGeneral(page_, 0, 0, 16, 8, 10, 10, 1, 1, 0.0005f, 0, 0, 0, 0, 1));
    ASSERT_TRUE(Texture_Draw(page_, 0, 0, 10, 10, 1, 1, 0.5f, 0xFFFFFF, 1));
    const std::vector<VertexTextured> v = Drawn();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_THAT(v[1], At(26.0f, 10.0f)) << "top-right unturned";
    EXPECT_THAT(v[2], At(26.0f, 18.0f));
    EXPECT_FLOAT_EQ(v[7].x, 10 + 16 * std::cos(0.0005f));
    EXPECT_FLOAT_EQ(v[7].y, 10 - 16 * std::sin(0.0005f)) << "turned, however slightly";
    // Half a radian: the top-right corner turns up (counter-clockwise on screen).
    EXPECT_THAT(v[13], At(10 + 16 * std::cos(0.5f), 10 - 16 * std::sin(0.5f)));
    EXPECT_THAT(v[14], At(10 + 16 * std::cos(0.5f) + 8 * std::sin(0.5f),
                          10 - 16 * std::sin(0.5f) + 8 * std::cos(0.5f)));
}

TEST_F(TextureDrawTest, AnEntryIsDrawnAtItsPlaceInItsFrameInCornerOrder) {
    ASSERT_TRUE(TPE_Draw(&entry_, 5, 3, 100, 50, 2, 1, 0, 0xFFFFFF, 1));
    const std::vector<VertexTextured> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    // Origin (5, 3) at (100, 50): the crop's corner (2, 1) lands at 100 + (2 - 5) x 2, 50 - 2.
    EXPECT_THAT(v[0], At(94, 48));
    EXPECT_THAT(v[1], At(102, 48));
    EXPECT_THAT(v[2], At(102, 51));
    EXPECT_THAT(v[3], At(102, 51));
    EXPECT_THAT(v[4], At(94, 51));
    EXPECT_THAT(v[5], At(94, 48));
    EXPECT_THAT(v[0], UV(8 / 16.0f, 4 / 8.0f));
    EXPECT_THAT(v[2], UV(12 / 16.0f, 7 / 8.0f));

    // A target width of 0 is drawn one pixel wide, and the entry keeps the 1.
    entry_.targetWidth = 0;
    ASSERT_TRUE(TPE_Draw(&entry_, 0, 0, 0, 0, 3, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(entry_.targetWidth, 1);
    const std::vector<VertexTextured> w = Drawn();
    EXPECT_FLOAT_EQ(w[1].x - w[0].x, 3.0f);
}

TEST_F(TextureDrawTest, PartsOfAFrameAreClippedToTheStoredCrop) {
    // Frame rectangle (0, 0, 5, 3): the crop starts at (2, 1), so 3 x 2 of it is stored
    // and the drawing point moves by the cut (scaled).
    ASSERT_TRUE(TPE_DrawPart(&entry_, 0, 0, 5, 3, 20, 20, 2, 2, 0, 0xFFFFFF, 1));
    std::vector<VertexTextured> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_THAT(v[0], At(24, 22));
    EXPECT_THAT(v[2], At(30, 26));
    EXPECT_THAT(v[0], UV(8 / 16.0f, 4 / 8.0f));
    EXPECT_THAT(v[2], UV(11 / 16.0f, 6 / 8.0f));

    // Wholly in the cropped-away border: nothing drawn, still true; the general form
    // writes an empty quad.
    EXPECT_TRUE(TPE_DrawPart(&entry_, 0, 0, 2, 6, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(TPE_DrawGeneral(&entry_, 0, 0, 2, 6, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1));
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[1].x, v[0].x) << "no width left";

    // A crop half the size of its target samples the page at half the rate.
    entry_.sourceWidth = 2;
    ASSERT_TRUE(TPE_DrawPart(&entry_, 4, 1, 2, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_THAT(v[0], UV(9 / 16.0f, 4 / 8.0f));
    EXPECT_THAT(v[2], UV(10 / 16.0f, 5 / 8.0f));
}

TEST_F(TextureDrawTest, CornerIdsAreCodedOnlyByTheGeneralEntryForm) {
    GR_SetCornerIds(true);
    ASSERT_TRUE(
        TPE_DrawGeneral(&entry_, 2, 1, 4, 3, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    ASSERT_TRUE(
        Texture_DrawGeneral(page_, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0x0F0F0F, 0x0F0F0F, 0x0F0F0F, 0x0F0F0F, 1));
    const std::vector<VertexTextured> v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    // Top-left, top-right, bottom-right, bottom-left carry 0, 1, 2, 3 in bit 0 of red and blue.
    EXPECT_EQ(v[0].colour, 0xFFFEFFFEu);
    EXPECT_EQ(v[1].colour, 0xFFFEFFFFu);
    EXPECT_EQ(v[2].colour, 0xFFFFFFFEu);
    EXPECT_EQ(v[4].colour, 0xFFFFFFFFu);
    for (int i = 6; i < 12; ++i) EXPECT_EQ(v[i].colour, 0xFF0F0F0Fu) << i;
}

TEST_F(TextureDrawTest, WholeTexturesAreRepairedAndUnloadedOnesDrawNothing) {
    const int32_t empty = Texture_CreateFromPage(nullptr, 0, false);
    TextureEntry* e = Texture_GetRecord(empty);
    e->width = 0;
    EXPECT_FALSE(Texture_Draw(empty, 0, 0, 0, 0, 1, 1, 0, 0, 1)) << "no device texture, no fallback";
    EXPECT_TRUE(Drawn().empty());

    const std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    const int32_t zero = Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(px.data()), 16);
    Texture_GetRecord(zero)->width = 0;
    ASSERT_TRUE(Texture_Draw(zero, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(Texture_GetRecord(zero)->width, 8);
    EXPECT_EQ(Texture_GetRecord(zero)->texelHeight, 0.125f);
    const std::vector<VertexTextured> v = Drawn();
    EXPECT_THAT(v[2], At(8, 8));
    EXPECT_THAT(v[2], UV(1, 1));
}

TEST_F(TextureDrawTest, TilingCoversTheRegionOrTheView) {
    // The entry's 10-pixel frame at scale 3.2 steps 32 pixels; a 100-wide view tiled
    // horizontally only needs trunc((100 + 31) / 32 + 2) = 6 columns, one step left of it.
    GR_Set_View_Rect(0, 0, 100, 40, 0);
    ASSERT_TRUE(TPE_DrawTiled(&entry_, 0, 0, 7, 5, 3.2f, 1, true, false, 0xFFFFFF, 1));
    std::vector<VertexTextured> v = Drawn();
    ASSERT_EQ(v.size(), 36u);
    // Cells start at fmod(7, 32) - 32 = -25; the quad's top-left is the crop's (2, 1) scaled.
    EXPECT_THAT(v[1], At(-25 + 2 * 3.2f, 5 + 1));
    EXPECT_THAT(v[6 * 5 + 1], At(-25 + 5 * 32 + 2 * 3.2f, 6));
    EXPECT_THAT(v[0], UV(8 / 16.0f, 7 / 8.0f)) << "bottom-left first";

    EXPECT_FALSE(TPE_DrawTiled(&entry_, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 1));

    // The whole texture (16 x 8) over a 40 x 10 region from x = 3: columns -13, 3, 19, 35
    // cover it, one row.
    ASSERT_TRUE(Texture_DrawTiled(page_, 0, 0, 3, 0, 1, 1, true, false, 0, 0, 40, 10, 0x0000FF, 0.5f));
    v = Drawn();
    ASSERT_EQ(v.size(), 4u * 6u) << "each fan arrives as two triangles";
    EXPECT_THAT(v[0], At(-13, 0));
    EXPECT_THAT(v[18], At(35, 0));
    EXPECT_EQ(v[0].colour, 0x800000FFu) << "rounded alpha, colour as given";
    EXPECT_FALSE(Texture_DrawTiled(page_, 0, 0, 0, 0, -1, 1, true, true, 0, 0, 40, 10, 0, 1));
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace

}  // namespace texture_draw_test
