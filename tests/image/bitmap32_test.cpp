// CBitmap32: construction, the background clean-up, bounds, rectangles, alpha from another
// bitmap, nearest-pixel resizing; and a bitmap made into a texture.
#include "image/bitmap32.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics_api/device_texture.h"
#include "sprite/texture_table.h"

namespace bitmap32_test {

namespace {

TEST(Bitmap32, AColourFillIsOpaqueWithRedAndBlueExchanged) {
    // Both sizes are below one, and each is raised to 1, so the result is a valid single pixel.
    // The fill 0x112233 has red in the high byte, while stored pixels keep red in the low byte:
    // 0x11 and 0x33 trade places and alpha becomes 0xFF.
    const CBitmap32 b(0, -3, 0x112233);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(b.GetPixels()[0], 0xFF332211u);
    EXPECT_FALSE(CBitmap32::FromPixels(nullptr, 2, 2, false, false, false).IsValid());
}

TEST(Bitmap32, TheBackgroundIsKeyedOutItsEdgeColouredAndSmoothed) {
    const uint32_t K = 0x00FF00FFu, R = 0x000000FFu, B = 0x00FF0000u;  // key, red, blue (alpha dropped)
    // 4 x 3, the key colour at the bottom-left.
    const std::vector<uint32_t> px = {K, R, B, K,  //
                                      K, R, R, K,  //
                                      K, K, K, K};
    // The three flags are, in order: key out the background, smooth the edge, keep the source
    // alpha. The source alpha here is 0 throughout, so the 0xFF on kept pixels comes from the
    // conversion.
    const CBitmap32 plain = CBitmap32::FromPixels(px.data(), 4, 3, true, false, false);
    const uint32_t* p = plain.GetPixels();
    EXPECT_EQ(p[1], 0xFF0000FFu) << "kept, opaque";
    EXPECT_EQ(p[0], R) << "clear, coloured from its right neighbour";
    EXPECT_EQ(p[3], B) << "clear, coloured from its left neighbour";
    EXPECT_EQ(p[9], R) << "clear, nothing left or right: from above";
    EXPECT_EQ(p[8], K) << "clear, no opaque neighbour: the key stays";
    // Smoothing: each clear pixel lowers the opaque ones around it by 0x20 each.
    const CBitmap32 smooth = CBitmap32::FromPixels(px.data(), 4, 3, true, true, false);
    // Diagonals count and positions outside the image do not. Pixel 1 touches the clear pixels 0
    // and 4, giving 0xFF - 0x40 = 0xBF; pixel 6 touches 3, 5's row end 7, and 9, 10 and 11, giving
    // 0x5F.
    EXPECT_EQ(smooth.GetPixels()[1] >> 24, 0xFFu - 2 * 0x20) << "two clear neighbours";
    EXPECT_EQ(smooth.GetPixels()[6] >> 24, 0xFFu - 5 * 0x20) << "five clear neighbours";
    // With alpha kept, a clear pixel stays clear without keying.
    const std::vector<uint32_t> alpha = {0x80FFFFFFu, 0};
    EXPECT_EQ(CBitmap32::FromPixels(alpha.data(), 2, 1, false, false, true).GetPixels()[0], 0x80FFFFFFu);
    EXPECT_EQ(CBitmap32::FromPixels(alpha.data(), 2, 1, false, false, false).GetPixels()[1], 0xFF000000u);
}

TEST(Bitmap32, BoundsRectanglesAlphaAndResizing) {
    std::vector<uint32_t> px(100, 0);
    CBitmap32 clear = CBitmap32::FromPixels(px.data(), 10, 10, false, false, true);
    const BitmapBounds none = clear.GetBounds();
    // With nothing opaque the bounds stay inverted, left 9 above right 0, which tells an empty
    // result from a one-pixel one.
    EXPECT_EQ((std::vector<float>{none.left, none.top, none.right, none.bottom}),
              (std::vector<float>{9, 9, 0, 0}));
    // Opaque black at (2, 3) and (6, 7): alpha decides what counts, not colour, and right and
    // bottom are inclusive.
    px[3 * 10 + 2] = px[7 * 10 + 6] = 0xFF000000u;
    const BitmapBounds two = CBitmap32::FromPixels(px.data(), 10, 10, false, false, true).GetBounds();
    EXPECT_EQ((std::vector<float>{two.left, two.top, two.right, two.bottom}),
              (std::vector<float>{2, 3, 6, 7}));
    EXPECT_EQ(CBitmap32().GetBounds().right, 0.0f);

    // 8 + 2 reaches the width of 10 exactly and still fits; 8 + 3 does not, and the copy is
    // refused rather than cut.
    EXPECT_TRUE(clear.CopyRect(8, 8, 2, 2).IsValid());
    EXPECT_FALSE(clear.CopyRect(8, 8, 3, 2).IsValid()) << "past the right edge";
    EXPECT_FALSE(clear.CopyRect(-1, 0, 2, 2).IsValid());

    const std::vector<uint32_t> row = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    CBitmap32 b = CBitmap32::FromPixels(row.data(), 3, 1, false, false, true);
    // The mask's own alpha bytes are 0, so the 0x30 and 0xFF expected below can only come from its
    // grey levels.
    const std::vector<uint32_t> mask = {0x00303030u, 0x00FFFFFFu};
    b.SetAlphaFromBitmap(CBitmap32::FromPixels(mask.data(), 2, 1, false, false, true));
    EXPECT_EQ(b.GetPixels()[0] >> 24, 0x30u);
    EXPECT_EQ(b.GetPixels()[1] >> 24, 0xFFu);
    EXPECT_EQ(b.GetPixels()[2] >> 24, 0xFFu) << "outside the other bitmap";

    // Doubling the width repeats each source column, 0 0 1 1 2 2, and the alpha set above travels
    // with the colour.
    b.Resize(6, 2);
    EXPECT_EQ(std::vector<uint32_t>(b.GetPixels(), b.GetPixels() + 6),
              (std::vector<uint32_t>{0x300000FFu, 0x300000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u,
                                     0xFFFF0000u}));
    EXPECT_EQ(b.GetPixels()[6], b.GetPixels()[0]) << "every row repeated";
}

TEST(Bitmap32, ABitmapBecomesATextureOfItsPixels) {
    const CBitmap32 b(3, 2, 0x0000FF);
    const int32_t id = Texture_CreateFromBitmap(&b);
    const TextureEntry* e = Texture_GetRecord(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, 3);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(e->deviceTexture->pixels.get())[0], 0xFFFF0000u);
    EXPECT_EQ(Texture_CreateFromBitmap(nullptr), -1);
    const CBitmap32 invalid;
    EXPECT_EQ(Texture_CreateFromBitmap(&invalid), -1);
    // Runs last because e points at a record in the texture table.
    Texture_FreeAll();
}

}  // namespace

}  // namespace bitmap32_test
