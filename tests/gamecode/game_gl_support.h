// The game's drawing scripts on the real GL device: the GL context is made first, so the data
// file's texture pages and shaders load onto it as at game start, then the game is loaded as
// GameTest does. One frame is open on a kWidth x kHeight screen texture cleared to black; the
// default view maps room pixels to screen pixels one to one. GameGlTestOn<Base> puts the same
// device under another game fixture (a room with the game's own objects).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "graphics/draw_state.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_gl.h"

namespace gametest {

template <class Base>
class GameGlTestOn : public Base {
protected:
    static constexpr int32_t kWidth = 256;
    static constexpr int32_t kHeight = 192;
    static constexpr uint32_t kBlack = 0xFF000000u;

    void SetUp() override {
        // Two llvmpipe threads: see the GL device fixture of the runner's tests.
        setenv("LP_NUM_THREADS", "2", 0);
        std::string where, error;
        auto device = GpuDevice_CreateGL(false, kWidth, kHeight, &where, &error);
        ASSERT_NE(device, nullptr) << "no GL context: " << error;
        ASSERT_TRUE(GR_D3D_Init(std::move(device), kWidth, kHeight, 0));
        deviceUp_ = true;
        ASSERT_TRUE(Start_Frame());
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        GR_ResetDrawColourState();
        Clear();
    }
    void TearDown() override {
        if (deviceUp_) {
            Shader_SetCurrent(-1);
            VertexBuilder_Flush();  // nothing pending may name a texture once it is gone
        }
        Base::TearDown();
        GR_ResetDrawColourState();
        if (!deviceUp_) return;
        GR_D3D_EndFrame();
        GR_D3D_Shutdown();
        RenderStateManager& m = RenderState_Manager();
        while (m.count > 0) RenderStateManager::PopState(m, RenderState_Cache());
    }

    static void Clear(uint32_t colour = kBlack) { GR_D3D_Clear(colour, 1.0f, 7); }
    // The screen texture's pixels, rows from the top, one 0xAABBGGRR word each.
    static std::vector<uint32_t> Read() {
        VertexBuilder_Flush();
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
        EXPECT_EQ(
            GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, kWidth, kHeight, pixels.data()),
            HR_S_OK);
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int32_t x, int32_t y) {
        return p[static_cast<size_t>(y * kWidth + x)];
    }
    // The box around every pixel that is not the background (x0 > x1 when there is none).
    struct Box {
        int32_t x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
        bool Empty() const { return x0 > x1; }
        int32_t Width() const { return x1 - x0 + 1; }
        int32_t Height() const { return y1 - y0 + 1; }
    };
    static Box Drawn(const std::vector<uint32_t>& p, uint32_t background = kBlack) {
        Box b;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (At(p, x, y) == background) continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        return b;
    }
    // The pixels of the w x h block at (x, y).
    static std::vector<uint32_t> Block(const std::vector<uint32_t>& p, int32_t x, int32_t y, int32_t w, int32_t h) {
        std::vector<uint32_t> out;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) out.push_back(At(p, x + i, y + j));
        return out;
    }

    // Channel index (0 red, 1 green, 2 blue, 3 alpha) of a pixel.
    static int Channel(uint32_t pixel, int index) { return static_cast<int>((pixel >> (8 * index)) & 0xFF); }

private:
    bool deviceUp_ = false;
};

using GameGlTest = GameGlTestOn<GameTest>;

}  // namespace gametest
