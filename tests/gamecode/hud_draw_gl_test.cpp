// The HUD's drawing on the real GL device, with the HUD the player makes: its text surface
// (user event 1) and its Draw GUI End, each drawn into a 384 x 216 target and read back from
// the screen. Numbers are checked by their own colours against the same text drawn by hand;
// texts that must read the same are checked as identical pictures; bar and panel lengths are
// measured in pixels.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player_support.h"

#include "game_gl_support.h"
#include "graphics/surface_stack.h"
#include "objects/o_GUI_HUD.h"

namespace hud_draw_gl_test {

namespace {

constexpr uint32_t kHpColour = 5046527, kStaColour = 16317201, kRed = 255, kWhite = 16777215;
constexpr uint32_t kHpShadow = 460574, kStaShadow = 1967879;
constexpr double kX = 7, kY = 7;

using Pixels = std::vector<uint32_t>;

class HudDrawGlTest : public gametest::GameGlTestOn<gametest::PlayerTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        MakePlayer(100, 100);
        hud_ = Instance_Of(Local(static_cast<double>(obj::o_GUI_HUD)).v);
        ASSERT_NE(hud_, nullptr);
        Set(hud_, "_hud_scale", 1);
        Set(hud_, "image_alpha", 1);
        Set(hud_, "bg_colour", 0);
        SetFlag(hud_, "visible", true);
        SetFlag(hud_, "debug_show_gui", true);
        SetStat("OTHER", "LVL", 0);
    }

    void Run(CompiledFunction event) {
        Local out;
        try {
            event(hud_, hud_, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            std::string trace;
            for (const std::string& line : TraceOf(e)) trace += line + "\n";
            ADD_FAILURE() << e.what() << "\n" << trace;
        }
    }
    // The picture draw() makes in a cleared 384 x 216 target, put on the screen moved dx to
    // the left.
    static Pixels Picture(const std::function<void()>& draw, double dx = 0) {
        Local out, surface;
        CallBuiltin("surface_create", surface, 384.0, 216.0);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        draw();
        // A failed event may leave its own target set: back to the screen in any case.
        while (SurfaceStack_Depth() > 0) CallBuiltin("surface_reset_target", out);
        Clear();
        CallBuiltin("draw_set_alpha", out, 1.0);
        CallBuiltin("draw_surface", out, surface, -dx, 0.0);
        Pixels p = Read();
        CallBuiltin("surface_free", out, surface);
        return p;
    }
    // The text surface as user event 1 draws it.
    Pixels Texts() {
        return Picture([&] {
            Run(qvl_Object_o_GUI_HUD_Other_11);
            Local out, surface;
            Object_GetVar(hud_, Variable_FindSlotId("surf_HUD_text"), ARRAY_NO_INDEX, &surface.v);
            CallBuiltin("draw_surface", out, surface, 0.0, 0.0);
        });
    }
    // The whole HUD as Draw GUI End draws it with its text surface in place.
    Pixels Hud(double dx = 0) {
        return Picture(
            [&] {
                Run(qvl_Object_o_GUI_HUD_Other_11);
                Run(qvl_Object_o_GUI_HUD_Draw_75);
            },
            dx);
    }
    // text drawn by hand as the HUD draws its numbers: shadowed, in the HUD font.
    Pixels Number(double x, double y, const char* text, double colour, double shadow) {
        return Picture([&] {
            Local out, font, t;
            Object_GetVar(hud_, Variable_FindSlotId("font_hud"), ARRAY_NO_INDEX, &font.v);
            CallBuiltin("draw_set_font", out, font);
            CallBuiltin("draw_set_halign", out, 0.0);
            CallBuiltin("draw_set_valign", out, 0.0);
            Value_SetString(&t.v, text);
            Call(qvl_Script_draw_text_shadow, out, x, y, t, colour, 1.0, shadow);
        });
    }
    // The number drawn by the text surface is text: where the hand-drawn number in colour and
    // in white differ (its fill), the surface shows exactly the one or the other as the flash
    // timer is off or on, except where a later draw covers it (there the flash changes
    // nothing); and nothing else in the surface follows the flash.
    void ExpectNumber(const char* flash, double x, double y, const char* text, double colour, double shadow) {
        Set(hud_, flash, 0);
        const Pixels steady = Texts();
        Set(hud_, flash, 3);
        const Pixels flashing = Texts();
        Set(hud_, flash, 0);
        const Pixels inColour = Number(x, y, text, colour, shadow), inWhite = Number(x, y, text, kWhite, shadow);
        int32_t fill = 0, shown = 0, wrong = 0, stray = 0;
        for (size_t i = 0; i < steady.size(); ++i) {
            const bool changes = steady[i] != flashing[i];
            if (inColour[i] == inWhite[i]) {
                stray += changes;
                continue;
            }
            ++fill;
            if (!changes) continue;
            ++shown;
            wrong += steady[i] != inColour[i] || flashing[i] != inWhite[i];
        }
        EXPECT_GT(fill, 20) << text;
        EXPECT_GE(shown * 10, fill * 8) << text << ": " << shown << " of " << fill << " shown";
        EXPECT_EQ(wrong, 0) << text;
        EXPECT_EQ(stray, 0) << text;
    }
    static std::vector<bool> Mask(const Pixels& p, uint32_t colour) {
        std::vector<bool> m;
        for (uint32_t px : p) m.push_back((px & 0xFFFFFFu) == colour);
        return m;
    }
    // The picture shows what the hand-drawn reference draws: at least 90 per cent of the
    // reference's pixels are the same in the picture (the panel overlay is drawn over a few).
    static void ExpectShows(const Pixels& picture, const Pixels& reference, const std::string& what) {
        int32_t drawn = 0, same = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            if (reference[i] == kBlack) continue;
            ++drawn;
            same += picture[i] == reference[i];
        }
        EXPECT_GT(drawn, 20) << what;
        EXPECT_GE(same * 10, drawn * 9) << what << ": " << same << " of " << drawn;
    }
    // The first and last x of row y where two pictures differ (-1, -1 when they do not).
    static std::pair<int32_t, int32_t> Differs(const Pixels& a, const Pixels& b, int32_t y) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < kWidth; ++x) {
            if (At(a, x, y) == At(b, x, y)) continue;
            if (first < 0) first = x;
            last = x;
        }
        return {first, last};
    }
    void SetText(const char* name, const char* text) {
        Local v;
        Value_SetString(&v.v, text);
        Object_SetVar(hud_, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    static void SetGlobal(const char* name, double value) {
        Local v(value);
        Variable_SetGlobalValue(Variable_FindSlotId(name), &v.v);
    }

    QBObjectBase* hud_ = nullptr;
};

TEST_F(HudDrawGlTest, HealthAndStaminaNumbersAreZeroFilledClampedAndWhileFlashingWhite) {
    const struct {
        double hp, hpTotal;
        const char* hpText;
        double sta, staTotal;
        const char* staText;
    } kCases[] = {
        {7, 120, "0007", 47.6, 60, "047"},
        {10000, 20000, "10000", 60, 60, "060"},
        {-5, 120, "0000", 70, 60, "060"},
        {130, 120, "0120", 0.9, 60, "000"},
    };
    for (const auto& c : kCases) {
        SetStat("BASE", "HP", c.hp);
        SetStat("TOTAL", "HP", c.hpTotal);
        SetStat("BASE", "STA", c.sta);
        SetStat("TOTAL", "STA", c.staTotal);
        ExpectNumber("HP_white_t", kX + 105, kY + 9, c.hpText, kHpColour, kHpShadow);
        ExpectNumber("STA_white_t", kX + 97, kY + 17, c.staText, kStaColour, kStaShadow);
    }
}

TEST_F(HudDrawGlTest, SoulsBadgesAndSkillTextsReadAsTheirFormatsSay) {
    Local text;
    const auto souls = [&](const char* value) {
        Value_SetString(&text.v, value);
        Object_SetVar(RecordPart("OTHER"), Variable_FindSlotId("SCORE"), ARRAY_NO_INDEX, &text.v);
        return Texts();
    };
    const auto score = [&](double value) {
        SetStat("OTHER", "SCORE", value);
        return Texts();
    };
    // 123 souls read 0000123, seven digits.
    EXPECT_EQ(score(123), souls("0000123"));
    EXPECT_NE(score(123), score(124));

    const auto badge = [&](double kind, bool consumable, const char* level) {
        Set(hud_, "_hud_item_kind", kind);
        SetFlag(hud_, "_hud_item_consumable", consumable);
        SetText("_hud_item_lvl", level);
        return Texts();
    };
    // A consumable's count: "x" and two digits up to two characters, longer ones as they are.
    EXPECT_EQ(badge(5, true, "3"), badge(5, true, "x03"));
    EXPECT_EQ(badge(5, true, "12"), badge(5, true, "x12"));
    EXPECT_NE(badge(5, true, "3"), badge(5, true, "4"));
    EXPECT_NE(badge(5, true, "150"), badge(5, true, "x150"));
    // A key item shows the count badge though it is not a consumable.
    EXPECT_EQ(badge(10, false, "3"), badge(5, true, "3"));
    // A weapon shows its level badge; no item shows no badge and no text.
    EXPECT_NE(badge(1, false, "3"), badge(5, true, "3"));
    EXPECT_NE(badge(1, false, "3"), badge(1, false, "4"));
    EXPECT_EQ(badge(0, false, "3"), badge(0, false, ""));
    EXPECT_NE(badge(0, false, "3"), badge(1, false, "3"));

    // An active skill adds its name, its cost and the special key's glyph.
    badge(0, false, "");
    const Pixels none = Texts();
    Set(hud_, "skill_active", 2);
    SetText("skill_name", "");
    Set(hud_, "skill_cost", 3);
    const Pixels cost3 = Texts();
    Set(hud_, "skill_cost", 4);
    EXPECT_NE(cost3, none);
    EXPECT_NE(Texts(), cost3);
}

TEST_F(HudDrawGlTest, BarsAndPanelGrowWithTheLevelAndBadMaximaDrawNoBar) {
    const auto bar = [&](const Pixels& without, int32_t row) {
        auto [first, last] = Differs(Hud(), without, row);
        return first < 0 ? 0 : last - first + 1;
    };
    const struct {
        double level;
        double hpAct, hpMax, staAct, staMax, xp, xpToUp;
        int32_t hp, sta, xpBar;
    } kCases[] = {
        {0, 100, 100, 60, 60, 10, 20, 64, 54, 27},
        {99, 100, 100, 60, 60, 10, 20, 160, 150, 75},
        {0, 50, 100, 30, 60, 40, 20, 32, 27, 108},  // experience beyond the level: not clamped
        {0, 150, 100, 60, 0, 10, 0, 64, 0, 54},     // STA_max 0: empty; experience need 0: full
    };
    for (const auto& c : kCases) {
        SetStat("OTHER", "LVL", c.level);
        Set(hud_, "_hud_player_xp", 0);
        Set(hud_, "HP_act", 0);
        Set(hud_, "STA_act", 0);
        Set(hud_, "_hud_player_xp_to_up", 1);
        const Pixels empty = Hud();
        Set(hud_, "HP_act", c.hpAct);
        Set(hud_, "HP_max", c.hpMax);
        Set(hud_, "STA_act", c.staAct);
        Set(hud_, "STA_max", c.staMax);
        Set(hud_, "_hud_player_xp", c.xp);
        Set(hud_, "_hud_player_xp_to_up", c.xpToUp);
        EXPECT_EQ(bar(empty, kY + 11), c.hp) << c.level << " " << c.hpAct;
        EXPECT_EQ(bar(empty, kY + 19), c.sta) << c.level << " " << c.staAct;
        EXPECT_EQ(bar(empty, kY + 16), c.xpBar) << c.level << " " << c.xp;
    }
    // An experience need that is not a number (a level past the experience table) shows a
    // full bar instead of stopping the game.
    SetStat("OTHER", "LVL", 0);
    Set(hud_, "_hud_player_xp", 0);
    Set(hud_, "_hud_player_xp_to_up", 1);
    const Pixels empty = Hud();
    Set(hud_, "_hud_player_xp", 10);
    Local undefined;
    Value_SetUndefined(&undefined.v);
    Object_SetVar(hud_, Variable_FindSlotId("_hud_player_xp_to_up"), ARRAY_NO_INDEX, &undefined.v);
    EXPECT_EQ(bar(empty, kY + 16), 54);

    // The panel's frame reaches 128 + 96 pixels at level 99: its top edge, seen from x 100.
    SetStat("OTHER", "LVL", 99);
    const Pixels panel = Hud(100);
    int32_t right = -1;
    for (int32_t x = 0; x < kWidth; ++x)
        if (At(panel, x, kY) != kBlack) right = x;
    EXPECT_EQ(right + 100, kX + 224 - 1);
}

TEST_F(HudDrawGlTest, TheWheelShowsTheSlotModuloFourAndNothingForTheSlotInHand) {
    Set(hud_, "item_selector_len", 80);  // the first copy away from the use-item glyph
    SetGlobal("HUD_item_selected", 0);
    SetGlobal("HUD_slot_selected", 1);
    const Pixels one = Hud();
    SetGlobal("HUD_slot_selected", 5);
    EXPECT_EQ(Hud(), one);
    SetGlobal("HUD_slot_selected", 0);
    const Pixels inHand = Hud();
    EXPECT_NE(inHand, one);
    // The first copy stands at 45 degrees, 80 pixels from the bottom-left corner.
    const int32_t cx = 57, cy = 216 - 57;
    EXPECT_NE(At(one, cx, cy), kBlack);
    EXPECT_EQ(At(inHand, cx, cy), kBlack);
}

TEST_F(HudDrawGlTest, AirReadOutShowsWhileTheAirBarDoesAndDrowningBlinksRed) {
    const Pixels none = Hud();
    Set(hud_, "O2_max", 600);
    Set(hud_, "O2_act", 0);
    const double speed = hud::RoomSpeed();
    Set(hud_, "O2_t", speed);  // the air bar's timer at the room speed: not yet shown
    EXPECT_EQ(Hud(), none);
    Set(hud_, "O2_t", speed + 1);
    Local tick(10.0);
    Object_SetVar(hud_, Variable_FindSlotId("alarm"), 0, &tick.v);
    const Pixels drowning = Hud();
    const std::vector<bool> red = Mask(drowning, kRed);
    EXPECT_GT(std::count(red.begin(), red.end(), true), 0);
    // "- DROWNING -" and its gauge as drawn by hand at the centre.
    const Pixels reference = Picture([&] {
        Local out, font, t;
        Object_GetVar(hud_, Variable_FindSlotId("font_default"), ARRAY_NO_INDEX, &font.v);
        CallBuiltin("draw_set_font", out, font);
        CallBuiltin("draw_set_halign", out, 1.0);
        CallBuiltin("draw_set_valign", out, 2.0);
        Value_SetString(&t.v, "- DROWNING -");
        Call(qvl_Script_draw_text_shadow, out, 192.0, 105.0, t, 255.0, 1.0, 1967879.0);
        CallBuiltin("draw_set_colour", out, 460574.0);
        CallBuiltin("draw_line_width", out, 192.0 - 120 - 1, 105.0, 192.0 + 120 - 1, 105.0, 1.0);
        CallBuiltin("draw_set_colour", out, 255.0);
        CallBuiltin("draw_line_width", out, 191.0, 105.0, 191.0, 105.0, 1.0);
    });
    ExpectShows(drowning, reference, "- DROWNING -");
    // Between ticks the text blinks white.
    tick = 3.0;
    Object_SetVar(hud_, Variable_FindSlotId("alarm"), 0, &tick.v);
    const std::vector<bool> blink = Mask(Hud(), kRed);
    EXPECT_EQ(std::count(blink.begin(), blink.end(), true), 0);
}

TEST_F(HudDrawGlTest, NothingIsDrawnWhenHiddenAndCleanUpFreesTheSurfaces) {
    SetFlag(hud_, "debug_show_gui", false);
    const Pixels hidden = Picture([&] { Run(qvl_Object_o_GUI_HUD_Draw_75); });
    EXPECT_TRUE(Drawn(hidden).Empty());
    SetFlag(hud_, "debug_show_gui", true);
    SetFlag(hud_, "visible", false);
    EXPECT_TRUE(Drawn(Picture([&] { Run(qvl_Object_o_GUI_HUD_Draw_75); })).Empty());
    SetFlag(hud_, "visible", true);
    // The first frame finds no text surface: it makes it and shows it from the next.
    Set(hud_, "surf_HUD_text", -1);
    const Pixels first = Picture([&] { Run(qvl_Object_o_GUI_HUD_Draw_75); });
    const Pixels second = Picture([&] { Run(qvl_Object_o_GUI_HUD_Draw_75); });
    EXPECT_NE(first, second);
    Local exists, surface;
    Object_GetVar(hud_, Variable_FindSlotId("surf_HUD_text"), ARRAY_NO_INDEX, &surface.v);
    CallBuiltin("surface_exists", exists, surface);
    EXPECT_TRUE(exists.Truthy());
    Run(qvl_Object_o_GUI_HUD_CleanUp_0);
    CallBuiltin("surface_exists", exists, surface);
    EXPECT_FALSE(exists.Truthy());
    Local grid;
    Object_GetVar(hud_, Variable_FindSlotId("minimap_alpha"), ARRAY_NO_INDEX, &grid.v);
    CallBuiltin("ds_exists", exists, grid, 5.0);  // a grid
    EXPECT_FALSE(exists.Truthy());
}

}  // namespace

}  // namespace hud_draw_gl_test
