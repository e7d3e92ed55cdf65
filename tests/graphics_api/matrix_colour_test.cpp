// Matrix functions, the view rectangle and frustum caching, colour conversions and the
// light table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "gpu_fake_support.h"
#include "graphics_api/colour.h"
#include "graphics_api/matrix.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/view.h"

namespace matrix_colour_test {

namespace {

TEST(MatrixTest, ProductsInverseAndDegenerateBuilders) {
    float a[16], b[16], product[16], aliased[16];
    Matrix_BuildRotationZ(a, 30.0f);
    // Elements 12 and 13 hold the translation, so the last group of four moves a point. Adding one
    // makes the products below cover a turn and a shift together.
    a[12] = 3.0f, a[13] = -2.0f;
    Matrix_BuildOrtho(b, 640.0f, -480.0f, 1.0f, 32000.0f);
    Matrix_Multiply(product, a, b);
    std::memcpy(aliased, a, sizeof a);
    // Output and left operand are the same array here, so the aliased variant must not read
    // elements it has already overwritten. The check is bytewise, which also rules out a different
    // order of rounding.
    Matrix_Multiply_Aliased(aliased, aliased, b);
    EXPECT_EQ(std::memcmp(product, aliased, sizeof product), 0) << "in place gives the same product";

    float inverse[16], round[16];
    std::memcpy(inverse, a, sizeof a);
    ASSERT_TRUE(Matrix_Invert(inverse));
    Matrix_Multiply(round, a, inverse);
    // In a 4x4 array the indices divisible by 5 (0, 5, 10, 15) are the diagonal, so this compares
    // the product with the identity.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(round[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;

    // The second row is twice the first, so the determinant is 0 and no inverse exists. The copy
    // is taken before the call because Matrix_Invert works in place and has to leave its input
    // alone on failure.
    float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}, copy[16];
    std::memcpy(copy, singular, sizeof copy);
    EXPECT_FALSE(Matrix_Invert(singular));
    EXPECT_EQ(std::memcmp(copy, singular, sizeof copy), 0) << "left unchanged";

    float identity[16], built[16];
    Matrix_Identity(identity);
    // A zero extent here, and equal near and far distances (3 and 3) below, would divide by zero.
    // Both builders answer with the identity instead.
    Matrix_BuildOrtho(built, 0.0f, 10.0f, 1.0f, 2.0f);
    EXPECT_EQ(std::memcmp(identity, built, sizeof built), 0);
    Matrix_BuildPerspectiveFov(built, 1.0f, 1.0f, 3.0f, 3.0f);
    EXPECT_EQ(std::memcmp(identity, built, sizeof built), 0);
}

TEST(ViewTest, TheViewRectangleCoversTheTurnedView) {
    GR_Set_View_Rect(0, 0, 640, 480, 0);
    // The reference is taken once and read again after the second GR_Set_View_Rect, so the getter
    // has to keep returning the same storage.
    const ViewRect& r = GR_Get_View_Rect();
    EXPECT_FLOAT_EQ(r.left, -0.999f);
    EXPECT_FLOAT_EQ(r.top, -0.999f);
    EXPECT_FLOAT_EQ(r.right, 640.999f);
    EXPECT_FLOAT_EQ(r.bottom, 480.999f);
    // A quarter turn swaps the extents around the unchanged centre (320, 240): x runs from 80 to
    // 560 and y from -80 to 560. The 0.999 margin of the unturned case is not added, or the width
    // would be about 482.
    GR_Set_View_Rect(0, 0, 640, 480, 90);
    EXPECT_NEAR(r.right - r.left, 480.0f, 1e-3f);
    EXPECT_NEAR(r.bottom - r.top, 640.0f, 1e-3f);
    EXPECT_NEAR((r.left + r.right) / 2, 320.0f, 1e-3f);
    EXPECT_NEAR((r.top + r.bottom) / 2, 240.0f, 1e-3f);
}

TEST(ViewTest, TheViewAreaMapsTheRoomCornersToTheViewportCorners) {
    FakeGpuScope gpu;
    GR_Set_View_Area(0, 0, 640, 480, 0);
    float wvp[16], p[3];
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    // Room y grows downwards while clip y grows upwards, so the top edge must come out as +1 and
    // the bottom edge as -1.
    Matrix_TransformPoint(wvp, 0, 0, 0, p);
    EXPECT_NEAR(p[0], -1.0f, 1e-5f);
    EXPECT_NEAR(p[1], 1.0f, 1e-5f) << "room (0, 0) is the top-left";
    Matrix_TransformPoint(wvp, 640, 480, 0, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-5f);
    EXPECT_NEAR(p[1], -1.0f, 1e-5f);
}

TEST(ViewTest, FrustumPlanesAreRecomputedOnlyAfterViewOrProjectionChanged) {
    FakeGpuScope gpu;
    GR_Set_View_Area(0, 0, 100, 100, 0);
    // The number is copied out, not held by reference, so a later recomputation cannot change what
    // it is compared with.
    const float before = GR_D3D_GetFrustumPlanes().plane[0][3];
    float world[16];
    Matrix_Identity(world);
    world[12] = 50;
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    EXPECT_EQ(GR_D3D_GetFrustumPlanes().plane[0][3], before) << "the world matrix leaves the planes";
    GR_Set_View_Area(200, 0, 100, 100, 0);
    EXPECT_NE(GR_D3D_GetFrustumPlanes().plane[0][3], before);
}

TEST(ColourTest, ConversionsFromTheTable) {
    // 0.5 x 255 is 127.5 and the fraction is dropped, unlike in Colour_Merge below, which rounds.
    // Inputs outside [0, 1] are clamped first.
    EXPECT_EQ(Colour_AlphaToByte(0.5f), 127);
    EXPECT_EQ(Colour_AlphaToByte(1.7f), 255);
    EXPECT_EQ(Colour_AlphaToByte(-2.0f), 0);
    EXPECT_EQ(Colour_WithAlpha(0xAB123456u, 0x80), 0x80123456u);

    // Red sits in the low byte, so 0x0000FF is pure red and 0xFF0000 would be blue.
    const ColourHSV red = Colour_RGBToHSV(0x0000FF);
    EXPECT_EQ(red.hue, 0.0f);
    EXPECT_EQ(red.saturation, 255.0f);
    EXPECT_EQ(red.value, 255.0f);
    // Hue runs over 0..255 instead of degrees: green at 120 of 360 becomes 120 / 360 x 255 = 85.
    EXPECT_FLOAT_EQ(Colour_RGBToHSV(0x00FF00).hue, 85.0f);
    // Black has a maximum of 0, so saturation cannot be found by dividing by it; the three parts
    // must still be plain zeros.
    const ColourHSV black = Colour_RGBToHSV(0);
    EXPECT_EQ(black.hue + black.saturation + black.value, 0.0f);

    EXPECT_EQ(Colour_HSVToRGB({255, 255, 255}), 0x0000FFu) << "hue 255 wraps to red";
    EXPECT_EQ(Colour_HSVToRGB({0, 0, 128}), 0x808080u);
    // Colour_MakeHSV clamps each part to 0..255, so 900, -4 and 300 become 255, 0 and 255.
    EXPECT_EQ(Colour_HSVToRGB(Colour_MakeHSV(900, -4, 300)), Colour_HSVToRGB({255, 0, 255}));

    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 0.5f), 128u) << "127.5 rounds to even";
    // 200 x 2 = 400 = 0x190, and the low byte 0x90 is 144: an amount above 1 wraps within its
    // channel and neither saturates nor spills into the next one.
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000C8, 2.0f), 144u) << "400 keeps its low byte";
    EXPECT_EQ(Colour_FromBGR(Colour_MakeBGR(1, 2, 3)), 0x030201u);
}

// Each channel of a merge is ca x (1 - amount) + cb x amount rounded by nearbyint: the
// merge must give exactly that, ties included, for amounts inside [0, 1] and outside it
// (negative mixes, mixes past 2^23, infinities and NaN).
TEST(ColourTest, MergeRoundsEveryChannelAsNearbyint) {
    const auto expected = [](uint32_t a, uint32_t b, float amount) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const float ca = static_cast<float>((a >> shift) & 0xFF),
                        cb = static_cast<float>((b >> shift) & 0xFF);
            const float mixed = ca * (1.0f - amount) + cb * amount;
            // Going through a signed 64-bit integer keeps the low byte of negative mixes: from 0
            // to 200 by -0.5 gives -100, whose low byte is 156.
            out |= (static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(mixed))) & 0xFF) << shift;
        }
        return out;
    };
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x01FF80, 0x7F8081, 0xC80305, 0x10E0F0};
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float amounts[] = {0.0f,  1.0f, 0.5f, 0.25f,    0.75f,     1.0f / 3.0f, 0.95f,  0.0001f,   -0.5f,
                             -2.0f, 1.5f, 2.0f, 70000.0f, -70000.0f, 1e30f,       -1e30f, kInfinity, kNaN};
    for (uint32_t a : colours)
        for (uint32_t b : colours)
            for (float amount : amounts)
                EXPECT_EQ(Colour_Merge(a, b, amount), expected(a, b, amount))
                    << std::hex << a << " to " << b << " by " << amount;
    // Every tie of one channel between 0 and 255: x.5 goes to the even neighbour.
    for (uint32_t c = 0; c < 255; ++c) {
        const uint32_t tie = Colour_Merge(c, c + 1, 0.5f);
        EXPECT_EQ(tie, c % 2 == 0 ? c : c + 1) << c;
        EXPECT_EQ(tie, expected(c, c + 1, 0.5f));
    }
    // The fading of a tint, step by step as a trail copy's Draw asks it.
    for (float alpha = 1.0f; alpha > 0.01f; alpha *= 0.95f)
        EXPECT_EQ(Colour_Merge(0x000000, 0xFFC040, alpha), expected(0x000000, 0xFFC040, alpha)) << alpha;
}

TEST(LightTest, DefinitionsFillTheTableAndMarkTheLights) {
    D3DStateManager& m = D3DStateManager_Get();
    // The manager is shared between tests, so the mask is emptied first; a light bit seen
    // afterwards can come only from the two definitions.
    m.dirty = 0;
    GR_Light_DefinePoint(3, 1, 2, 3, 40, 0x0000FF);
    GR_Light_DefineDirection(3, 0, 0, 1, 0x00FF00);
    EXPECT_NE(m.dirty & D3DSM_LIGHTS, 0u);
    const LightTable& t = GR_Light_Table();
    EXPECT_EQ(t.kind[3], 0);
    EXPECT_EQ(t.range[3], 40.0f) << "a directional definition keeps the range";
    EXPECT_EQ(t.colour[3][1], 1.0f);
    m.dirty = 0;
    GR_Light_Enable(8, true);
    GR_Light_DefinePoint(-1, 0, 0, 0, 1, 0);
    EXPECT_EQ(m.dirty, 0u) << "indices outside 0..7 change nothing";

    GR_Light_Enable(3, true);
    // 132 floats are 4 leading ones, then 8 directional slots of 8 floats, then 8 point slots of
    // 8. Light 3 therefore starts at 4 + 24 = 28 among the directional slots and at 68 + 24 = 92
    // among the point slots.
    float image[132];
    D3DStateManager_LightImage(image);
    EXPECT_EQ(image[4 + 3 * 8 + 2], 1.0f) << "directional slot 3 holds the direction";
    EXPECT_EQ(image[4 + 3 * 8 + 3], 40.0f);
    EXPECT_EQ(image[4 + 64 + 3 * 8 + 1], 1.0f) << "its point slot is the empty {0, 1, 0, 1, ...}";
    // The light table outlives this test, so the light is switched off again.
    GR_Light_Enable(3, false);
}

}  // namespace

}  // namespace matrix_colour_test
