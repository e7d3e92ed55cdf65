// The pool's reflection on the GL device: the strip of scene just above the surface line,
// overlaid, is drawn upside down into the pool, no deeper than 32 pixels (or the pool's own
// depth when it is shallower) and as wide as the pool. The pool draws into the application
// surface, as in the game, and reads that surface for its mirror.
#include <algorithm>
#include <vector>

#include "game_gl_support.h"
#include "graphics/app_surface.h"
#include "graphics/surface.h"
#include "scenery_support.h"
#include "sprite/texture_table.h"

namespace water_reflection_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

class WaterReflectionGlTest : public gametest::GameGlTestOn<gametest::SceneryTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(AppSurface_Prepare(kWidth, kHeight));
        BuiltinGlobal_Get(mv::application_surface, app_);
        for (const char* view : {"VW_X", "VW_Y"}) Set(main_, view, 0);
    }
    void TearDown() override {
        Local out;
        CallBuiltin("application_surface_enable", out, false);
        AppSurface_Prepare(kWidth, kHeight);
        AppSurface_ResetFrameState();
        GameGlTestOn::TearDown();
    }

    // A live pool at (64, 100), 64 pixels wide and rows x 16 deep, at rest, its texture and
    // reflection on; its two surfaces made at its size by a first Draw.
    QBObjectBase* Pool(double rows) {
        QBObjectBase* pool = Make(obj::o_Block_Water, 64, 100);
        Set(pool, "image_xscale", 4);
        Set(pool, "image_yscale", rows);
        Set(pool, "y_off", 0);
        Set(pool, "wave_t", 0);
        Set(pool, "water_texture", 1);
        Set(pool, "water_reflex", 1);
        Local out, surface;
        for (const char* member : {"water_surf", "water_tex_surf"}) {
            Object_GetVar(pool, Variable_FindSlotId(member), ARRAY_NO_INDEX, &surface.v);
            CallBuiltin("surface_free", out, surface);
            Set(pool, member, -1);
        }
        Picture(pool, -1);
        return pool;
    }
    // The surface line: the first row of the mirror image, the strip lying just above it.
    static int32_t Line(QBObjectBase* pool) {
        return static_cast<int32_t>(Get(pool, "y") + Get(pool, "y_off") + 4);
    }

    // The application surface after a black clear, a white band three rows high from row
    // bandTop (none when negative) across the whole width, and the pool's Draw.
    Pixels Picture(QBObjectBase* pool, int32_t bandTop) {
        constexpr double kWhite = 16777215;
        Local out;
        CallBuiltin("surface_set_target", out, app_);
        CallBuiltin("draw_clear_alpha", out, 0.0, 1.0);
        if (bandTop >= 0) {
            CallBuiltin("draw_rectangle_colour", out, 0.0, double(bandTop), double(kWidth),
                        double(bandTop + 2), kWhite, kWhite, kWhite, kWhite, false);
        }
        try {
            qvl_Object_o_Block_Water_Draw_0(pool, pool, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            ADD_FAILURE() << e.what();
        }
        CallBuiltin("surface_reset_target", out);
        return ReadApp();
    }
    Pixels ReadApp() const {
        VertexBuilder_Flush();
        const CSurface* surface = GR_Surface_Get(static_cast<int32_t>(app_.Real()));
        EXPECT_NE(surface, nullptr);
        Pixels pixels(static_cast<size_t>(kWidth * kHeight));
        if (surface == nullptr) return pixels;
        const DeviceTexture* texture = Texture_GetDeviceTexture(surface->texture);
        EXPECT_EQ(GR_D3D_Device()->ReadPixels(texture->handle, 0, 0, kWidth, kHeight, pixels.data()),
                  HR_S_OK);
        return pixels;
    }
    Local app_;
};

TEST_F(WaterReflectionGlTest, TheMirrorLiesUnderTheLineAsWideAsThePoolAndAtMost32RowsDeep) {
    // The reflection against the same picture without it: it lights exactly the pool's width
    // from the surface line down, 32 rows for a deep pool and the pool's own 16 for one tile,
    // additively (never darker), whatever lies above the line.
    const struct {
        double rows;
        int32_t depth;
    } kCases[] = {{3, 32}, {2, 32}, {1, 16}};
    for (const auto& c : kCases) {
        QBObjectBase* pool = Pool(c.rows);
        const int32_t line = Line(pool);
        for (int32_t band : {-1, line - 20}) {
            Set(pool, "water_reflex", 0);
            const Pixels plain = Picture(pool, band);
            Set(pool, "water_reflex", 1);
            const Pixels mirrored = Picture(pool, band);
            Box lit;
            bool darker = false;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    const uint32_t a = At(plain, x, y), b = At(mirrored, x, y);
                    if (a == b) continue;
                    lit.x0 = std::min(lit.x0, x), lit.x1 = std::max(lit.x1, x);
                    lit.y0 = std::min(lit.y0, y), lit.y1 = std::max(lit.y1, y);
                    for (int ch = 0; ch < 3; ++ch) darker = darker || Channel(b, ch) < Channel(a, ch);
                }
            ASSERT_FALSE(lit.Empty()) << c.rows << " tiles, band " << band;
            EXPECT_EQ(lit.x0, 64) << c.rows;
            EXPECT_EQ(lit.Width(), 64) << c.rows;
            EXPECT_EQ(lit.y0, line) << c.rows;
            EXPECT_EQ(lit.Height(), c.depth) << c.rows;
            EXPECT_FALSE(darker) << c.rows;
        }
        Local out;
        CallBuiltin("instance_destroy", out, Get(pool, "id"));
    }
}

}  // namespace

}  // namespace water_reflection_gl_test
