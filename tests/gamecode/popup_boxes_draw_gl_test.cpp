// The pop-up notice's and the dialogue intro's Draw GUI on the real GL device, drawn into a
// cleared 384 x 216 target and measured in pixels: the notice's band fills rows 54 to 69 in
// the panel colour with its ends cut by the mask, rebuilt after its surface is lost, and the
// glowing lines add light at the centre; the intro's 48 rows stand where the text box will,
// below or above the letterbox bars.
#include <algorithm>
#include <vector>

#include "game_assets.h"
#include "game_gl_support.h"
#include "game_room_support.h"
#include "graphics/surface_stack.h"

namespace popup_boxes_draw_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

constexpr double kPopup = game_asset::object_o_popup_event_box;
constexpr double kIntro = game_asset::object_o_textbox_intro;
constexpr double kBorders = game_asset::object_o_cutscene_borders;

class PopupBoxesDrawGlTest : public gametest::GameGlTestOn<gametest::GameRoomTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_settings, out);
        Call(qvl_Script_default_set_file, out);  // the player's colour, which the panels take
        WriteCommonTexts();
    }
    QBObjectBase* Make(double object) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, object);
        return Instance_Of(made.v);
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
    // The panel colour as the screen shows it (0xAABBGGRR, opaque).
    static uint32_t PanelColour() {
        Local colour;
        Call(qvl_Script_GUI_get_bg_colour, colour);
        return 0xFF000000u | (static_cast<uint32_t>(colour.Real()) & 0xFFFFFFu);
    }
    // The rows of column x that hold anything but black.
    static std::vector<int32_t> LitRows(const Pixels& p, int32_t x) {
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < kHeight; ++y)
            if (At(p, x, y) != kBlack) rows.push_back(y);
        return rows;
    }
    static std::vector<int32_t> Span(int32_t from, int32_t to) {
        std::vector<int32_t> rows;
        for (int32_t y = from; y <= to; ++y) rows.push_back(y);
        return rows;
    }
};

TEST_F(PopupBoxesDrawGlTest, TheBandFillsRows54To69WithItsEndsCutAndIsRebuiltWhenLost) {
    QBObjectBase* box = Make(kPopup);
    Local empty("");
    Object_SetVar(box, Variable_FindSlotId("text"), ARRAY_NO_INDEX, &empty.v);
    Set(box, "alpha", 1);
    Pixels p = Picture(qvl_Object_o_popup_event_box_Draw_64, box);
    // Away from the glowing lines (which have not grown yet) the band is the panel colour.
    EXPECT_EQ(LitRows(p, 100), Span(54, 69));
    EXPECT_EQ(At(p, 100, 60), PanelColour());
    // The left end is cut to a point: nothing in the corners, the band on its middle rows.
    EXPECT_EQ(At(p, 0, 54), kBlack);
    EXPECT_EQ(At(p, 20, 54), kBlack);
    EXPECT_EQ(At(p, 40, 54), PanelColour());
    EXPECT_EQ(At(p, 4, 61), PanelColour());

    // A lost surface is made again before the band is drawn.
    Local band, out, exists;
    Object_GetVar(box, Variable_FindSlotId("surf_text"), ARRAY_NO_INDEX, &band.v);
    CallBuiltin("surface_free", out, band);
    p = Picture(qvl_Object_o_popup_event_box_Draw_64, box);
    Object_GetVar(box, Variable_FindSlotId("surf_text"), ARRAY_NO_INDEX, &band.v);
    CallBuiltin("surface_exists", exists, band);
    EXPECT_TRUE(exists.Truthy());
    EXPECT_EQ(At(p, 100, 60), PanelColour());
}

TEST_F(PopupBoxesDrawGlTest, TheGrownLinesBrightenTheBandsEdgesTowardsTheCentre) {
    QBObjectBase* box = Make(kPopup);
    Local empty("");
    Object_SetVar(box, Variable_FindSlotId("text"), ARRAY_NO_INDEX, &empty.v);
    Set(box, "alpha", 1);
    Set(box, "line_size", 192);
    const Pixels p = Picture(qvl_Object_o_popup_event_box_Draw_64, box);
    const int panel = Channel(PanelColour(), 1);
    // The green of the brightest row by the band's top edge (y 54) and bottom edge (y 68) at x,
    // where the rasteriser may put a one-pixel line on either row next to its y.
    auto Glow = [&](int32_t x, int32_t y) {
        return std::max(Channel(At(p, x, y), 1), Channel(At(p, x, y + 1), 1));
    };
    for (const int32_t edge : {54, 68}) {
        EXPECT_GT(Glow(180, edge), 200) << "bright near the centre, y " << edge;
        EXPECT_GT(Glow(180, edge), Glow(100, edge)) << edge;
        EXPECT_GT(Glow(100, edge), Glow(60, edge)) << edge;
        EXPECT_GT(Glow(60, edge), panel) << edge;
    }
    EXPECT_EQ(At(p, 180, 61), PanelColour()) << "the band's middle is untouched";
}

// With bars 20 high the rows cover y 144 to 191 for a box at the bottom and 24 to 71 for one
// at the top: the text box's own place.
TEST_F(PopupBoxesDrawGlTest, TheIntroRowsStandWhereTheTextBoxWill) {
    QBObjectBase* bars = Make(kBorders);
    Set(bars, "size_act", 20);
    QBObjectBase* intro = Make(kIntro);
    Set(intro, "alpha", 1);
    for (int32_t i = 0; i < 48; ++i) {
        Local full(368.0);
        Object_SetVar(intro, Variable_FindSlotId("xx"), i, &full.v);
    }
    const struct {
        double side;
        int32_t top;
    } kCases[] = {{1, 144}, {-1, 24}};
    for (const auto& c : kCases) {
        Set(intro, "box_screen_position", c.side);
        const Pixels p = Picture(qvl_Object_o_textbox_intro_Draw_64, intro);
        EXPECT_EQ(LitRows(p, 100), Span(c.top, c.top + 47)) << c.side;
        EXPECT_EQ(At(p, 7, c.top + 10), kBlack) << "rows start at x 8";
        EXPECT_NE(At(p, 8, c.top + 10), kBlack);
    }
}

}  // namespace

}  // namespace popup_boxes_draw_gl_test
