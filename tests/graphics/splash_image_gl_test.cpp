// The start-up splash on the real GL device: "splash.png" beside the game is drawn over the
// band of the display its shape fits, opaque, and a game without one shows no splash.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/splash_image.h"
#include "graphics_api/gl_fixture.h"
#include "graphics/draw_shapes.h"
#include "run/window_proc.h"
#include "support/load_save.h"
#include "support/png_write.h"

namespace splash_image_gl_test {

namespace {

namespace fs = std::filesystem;

class SplashImageGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        dir_ = fs::temp_directory_path() /
               ("splash_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        LoadSave_SetDataFilePath((dir_ / "game.win").string().c_str());
        Splash_InstallImage();
    }
    void TearDown() override {
        Splash_Draw(-1);
        Splash_SetHooks(SplashHooks{});
        LoadSave_Reset();
        fs::remove_all(dir_);
        GLDeviceTest::TearDown();
    }
    // A w x h splash of one colour (0xAABBGGRR) beside the game.
    void WriteSplash(int32_t w, int32_t h, uint32_t colour) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h), colour);
        const std::vector<uint8_t> png =
            Png_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), w, h);
        std::ofstream(dir_ / "splash.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // Clears to black, then draws a splash frame.
    static bool DrawFrame() {
        GR_Draw_Clear(0xFF000000u);
        return Splash_Draw(0);
    }

    fs::path dir_;
};

TEST_F(SplashImageGLTest, AWideSplashCoversTheFullWidthInACentredBand) {
    // 64 x 48 display, 4 x 2 image: the image spans the width and rows 8 to 39.
    WriteSplash(4, 2, 0xFF0000FFu);
    ASSERT_TRUE(DrawFrame());
    const auto p = Read();
    for (int32_t x : {0, 31, 63}) {
        EXPECT_EQ(At(p, x, 8), 0xFF0000FFu) << x;
        EXPECT_EQ(At(p, x, 24), 0xFF0000FFu) << x;
        EXPECT_EQ(At(p, x, 39), 0xFF0000FFu) << x;
        EXPECT_NE(At(p, x, 4), 0xFF0000FFu) << "above the band, x " << x;
        EXPECT_NE(At(p, x, 44), 0xFF0000FFu) << "below the band, x " << x;
    }
}

TEST_F(SplashImageGLTest, ATranslucentSplashIsDrawnOpaqueAndWithoutOneNothingIsShown) {
    EXPECT_FALSE(DrawFrame()) << "no splash.png beside the game";
    // A square image in a wide display: the middle 48 columns.
    WriteSplash(2, 2, 0x4000FF00u);
    ASSERT_TRUE(DrawFrame());
    const auto p = Read();
    EXPECT_EQ(At(p, 32, 24) & 0x00FFFFFFu, 0x0000FF00u) << std::hex << At(p, 32, 24);
    EXPECT_EQ(At(p, 9, 24) & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_NE(At(p, 6, 24) & 0x00FFFFFFu, 0x0000FF00u) << "left of the band";
}

}  // namespace

}  // namespace splash_image_gl_test
