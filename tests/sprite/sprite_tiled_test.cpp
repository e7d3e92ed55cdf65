// Tiling on the recording device: how many copies cover the view, and the cap on copies
// when the tiles are vanishingly small.
#include <gtest/gtest.h>

#include <cstring>

#include "gpu_fake_support.h"
#include "graphics_api/gr_texture.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_table.h"

namespace sprite_tiled_test {

namespace {

class SpriteTiledTest : public ::testing::Test {
protected:
    FakeGpuScope gpu_;  // 64 x 48, the view covering it
    void SetUp() override {
        const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        TextureInfo info;
        device_ =
            GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels), sizeof pixels, 2, 2, &info);
        id_ = Texture_CreateFromDevice(device_, 2, 2);  // the entry owns the device texture
        const int16_t f[11] = {0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(id_)};
        std::memcpy(entry_, f, sizeof f);
        sprite_.pageEntries = {entry_};
        sprite_.frameCount = 1;
        sprite_.width = sprite_.height = 2;
        gpu_.Clear();
    }
    void TearDown() override {
        gpu_.Clear();
        Texture_Free(id_);
    }
    int64_t Vertices() const {
        int64_t n = 0;
        for (const auto& b : gpu_.Batches()) n += b.count;
        return n;
    }
    DeviceTexture* device_ = nullptr;
    int32_t id_ = -1;
    uint8_t entry_[22] = {};
    CSprite sprite_;
};

TEST_F(SpriteTiledTest, CopiesCoverTheViewOnTheTiledAxesAndAreCapped) {
    const struct {
        float scale;
        bool tileX, tileY;
        int64_t copies;
    } cases[] = {
        // The view runs from -0.999 to 64.999 by 48.999; 2-pixel tiles from x 1: first at -1.
        {1, true, false, 34},
        {1, false, true, 26},
        {1, true, true, 34 * 26},
        {1, false, false, 1},
        {1e-6f, true, true, SPRITE_QUAD_MAX_TILES},  // millions of copies asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.tileX << c.tileY);
        gpu_.Clear();
        sprite_.DrawTiled(0, 1, 1, c.scale, c.scale, c.tileX, c.tileY, 0xFFFFFF, 1.0f);
        EXPECT_EQ(Vertices(), c.copies * 6);
    }
}

}  // namespace

}  // namespace sprite_tiled_test
