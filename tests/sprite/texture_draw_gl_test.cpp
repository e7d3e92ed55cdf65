// Textured quads on the real GL device (llvmpipe): where a cropped entry's pixels land,
// how part drawing clips, and the alpha the two rounding rules leave in the target.
#include <initializer_list>
#include <vector>

#include "graphics_api/gl_fixture.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace texture_draw_gl_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0xFFFF0000u;

class TextureDrawGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // An 8 x 8 page, green but for a 4 x 2 crop at (4, 4): its left half red, right half blue.
        std::vector<uint32_t> px(64, 0xFF00FF00u);
        for (int y = 4; y < 6; ++y)
            for (int x = 4; x < 8; ++x) px[size_t(y * 8 + x)] = x < 6 ? kRed : kBlue;
        page_ = Texture_CreateFromPixels(8, 8, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
        // The crop sits at (3, 2) in a 10 x 6 frame.
        entry_ = TexturePageEntry{4, 4, 4, 2, 3, 2, 4, 2, 10, 6, static_cast<int16_t>(page_)};
        Set(RS_blendenable, 0);
        GR_D3D_Clear(kBlack, 1.0f, 1);
    }
    void TearDown() override {
        Texture_FreeAll();
        GLDeviceTest::TearDown();
    }
    // Pixels of the target that must have the given colours.
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    };
    static void ExpectPixels(std::initializer_list<Probe> probes) {
        const std::vector<uint32_t> p = Read();
        for (const Probe& probe : probes)
            EXPECT_EQ(At(p, probe.x, probe.y), probe.colour) << "at (" << probe.x << ", " << probe.y << ")";
    }
    int32_t page_ = -1;
    TexturePageEntry entry_{};
};

TEST_F(TextureDrawGLTest, ACroppedEntryLandsAtItsTargetOffset) {
    // Frame at (10, 10) scaled 2: the crop covers x 16..24, y 14..18.
    ASSERT_TRUE(TPE_Draw(&entry_, 0, 0, 10, 10, 2, 2, 0, 0xFFFFFF, 1));
    // The crop's red and blue halves, and nothing of the cropped border around them.
    ExpectPixels({{16, 14, kRed},
                  {19, 17, kRed},
                  {20, 14, kBlue},
                  {23, 17, kBlue},
                  {15, 14, kBlack},
                  {24, 14, kBlack},
                  {16, 13, kBlack},
                  {16, 18, kBlack}});
}

TEST_F(TextureDrawGLTest, PartDrawingClipsToTheCrop) {
    // Frame columns 0..5 of rows 0..3: only columns 3..5 and row 2..3 are stored, and they
    // are drawn where the frame would have put them (x 20 + 3 x 2, y 20 + 2 x 2).
    ASSERT_TRUE(TPE_DrawPart(&entry_, 0, 0, 6, 4, 20, 20, 2, 2, 0, 0xFFFFFF, 1));
    // Frame column 5 is the crop's third (blue); x 32 is past the requested width.
    ExpectPixels({{26, 24, kRed},
                  {29, 27, kRed},
                  {30, 24, kBlue},
                  {31, 27, kBlue},
                  {32, 24, kBlack},
                  {25, 24, kBlack},
                  {26, 23, kBlack},
                  {26, 28, kBlack}});
}

TEST_F(TextureDrawGLTest, HalfAlphaIs127TruncatedAnd128Rounded) {
    ASSERT_TRUE(Texture_DrawPart(page_, 4, 4, 2, 2, 0, 0, 4, 4, 0, 0xFFFFFF, 0.5f));
    ASSERT_TRUE(
        TPE_DrawGeneral(&entry_, 3, 2, 2, 2, 10, 0, 4, 4, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0.5f));
    const std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 3, 3), 0x7F0000FFu);
    EXPECT_EQ(At(p, 13, 3), 0x800000FFu);
}

}  // namespace

}  // namespace texture_draw_gl_test
