// The back buffer of the real GL device (llvmpipe), whose storage is made at its first use:
// read back before and after its first draw it holds what a target made at once holds for
// the same clears and draws, a clear of it touches no other target, and a resize forgets a
// clear the old buffer had not yet been given.
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"

namespace gl_back_buffer_test {

namespace {

class GLBackBufferTest : public GLDeviceTest {
protected:
    static std::vector<uint32_t> ReadBackBuffer(int32_t w = kWidth, int32_t h = kHeight) {
        VertexBuilder_Flush();
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
        EXPECT_EQ(GR_D3D_Device()->ReadPixels(0, 0, 0, w, h, pixels.data()), HR_S_OK);
        return pixels;
    }
    // Clears, then a blended half-transparent rectangle over the clear, into the current target.
    static void ClearAndDraw() {
        GR_D3D_Clear(0xFF102030u, 1.0f, 7);
        GR_D3D_Clear(0xFF336699u, 1.0f, 7);
        Set(RS_blendenable, 1);
        Rect(4, 4, 20, 12, 0x800000FFu);
    }
};

TEST_F(GLBackBufferTest, HoldsWhatATargetMadeAtOnceHoldsBeforeAndAfterItsFirstDraw) {
    // Cleared only (the clear is all it was given), then drawn into after that read.
    GR_D3D_SetRenderTarget(nullptr);
    GR_D3D_Clear(0xFF445566u, 1.0f, 7);
    const std::vector<uint32_t> cleared = ReadBackBuffer();
    EXPECT_EQ(cleared, std::vector<uint32_t>(cleared.size(), 0xFF445566u));
    // A clear and a draw before its storage exists, against the screen texture made at start.
    ASSERT_EQ(GR_D3D_Device()->ResizeBuffers(kWidth, kHeight), HR_S_OK);
    GR_D3D_SetRenderTarget(nullptr);
    ClearAndDraw();
    const std::vector<uint32_t> late = ReadBackBuffer();
    GR_D3D_SetRenderTarget(GR_D3D_ScreenTexture());
    ClearAndDraw();
    const std::vector<uint32_t> early = Read();
    EXPECT_EQ(late, early);
    EXPECT_EQ(At(late, 0, 0), 0xFF336699u) << "the later clear wins";
    EXPECT_NE(At(late, 8, 8), 0xFF336699u) << "the draw went over the clear";
}

TEST_F(GLBackBufferTest, AClearOfItBeforeItsStorageExistsTouchesNoOtherTarget) {
    DeviceTexture* surface = GR_Texture_Create(kWidth, kHeight, 0, TEXTURE_CREATE_TARGET, 6);
    ASSERT_TRUE(GR_Texture_Prepare(surface, true, MIP_MODE_ANY));
    GR_D3D_SetRenderTarget(surface);
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 7);
    VertexBuilder_Flush();
    ASSERT_EQ(GR_D3D_Device()->ResizeBuffers(kWidth, kHeight), HR_S_OK);  // a back buffer without storage
    GR_D3D_SetRenderTarget(nullptr);
    GR_D3D_Clear(0xFFFF0000u, 1.0f, 7);
    VertexBuilder_Flush();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(GR_D3D_Device()->ReadPixels(surface->handle, 0, 0, kWidth, kHeight, pixels.data()), HR_S_OK);
    EXPECT_EQ(pixels, std::vector<uint32_t>(pixels.size(), 0xFF0000FFu));
    EXPECT_EQ(ReadBackBuffer(), std::vector<uint32_t>(pixels.size(), 0xFFFF0000u));
    GR_D3D_SetRenderTarget(GR_D3D_ScreenTexture());
    GR_Texture_Delete(surface);
}

TEST_F(GLBackBufferTest, AResizeForgetsTheClearTheOldBufferWasWaitingFor) {
    GR_D3D_SetRenderTarget(nullptr);
    GR_D3D_Clear(0xFF445566u, 1.0f, 7);
    VertexBuilder_Flush();
    GpuDevice* device = GR_D3D_Device();
    ASSERT_EQ(device->ResizeBuffers(kWidth / 2, kHeight / 2), HR_S_OK);
    int32_t w = 0, h = 0;
    device->BackBufferSize(&w, &h);
    EXPECT_EQ(w, kWidth / 2);
    EXPECT_EQ(h, kHeight / 2);
    const std::vector<uint32_t> fresh = ReadBackBuffer(w, h);
    EXPECT_EQ(fresh, std::vector<uint32_t>(fresh.size(), 0u)) << "a new buffer's own contents";
    EXPECT_EQ(device->ResizeBuffers(20000, 8), HR_E_OUTOFMEMORY);
    device->BackBufferSize(&w, &h);
    EXPECT_EQ(w, kWidth / 2) << "a refused size keeps the buffer";
    GR_D3D_SetRenderTarget(GR_D3D_ScreenTexture());
}

}  // namespace

}  // namespace gl_back_buffer_test
