// The video frame's default image on the real GL device: a surface video_draw hands out,
// whose pixels an upload replaces and the surface read-back sees; freed with the video.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/surface.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "sprite/texture_table.h"
#include "video/video_surface.h"

namespace video_surface_gl_test {

namespace {

class VideoSurfaceGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_Surface_Reset();
        VideoSurface_SetOpsForTest({});
    }
    void TearDown() override {
        GR_Surface_Reset();
        GLDeviceTest::TearDown();
    }
};

TEST_F(VideoSurfaceGLTest, TheFrameIsASurfaceTheUploadFills) {
    const VideoSurfaceOps& ops = VideoSurface_Ops();
    const int32_t id = ops.create(4, 2);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(GR_Surface_Exists(id));
    EXPECT_TRUE(ops.exists(id));
    const std::vector<uint32_t> green(8, 0xFF00FF00u);
    ASSERT_TRUE(ops.upload(id, reinterpret_cast<const uint8_t*>(green.data()), 4, 2));
    const TextureEntry* entry = Texture_GetRecord(GR_Surface_Get_Texture(id));
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(entry->deviceTexture, 0, 0, 4, 2);
    ASSERT_NE(pixels, nullptr);
    const auto* read = reinterpret_cast<const uint32_t*>(pixels.get());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read[i], 0xFF00FF00u) << i;
    ops.free(id);
    EXPECT_FALSE(ops.exists(id));
    EXPECT_FALSE(ops.upload(id, reinterpret_cast<const uint8_t*>(green.data()), 4, 2));
}

}  // namespace

}  // namespace video_surface_gl_test
