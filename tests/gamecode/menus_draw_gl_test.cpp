// The menus' drawing on the real GL device, read back from the screen: the save-point menu's
// skills grid draws the cells past the skill table as skills not obtained (without reading
// past the table), its title surface lost with the display is made again and drawn the same;
// the pause menu's quest page with no quest draws the scroll track and no thumb; the save
// page's centred overwrite prompt is the font's crisp text, not glyphs torn between pixels;
// YES and NO stand centred on x 224 and 248 from y 184, the chosen one in its colour; the
// skill grid's first row is drawn a scale step larger than the others. The pause menu's pages
// put their live parts where they belong: the artifact cursor on its cell, the map window's
// zoomed region, the inventory's scroll mark on its row, and quest names cut after 24
// characters.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game_assets.h"
#include "objects/o_sp_menu.h"
#include "player_support.h"

#include "game_gl_support.h"
#include "graphics/surface_stack.h"

namespace menus_draw_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class MenusDrawGlTest : public gametest::GameGlTestOn<gametest::PlayerTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        Call(qvl_Script_game_set_newgame, out, 0.0);
        AudioAsAtGameStart();
        MakePlayer(100, 100);
        SetSetting("VISUAL", "SHADERS", "bloom", 0.0);
    }
    static void Run(CompiledFunction event, QBObjectBase* o) {
        Local out;
        try {
            event(o, o, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            std::string trace;
            for (const std::string& line : TraceOf(e)) trace += line + "\n";
            ADD_FAILURE() << e.what() << "\n" << trace;
        }
    }
    // The picture draw() makes in a cleared 384 x 216 target, shown on the screen.
    static Pixels Picture(const std::function<void()>& draw) {
        Local out, surface;
        CallBuiltin("surface_create", surface, 384.0, 216.0);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        draw();
        while (SurfaceStack_Depth() > 0) CallBuiltin("surface_reset_target", out);
        Clear();
        CallBuiltin("draw_set_alpha", out, 1.0);
        CallBuiltin("draw_surface", out, surface, 0.0, 0.0);
        Pixels p = Read();
        CallBuiltin("surface_free", out, surface);
        return p;
    }
    // The picture draw() makes, as Picture does, shifted by (-left, -top) so that the part of
    // the 384 x 216 target from (left, top) shows on the smaller screen.
    static Pixels PictureFrom(double left, double top, const std::function<void()>& draw) {
        return Picture([&] {
            Local out, inner;
            CallBuiltin("surface_create", inner, 384.0, 216.0);
            CallBuiltin("surface_set_target", out, inner);
            CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
            draw();
            CallBuiltin("surface_reset_target", out);
            CallBuiltin("draw_set_alpha", out, 1.0);
            CallBuiltin("draw_surface", out, inner, -left, -top);
            CallBuiltin("surface_free", out, inner);
        });
    }
    // The box of the pixels in [x0, x1] x [y0, y1] that pass the test.
    template <class Test>
    static Box Where(const Pixels& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Test test) {
        Box b;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                if (!test(At(p, x, y))) continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        return b;
    }
    static void SetCursor(QBObjectBase* o, std::vector<double> cursor) {
        Local array;
        MakeArray(array, cursor);
        Object_SetVar(o, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &array.v);
    }
    // A pause menu on page label, faded in (content at full alpha), with the cursor given and
    // its cached foreground emptied, so that only the page's live drawing shows over the
    // backdrop.
    static QBObjectBase* PausePage(double label, std::vector<double> cursor) {
        Local made, surface, out;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, game_asset::object_o_GUI_menu_pause);
        QBObjectBase* menu = Instance_Of(made.v);
        if (menu == nullptr) return nullptr;
        Set(menu, "MENU_LABEL", label);
        Set(menu, "bg_alpha", 0.75);
        SetCursor(menu, std::move(cursor));
        Object_GetVar(menu, Variable_FindSlotId("foreground_surface"), ARRAY_NO_INDEX, &surface.v);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        CallBuiltin("surface_reset_target", out);
        return menu;
    }
    static bool SurfaceExists(QBObjectBase* o, const char* member) {
        Local surface, exists;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &surface.v);
        CallBuiltin("surface_exists", exists, surface);
        return exists.Truthy();
    }
};

TEST_F(MenusDrawGlTest, TheSkillsGridDrawsCellsPastTheTableAsNotObtainedAndRemakesALostTitle) {
    Local skills;
    MakeArray(skills, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    SetGlobal("Skill", skills.v);
    QBObjectBase* menu = Make(game_asset::object_o_sp_menu, 0, 0);
    ASSERT_NE(menu, nullptr);
    Set(menu, "MENU_LABEL", 2);
    Set(menu, "bg_alpha", 0.75);
    Set(menu, "content_alpha", 1);
    SetCursor(menu, {1, 0});
    Run(qvl_Object_o_sp_menu_Other_12, menu);
    const Pixels whole = Picture([&] { Run(qvl_Object_o_sp_menu_Draw_64, menu); });
    // Cells 10 and 12 (columns 0 and 2 of the third row, 96 pixels apart: the backdrop's
    // 32-pixel pattern repeats between them): the same icon, frame and tint; the space
    // between two cells shows no icon.
    auto cell = [&](int32_t column, int32_t row) { return Block(whole, 32 + 48 * column - 3, 72 + 36 * row - 3, 6, 6); };
    EXPECT_EQ(cell(0, 2), cell(2, 2)) << "cell 12 is drawn as a skill not obtained";
    EXPECT_EQ(cell(0, 3), cell(4, 3)) << "cells 15 and 19 as well";
    EXPECT_NE(cell(1, 2), Block(whole, 32 + 48 + 24 - 3, 72 + 72 - 3, 6, 6)) << "an icon, not the backdrop";
    EXPECT_NE(cell(0, 0), cell(1, 0)) << "the owned skill 0 looks otherwise";

    // The title surface lost with the display: made again and drawn the same.
    Local surface, out;
    Object_GetVar(menu, Variable_FindSlotId("surf_fg"), ARRAY_NO_INDEX, &surface.v);
    CallBuiltin("surface_free", out, surface);
    ASSERT_FALSE(SurfaceExists(menu, "surf_fg"));
    const Pixels again = Picture([&] { Run(qvl_Object_o_sp_menu_Draw_64, menu); });
    EXPECT_TRUE(SurfaceExists(menu, "surf_fg"));
    EXPECT_EQ(again, whole);
}

// The prompt is centred on x 236. Its width is odd, so a centred start falls between two
// pixels, where the small font's point-sampled glyphs tear ("- Overwrite" read "-IOJerwn").
// On the page it must be the same text drawn plainly from a whole pixel within half a pixel
// of the centred start.
TEST_F(MenusDrawGlTest, TheOverwritePromptIsTheFontsCrispText) {
    QBObjectBase* menu = Make(game_asset::object_o_sp_menu, 0, 0);
    ASSERT_NE(menu, nullptr);
    Set(menu, "MENU_LABEL", 1);
    // The prompt in the game's own words (the test loads no content texts).
    Local others, out, font, width, prompt, words;
    Object_GetVar(menu, Variable_FindSlotId("MENU_SAVE_OTHER"), ARRAY_NO_INDEX, &others.v);
    ASSERT_EQ(Value_Kind(&others.v), VALUE_ARRAY);
    Value_SetString(&words.v, "Overwrite this save?");
    CallBuiltin("array_set", out, others, 0.0, words);
    Value_SetString(&prompt.v, "- Overwrite this save? -");
    Call(qvl_Script_font_get, font, 0.0);
    CallBuiltin("draw_set_font", out, font);
    CallBuiltin("string_width", width, prompt);
    const int32_t w = static_cast<int32_t>(width.Real());
    ASSERT_EQ(w % 2, 1) << "an odd width, whose centred start falls between pixels";

    constexpr double kLeft = 120, kTop = 160;
    const Pixels page = PictureFrom(kLeft, kTop, [&] {
        Run(qvl_Object_o_sp_menu_Other_10, menu);
        Local surface, o;
        Object_GetVar(menu, Variable_FindSlotId("surf_content"), ARRAY_NO_INDEX, &surface.v);
        CallBuiltin("draw_set_alpha", o, 1.0);
        CallBuiltin("draw_surface", o, surface, 0.0, 0.0);
    });
    const int32_t x = static_cast<int32_t>(236 - w / 2 - 4 - kLeft), y = static_cast<int32_t>(172 - 4 - kTop);
    const Pixels drawn = Block(page, x, y, w + 8, 24);
    ASSERT_NE(drawn, Block(page, x, y + 30, w + 8, 24)) << "the prompt is drawn";
    bool crisp = false;
    for (const int32_t start : {236 - w / 2 - 1, 236 - w / 2}) {
        // Drawn, like the page's content, on a transparent surface of its own first.
        const Pixels plain = PictureFrom(kLeft, kTop, [&] {
            Local o, own;
            CallBuiltin("surface_create", own, 384.0, 216.0);
            CallBuiltin("surface_set_target", o, own);
            CallBuiltin("draw_clear_alpha", o, 0.0, 0.0);
            CallBuiltin("draw_set_font", o, font);
            CallBuiltin("draw_set_halign", o, 0.0);
            CallBuiltin("draw_set_valign", o, 0.0);
            CallBuiltin("draw_set_colour", o, static_cast<double>(spmenu::kFrame));
            CallBuiltin("draw_set_alpha", o, 1.0);
            CallBuiltin("draw_text", o, static_cast<double>(start), 172.0, prompt);
            CallBuiltin("surface_reset_target", o);
            CallBuiltin("draw_surface", o, own, 0.0, 0.0);
            CallBuiltin("surface_free", o, own);
        });
        crisp = crisp || Block(plain, x, y, w + 8, 24) == drawn;
    }
    EXPECT_TRUE(crisp) << "the prompt's glyphs are torn between pixels";
}

// Only the page bodies show (the backdrop, rows and title at alpha 0): the choice labels on
// the save page, the grid on the skills page.
TEST_F(MenusDrawGlTest, YesAndNoStandOnTheirColumnsInTheChosenColour) {
    QBObjectBase* menu = Make(game_asset::object_o_sp_menu, 0, 0);
    ASSERT_NE(menu, nullptr);
    Set(menu, "MENU_LABEL", 1);
    Set(menu, "bg_alpha", 0);
    Set(menu, "content_alpha", 1);
    // The labels in the game's own words (the test loads no content texts).
    Local others, out, yes, no;
    Object_GetVar(menu, Variable_FindSlotId("MENU_SAVE_OTHER"), ARRAY_NO_INDEX, &others.v);
    Value_SetString(&yes.v, "Yes");
    Value_SetString(&no.v, "No");
    CallBuiltin("array_set", out, others, 1.0, yes);
    CallBuiltin("array_set", out, others, 2.0, no);
    auto inked = [](uint32_t c) { return c != kBlack; };
    // The small font's glyphs are mostly edge pixels: a label's colour shows as warm (the
    // chosen 252, 179, 0) or cool (the other 79, 75, 103) pixels.
    auto warmth = [](const Pixels& p, const Box& b) {
        int warm = 0;
        for (int32_t y = b.y0; y <= b.y1; ++y)
            for (int32_t x = b.x0; x <= b.x1; ++x) {
                const uint32_t c = At(p, x, y);
                if (c != kBlack) warm += Channel(c, 0) > Channel(c, 2) ? 1 : -1;
            }
        return warm;
    };
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice == 0 ? "YES chosen" : "NO chosen");
        SetCursor(menu, {1, static_cast<double>(choice)});
        const Pixels p = PictureFrom(0, 24, [&] { Run(qvl_Object_o_sp_menu_Draw_64, menu); });
        // Screen y = page y - 24: the labels' row from 184 lies at 160; the two labels meet
        // at x 236.
        const Box yes = Where(p, 196, 150, 235, 191, inked), no = Where(p, 237, 150, 255, 191, inked);
        ASSERT_FALSE(yes.Empty());
        ASSERT_FALSE(no.Empty());
        EXPECT_NEAR((yes.x0 + yes.x1) / 2.0, 224, 1);
        EXPECT_NEAR((no.x0 + no.x1) / 2.0, 248, 1);
        EXPECT_GE(std::min(yes.y0, no.y0), 160) << "nothing above y 184";
        EXPECT_LT(std::max(yes.y0, no.y0), 166);
        EXPECT_EQ(warmth(p, yes) > 0, choice == 0);
        EXPECT_EQ(warmth(p, no) > 0, choice == 1);
    }
}

TEST_F(MenusDrawGlTest, TheSkillGridsFirstRowIsAScaleStepLarger) {
    Local skills;
    MakeArray(skills, std::vector<double>(12, 0));
    SetGlobal("Skill", skills.v);
    QBObjectBase* menu = Make(game_asset::object_o_sp_menu, 0, 0);
    ASSERT_NE(menu, nullptr);
    Set(menu, "MENU_LABEL", 2);
    Set(menu, "bg_alpha", 0);
    Set(menu, "content_alpha", 1);
    auto width = [&](const Pixels& p, int32_t column, int32_t row) {
        const int32_t x = 32 + 48 * column, y = 72 + 36 * row;
        return Where(p, x - 20, y - 16, x + 20, y + 16, [](uint32_t c) { return c != kBlack; }).Width();
    };
    SetCursor(menu, {1, 6});
    const Pixels sixth = Picture([&] { Run(qvl_Object_o_sp_menu_Draw_64, menu); });
    SetCursor(menu, {1, 1});
    const Pixels first = Picture([&] { Run(qvl_Object_o_sp_menu_Draw_64, menu); });
    const int32_t row0 = width(sixth, 1, 0), row1Chosen = width(sixth, 1, 1), row1 = width(sixth, 2, 1),
                  row0Chosen = width(first, 1, 0);
    EXPECT_EQ(row0, row1Chosen) << "0.5 both: the first row's plain cell and a chosen cell below";
    EXPECT_LT(row1, row0) << "0.375 below the first row";
    EXPECT_GT(row0Chosen, row0) << "0.625 for a chosen cell of the first row";
}

TEST_F(MenusDrawGlTest, AnEmptyQuestListDrawsTheTrackWithoutAThumb) {
    std::vector<double> none(100, -1);
    Local flags;
    MakeArray(flags, none);
    SetGlobal("flags_quests", flags.v);
    Local made;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, game_asset::object_o_GUI_menu_pause);
    QBObjectBase* menu = Instance_Of(made.v);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(Get(menu, "quests_active"), 0);
    Set(menu, "MENU_LABEL", 4);
    Set(menu, "bg_alpha", 0.75);
    const Pixels p = Picture([&] { Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu); });
    int white = 0;
    for (int32_t y = 72; y <= 184; ++y)
        for (int32_t x = 182; x <= 186; ++x) white += At(p, x, y) == kWhite ? 1 : 0;
    // The page's frame lines cross these columns in a few pixels; a thumb would whiten the
    // track's 112 rows.
    EXPECT_LT(white, 20) << "no thumb";
    EXPECT_TRUE(At(p, 183, 128) != At(p, 189, 128) || At(p, 184, 128) != At(p, 189, 128)) << "the track";
}

// The cursor's highlight on artifact cell 13 (column 1, row 2) stands at (70, 134): the page
// drawn with it there looks, around that cell, as the page with the cursor on cell 0 and the
// highlight drawn at (70, 134) over it.
TEST_F(MenusDrawGlTest, TheArtifactCursorOnCell13StandsAt70And134) {
    QBObjectBase* menu = PausePage(2, {13, 0, 0});
    ASSERT_NE(menu, nullptr);
    const Pixels onCell = Picture([&] { Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu); });
    SetCursor(menu, {0, 0, 0});
    const Pixels away = Picture([&] { Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu); });
    const Pixels expected = Picture([&] {
        Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu);
        Local out;
        CallBuiltin("draw_sprite_ext", out, 150.0, 1.0, 70.0, 134.0, 1.0, 1.0, 0.0, 0x1717D5, 0.5);
    });
    int32_t differ = 0, lit = 0;
    for (int32_t y = 100; y < 180; ++y)
        for (int32_t x = 40; x < 110; ++x) {
            differ += At(onCell, x, y) != At(expected, x, y) ? 1 : 0;
            lit += At(onCell, x, y) != At(away, x, y) ? 1 : 0;
        }
    EXPECT_EQ(differ, 0) << "the highlight elsewhere than at (70, 134)";
    EXPECT_GT(lit, 50) << "a highlight is drawn on the cell";
}

// At zoom 2 the map window (288 x 144 from (48, 44)) shows the 144 x 72 map pixels from the
// view's left and top, each twice as large: map pixel (left, top) at (48, 44), the last one
// shown, (left + 143, top + 71), at (334, 186), and neither of the next ones.
TEST_F(MenusDrawGlTest, AtZoom2TheMapWindowShows144By72MapPixels) {
    constexpr double kLeft = 10, kTop = 6;
    QBObjectBase* menu = PausePage(3, {kLeft, kTop, 0});
    ASSERT_NE(menu, nullptr);
    Set(menu, "MENU_MAP_SCALE", 2);
    Local map, out;
    CallBuiltin("surface_create", map, 288.0, 144.0);
    CallBuiltin("surface_set_target", out, map);
    CallBuiltin("draw_clear", out, 0xFF0000);  // blue
    const struct {
        double x, y, colour;
    } kMarks[] = {{kLeft, kTop, 0x00FFFF}, {kLeft + 143, kTop + 71, 0x0000FF},
                  {kLeft + 144, kTop + 71, 0x00FF00}, {kLeft + 143, kTop + 72, 0x00FF00},
                  {kLeft - 1, kTop, 0x00FF00}, {kLeft, kTop - 1, 0x00FF00}};
    for (const auto& m : kMarks) {
        CallBuiltin("draw_set_colour", out, m.colour);
        CallBuiltin("draw_rectangle", out, m.x, m.y, m.x, m.y, false);
    }
    CallBuiltin("surface_reset_target", out);
    Object_SetVar(menu, Variable_FindSlotId("map_surface"), ARRAY_NO_INDEX, &map.v);
    constexpr uint32_t kBlue = 0xFFFF0000u, kYellow = 0xFF00FFFFu, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;
    const auto isMap = [](uint32_t p) { return p == kBlue || p == kYellow || p == kRed || p == kGreen; };
    // Two views of the 384-wide layout: its left part and its right part (from x 128).
    const Pixels left = Picture([&] { Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu); });
    const Pixels right = PictureFrom(128, 0, [&] { Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu); });
    const Box l = Where(left, 0, 0, kWidth - 1, kHeight - 1, isMap);
    const Box r = Where(right, 0, 0, kWidth - 1, kHeight - 1, isMap);
    EXPECT_EQ(l.x0, 48);
    EXPECT_EQ(l.y0, 44);
    EXPECT_EQ(r.x1 + 128, 335);
    EXPECT_EQ(r.y1, 187);
    const Box first = Where(left, 0, 0, kWidth - 1, kHeight - 1, [](uint32_t p) { return p == kYellow; });
    EXPECT_EQ(std::vector<int32_t>({first.x0, first.y0, first.Width(), first.Height()}),
              std::vector<int32_t>({48, 44, 2, 2}));
    const Box last = Where(right, 0, 0, kWidth - 1, kHeight - 1, [](uint32_t p) { return p == kRed; });
    EXPECT_EQ(std::vector<int32_t>({last.x0 + 128, last.y0, last.Width(), last.Height()}),
              std::vector<int32_t>({334, 186, 2, 2}));
    for (const Pixels* p : {&left, &right})
        EXPECT_TRUE(Where(*p, 0, 0, kWidth - 1, kHeight - 1, [](uint32_t c) { return c == kGreen; }).Empty())
            << "a map pixel past the 144 x 72 region";
    CallBuiltin("surface_free", out, map);
}

// The inventory's scroll mark stands on the row 114 + 75 x (cursor / 100), cut down to a whole
// row: cursor 99 puts it at 188.25, on row 188 (the last cursor, not past the track's end).
TEST_F(MenusDrawGlTest, TheInventoryScrollMarkStandsOnItsRow) {
    constexpr uint32_t kMark = 0xFFFFC2C2u;  // 0xFFC2C2 at full alpha
    const struct {
        double cursor, row;
        int32_t y;
    } kCases[] = {{0, 0, 114}, {40, 3, 144}, {99, 5, 188}};
    for (const auto& c : kCases) {
        QBObjectBase* menu = PausePage(1, {0, c.cursor, c.row});
        ASSERT_NE(menu, nullptr);
        const Pixels p = PictureFrom(200, 100, [&] { Run(qvl_Object_o_GUI_menu_pause_Draw_64, menu); });
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < kHeight; ++y)
            if (At(p, 357 - 200, y) == kMark) rows.push_back(y + 100);
        EXPECT_EQ(rows, std::vector<int32_t>{c.y}) << "cursor " << c.cursor;
    }
}

// A quest name of 25 characters shows its first 24 and "..."; one of 24 shows whole. The
// list's row (the first, selected) carries the same text as the name drawn alone in the
// list's font and row colours.
TEST_F(MenusDrawGlTest, QuestNamesLongerThan24CharactersAreCutWithThreePoints) {
    const std::string k24 = "Lanterns along the shore";
    const struct {
        std::string name, shown;
    } kCases[] = {{k24 + "s", k24 + "..."}, {k24, k24}};
    std::vector<double> flags(100, -1);
    flags[0] = 0.5;
    Local array;
    MakeArray(array, flags);
    SetGlobal("flags_quests", array.v);
    for (const auto& c : kCases) {
        WriteSaveFile("DATA/QUESTS/0.owo", "{\"ENG\": {\"NAME\": \"" + c.name +
                                               "\", \"DESC\": \"\"}, \"LVL\": 1, \"MAIN\": 1, \"NPC\": \"\"}");
        Local list, out;
        Call(qvl_Script_quests_set_list, list);
        Object_SetVar(main_, Variable_FindSlotId("quests_list"), ARRAY_NO_INDEX, &list.v);
        QBObjectBase* menu = PausePage(4, {0, 0, 0});
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(Get(menu, "quests_active"), 1);
        Run(qvl_Object_o_GUI_menu_pause_Other_19, menu);
        Local surface;
        Object_GetVar(menu, Variable_FindSlotId("quests_surface"), ARRAY_NO_INDEX, &surface.v);
        const Pixels row = Picture([&] { CallBuiltin("draw_surface", out, surface, 0.0, 0.0); });
        Local font, shown, width, percent;
        Call(qvl_Script_font_get, font, 0.0);
        Value_SetString(&shown.v, c.shown.c_str());
        Value_SetString(&percent.v, "50%");
        // Drawn as the list is: into a cleared surface of its own, then shown.
        const Pixels alone = Picture([&] {
            Local name;
            CallBuiltin("surface_create", name, 152.0, 14.0);
            CallBuiltin("surface_set_target", out, name);
            CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
            CallBuiltin("draw_set_font", out, font);
            CallBuiltin("draw_set_halign", out, 0.0);
            CallBuiltin("draw_set_valign", out, 0.0);
            Call(qvl_Script_draw_text_shadow, out, 0.0, 2.0, shown, 0xFFFFFF, 1.0, 0x200080);
            CallBuiltin("surface_reset_target", out);
            CallBuiltin("draw_surface", out, name, 0.0, 0.0);
            CallBuiltin("surface_free", out, name);
        });
        CallBuiltin("draw_set_font", out, font);
        CallBuiltin("string_width", width, shown);
        CallBuiltin("string_width", percent, percent);
        // The name's columns, short of the progress at the row's right end.
        const int32_t columns = std::min<int32_t>(static_cast<int32_t>(width.Real()) + 2,
                                                  152 - static_cast<int32_t>(percent.Real()) - 1);
        int32_t differ = 0, lit = 0;
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < columns; ++x) {
                differ += At(row, x, y) != At(alone, x, y) ? 1 : 0;
                lit += At(alone, x, y) != kBlack ? 1 : 0;
            }
        EXPECT_EQ(differ, 0) << c.name << " shows as " << c.shown;
        EXPECT_GT(lit, 0);
    }
}

}  // namespace

}  // namespace menus_draw_gl_test
