// The choice box's drawing on its own (no dialogue box under it) on the real GL device: its
// Draw GUI drawn into a cleared target taller than the GUI, so that whatever falls below the
// GUI's bottom edge is still seen, and measured in pixels. At GUI scale 1 a list of three
// answers must end inside the 216-unit GUI; at scale 2 the list stands where the scaled
// layout puts it (top line at 2 x (216 - 39) + 30 = 384).
#include <vector>

#include "game_assets.h"
#include "game_gl_support.h"
#include "graphics/surface_stack.h"
#include "player_support.h"

namespace choice_box_draw_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

constexpr double kBox = game_asset::object_o_textbox_questions;

constexpr const char* kThree = R"([
  {"TEXT": {"ENG": "Nowhere."}, "ICON": "NEUTRAL"},
  {"TEXT": {"ENG": "Somewhere dark."}, "ICON": "SAD"},
  {"TEXT": {"ENG": "Let me go."}, "ICON": "ANGRY"}
])";

class ChoiceBoxDrawGlTest : public gametest::GameGlTestOn<gametest::PlayerTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        AudioAsAtGameStart();
        Local out;
        Call(qvl_Script_default_set_file, out);
        WriteGameFile("DATA/CHOICES/THREE.owo", kThree);
        Local id;
        Value_SetString(&id.v, "THREE");
        AsCaller(qvl_Script_textbox_choice_create, out, id, 0.0);
        box_ = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kBox));
        ASSERT_NE(box_, nullptr);
        Set(box_, "state", 3);
        Set(box_, "text_alpha", 1);
        Set(box_, "selector_alpha", 0.3);
    }
    // The box drawn at GUI scale into a cleared w x h target, shown moved by (-dx, -dy).
    Pixels Picture(double scale, double w, double h, double dx, double dy) {
        Set(box_, "_GUI_SIZE", scale);
        Local out, surface;
        CallBuiltin("surface_create", surface, w, h);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        try {
            qvl_Object_o_textbox_questions_Draw_64(box_, box_, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            ADD_FAILURE() << e.what();
        }
        while (SurfaceStack_Depth() > 0) CallBuiltin("surface_reset_target", out);
        Clear();
        CallBuiltin("draw_set_alpha", out, 1.0);
        CallBuiltin("draw_set_colour", out, 16777215.0);
        CallBuiltin("draw_surface", out, surface, -dx, -dy);
        Pixels p = Read();
        CallBuiltin("surface_free", out, surface);
        return p;
    }

    QBObjectBase* box_ = nullptr;
};

TEST_F(ChoiceBoxDrawGlTest, AtScaleOneTheWholeListStaysInsideTheGui) {
    constexpr double kDy = 120;  // GUI rows 120-311 on the screen
    const Box drawn = Drawn(Picture(1, 384, 312, 64, kDy));
    ASSERT_FALSE(drawn.Empty());
    EXPECT_LE(drawn.y1 + kDy, 215) << "the last answer ends inside the GUI";
    EXPECT_GE(drawn.Height(), 20) << "three lines, ten units apart";
}

TEST_F(ChoiceBoxDrawGlTest, AtScaleTwoTheListStandsWhereTheScaledLayoutPutsIt) {
    constexpr double kDx = 256, kDy = 300;  // around the list's centre (384) and top (384)
    const Box drawn = Drawn(Picture(2, 768, 432, kDx, kDy));
    ASSERT_FALSE(drawn.Empty());
    EXPECT_GE(drawn.y0 + kDy, 384);
    EXPECT_LE(drawn.y0 + kDy, 388) << "the first line's top";
    EXPECT_LE(drawn.y1 + kDy, 431);
}

}  // namespace

}  // namespace choice_box_draw_gl_test
