// Frames drawn through the frame-skipping wrapper around the real GL device (llvmpipe): the
// back buffer shows what drawing every frame would have shown, also when frames are left out.
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/view.h"
#include "host/gpu_frame_skip.h"
#include "run/frame_loop.h"

namespace gl_frame_skip_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

class GLFrameSkipTest : public GLDeviceTest {
protected:
    void SetUp() override {
        // A display reset left pending by an earlier case would hold every present back.
        g_DisplayResetCountdown = 0;
        setenv("LP_NUM_THREADS", "2", 0);
        std::string where, error;
        auto gl = GpuDevice_CreateGL(false, kWidth, kHeight, &where, &error);
        ASSERT_NE(gl, nullptr) << "no GL context: " << error;
        auto wrapped = std::make_unique<GpuFrameSkipDevice>(std::move(gl));
        skip = wrapped.get();
        ASSERT_TRUE(GR_D3D_Init(std::move(wrapped), kWidth, kHeight, 0));
        ASSERT_TRUE(Start_Frame());
    }

    // Runs `count` frames of `draw`, each presented.
    template <typename Draw>
    void Frames(int count, Draw draw) {
        for (int i = 0; i < count; ++i) {
            draw();
            ASSERT_TRUE(End_Frame(true));
            ASSERT_TRUE(Start_Frame());
        }
    }
    // The back buffer as last presented, one 0xAABBGGRR word a pixel.
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
        EXPECT_EQ(skip->ReadPixels(0, 0, 0, kWidth, kHeight, pixels.data()), HR_S_OK);
        return pixels;
    }
    static void Opaque() { Set(RS_blendenable, 0); }

    GpuFrameSkipDevice* skip = nullptr;
};

TEST_F(GLFrameSkipTest, RepeatedFramesKeepTheirPictureAndOneChangedPixelShows) {
    auto scene = [] {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        Rect(8, 8, 24, 24, kRed);
    };
    Frames(6, scene);
    EXPECT_GE(skip->Stats().skipped, 4);
    std::vector<uint32_t> shown = Shown();
    EXPECT_EQ(At(shown, 10, 10), kRed);
    EXPECT_EQ(At(shown, 40, 30), kBlack);

    Frames(3, scene);
    const int64_t skipped = skip->Stats().skipped;
    Frames(1, [&] {
        scene();
        Rect(40, 30, 41, 31, kGreen);
    });
    EXPECT_EQ(skip->Stats().skipped, skipped) << "the changed frame is drawn";
    shown = Shown();
    EXPECT_EQ(At(shown, 40, 30), kGreen);
    EXPECT_EQ(At(shown, 41, 30), kBlack);
    EXPECT_EQ(At(shown, 10, 10), kRed);
}

TEST_F(GLFrameSkipTest, TranslucentDrawsOverAnUnclearedScreenKeepAccumulating) {
    Frames(1, [] { GR_D3D_Clear(kBlack, 1.0f, 7); });
    // A quarter-opaque red each frame over what the last frame left.
    Frames(4, [] { Rect(8, 8, 24, 24, 0x400000FFu); });
    EXPECT_EQ(skip->Stats().skipped, 0);
    // 255 * (1 - 0.75^4) = 174
    EXPECT_NEAR(Channel(At(Shown(), 10, 10), 0), 174, 4);
}

TEST_F(GLFrameSkipTest, ATextureUploadBetweenRepeatedFramesShows) {
    std::vector<uint32_t> px(16, kRed);
    TextureInfo info;
    DeviceTexture* t =
        GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4, 4, 4, &info);
    ASSERT_TRUE(SetupD3DTexture(t));
    auto scene = [&] {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        Opaque();
        Quad(t, 8, 8, 24, 24);
    };
    Frames(4, scene);
    EXPECT_GE(skip->Stats().skipped, 2);
    const std::vector<uint32_t> green(16, kGreen);
    // Straight to the device's texture (the CPU copy stays red).
    GR_Texture_WriteRect(reinterpret_cast<const uint8_t*>(green.data()), t, 0, 0, 4, 4);
    const int64_t skipped = skip->Stats().skipped;
    Frames(3, scene);
    EXPECT_EQ(At(Shown(), 12, 12), kGreen);
    EXPECT_LT(skip->Stats().skipped, skipped + 3) << "the frame after the upload is drawn";
    GR_Texture_Delete(t);
}

// A surface drawn on the screen and then redrawn in the same frame: the screen shows what the
// surface held from the frame before, so the frame is drawn each time.
TEST_F(GLFrameSkipTest, ASurfaceSampledBeforeItIsRedrawnKeepsTheFrameDrawn) {
    DeviceTexture* surface = GR_Texture_Create(8, 8, 0, TEXTURE_CREATE_TARGET, 6);
    ASSERT_NE(surface, nullptr);
    auto redraw = [&](uint32_t colour) {
        ASSERT_TRUE(GR_D3D_PushRenderTargets());
        ASSERT_TRUE(GR_D3D_SetRenderTarget(0, surface));
        GR_Set_Viewport(0, 0, 8, 8);
        GR_D3D_Clear(colour, 1.0f, 1);
        ASSERT_TRUE(GR_D3D_PopRenderTargets());
        GR_Set_Viewport(0, 0, kWidth, kHeight);
    };
    redraw(kRed);
    int colourIndex = 0;
    Frames(4, [&] {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        Opaque();
        Quad(surface, 8, 8, 24, 24);
        VertexBuilder_Flush();
        redraw(colourIndex++ < 2 ? kRed : kGreen);
    });
    EXPECT_EQ(skip->Stats().skipped, 0);
    // The last frame showed what the third left: green.
    EXPECT_EQ(At(Shown(), 12, 12), kGreen);
    GR_Texture_Delete(surface);
}

}  // namespace

}  // namespace gl_frame_skip_test
