// Vector sprites drawn on the real GL device and read back: placement by origin, scale and
// position with the colour transforms, clipping entries through the stencil buffer, a
// linear gradient, and tiling along one axis.
#include <cstring>
#include <string>
#include <vector>

#include "datafile/vector_writer.h"
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace vector_draw_gl_test {

namespace {

using datafile::VectorDataDef;
using datafile::VectorPlacementDef;

// Pixels are packed with red in the lowest byte, then green, blue and alpha, so 0xFF0000FF is
// opaque red and channel 0 is red.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

// A w x h rectangle shape item (pixels) filled with colour.
datafile::VectorItemDef Rectangle(float w, float h, uint32_t colour) {
    // Starting from the writer's own square keeps a valid item with its fill and triangles; only
    // the four corners are replaced. Coordinates are twentieths of a pixel, so w = 8 gives 160.
    datafile::VectorItemDef item = datafile::Vector_Square(1, colour).items[0];
    auto& v = item.subshapes[0].meshes[0].fillVertices;
    v = {0, 0, w * 20, 0, w * 20, h * 20, 0, h * 20};
    return item;
}

// The colour channels of two pixels within tolerance (the blended alpha is not compared).
bool NearRgb(uint32_t a, uint32_t b, int tolerance) {
    // Both alphas are forced to 0xFF, so only a colour difference can make the comparison fail.
    return Near(a | 0xFF000000u, b | 0xFF000000u, tolerance);
}
// A channel of a pixel fully lit by a shape drawn at full strength.
bool Lit(uint32_t pixel, int channel) {
    return Channel(pixel, channel) > 240;
}

// Elements 2 and 5 of the matrix are the translation, again in twentieths: y = 4 is stored as 80.
// A clipDepth of 0 makes an ordinary entry; a higher one makes the entry a mask for the depths
// above its own, up to and including clipDepth.
VectorPlacementDef Place(int32_t item, int32_t depth, float x, float y, int32_t clipDepth = 0) {
    VectorPlacementDef p;
    p.item = item;
    p.depth = depth;
    p.clipDepth = clipDepth;
    p.matrix[2] = x * 20;
    p.matrix[5] = y * 20;
    return p;
}

class VectorDrawGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
        GR_D3D_Clear(kBlack, 1.0f, 7);
    }
    void TearDown() override {
        // Queued vertices are flushed while the sprite and its textures still exist, and the base
        // class is torn down last.
        VertexBuilder_Flush();
        sprite_.reset();
        Texture_FreeAll();
        GLDeviceTest::TearDown();
    }
    // The reference returned belongs to sprite_ and dies at the next Make or at TearDown, so a
    // loop must fetch a new one for each case. ox and oy are the origin in unscaled pixels.
    CSprite& Make(const VectorDataDef& art, int32_t ox = 0, int32_t oy = 0) {
        sprite_ = std::make_unique<CSprite>();
        const std::vector<uint8_t> bytes = datafile::Vector_Encode(art);
        std::string error;
        EXPECT_TRUE(sprite_->LoadVectorData(bytes.data(), bytes.size(), ox, oy, &error)) << error;
        sprite_->kind = SPRITE_KIND_VECTOR;
        return *sprite_;
    }
    std::unique_ptr<CSprite> sprite_;
};

TEST_F(VectorDrawGLTest, OriginScaleAndColourTransformsPlaceAndTintTheShape) {
    // Multipliers count in 256ths and additions are applied on top: 255 x 128 / 256 is 127, which
    // blending brings to about 126 (0x7E). A green draw colour multiplies the red shape down to
    // nothing, hence black.
    const struct {
        const char* name;
        int32_t multiply[4], add[4];
        uint32_t colour;
        float alpha;
        uint32_t expected;
    } cases[] = {
        // A full fill through white: each channel x 255 / 256 (254), then blended at 254.
        {"plain", {256, 256, 256, 256}, {0, 0, 0, 0}, 0xFFFFFF, 1.0f, 0xFF0000FDu},
        {"blue added", {256, 256, 256, 256}, {0, 0, 255, 0}, 0xFFFFFF, 1.0f, 0xFFFE00FDu},
        {"red halved", {128, 256, 256, 256}, {0, 0, 0, 0}, 0xFFFFFF, 1.0f, 0xFF00007Eu},
        {"half alpha", {256, 256, 256, 256}, {0, 0, 0, 0}, 0xFFFFFF, 0.5f, 0xFF00007Du},
        {"green draw colour", {256, 256, 256, 256}, {0, 0, 0, 0}, 0x00FF00, 1.0f, kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh clear, the half alpha case would blend over the square left by the case
        // before it.
        GR_D3D_Clear(kBlack, 1.0f, 7);
        VectorDataDef art = datafile::Vector_Square(8, kRed);
        std::memcpy(art.frames[0].items[0].multiply, c.multiply, sizeof c.multiply);
        std::memcpy(art.frames[0].items[0].add, c.add, sizeof c.add);
        const CSprite& s = Make(art, 4, 4);
        // The origin is scaled too: the left edge is 20 - 4 x 2 = 12, and 8 x 2 = 16 pixels from
        // there end at 27.
        s.Draw(0, 20, 20, 2, 2, 0, c.colour, c.alpha);  // origin at (20, 20): covers 12..27
        const auto p = Read();
        for (auto [x, y] : {std::pair{12, 12}, {27, 27}, {20, 13}})
            EXPECT_TRUE(NearRgb(At(p, x, y), c.expected, 2))
                << x << "," << y << ": " << std::hex << At(p, x, y);
        for (auto [x, y] : {std::pair{11, 12}, {28, 27}, {20, 10}})
            EXPECT_TRUE(NearRgb(At(p, x, y), kBlack, 0)) << x << "," << y;
    }
}

TEST_F(VectorDrawGLTest, AClipEntryOfDepthFiveLimitsDepthsThreeToFive) {
    VectorDataDef art;
    art.items = {Rectangle(8, 8, kRed), Rectangle(32, 2, kRed), Rectangle(32, 2, kGreen),
                 Rectangle(32, 2, kBlue)};
    // 32 x 20 = 640 twentieths, wide enough for the 32-pixel strips.
    art.bounds[1] = art.bounds[3] = 32 * 20;
    datafile::VectorFrameDef frame;
    // Drawn at (10, 10), the mask covers pixels 10..17 both ways. The strips fill rows 11-12,
    // 14-15 and 16-17, so x = 12 samples inside the mask and x = 24 outside it.
    frame.items = {Place(0, 2, 0, 0, 5), Place(1, 3, 0, 1), Place(2, 5, 0, 4), Place(3, 6, 0, 6)};
    art.frames = {frame};
    const CSprite& s = Make(art);
    s.DrawSimple(0, 10, 10);
    const auto p = Read();
    EXPECT_TRUE(Lit(At(p, 12, 11), 0)) << "depth 3 inside the mask";
    EXPECT_EQ(At(p, 24, 11), kBlack) << "depth 3 outside the mask";
    EXPECT_TRUE(Lit(At(p, 12, 14), 1)) << "depth 5 inside the mask";
    EXPECT_EQ(At(p, 24, 14), kBlack) << "depth 5 outside the mask";
    EXPECT_TRUE(Lit(At(p, 12, 16), 2)) << "depth 6 draws unclipped";
    EXPECT_TRUE(Lit(At(p, 24, 16), 2));
    // Row 13 lies inside the mask but between the strips, so red here could only come from the
    // mask shape.
    EXPECT_EQ(At(p, 12, 13), kBlack) << "the mask itself writes no colour";
    // The stencil and colour-write states are restored.
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_stencilenable), 0);
    // 15 is the four channel bits together: red, green, blue and alpha all writable.
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_colorwriteenable), 15);
}

TEST_F(VectorDrawGLTest, ALinearGradientRunsAcrossItsSquare) {
    VectorDataDef art = datafile::Vector_Square(32, 0);
    datafile::VectorFillDef gradient;
    gradient.type = 2;
    gradient.gradientKind = 0;
    gradient.stops = {{0, kRed}, {255, kBlue}};
    // Shape twentieths 0..640 onto the gradient square -16,384..16,384.
    const float m[6] = {32768.0f / 640.0f, 0, -16384, 0, 1, 0};
    // Checking the ends: x = 0 gives -16,384 and x = 640 gives 640 x 51.2 - 16,384 = 16,384, so
    // the stops fall on the square's left and right edges.
    std::memcpy(gradient.matrix, m, sizeof m);
    art.items[0].subshapes[0].fills = {gradient};
    const CSprite& s = Make(art);
    s.DrawSimple(0, 0, 0);
    const auto p = Read();
    // Samples are taken at pixel centres: x = 1 is 1.5 / 32, about 5% along, leaving red near 243.
    // x = 16 is just past the middle, about 123 red and 131 blue, which the tolerance of 12 allows
    // for.
    const uint32_t left = At(p, 1, 10), right = At(p, 30, 10), middle = At(p, 16, 10);
    EXPECT_GT(Channel(left, 0), 230);
    EXPECT_LT(Channel(left, 2), 25);
    EXPECT_LT(Channel(right, 0), 25);
    EXPECT_GT(Channel(right, 2), 230);
    EXPECT_NEAR(Channel(middle, 0), 127, 12);
    EXPECT_NEAR(Channel(middle, 2), 127, 12);
    EXPECT_EQ(At(p, 33, 10), kBlack);
}

TEST_F(VectorDrawGLTest, TiledOnlyHorizontallyDrawsOneRowAtY) {
    const CSprite& s = Make(datafile::Vector_Square(8, kGreen));
    // The start x = 3 is not a multiple of the 8-pixel tile, so pixels 0..2 are lit only if tiling
    // also runs left of the start. Vertically there is a single row, 20..27.
    s.DrawTiled(0, 3, 20, 1, 1, true, false, 0xFFFFFF, 1.0f);
    const auto p = Read();
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_TRUE(Lit(At(p, x, 20), 1)) << x;
        EXPECT_TRUE(Lit(At(p, x, 27), 1)) << x;
        EXPECT_EQ(At(p, x, 19), kBlack) << x;
        EXPECT_EQ(At(p, x, 28), kBlack) << x;
    }
}

}  // namespace

}  // namespace vector_draw_gl_test
