// The cutscene prompt's and the letterbox bars' drawing on the real GL device: each Draw GUI
// drawn into a cleared 384 x 216 target, shown moved so the part under test is on the
// 256 x 192 screen, and measured in pixels: where the key glyph lands for positions outside
// the GUI, the timer bar's extent and colour, and the bars' rows.
#include <functional>
#include <vector>

#include "game_gl_support.h"
#include "graphics/surface_stack.h"
#include "player_support.h"

namespace cutscenes_draw_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

class CutscenesDrawGlTest : public gametest::GameGlTestOn<gametest::PlayerTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        controller_ = Make(obj::o_Controller_cutscenes, 0, 0);
        Local out;
        Call(qvl_Script_cutscene_start, out);
    }
    void Run(CompiledFunction event, QBObjectBase* self) {
        Local out;
        try {
            event(self, self, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The picture the event makes in a cleared 384 x 216 target, shown moved by (-dx, -dy).
    Pixels Picture(CompiledFunction event, QBObjectBase* self, double dx = 0, double dy = 0) {
        Local out, surface;
        CallBuiltin("surface_create", surface, 384.0, 216.0);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        Run(event, self);
        while (SurfaceStack_Depth() > 0) CallBuiltin("surface_reset_target", out);
        Clear();
        CallBuiltin("draw_set_alpha", out, 1.0);
        CallBuiltin("draw_set_colour", out, 16777215.0);
        CallBuiltin("draw_surface", out, surface, -dx, -dy);
        Pixels p = Read();
        CallBuiltin("surface_free", out, surface);
        return p;
    }
    Pixels Prompt(double dx = 0, double dy = 0) {
        return Picture(qvl_Object_o_Controller_cutscenes_Draw_64, controller_, dx, dy);
    }
    void Field(const char* name, double value) { Set(controller_, name, value); }

    QBObjectBase* controller_ = nullptr;
};

TEST_F(CutscenesDrawGlTest, KeyGlyphPositionWrapsIntoTheGui) {
    Field("KEY", 3);
    Field("KEY_TYPE", -1);  // no mode name under the glyph
    // KEY_X -> the glyph's left edge on the GUI (centred, 16 wide).
    const struct { double keyX, left; } kCases[] = {{-16, 360}, {400, 8}, {100, 92}};
    for (const auto& c : kCases) {
        Field("KEY_X", c.keyX);
        Field("KEY_Y", 100);
        const double dx = c.left > 200 ? 200 : 0;
        const Box box = Drawn(Prompt(dx));
        ASSERT_FALSE(box.Empty()) << c.keyX;
        EXPECT_GE(box.x0, c.left - dx) << c.keyX;
        EXPECT_LE(box.x1, c.left - dx + 15) << c.keyX;
        EXPECT_GE(box.y0, 92);
        EXPECT_LE(box.y1, 107);
    }
    // Off, nothing at all is drawn.
    Local out;
    Call(qvl_Script_cutscene_end, out);
    EXPECT_TRUE(Drawn(Prompt()).Empty());
}

TEST_F(CutscenesDrawGlTest, TimerBarShrinksTowardTheMiddleAndReddens) {
    Field("KEY", -1);  // no glyph
    Field("KEY_TYPE", -1);
    Local out, lose(7.0);
    Call(qvl_Script_cutscene_set_timer, out, 3.0, lose);
    // Shown 40 rows up, the bar's rows 214 and 215 are screen rows 174 and 175.
    Box full = Drawn(Prompt(0, 40));
    EXPECT_EQ(full.y0, 174);
    EXPECT_EQ(full.y1, 175);
    EXPECT_EQ(full.x0, 0);
    EXPECT_EQ(full.x1, 255);

    // A tenth of the time left: 19.2 pixels each side of 192, in the low-time colour.
    Field("TIMER", 18);
    const Pixels low = Prompt(100, 40);
    const Box box = Drawn(low);
    EXPECT_NEAR(box.x0, 192 - 19 - 100, 1);
    EXPECT_NEAR(box.x1, 192 + 19 - 100, 1);
    EXPECT_EQ(At(low, 92, 175), 0xFF000000u | 6306815u);

    // No time left, a hidden bar or a timer of no length: no bar.
    Field("TIMER", 0);
    EXPECT_TRUE(Drawn(Prompt(0, 40)).Empty());
    Field("TIMER", 18);
    Field("TIMER_MAX", 0);
    EXPECT_TRUE(Drawn(Prompt(0, 40)).Empty());
    Field("TIMER_MAX", 180);
    SetFlag(controller_, "TIMER_VISIBLE", false);
    EXPECT_TRUE(Drawn(Prompt(0, 40)).Empty());
}

TEST_F(CutscenesDrawGlTest, BarsCoverTheirRowsAcrossTheWidth) {
    Local out, undefined;
    Call(qvl_Script_cutscene_set_borders, out, undefined, undefined);
    QBObjectBase* bars = Instance_Of(out.v);
    Set(bars, "size_act", 14);
    const Pixels top = Picture(qvl_Object_o_cutscene_borders_Draw_64, bars);
    const uint32_t bar = 0xFF000000u | 1967879u;
    EXPECT_EQ(At(top, 0, 0), bar);
    EXPECT_EQ(At(top, 255, 14), bar);
    EXPECT_EQ(At(top, 100, 15), kBlack);
    const Pixels bottom = Picture(qvl_Object_o_cutscene_borders_Draw_64, bars, 128, 24);
    EXPECT_EQ(At(bottom, 255, 191), bar);  // GUI (383, 215)
    EXPECT_EQ(At(bottom, 0, 179), bar);    // GUI row 203
    EXPECT_EQ(At(bottom, 0, 177), kBlack);
}

}  // namespace

}  // namespace cutscenes_draw_gl_test
