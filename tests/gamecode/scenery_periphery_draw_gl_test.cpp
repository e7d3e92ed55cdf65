// What the periphery scenery draws, on the GL device: the waterfall column's overlay widened by
// its horizontal scale, the light shaft's band (and nothing at opacity 0), the foreground
// grass not without a palette, the dark aura's box, and the water tube's highlight surface
// freed with the tube.
#include <vector>

#include "game_gl_support.h"
#include "scenery_support.h"

namespace scenery_periphery_draw_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

constexpr double kColumn = game_asset::object_o_Water_Fall;
constexpr double kTube = game_asset::object_o_env_watertube;
constexpr double kShaft = game_asset::object_o_rm_light_volumetric;
constexpr double kGrass = 160;
constexpr double kAura = game_asset::object_o_env_DarkAura;

class PeripheryDrawGlTest : public gametest::GameGlTestOn<gametest::SceneryTest> {
protected:
    // The event's picture on a cleared screen.
    Pixels Picture(CompiledFunction event, QBObjectBase* self) {
        Clear();
        Local out;
        try {
            event(self, self, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            ADD_FAILURE() << e.what();
        }
        return Read();
    }
    static bool Lit(uint32_t pixel) { return Channel(pixel, 0) + Channel(pixel, 1) + Channel(pixel, 2) > 0; }
};

TEST_F(PeripheryDrawGlTest, TheColumnsOverlayWidensWithItsScaleWhileTheWaterStays16PixelsWide) {
    QBObjectBase* column = Make(kColumn, 100, 50);
    Set(column, "image_yscale", 4);
    Set(column, "y_off", 0);
    const struct {
        double scale;
        int32_t width;
    } kCases[] = {{1, 16}, {2, 31}};
    for (const auto& c : kCases) {
        Set(column, "image_xscale", c.scale);
        const Box b = Drawn(Picture(qvl_Object_o_Water_Fall_Draw_0, column));
        ASSERT_FALSE(b.Empty()) << c.scale;
        EXPECT_EQ(b.x0, 100) << c.scale;
        EXPECT_EQ(b.Width(), c.width) << c.scale;
        EXPECT_EQ(b.y0, 52) << "the water from y + 2";
        EXPECT_EQ(b.y1, 50 + 64 + 6) << "to y + height + 5, one pixel short of the overlay's foot";
    }
}

TEST_F(PeripheryDrawGlTest, TheShaftDrawsItsBandAndNothingAtOpacity0) {
    QBObjectBase* shaft = Make(kShaft, 128, 20);
    Set(shaft, "alpha_offset", 0);
    const Pixels p = Picture(qvl_Object_o_rm_light_volumetric_Draw_0, shaft);
    EXPECT_TRUE(Lit(At(p, 128, 30))) << "inside the band near its top";
    EXPECT_GT(Channel(At(p, 128, 30), 0), Channel(At(p, 128, 30), 2)) << "in the shaft's orange";
    EXPECT_FALSE(Lit(At(p, 100, 30))) << "beside it";
    EXPECT_GT(Channel(At(p, 128, 30), 0), Channel(At(p, 128, 180), 0)) << "fading toward the foot";
    Set(shaft, "alpha", 0);
    EXPECT_TRUE(Drawn(Picture(qvl_Object_o_rm_light_volumetric_Draw_0, shaft)).Empty());
}

TEST_F(PeripheryDrawGlTest, GrassWithoutAPaletteIsNotDrawn) {
    QBObjectBase* grass = Make(kGrass, 128, 100);
    EXPECT_TRUE(Drawn(Picture(qvl_Object_o_env_fg_grass_Draw_0, grass)).Empty());
    // The palette row handed over: the tuft finds the palette shader's sampler on this device
    // and draws through the shader, leaving no shader set behind it.
    Set(grass, "cmap_row_index", 3);
    Run(qvl_Object_o_env_fg_grass_Alarm_0, grass);
    EXPECT_NE(Get(grass, "SAMPLER"), -1);
    Picture(qvl_Object_o_env_fg_grass_Draw_0, grass);
    Local current;
    CallBuiltin("shader_current", current);
    EXPECT_EQ(current.Real(), -1);
}

TEST_F(PeripheryDrawGlTest, TheAuraCoversItsSpriteWidenedBy12OnEachSide) {
    QBObjectBase* aura = Make(kAura, 100, 150);
    // At t 0 the flicker is 0: the top at y - 32. The top edge is transparent, so the first
    // visible row lies a little below it.
    Set(aura, "t", 0);
    const Pixels p = Picture(qvl_Object_o_env_DarkAura_Draw_0, aura);
    const Box b = Drawn(p);
    ASSERT_FALSE(b.Empty());
    EXPECT_EQ(b.x0, 80);
    EXPECT_EQ(b.x1, 119);
    EXPECT_EQ(b.y1, 150) << "down to y + 1";
    EXPECT_GE(b.y0, 118);
    EXPECT_LE(b.y0, 124);
    const uint32_t foot = At(p, 100, 150);
    EXPECT_GT(Channel(foot, 0), 0);
    EXPECT_GT(Channel(foot, 2), 0);
    EXPECT_EQ(Channel(foot, 1), 0) << "purple at the foot";
}

TEST_F(PeripheryDrawGlTest, TheTubesHighlightSurfaceIsMadeOnDrawAndFreedWithTheTube) {
    QBObjectBase* tube = Make(kTube, 128, 150);
    Set(tube, "image_yscale", 64);
    Run(qvl_Object_o_env_watertube_Create_0, tube);
    const Box b = Drawn(Picture(qvl_Object_o_env_watertube_Draw_0, tube));
    EXPECT_EQ(b.x0, 112);
    EXPECT_EQ(b.x1, 143);
    EXPECT_EQ(b.y1, 149);
    Local surface(Get(tube, "surf_tex")), exists, out;
    CallBuiltin("surface_exists", exists, surface);
    ASSERT_TRUE(exists.Truthy());
    CallBuiltin("instance_destroy", out, Local(kTube));
    room_->RemoveMarkedInstances(false);
    CallBuiltin("surface_exists", exists, surface);
    EXPECT_FALSE(exists.Truthy());

    // Below a size of 2 nothing is drawn, not even the sprite.
    QBObjectBase* small = Make(kTube, 128, 150);
    Set(small, "size", 1.9);
    EXPECT_TRUE(Drawn(Picture(qvl_Object_o_env_watertube_Draw_0, small)).Empty());
}

}  // namespace

}  // namespace scenery_periphery_draw_gl_test
