// Changes to a texture's CPU copy on the real GL device: marked rectangles reach the device
// texture at its next use as sub-rectangle updates into the same device texture, and what is
// drawn then is what a device texture made afresh from the CPU copy draws.
#include <cstring>
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/texture_changes.h"

namespace gl_texture_changes_test {

namespace {

constexpr int32_t kSide = 8;

class GLTextureChangesTest : public GLDeviceTest {
protected:
    // An 8 x 8 texel texture, texel (x, y) = a colour of its own, with its device texture made.
    static DeviceTexture* MakeTexture(uint32_t flags = 0) {
        DeviceTexture* t = GR_Texture_Create(kSide, kSide, 0, flags, 6);
        for (int32_t i = 0; i < kSide * kSide; ++i) Texels(t)[i] = 0xFF000000u | uint32_t(i) * 0x030201u;
        EXPECT_TRUE(SetupD3DTexture(t));
        return t;
    }
    static uint32_t* Texels(DeviceTexture* t) { return reinterpret_cast<uint32_t*>(t->pixels.get()); }
    // The device texture's texels, read back.
    static std::vector<uint32_t> DeviceTexels(const DeviceTexture* t) {
        std::vector<uint32_t> out(size_t(kSide) * kSide);
        EXPECT_EQ(GR_D3D_Device()->ReadPixels(t->handle, 0, 0, kSide, kSide, out.data()), HR_S_OK);
        return out;
    }
    static std::vector<uint32_t> CpuTexels(DeviceTexture* t) {
        return std::vector<uint32_t>(Texels(t), Texels(t) + kSide * kSide);
    }
    // The texture drawn texel for texel (each texel 4 x 4 pixels) onto black, read back.
    static std::vector<uint32_t> Drawn(const DeviceTexture* t) {
        GR_D3D_Clear(0xFF000000u, 1.0f, 1);
        Quad(t, 0, 0, kSide * 4, kSide * 4);
        return Read();
    }
};

TEST_F(GLTextureChangesTest, MarkedRectanglesReachTheSameDeviceTextureAtItsNextUse) {
    Set(RS_blendenable, 0);
    struct Case {
        const char* name;
        int32_t x, y, w, h;          // the rectangle marked
        int32_t cx0, cy0, cx1, cy1;  // the part of it on the texture
    } cases[] = {
        {"inside", 2, 3, 3, 2, 2, 3, 5, 5},
        {"over the top left corner", -2, -1, 4, 3, 0, 0, 2, 2},
        {"over the bottom right corner", 6, 7, 5, 5, 6, 7, 8, 8},
        {"the whole texture and more", -1, -1, 10, 10, 0, 0, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceTexture* t = MakeTexture();
        const GpuHandle handle = t->handle;
        Drawn(t);  // bound on stage 0 now: a later draw must not skip the update
        for (int32_t y = c.cy0; y < c.cy1; ++y)
            for (int32_t x = c.cx0; x < c.cx1; ++x) Texels(t)[y * kSide + x] = 0xFFFFFFFFu - uint32_t(x + y);
        GR_Texture_MarkChanged(t, c.x, c.y, c.w, c.h);
        EXPECT_TRUE(GR_Texture_HasPendingChange(t));
        const std::vector<uint32_t> updated = Drawn(t);
        EXPECT_FALSE(GR_Texture_HasPendingChange(t));
        EXPECT_EQ(t->handle, handle) << "no new device texture";
        EXPECT_EQ(DeviceTexels(t), CpuTexels(t));
        // A device texture made afresh from the CPU copy draws the same pixels.
        GR_Texture_Flush(t);
        EXPECT_EQ(Drawn(t), updated);
        GR_Texture_Delete(t);
    }
}

TEST_F(GLTextureChangesTest, ChangesBetweenTwoUsesGoUpTogetherAndEmptyOnesAreNoChange) {
    Set(RS_blendenable, 0);
    DeviceTexture* t = MakeTexture();
    GR_Texture_MarkChanged(t, 1, 1, 0, 4);
    GR_Texture_MarkChanged(t, 9, 0, 2, 2);
    GR_Texture_MarkChanged(t, 0, -3, 2, 3);
    EXPECT_FALSE(GR_Texture_HasPendingChange(t)) << "empty or off the texture";
    // Two cells far apart, changed before the texture is used again: both arrive.
    Texels(t)[0] = 0xFF0000FFu;
    GR_Texture_MarkChanged(t, 0, 0, 1, 1);
    Texels(t)[kSide * kSide - 1] = 0xFF00FF00u;
    GR_Texture_MarkChanged(t, kSide - 1, kSide - 1, 1, 1);
    EXPECT_EQ(t->changedX0, 0);
    EXPECT_EQ(t->changedY1, kSide);
    Drawn(t);
    EXPECT_EQ(DeviceTexels(t), CpuTexels(t));
    // A change marked while the texture has no device texture needs nothing: it is made
    // from the CPU copy.
    GR_Texture_Flush(t);
    Texels(t)[9] = 0xFFFF0000u;
    GR_Texture_MarkChanged(t, 1, 1, 1, 1);
    EXPECT_FALSE(GR_Texture_HasPendingChange(t));
    Drawn(t);
    EXPECT_EQ(DeviceTexels(t), CpuTexels(t));
    GR_Texture_Delete(t);
}

TEST_F(GLTextureChangesTest, ADeviceTextureWithAMipChainIsMadeAgainWithItsChain) {
    Set(RS_blendenable, 0);
    DeviceTexture* t = MakeTexture(TEXTURE_CREATE_MIPMAPS);
    ASSERT_TRUE(GR_Texture_Prepare(t, false, MIP_MODE_ON));
    ASSERT_TRUE(t->deviceHasMips);
    // All white: the chain's last level, drawn into one pixel, must turn white too.
    for (int32_t i = 0; i < kSide * kSide; ++i) Texels(t)[i] = 0xFFFFFFFFu;
    GR_Texture_MarkChanged(t, 0, 0, kSide, kSide);
    EXPECT_EQ(t->handle, 0u) << "dropped, to be made again";
    EXPECT_FALSE(GR_Texture_HasPendingChange(t));
    ASSERT_TRUE(GR_Texture_Prepare(t, false, MIP_MODE_ON));
    EXPECT_TRUE(t->deviceHasMips);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    Quad(t, 10, 10, 11, 11);
    EXPECT_EQ(At(Read(), 10, 10), 0xFFFFFFFFu);
    GR_Texture_Delete(t);
}

}  // namespace

}  // namespace gl_texture_changes_test
