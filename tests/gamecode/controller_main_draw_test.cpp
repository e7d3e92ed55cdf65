// The main controller's Draw on the recording graphics device: the front waterfalls pulse
// between alphas 0.46 and 0.66 and get a faint second copy only with fancy water (settings
// without the environment group mean none), a hidden waterfall's water is skipped, the
// level-up particles come out at half their own scale, an effect whose object set none of
// its drawing variables (or a soul without a sprite) is left out, and the pass leaves normal
// blending behind.
#include <cstring>

#include "../gpu_fake_support.h"
#include "game_assets.h"
#include "game_room_support.h"
#include "graphics_api/vertex_builder.h"
#include "objects.h"

namespace controller_main_draw_test {

namespace {

using gametest::GameRoomTest;

class ControllerMainDrawTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        gpu_ = std::make_unique<FakeGpuScope>(384, 216);
        controller_ = MakeMainController();
    }
    void TearDown() override {
        gpu_.reset();
        GameRoomTest::TearDown();
    }
    static QBObjectBase* Make(double object, double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
    static void Set(QBObjectBase* o, const char* name, double value) {
        Local v(value);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    static void SetFancyWater(bool on) {
        Local settings, visual, environment, value;
        Variable_GetGlobalValue(gv::Settings.id, &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Object_GetVar(visual.v.obj, Variable_FindSlotId("ENVIRONMENT"), ARRAY_NO_INDEX, &environment.v);
        Object_SetVar(environment.v.obj, Variable_FindSlotId("fancy_water"), ARRAY_NO_INDEX,
                      &SetBool(value, on).v);
    }
    // The textured vertices the Draw event sent, in order.
    std::vector<VertexTextured> Draw() {
        gpu_->Clear();
        Local out;
        qvl_Object_o_Controller_main_Draw_0(controller_, controller_, &out.v, 0, nullptr);
        std::vector<VertexTextured> vertices;
        for (const RecordedBatch& b : gpu_->Batches()) {
            if (b.format != static_cast<int32_t>(sizeof(VertexTextured))) continue;
            for (int32_t i = 0; i < b.count; ++i) {
                VertexTextured v;
                std::memcpy(&v, b.bytes.data() + i * sizeof v, sizeof v);
                vertices.push_back(v);
            }
        }
        return vertices;
    }
    static double Alpha(const VertexTextured& v) { return (v.colour >> 24) / 255.0; }

    std::unique_ptr<FakeGpuScope> gpu_;
    QBObjectBase* controller_ = nullptr;
};

TEST_F(ControllerMainDrawTest, WaterfallsPulseAndFancyWaterAddsAFaintCopy) {
    ASSERT_NE(controller_, nullptr);
    QBObjectBase* fall = Make(game_asset::object_o_env_Waterfall_front, 40, 100);
    Set(fall, "sprite_index", game_asset::sprite_spr_water_highlight);
    Set(fall, "yoff", 0);
    Set(fall, "yscale", 2);
    struct Case {
        double t;
        bool fancy;
        std::vector<double> alphas;  // one per quad
    };
    for (const Case& c : {Case{180, false, {0.66}}, Case{540, false, {0.46}}, Case{0, true, {0.56, 0.16}}}) {
        Set(fall, "t", c.t);
        SetFancyWater(c.fancy);
        const std::vector<VertexTextured> v = Draw();
        ASSERT_EQ(v.size(), c.alphas.size() * 6) << c.t;
        for (size_t q = 0; q < c.alphas.size(); ++q) EXPECT_NEAR(Alpha(v[q * 6]), c.alphas[q], 0.005) << c.t;
        float top = v[0].y, bottom = v[0].y;
        for (const VertexTextured& p : v) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        EXPECT_EQ(top, 100 - 32) << "from 32 above its place";
        EXPECT_EQ(bottom - top, (2 + 1) * 32) << "(yscale + 1) x 32 tall";
    }

    // A settings record without its environment group (as a partial settings file gives)
    // draws without fancy water instead of failing.
    Local settings, visual, out;
    Variable_GetGlobalValue(gv::Settings.id, &settings.v);
    Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
    CallBuiltin("variable_struct_remove", out, visual, "ENVIRONMENT");
    EXPECT_EQ(Draw().size(), 6u);
    Local fresh;
    Call(qvl_Script_default_set_settings, fresh);

    // A waterfall's water is drawn only while visible.
    SetFancyWater(false);
    QBObjectBase* water = Make(game_asset::object_o_env_Waterfall_front_water, 40, 200);
    Set(water, "sprite_index", game_asset::sprite_spr_water_highlight);
    for (const char* name : {"t", "yoff", "yoff_water"}) Set(water, name, 0);
    EXPECT_EQ(Draw().size(), 12u);
    Local hidden;
    Object_SetVar(water, Variable_FindSlotId("visible"), ARRAY_NO_INDEX, &SetBool(hidden, false).v);
    EXPECT_EQ(Draw().size(), 6u);
}

TEST_F(ControllerMainDrawTest, LevelUpParticlesComeOutAtHalfTheirScaleThenBlendingIsNormal) {
    ASSERT_NE(controller_, nullptr);
    QBObjectBase* particle = Make(game_asset::object_o_vfx_levelup_particle, 100, 100);
    Set(particle, "sprite_index", game_asset::sprite_spr_water_highlight);
    Set(particle, "image_xscale", 4);
    Set(particle, "image_yscale", 2);
    Local w, h;
    CallBuiltin("sprite_get_width", w, static_cast<double>(game_asset::sprite_spr_water_highlight));
    CallBuiltin("sprite_get_height", h, static_cast<double>(game_asset::sprite_spr_water_highlight));
    const std::vector<VertexTextured> v = Draw();
    ASSERT_EQ(v.size(), 6u);
    float left = v[0].x, right = v[0].x, top = v[0].y, bottom = v[0].y;
    for (const VertexTextured& p : v) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    EXPECT_FLOAT_EQ(right - left, w.Real() * 2);
    EXPECT_FLOAT_EQ(bottom - top, h.Real() * 1);
    Local mode;
    CallBuiltin("gpu_get_blendmode", mode);
    EXPECT_EQ(mode.Real(), 0);
}

// A soul pickup is drawn with its own sprite; one that wears none is skipped instead of
// stopping the game's Draw.
TEST_F(ControllerMainDrawTest, SoulsWithoutASpriteAreSkipped) {
    ASSERT_NE(controller_, nullptr);
    Set(Make(game_asset::object_o_vfx_soul_stamina, 100, 100), "sprite_index", -1);
    QBObjectBase* dressed = Make(game_asset::object_o_vfx_soul_stamina, 120, 100);
    Set(dressed, "sprite_index", game_asset::sprite_spr_water_highlight);
    EXPECT_EQ(Draw().size(), 6u);
}

}  // namespace

}  // namespace controller_main_draw_test
