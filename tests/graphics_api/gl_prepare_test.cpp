// The built-in pairs prepared in a frame's wait on the real GL device: preparing draws no
// pixel and leaves every binding as it was, so a frame drawn with a preparation in the middle
// of it is the frame drawn without one; and the wait gives up only what it can spare.
#include <vector>

#include "gl_fixture.h"
#include "graphics_api/gr_prepare.h"
#include "graphics_api/gr_texture.h"

namespace gl_prepare_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u;

class GLPrepareTest : public GLDeviceTest {
protected:
    void TearDown() override {
        if (texture_ != nullptr) GR_Texture_Delete(texture_);
        GLDeviceTest::TearDown();
    }
    // A 2 x 1 texture, blue then green.
    const DeviceTexture* Texture() {
        if (texture_ == nullptr) {
            const uint32_t px[2] = {kBlue, kGreen};
            TextureInfo info;
            texture_ =
                GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(px), sizeof px, 2, 1, &info);
        }
        return texture_;
    }
    // Shapes and sprites from one vertex buffer, with the wait's preparation (when asked for)
    // after the first two batches, which leave the device's vertex arrays pointing at the
    // buffer the next batches are drawn from.
    std::vector<uint32_t> Frame(bool prepareMidway) {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        Rect(2, 2, 20, 20, kRed);
        VertexBuilder_Flush();
        Quad(Texture(), 24, 2, 40, 18);
        VertexBuilder_Flush();
        if (prepareMidway) {
            EXPECT_LT(GR_D3D_PrepareInWait(1000000), 1000000) << "nothing was prepared";
        }
        Quad(Texture(), 44, 2, 60, 18);
        VertexBuilder_Flush();
        Rect(2, 26, 30, 44, kGreen);
        return Read();
    }
    DeviceTexture* texture_ = nullptr;
};

TEST_F(GLPrepareTest, AFramePreparedMidwayIsTheFrameDrawnWithout) {
    ASSERT_NE(Texture(), nullptr);
    const std::vector<uint32_t> plain = Frame(false);
    const std::vector<uint32_t> prepared = Frame(true);
    // The frame itself, so that an empty or misplaced frame cannot pass.
    EXPECT_EQ(At(plain, 10, 10), kRed);
    EXPECT_EQ(At(plain, 26, 10), kBlue);
    EXPECT_EQ(At(plain, 38, 10), kGreen);
    EXPECT_EQ(At(plain, 46, 10), kBlue);
    EXPECT_EQ(At(plain, 10, 30), kGreen);
    EXPECT_EQ(At(plain, 50, 40), kBlack);
    EXPECT_EQ(prepared, plain);
}

// Below 10 ms nothing is prepared and the whole budget stays; the first wait that has room
// prepares and spends no more than it had; after that, every wait keeps its budget until a
// new device starts afresh.
TEST_F(GLPrepareTest, TheWaitPreparesOnceAndNeverSpendsMoreThanItHas) {
    EXPECT_EQ(GR_D3D_PrepareInWait(9999), 9999);
    EXPECT_EQ(GR_D3D_PrepareInWait(0), 0);
    EXPECT_EQ(GR_D3D_PrepareInWait(-5), 0);
    const int64_t left = GR_D3D_PrepareInWait(10000);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 10000);
    EXPECT_EQ(GR_D3D_PrepareInWait(500000), 500000);
    GR_D3D_ForgetPrepared();
    EXPECT_LT(GR_D3D_PrepareInWait(500000), 500000);
}

}  // namespace

}  // namespace gl_prepare_test
