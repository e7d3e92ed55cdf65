// The parallax layers' blur filter on the GL device, as the game's data file defines it: a
// layer holding a 64 x 64 white block is drawn into a surface with the filter at a radius,
// and the pixels read back show how far the block spread. A background at the depth of the
// backgrounds (radius 0.33) stays as it was drawn, the farthest one (1.33) softens its edges
// by a pixel, and a foreground layer's radius 65 reaches
// far and stays finite.
#include <cmath>
#include <vector>

#include "game_gl_support.h"
#include "graphics/draw_layer.h"
#include "graphics/effect_instance.h"
#include "graphics/layer_effect_defs.h"
#include "graphics/layer_effect_pool.h"
#include "graphics_api/view.h"
#include "room/room.h"
#include "scenery_support.h"

namespace scenery_layer_blur_gl_test {

namespace {

constexpr double kWhiteBlock = 30;  // 16 x 16, solid white
constexpr double kSize = 128, kBlockX = 40, kBlockY = 32, kBlock = 64;

class LayerBlurGlTest : public gametest::GameGlTestOn<gametest::SceneryTest> {
protected:
    void TearDown() override {
        EffectSurfacePool_FreeAll();
        gametest::GameGlTestOn<gametest::SceneryTest>::TearDown();
    }

    // The red channel of a kSize x kSize surface (row by row) after the block's layer is
    // drawn into it, cleared to transparent black, with the filter at radius (none when
    // radius is negative).
    std::vector<int> Picture(double radius) {
        Local layer, element, surface, out, text, yes;
        Value_SetString(&text.v, "blur_test");
        CallBuiltin("layer_create", layer, 50.0, text);
        CallBuiltin("layer_background_create", element, layer, kWhiteBlock);
        Value_SetBool(&yes.v, false);
        CallBuiltin("layer_background_htiled", out, element, yes);
        CallBuiltin("layer_background_vtiled", out, element, yes);
        CallBuiltin("layer_background_xscale", out, element, kBlock / 16);
        CallBuiltin("layer_background_yscale", out, element, kBlock / 16);
        CallBuiltin("layer_x", out, layer, kBlockX);
        CallBuiltin("layer_y", out, layer, kBlockY);
        if (radius >= 0) {
            Local fx, name, param;
            Value_SetString(&name.v, "_filter_large_blur");
            CallBuiltin("fx_create", fx, name);
            EXPECT_EQ(Value_Kind(&fx.v), VALUE_OBJECT) << "the data file defines the filter";
            Value_SetString(&param.v, "g_Radius");
            CallBuiltin("fx_set_parameter", out, fx, param, radius);
            Value_SetBool(&yes.v, true);
            CallBuiltin("fx_set_single_layer", out, fx, yes);
            CallBuiltin("layer_set_fx", out, layer, fx);
        }
        CallBuiltin("surface_create", surface, kSize, kSize);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        // Only this layer draws: the room's own layers stay out of the picture.
        for (CLayer* l = g_CurrentRoom->layers.list.first; l != nullptr; l = l->next)
            if (l->id != static_cast<int32_t>(layer.Real())) l->visible = false;
        Layer_DrawAll(GR_Get_View_Rect());
        VertexBuilder_Flush();
        CallBuiltin("surface_reset_target", out);
        std::vector<int> red;
        for (double y = 0; y < kSize; ++y)
            for (double x = 0; x < kSize; ++x) {
                CallBuiltin("surface_getpixel", out, surface, x, y);
                red.push_back(static_cast<int>(out.Real()) & 0xFF);
            }
        CallBuiltin("surface_free", out, surface);
        CallBuiltin("layer_destroy", out, layer);
        return red;
    }
    static int At(const std::vector<int>& red, double x, double y) {
        return red[static_cast<size_t>(y * kSize + x)];
    }
};

TEST_F(LayerBlurGlTest, ABackgroundsSmallRadiusLeavesTheLayerAsDrawn) {
    // Filtered first: within one frame a filtered draw after a plain one came out empty here.
    const std::vector<int> filtered = Picture(0.33);
    const std::vector<int> plain = Picture(-1);
    ASSERT_EQ(At(plain, kBlockX + 1, kBlockY + 1), 255) << "the block is drawn without the filter";
    ASSERT_EQ(At(plain, kBlockX - 1, kBlockY + 1), 0);
    int worst = 0;
    for (size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::abs(plain[i] - filtered[i]));
    EXPECT_LE(worst, 2);
}

TEST_F(LayerBlurGlTest, TheFarthestBackgroundsRadius133SoftensEdgesByOnePixel) {
    const std::vector<int> p = Picture(1.33);
    const double row = kBlockY + kBlock / 2;
    EXPECT_GE(At(p, kBlockX + kBlock / 2, row), 254);
    const int outside = At(p, kBlockX - 1, row), inside = At(p, kBlockX, row);
    EXPECT_GT(outside, 30) << "the pixel beside the block takes some of it";
    EXPECT_LT(inside, 230) << "and the block's own edge gives some away";
    EXPECT_GT(inside, outside);
    EXPECT_EQ(At(p, kBlockX - 3, row), 0);
}

TEST_F(LayerBlurGlTest, ARadiusSpreadsTheBlockEdgesOverAboutThatManyPixels) {
    const std::vector<int> p = Picture(8);
    const double row = kBlockY + kBlock / 2;
    EXPECT_GE(At(p, kBlockX + kBlock / 2, row), 250) << "the middle of the block stays white";
    const int edge = At(p, kBlockX, row);
    EXPECT_GT(edge, 90) << "the edge is about half";
    EXPECT_LT(edge, 170);
    const int inside = At(p, kBlockX + 3, row), outside = At(p, kBlockX - 4, row);
    EXPECT_GT(inside, edge);
    EXPECT_GT(outside, 0) << "the block bleeds outwards";
    EXPECT_LT(outside, edge);
    EXPECT_EQ(At(p, kBlockX - 12, row), 0) << "but not beyond the radius";
}

TEST_F(LayerBlurGlTest, AForegroundsRadius65ReachesFarWithoutDarkOrBrokenPixels) {
    const std::vector<int> p = Picture(65.33);
    // Sigma 32.7: a 64-pixel block leaves no more than about half its brightness anywhere,
    // and still some 30 pixels outside it.
    const double row = kBlockY + kBlock / 2;
    const int middle = At(p, kBlockX + kBlock / 2, row);
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 180);
    EXPECT_GT(At(p, kBlockX - 30, row), 10);
    // Smooth: neighbours in the middle differ by grain only, never by a copy of the edge.
    int jump = 0;
    for (double x = kBlockX - 20; x < kBlockX + kBlock + 20; ++x)
        jump = std::max(jump, std::abs(At(p, x + 1, row) - At(p, x, row)));
    EXPECT_LT(jump, 40);
}

}  // namespace

}  // namespace scenery_layer_blur_gl_test
