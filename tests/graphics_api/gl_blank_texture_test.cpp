// Blank textures on the real GL device (llvmpipe): a texture made blank with a fill reads
// back, draws and learns its white texel exactly as one whose CPU copy was filled whole at
// once, before and after rows are written, when its device texture is made again, with a mip
// chain, and with a fill that is opaque white; rows nobody wrote keep no pixels of their own.
#include <algorithm>
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/texture_changes.h"

namespace gl_blank_texture_test {

namespace {

// 128 x 128 RGBA is 64 KiB: the size from which a blank copy is made of fresh pages.
constexpr int32_t kSide = 128;

class GLBlankTextureTest : public GLDeviceTest {
protected:
    // The same texture made the ordinary way: a zeroed copy filled whole.
    static DeviceTexture* FilledWhole(uint32_t fill) {
        DeviceTexture* t = GR_Texture_Create(kSide, kSide, 0, 0, 6);
        auto* p = reinterpret_cast<uint32_t*>(t->pixels.get());
        std::fill(p, p + kSide * kSide, fill);
        return t;
    }
    // An opaque white 4 x 4 block at (x, y) and a red pixel beside it, written as the glyph
    // cache writes: the rows given their pixels first, the change marked.
    static void WriteBlock(DeviceTexture* t, int32_t x, int32_t y) {
        GR_Texture_FillRows(t, y, y + 4);
        auto* p = reinterpret_cast<uint32_t*>(t->pixels.get());
        for (int32_t row = y; row < y + 4; ++row)
            for (int32_t col = x; col < x + 4; ++col) p[row * kSide + col] = 0xFFFFFFFFu;
        p[y * kSide + x + 5] = 0xFF0000FFu;
        GR_Texture_MarkChanged(t, x, y, 6, 4);
    }
    static std::vector<uint32_t> Back(const DeviceTexture* t) {
        auto back = GR_Texture_ReadRect(t, 0, 0, kSide, kSide);
        if (back == nullptr) return {};
        const auto* p = reinterpret_cast<const uint32_t*>(back.get());
        return {p, p + kSide * kSide};
    }
    static int32_t BlankRows(const DeviceTexture* t) {
        return static_cast<int32_t>(std::count(t->blankRows.begin(), t->blankRows.end(), true));
    }
};

TEST_F(GLBlankTextureTest, ReadsBackAsATextureFilledWholeBeforeAndAfterRowsAreWritten) {
    for (const uint32_t fill : {0x00FFFFFFu, 0x80402010u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(fill);
        DeviceTexture* blank = GR_Texture_CreateBlank(kSide, kSide, fill);
        DeviceTexture* whole = FilledWhole(fill);
        ASSERT_NE(blank, nullptr);
        EXPECT_EQ(BlankRows(blank), kSide);
        const std::vector<uint32_t> first = Back(blank);
        ASSERT_EQ(first.size(), size_t(kSide * kSide));
        EXPECT_EQ(first, Back(whole)) << "made before any row was written";
        // A block written into the device texture as a change, then the texture made again
        // from the copy: both read back as the ordinary texture given the same block.
        WriteBlock(blank, 40, 96);
        WriteBlock(whole, 40, 96);
        EXPECT_EQ(Back(blank), Back(whole)) << "after the change reached the device";
        EXPECT_EQ(blank->whiteU, whole->whiteU);
        EXPECT_EQ(blank->whiteV, whole->whiteV);
        EXPECT_EQ(blank->whiteFiltered, whole->whiteFiltered);
        GR_Texture_Flush(blank);
        GR_Texture_Flush(whole);
        EXPECT_EQ(Back(blank), Back(whole)) << "made again from the copy";
        EXPECT_EQ(blank->whiteU, whole->whiteU);
        EXPECT_EQ(blank->whiteV, whole->whiteV);
        if (fill != 0xFFFFFFFFu) {
            EXPECT_EQ(BlankRows(blank), kSide - 4) << "rows never written keep no pixels";
        } else {
            // A white fill is searched for white texels: every row has its pixels then.
            EXPECT_TRUE(blank->blankRows.empty());
        }
        GR_Texture_Delete(blank);
        GR_Texture_Delete(whole);
    }
}

TEST_F(GLBlankTextureTest, DrawsAsATextureFilledWholeWithAndWithoutAMipChain) {
    DeviceTexture* blank = GR_Texture_CreateBlank(kSide, kSide, 0xFF00FF00u);
    DeviceTexture* whole = FilledWhole(0xFF00FF00u);
    WriteBlock(blank, 0, 0);
    WriteBlock(whole, 0, 0);
    Set(RS_blendenable, 0);
    const auto drawn = [](const DeviceTexture* t) {
        GR_D3D_Clear(0xFF000000u, 1.0f, 1);
        Quad(t, 0, 0, kWidth, kHeight);
        return Read();
    };
    EXPECT_EQ(drawn(blank), drawn(whole));
    // A mip chain is made from every row: the blank rows get their fill first.
    ASSERT_TRUE(GR_Texture_Prepare(blank, false, MIP_MODE_ON));
    ASSERT_TRUE(GR_Texture_Prepare(whole, false, MIP_MODE_ON));
    EXPECT_TRUE(blank->deviceHasMips);
    EXPECT_TRUE(blank->blankRows.empty());
    EXPECT_EQ(Back(blank), Back(whole));
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(blank->pixels.get()),
                                    reinterpret_cast<uint32_t*>(blank->pixels.get()) + kSide * kSide),
              std::vector<uint32_t>(reinterpret_cast<uint32_t*>(whole->pixels.get()),
                                    reinterpret_cast<uint32_t*>(whole->pixels.get()) + kSide * kSide));
    GR_Texture_Delete(blank);
    GR_Texture_Delete(whole);
}

TEST_F(GLBlankTextureTest, CopiesAndUploadsIntoABlankTextureSeeTheFill) {
    // An upload of rows nobody wrote sends the fill; a copy of fewer pixels than the texture
    // holds leaves the fill around them, as in a texture filled whole.
    DeviceTexture* blank = GR_Texture_CreateBlank(kSide, kSide, 0x11223344u);
    DeviceTexture* whole = FilledWhole(0x11223344u);
    ASSERT_TRUE(SetupD3DTexture(blank));
    ASSERT_TRUE(SetupD3DTexture(whole));
    EXPECT_TRUE(GR_Texture_UploadRect(blank, 0, 10, kSide, 3));
    EXPECT_TRUE(GR_Texture_UploadRect(whole, 0, 10, kSide, 3));
    EXPECT_EQ(Back(blank), Back(whole));
    const std::vector<uint32_t> small(8 * 8, 0xFF0000FFu);
    for (DeviceTexture* t : {blank, whole})
        ASSERT_TRUE(Graphics_CopySurface(t, 8, 8, reinterpret_cast<const uint8_t*>(small.data()),
                                         small.size() * 4, 6));
    EXPECT_EQ(Back(blank), Back(whole));
    GR_Texture_Delete(blank);
    GR_Texture_Delete(whole);
    EXPECT_EQ(GR_Texture_CreateBlank(0, 4, 0), nullptr);
}

}  // namespace

}  // namespace gl_blank_texture_test
