// The late areas' scenery and the credits, their rules without drawing: the vegetation
// generator's disk in the alternative-tile grid (clamped to the room, added or set, a grid
// that is not there logged) and its end in the room's tile work; the corrupted background's
// glitch bursts; the credits roll's pages, fades, page timing and end.
#include <cmath>
#include <vector>

#include "room/room_state.h"
#include "scenery_support.h"

namespace scenery_vegetation_credits_test {

namespace {

using gametest::SceneryTest;

constexpr double kGenerator = game_asset::object_o_rm_generator_vegetation;
constexpr double kCorruptedBackground = game_asset::object_o_rm_background_corrupted;
constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;
constexpr double kCredits = game_asset::object_o_cutscene_credits_roll;

class VegetationTest : public SceneryTest {
protected:
    // The room's alternative-tile grid: columns x rows cells, all 0.
    double NewGrid(double columns, double rows) {
        Local grid;
        CallBuiltin("ds_grid_create", grid, columns, rows);
        SetGrid(grid.Real());
        return grid.Real();
    }
    void SetGrid(double grid) {
        Local table, id(grid);
        Object_GetVar(main_, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &table.v);
        Object_SetVar(table.v.obj, Variable_FindSlotId("tilemap_alt_grid"), ARRAY_NO_INDEX, &id.v);
    }
    static double Cell(double grid, double i, double j) {
        Local v;
        CallBuiltin("ds_grid_get", v, grid, i, j);
        return v.Real();
    }
    // A generator at (x, y) whose presets the room's code changed, run as the tile work runs it.
    void Generate(double x, double y, double rad = 6, double value = 0.75, bool relative = true) {
        QBObjectBase* g = Make(kGenerator, x, y);
        Set(g, "rad", rad);
        Set(g, "value", value);
        SetFlag(g, "relative", relative);
        Run(qvl_Object_o_rm_generator_vegetation_Other_10, g);
        room_->RemoveMarkedInstances(false);
    }
    // The cells that differ from 0, as (column, row, value).
    struct Touched {
        double i, j, v;
        bool operator==(const Touched&) const = default;
    };
    static std::vector<Touched> NonZero(double grid, double columns, double rows) {
        std::vector<Touched> out;
        for (double i = 0; i < columns; ++i)
            for (double j = 0; j < rows; ++j)
                if (Cell(grid, i, j) != 0) out.push_back({i, j, Cell(grid, i, j)});
        return out;
    }
};

TEST_F(VegetationTest, PresetsAddAQuarterDiskInTheTopLeftCornerAndTheGeneratorGoes) {
    QBObjectBase* g = Make(kGenerator, 0, 0);
    EXPECT_EQ(Get(g, "rad"), 6);
    EXPECT_EQ(Get(g, "value"), 0.75);
    EXPECT_TRUE(Flag(g, "relative"));
    const double grid = NewGrid(20, 20);
    Run(qvl_Object_o_rm_generator_vegetation_Other_10, g);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kGenerator), 0) << "it acts once and goes";
    for (double i = 0; i < 20; ++i)
        for (double j = 0; j < 20; ++j)
            EXPECT_EQ(Cell(grid, i, j), i * i + j * j <= 36 ? 0.75 : 0) << i << "," << j;
}

TEST_F(VegetationTest, TheCentreCellIsClampedToTheRoom) {
    room_->width = 400;   // columns 0 to 24
    room_->height = 320;  // rows 0 to 19
    const struct {
        double x, y, column, row;
    } kCases[] = {
        {100, 50, 6, 3},      // inside: x div 16, y div 16
        {-40, 50, 0, 3},      // -40 div 16 is -2: the first column
        {-15, -15, 0, 0},     // truncated toward zero before the division
        {1000, 900, 24, 19},  // beyond the right and bottom edges: the last cells
        {399.9, 319.9, 24, 19},
    };
    for (const auto& c : kCases) {
        const double grid = NewGrid(26, 21);
        Generate(c.x, c.y, 0, 1);
        EXPECT_EQ(NonZero(grid, 26, 21), (std::vector<Touched>{{c.column, c.row, 1}})) << c.x << "," << c.y;
    }
}

TEST_F(VegetationTest, RelativeGeneratorsAddUpAndAnAbsoluteOneOverwrites) {
    const double grid = NewGrid(30, 10);
    Local out;
    CallBuiltin("ds_grid_set", out, grid, 10.0, 2.0, 0.4);
    Generate(160, 32, 1);  // cell (10, 2) and its four neighbours
    Generate(176, 32, 1);  // cell (11, 2) and its neighbours: (10, 2) and (11, 2) twice
    EXPECT_DOUBLE_EQ(Cell(grid, 10, 2), 0.4 + 1.5);
    EXPECT_DOUBLE_EQ(Cell(grid, 11, 2), 1.5) << "no clamp to 1";
    EXPECT_DOUBLE_EQ(Cell(grid, 12, 2), 0.75);
    EXPECT_DOUBLE_EQ(Cell(grid, 9, 2), 0.75);
    Generate(160, 32, 0, 0.2, false);
    EXPECT_DOUBLE_EQ(Cell(grid, 10, 2), 0.2) << "set, whatever was there";
    Generate(160, 32, 0, 0.5);
    EXPECT_DOUBLE_EQ(Cell(grid, 10, 2), 0.7) << "a later relative one adds on top";
}

TEST_F(VegetationTest, AMissingGridIsLoggedAndTheGeneratorStillGoes) {
    const double grid = NewGrid(10, 10);
    SetGrid(grid + 100);  // no such grid
    (void)Console_EndCapture();
    Console_BeginCapture();
    Generate(32, 32);
    EXPECT_EQ(Count(kGenerator), 0);
    // The error's long message spans several lines: the log line opens it, the text follows.
    const std::string output = Console_EndCapture();
    Console_BeginCapture();
    EXPECT_NE(output.find("> [!] "), std::string::npos) << output;
    EXPECT_NE(output.find("Data structure with index does not exist."), std::string::npos) << output;
    EXPECT_TRUE(NonZero(grid, 10, 10).empty()) << "the real grid is left as it was";
}

// The room-start tile work runs every generator right before it paints and none is left.
TEST_F(VegetationTest, TheRoomTileWorkRunsEveryGeneratorBeforePainting) {
    room_->width = 384;
    room_->height = 216;
    const int32_t savedRoom = g_CurrentRoomIndex;
    g_CurrentRoomIndex = 4;
    Local out;
    AsCaller(qvl_Script_autotile_room_set_alt_grid, out, 0.0);
    Local table, grid;
    Object_GetVar(main_, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &table.v);
    Object_GetVar(table.v.obj, Variable_FindSlotId("tilemap_alt_grid"), ARRAY_NO_INDEX, &grid.v);
    const double base = Cell(grid.Real(), 20, 10);
    Make(kGenerator, 40, 40);
    Make(kGenerator, 300, 150);
    ASSERT_EQ(Count(kGenerator), 2);
    qvl_Object_o_Controller_main_Other_11(main_, main_, &out.v, 0, nullptr);
    room_->RemoveMarkedInstances(false);
    g_CurrentRoomIndex = savedRoom;
    EXPECT_EQ(Count(kGenerator), 0);
    EXPECT_DOUBLE_EQ(Cell(grid.Real(), 2, 2) - base, 0.75);
    EXPECT_DOUBLE_EQ(Cell(grid.Real(), 18, 9) - base, 0.75);
    EXPECT_DOUBLE_EQ(Cell(grid.Real(), 10, 2) - base, 0) << "beyond both disks";
}

// ---- Corrupted background: glitch bursts ----------------------------------------------------

class CorruptedBackgroundTest : public SceneryTest {};

TEST_F(CorruptedBackgroundTest, GlitchBurstsComeEvery90To300Steps) {
    QBObjectBase* overlay = Make(kOverlay, 0, 0);
    QBObjectBase* bg = Make(kCorruptedBackground, 0, 0);
    EXPECT_EQ(Get(bg, "depth"), 99);
    EXPECT_EQ(Get(bg, "alpha_cover"), 0);
    EXPECT_EQ(Get(bg, "t_glitch"), 0);
    std::vector<int> bursts;
    for (int step = 1; step <= 3000; ++step) {
        Set(overlay, "G_intensity", -1);
        Run(qvl_Object_o_rm_background_corrupted_Step_1, bg);
        const double kick = Get(overlay, "G_intensity");
        if (kick == -1) continue;
        bursts.push_back(step);
        EXPECT_GE(kick, 0.1);
        EXPECT_LE(kick, 1.25);
    }
    ASSERT_GE(bursts.size(), 10u);
    EXPECT_EQ(bursts.front(), 1) << "the first burst comes in the first Begin Step";
    int shortest = 1000, longest = 0;
    for (size_t i = 1; i < bursts.size(); ++i) {
        shortest = std::min(shortest, bursts[i] - bursts[i - 1]);
        longest = std::max(longest, bursts[i] - bursts[i - 1]);
    }
    EXPECT_GE(shortest, 90);
    EXPECT_LE(longest, 300);  // 60 x 5
    // Without an overlay (shaders off) the bursts go nowhere and nothing fails.
    Local out;
    CallBuiltin("instance_destroy", out, kOverlay);
    room_->RemoveMarkedInstances(false);
    for (int step = 0; step < 400; ++step) Run(qvl_Object_o_rm_background_corrupted_Step_1, bg);
}

// ---- Credits roll ----------------------------------------------------------------------------

class CreditsTest : public SceneryTest {
protected:
    static QBObjectBase* Page(QBObjectBase* roll, int32_t i) {
        Local texts, page;
        Object_GetVar(roll, Variable_FindSlotId("texts"), ARRAY_NO_INDEX, &texts.v);
        Element_Get(texts, i, page);
        return page.v.obj;
    }
    static double Lines(QBObjectBase* page, const char* column) {
        Local lines, n;
        Object_GetVar(page, Variable_FindSlotId(column), ARRAY_NO_INDEX, &lines.v);
        Call(qvl_Script_size, n, lines);
        return n.Real();
    }
    static std::string Title(QBObjectBase* page) {
        Local v;
        Object_GetVar(page, Variable_FindSlotId("page_title"), ARRAY_NO_INDEX, &v.v);
        return Value_Kind(&v.v) == VALUE_STRING ? Text(v.v) : "<not a text>";
    }
};

TEST_F(CreditsTest, SixPagesWithTheirColumnsAndStartHeights) {
    QBObjectBase* roll = Make(kCredits, 0, 0);
    EXPECT_EQ(Get(roll, "depth"), -1100);
    EXPECT_EQ(Get(roll, "t_change_label"), 360);
    EXPECT_EQ(Get(roll, "text_col"), 16777215);
    EXPECT_EQ(Get(roll, "text_col_titles"), 5275647);
    EXPECT_EQ(Get(roll, "surf_text"), -1);
    const struct {
        bool titled;
        double left, centre, right, ystart;
    } kPages[] = {
        {false, 0, 2, 0, 144}, {true, 0, 4, 0, 72}, {true, 0, 3, 0, 72},
        {true, 7, 0, 7, 43.2}, {true, 0, 3, 0, 72}, {false, 0, 2, 0, 72},
    };
    Local texts, n;
    Object_GetVar(roll, Variable_FindSlotId("texts"), ARRAY_NO_INDEX, &texts.v);
    Call(qvl_Script_size, n, texts);
    ASSERT_EQ(n.Real(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        QBObjectBase* page = Page(roll, i);
        ASSERT_NE(page, nullptr) << i;
        EXPECT_EQ(!Title(page).empty(), kPages[i].titled) << i;
        EXPECT_EQ(Lines(page, "text_left"), kPages[i].left) << i;
        EXPECT_EQ(Lines(page, "text_center"), kPages[i].centre) << i;
        EXPECT_EQ(Lines(page, "text_right"), kPages[i].right) << i;
        EXPECT_EQ(Get(page, "text_ystart"), kPages[i].ystart) << i;
    }
    EXPECT_EQ(Title(Page(roll, 3)), Title(Page(roll, 4)));
}

// A page holds 359 steps and fades out in 148 (0.99989 x 0.925^148 is below the epsilon),
// so a page turns every 507 steps; after the sixth the backdrop shrinks by 0.95 a step
// from 0.66 and is clear on the 217th: the roll ends at step 3042 + 216, 54.3 seconds.
TEST_F(CreditsTest, PagesTurnEvery507StepsAndTheRollEndsAfterAbout54Seconds) {
    QBObjectBase* roll = Make(kCredits, 0, 0);
    std::vector<int> turns;
    double label = 0, highestBackdrop = 0, highestText = 0;
    int step = 0;
    while (step < 4000) {
        ++step;
        Run(qvl_Object_o_cutscene_credits_roll_Step_0, roll);
        room_->RemoveMarkedInstances(false);
        if (Count(kCredits) == 0) break;
        highestBackdrop = std::max(highestBackdrop, Get(roll, "bg_alpha"));
        highestText = std::max(highestText, Get(roll, "text_alpha"));
        if (Get(roll, "text_label") != label) {
            label = Get(roll, "text_label");
            if (label <= 6) turns.push_back(step);
        }
    }
    EXPECT_EQ(turns, (std::vector<int>{507, 1014, 1521, 2028, 2535, 3042}));
    EXPECT_EQ(step, 3258) << "the roll is gone";
    EXPECT_LE(highestBackdrop, 0.66);
    EXPECT_GT(highestBackdrop, 0.65);
    EXPECT_LT(highestText, 1) << "the text approaches full opacity without reaching it";
    EXPECT_GT(highestText, 0.999);
}

}  // namespace

}  // namespace scenery_vegetation_credits_test
