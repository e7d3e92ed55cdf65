// Textures marked white (DEVICE_TEXTURE_WHITE, a glyph cache's) on the real GL device, which
// keeps only their alpha: drawn point-sampled, filtered, magnified and through a mip chain
// they give exactly the pixels of the same texels held as 8-bit RGBA, they read back as RGBA,
// a changed part reaches them, and pixels of any colour copied in make them RGBA again.
#include <cstring>
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/texture_changes.h"

namespace gl_white_texture_test {

namespace {

constexpr int32_t kSide = 32;

class GLWhiteTextureTest : public GLDeviceTest128 {
protected:
    // White texels with an alpha that rises, falls and has hard edges, like glyph coverage.
    static DeviceTexture* Glyphs(bool white) {
        DeviceTexture* t = GR_Texture_Create(kSide, kSide, 0, 0, 6);
        auto* p = reinterpret_cast<uint32_t*>(t->pixels.get());
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                const uint32_t alpha = (x / 4 + y / 4) % 3 == 0 ? 0u : (x * 37u + y * 11u) & 0xFFu;
                p[y * kSide + x] = alpha << 24 | 0xFFFFFFu;
            }
        }
        if (white) t->flags |= DEVICE_TEXTURE_WHITE;
        return t;
    }
    static std::vector<uint32_t> Back(const DeviceTexture* t) {
        auto back = GR_Texture_ReadRect(t, 0, 0, kSide, kSide);
        if (back == nullptr) return {};
        const auto* p = reinterpret_cast<const uint32_t*>(back.get());
        return {p, p + kSide * kSide};
    }
    static std::vector<uint32_t> Copy(const DeviceTexture* t) {
        const auto* p = reinterpret_cast<const uint32_t*>(t->pixels.get());
        return {p, p + kSide * kSide};
    }
    // The texture tinted over a coloured ground: magnified, at its own size and minified.
    static std::vector<uint32_t> Drawn(const DeviceTexture* t, bool filtered) {
        GR_Set_Texture_Interpolation(filtered);
        Rect(0, 0, kWidth, kHeight, 0xFF2050A0u);
        Quad(t, 3.5f, 2.25f, 3.5f + 3.3f * kSide, 2.25f + 2.7f * kSide);
        Quad(t, 90, 90, 90 + kSide, 90 + kSide);
        Quad(t, 10, 110, 10 + 0.45f * kSide, 110 + 0.4f * kSide);
        std::vector<uint32_t> frame = Read();
        GR_Set_Texture_Interpolation(false);
        return frame;
    }
};

TEST_F(GLWhiteTextureTest, DrawsAndReadsBackAsTheSameTexelsHeldAsRgba) {
    DeviceTexture* white = Glyphs(true);
    DeviceTexture* rgba = Glyphs(false);
    Set(RS_blendenable, 1);
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "point-sampled");
        const std::vector<uint32_t> frame = Drawn(rgba, filtered);
        EXPECT_EQ(Drawn(white, filtered), frame);
        EXPECT_NE(frame, std::vector<uint32_t>(frame.size(), 0xFF2050A0u)) << "the quads drew";
    }
    EXPECT_EQ(Back(white), Copy(white));
    EXPECT_EQ(Back(white), Back(rgba));
    // A changed part reaches the device texture as a sub-rectangle.
    for (DeviceTexture* t : {white, rgba}) {
        auto* p = reinterpret_cast<uint32_t*>(t->pixels.get());
        for (int32_t x = 4; x < 20; ++x) p[7 * kSide + x] = uint32_t(x * 13) << 24 | 0xFFFFFFu;
        GR_Texture_MarkChanged(t, 4, 7, 16, 1);
        GR_Texture_WritePendingChange(t);
    }
    EXPECT_EQ(Back(white), Copy(white));
    EXPECT_EQ(Drawn(white, true), Drawn(rgba, true));
    // A mip chain, built from the RGBA copy, samples the same.
    RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_mipenable, MIP_MODE_ON);
    const std::vector<uint32_t> mipped = Drawn(rgba, true);
    EXPECT_EQ(Drawn(white, true), mipped);
    EXPECT_TRUE(white->deviceHasMips);
    EXPECT_TRUE(rgba->deviceHasMips);
    EXPECT_EQ(Back(white), Back(rgba));
    RenderStateCache::SetSamplerState(RenderState_Cache(), 0, SS_mipenable, MIP_MODE_OFF);
    GR_Texture_Delete(white);
    GR_Texture_Delete(rgba);
}

TEST_F(GLWhiteTextureTest, PixelsOfAnyColourCopiedInAreKept) {
    DeviceTexture* t = Glyphs(true);
    ASSERT_TRUE(SetupD3DTexture(t));
    std::vector<uint32_t> coloured(kSide * kSide);
    for (size_t i = 0; i < coloured.size(); ++i) coloured[i] = 0x80000000u | uint32_t(i * 2654435761u) >> 8;
    ASSERT_TRUE(Graphics_CopySurface(t, kSide, kSide, reinterpret_cast<const uint8_t*>(coloured.data()),
                                     coloured.size() * 4, 6));
    EXPECT_EQ(t->flags & DEVICE_TEXTURE_WHITE, 0u);
    EXPECT_EQ(Back(t), coloured);
    GR_Texture_Delete(t);
}

}  // namespace

}  // namespace gl_white_texture_test
