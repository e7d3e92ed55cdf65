// The game's drawing helpers on the real GL device with the game's own sheets and shaders:
// key glyphs, shadowed and outlined text, outlines, rectangles, the screen fill, bars, item
// icons, the boxed icon and the world map, each read back pixel by pixel.
#include <memory>

#include "game_gl_support.h"
#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"

namespace draw_library_gl_test {

namespace {

// Pixels read back hold alpha in the top byte, then blue, green and red, so the low three bytes
// match the colour numbers given to the scripts: 255 is red, and 16711680 (0xFF0000) is blue and
// reads back as 0xFFFF0000.
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu, kRedPixel = 0xFF0000FFu;

// Calls the drawing scripts directly, without a step or draw loop. A test clears the frame, draws
// through Run (a game script) or Do (a runner builtin) and reads the frame back. Where a sheet is
// involved, the expected picture comes from the same device through SheetPart, so both sides share
// its rounding and blending.
class DrawLibraryGlTest : public gametest::GameGlTest {
protected:
    void SetUp() override {
        gametest::GameGlTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the room and instance would be built on a failed setup.
        if (HasFatalFailure()) return;
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        self_ = new CInstance(0.0f, 0.0f, 100001, 0, true);
        Instance_Register(self_);
        room_->AddInstance(self_);
    }
    void TearDown() override {
        // The global is cleared before the room is destroyed so that it does not point at a freed
        // room while the base fixture shuts down.
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameGlTest::TearDown();
    }
    // Runs the script as the test's instance would (its image_* values are the defaults).
    template <typename... A>
    void Run(CompiledFunction fn, A&&... a) {
        Local out;
        // The pack is a named local so that the argument pointers stay valid during the call. The
        // script also receives the argument count, which is how the tests reach its defaults: they
        // leave the trailing arguments out.
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(self_, self_, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    template <typename... A>
    static void Do(const char* builtin, A&&... a) {
        Local out;
        CallBuiltin(builtin, out, std::forward<A>(a)...);
    }
    static double DrawAlpha() {
        Local out;
        CallBuiltin("draw_get_alpha", out);
        return out.Real();
    }
    // What the runner draws for a w x h part at (left, top) of frame 0 of a sheet at (x, y).
    static std::vector<uint32_t> SheetPart(double sheet, double left, double top, double w, double h, double x,
                                           double y) {
        // This wipes the frame, so the expected part has to be taken before the script under test
        // draws. The pixels come back as a separate vector and survive the next Clear.
        Clear();
        Do("draw_sprite_part", sheet, 0.0, left, top, w, h, x, y);
        return Block(Read(), static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                     static_cast<int32_t>(h));
    }

    std::unique_ptr<CRoom> room_;
    // A plain pointer to the instance that SetUp registers and adds to the room. The fixture has
    // no delete of its own for it.
    CInstance* self_ = nullptr;
};

TEST_F(DrawLibraryGlTest, KeyGlyphsTakeTheirActionsCellCentredOnThePoint) {
    // Each row gives an action and the corner of its cell on sheet 103. Several actions share a
    // cell, such as 6, 16 and 11 at (0, 0). The last row, 8.0000001, must find the cell of 8, so
    // an exact comparison of action numbers would fail here.
    const struct {
        double action;
        double left, top;
    } kCells[] = {{6, 0, 0},   {16, 0, 0},  {11, 0, 0},  {8, 16, 0},  {17, 16, 0}, {5, 32, 0},
                  {7, 48, 0},  {13, 0, 16}, {9, 32, 16}, {10, 48, 16}, {3, 0, 32}, {2, 16, 32},
                  {4, 32, 32}, {1, 48, 32}, {0, 0, 48},  {15, 32, 48}, {14, 48, 48}, {8.0000001, 16, 0}};
    for (const auto& c : kCells) {
        // The glyph is 16 x 16 and centred on (100, 50), which puts its corner at (100 - 8, 50 -
        // 8) = (92, 42).
        const std::vector<uint32_t> expected = SheetPart(103, c.left, c.top, 16, 16, 92, 42);
        Clear();
        Run(qvl_Script_draw_key, c.action, 0.0, 100.0, 50.0);
        const std::vector<uint32_t> p = Read();
        const Box box = Drawn(p);
        // Box corners are inclusive: 92 + 15 = 107 and 42 + 15 = 57. The box shows that nothing
        // lands outside the block, and the test for emptiness stops a blank cell from matching a
        // blank expectation below.
        EXPECT_TRUE(box.x0 >= 92 && box.y0 >= 42 && box.x1 <= 107 && box.y1 <= 57 && !box.Empty())
            << "action " << c.action << ": only the 16 x 16 block at (92, 42)";
        EXPECT_EQ(Block(p, 92, 42, 16, 16), expected) << "action " << c.action;
    }
    // "No key": nothing at all.
    for (auto [action, frame] : {std::pair{-1.0, 0.0}, {8.0, -1.0}}) {
        // The two pairs test the two conditions apart: action -1 with a valid frame, then a valid
        // action with frame -1.
        Clear();
        Run(qvl_Script_draw_key, action, frame, 100.0, 50.0);
        EXPECT_TRUE(Drawn(Read()).Empty()) << action << ", " << frame;
    }
    // A hold prompt's partial glyph: the upper 8 rows, the corner still at (x - 8, y - 8).
    const std::vector<uint32_t> top = SheetPart(103, 32, 32, 16, 8, 92, 42);
    Clear();
    Run(qvl_Script_draw_key, 4.0, 0.0, 100.0, 50.0, 16.0, 8.0);
    const std::vector<uint32_t> p = Read();
    EXPECT_EQ(Block(p, 92, 42, 16, 8), top);
    // Eight rows from 42 end at row 49, so a lower row would mean the cut height was ignored.
    EXPECT_LE(Drawn(p).y1, 49);
}

TEST_F(DrawLibraryGlTest, SmallKeyGlyphsHaveTheirOwnTableAndNoNoKeyTest) {
    // This mapping is separate from the one for large glyphs and must not be merged with it: 11
    // shares a cell with 13 here but with 6 there, and -1 draws the cell at (0, 0) instead of
    // nothing.
    const struct {
        double action;
        double left, top;
    } kCells[] = {{11, 0, 9},  {13, 0, 9},  {12, 8, 9},  {-1, 0, 0},  {6, 0, 0},   {8, 8, 0},
                  {17, 8, 0},  {5, 16, 0},  {7, 24, 0},  {9, 16, 9},  {10, 24, 9}, {0, 0, 18},
                  {15, 8, 18}, {14, 16, 18}, {3, 0, 27}, {4, 8, 27},  {2, 16, 27}, {1, 24, 27}};
    for (const auto& c : kCells) {
        // The cells are 8 x 9, so the corner is (100 - 4, 50 - 4) = (96, 46) and row 50 is the
        // middle one of rows 46 to 54.
        const std::vector<uint32_t> expected = SheetPart(102, c.left, c.top, 8, 9, 96, 46);
        Clear();
        Run(qvl_Script_draw_key_mini, c.action, 0.0, 100.0, 50.0);
        const std::vector<uint32_t> p = Read();
        const Box box = Drawn(p);
        EXPECT_TRUE(box.x0 >= 96 && box.y0 >= 46 && box.x1 <= 103 && box.y1 <= 54 && !box.Empty())
            << "action " << c.action << ": only the 8 x 9 block at (96, 46)";
        EXPECT_EQ(Block(p, 96, 46, 8, 9), expected) << "action " << c.action;
    }
}

TEST_F(DrawLibraryGlTest, ShadowDepthAndOutlineGrowTheTextByTheirPixels) {
    Do("draw_set_font", 1.0);
    Clear();
    Run(qvl_Script_draw_text_fixed, 40.0, 40.0, "HUD");
    // The plain text is the reference for the later boxes, so the test holds no glyph sizes of its
    // own. The font set above must stay the same for both drawings.
    const Box plain = Drawn(Read());
    ASSERT_FALSE(plain.Empty());
    // A negative depth counts as no shadow, hence the same result for -1 and 0.
    const struct {
        double depth;
        int32_t below;  // shadow rows under the text
    } kDepths[] = {{0, 0}, {-1, 0}, {1, 1}, {2, 2}};
    for (const auto& c : kDepths) {
        Clear();
        Run(qvl_Script_draw_text_shadow, 40.0, 40.0, "HUD", 16777215.0, c.depth, 255.0);
        const std::vector<uint32_t> p = Read();
        const Box box = Drawn(p);
        EXPECT_EQ(box.y0, plain.y0) << c.depth;
        EXPECT_EQ(box.y1, plain.y1 + c.below) << c.depth;
        // The left edge stays put because the shadow falls straight down, not diagonally.
        EXPECT_EQ(box.x0, plain.x0) << c.depth;
        // The bottom row is the shadow's (red) when it shows, the text's (white) when not.
        bool red = false, white = false;
        // With a shadow, the last row lies below the text and can hold shadow pixels alone. Exact
        // matches are enough, because one fully covered pixel in the row sets the flag.
        for (int32_t x = box.x0; x <= box.x1; ++x) {
            red = red || At(p, x, box.y1) == kRedPixel;
            white = white || At(p, x, box.y1) == kWhitePixel;
        }
        EXPECT_EQ(red, c.below > 0) << c.depth;
        EXPECT_EQ(white, c.below == 0) << c.depth;
    }
    Local colour;
    CallBuiltin("draw_get_colour", colour);
    EXPECT_EQ(colour.Real(), 16777215) << "the draw colour stays the text colour";

    Clear();
    Run(qvl_Script_draw_text_outline, 40.0, 40.0, "HUD", 16777215.0, 255.0);
    const std::vector<uint32_t> p = Read();
    const Box box = Drawn(p);
    EXPECT_EQ(box.x0, plain.x0 - 1);
    EXPECT_EQ(box.y0, plain.y0 - 1);
    EXPECT_EQ(box.x1, plain.x1 + 1);
    EXPECT_EQ(box.y1, plain.y1 + 1);
    int32_t red = 0;
    // Counts exact red pixels, since the box alone would also grow if the outline were drawn in
    // the text colour.
    for (int32_t y = box.y0; y <= box.y1; ++y)
        for (int32_t x = box.x0; x <= box.x1; ++x) red += At(p, x, y) == kRedPixel;
    EXPECT_GT(red, 0) << "the outline is in the outline colour";
}

TEST_F(DrawLibraryGlTest, OutsideGradientFadesOutwardAndLeavesAlphaOne) {
    Do("draw_set_colour", 16777215.0);
    // The values fit a stack of filled rectangles, each at alpha 1 / (size - 1). For size 5 that
    // is 0.25: one layer on the last ring gives 255 * 0.25 = 64, four layers one pixel out give
    // 255 * (1 - 0.75^4) = 174, and five inside give 255 * (1 - 0.75^5) = 194. Size 1 fills the
    // rectangle without a ring, and size 0 draws nothing.
    const struct {
        double size;
        int32_t inner, ring1, outermost_ring;  // red channel inside, one pixel out, at the last ring
        int32_t rings;
    } kSizes[] = {{5, 194, 175, 64, 4}, {2, 255, 255, 255, 1}, {1, 255, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (const auto& c : kSizes) {
        Clear();
        // Set again on each pass, because the script leaves alpha at 1. Starting from 0.5 also
        // shows that the caller's alpha does not dim the result: size 2 still reaches 255.
        Do("draw_set_alpha", 0.5);
        Run(qvl_Script_draw_rectangle_outside_grad, 100.0, 100.0, 120.0, 110.0, c.size);
        EXPECT_EQ(DrawAlpha(), 1) << c.size;
        const std::vector<uint32_t> p = Read();
        EXPECT_NEAR(Channel(At(p, 110, 105), 0), c.inner, 2) << c.size;
        EXPECT_NEAR(Channel(At(p, 99, 105), 0), c.ring1, 2) << c.size;
        // Without rings this column is 100, the rectangle's own left edge, so the inner value is
        // expected. For size 5 it is column 96, and the next check looks at 95.
        EXPECT_NEAR(Channel(At(p, 100 - c.rings, 105), 0), c.rings > 0 ? c.outermost_ring : c.inner, 2) << c.size;
        EXPECT_EQ(Channel(At(p, 99 - c.rings, 105), 0), 0) << c.size << ": nothing past the last ring";
    }
}

TEST_F(DrawLibraryGlTest, RectanglesOfAWidthAndRotated) {
    Do("draw_set_colour", 16777215.0);
    // A width of 3 reaches one pixel to either side of the line. The tolerance of one pixel below
    // allows for how the device places line edges.
    for (auto [width, spread] : {std::pair{1.0, 0}, {3.0, 1}}) {
        Clear();
        Run(qvl_Script_draw_rectangle_width, 20.0, 20.0, 60.0, 40.0, width);
        const std::vector<uint32_t> p = Read();
        const Box box = Drawn(p);
        EXPECT_NEAR(box.x0, 20 - spread, 1) << width;
        EXPECT_NEAR(box.x1, 60 + spread, 1) << width;
        EXPECT_NEAR(box.y0, 20 - spread, 1) << width;
        EXPECT_NEAR(box.y1, 40 + spread, 1) << width;
        EXPECT_EQ(At(p, 40, 30), kBlack) << "an outline, not a fill";
    }
    // Half sizes 20 x 10 about (100, 100): flat, then turned a quarter.
    for (auto [angle, w, h] : {std::tuple{0.0, 40, 20}, {90.0, 20, 40}}) {
        Clear();
        // The sizes are measured from the centre, so 20 and 10 give a 40 x 20 box, and a quarter
        // turn swaps the two. The final false asks for a filled shape.
        Run(qvl_Script_draw_rectangle_rotated, 100.0, 100.0, 20.0, 10.0, angle, false);
        const std::vector<uint32_t> p = Read();
        const Box box = Drawn(p);
        EXPECT_NEAR(box.Width(), w, 1) << angle;
        EXPECT_NEAR(box.Height(), h, 1) << angle;
        EXPECT_EQ(At(p, 100, 100), kWhitePixel) << angle << ": filled";
    }
    Clear();
    Run(qvl_Script_draw_rectangle_rotated, 100.0, 100.0, 20.0, 10.0, 0.0);
    const std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 100, 100), kBlack) << "outline by default";
    EXPECT_NEAR(Drawn(p).Width(), 40, 1);
}

TEST_F(DrawLibraryGlTest, SpriteOutlineIsARingInTheOutlineColourUnderTheUntintedSprite) {
    // Sprite 30 is a white 16 x 16 square; with its origin at the corner it covers 50..65.
    Clear();
    Run(qvl_Script_draw_sprite_outline, 30.0, 0.0, 50.0, 50.0, 1.0, 1.0, 255.0, 1.0, 1.0);
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 58, 58), kWhitePixel) << "the sprite untinted on top";
    // The copies shifted by one pixel show as columns 49 and 66, just outside the sprite's 50 to
    // 65.
    EXPECT_EQ(At(p, 49, 58), kRedPixel) << "left ring";
    EXPECT_EQ(At(p, 66, 58), kRedPixel) << "right ring";
    EXPECT_EQ(At(p, 49, 49), kRedPixel) << "the nine copies reach the corners";
    EXPECT_EQ(At(p, 48, 58), kBlack) << "one pixel wide";
    Local shader;
    // A shader left set would go on recolouring whatever is drawn next.
    CallBuiltin("shader_current", shader);
    EXPECT_EQ(shader.Real(), -1) << "no shader is left current";

    // The cross through the one-colour shader set by the caller: no diagonal corners.
    Clear();
    // Unlike the outline, the cross draws with whatever shader is current, so the caller sets it
    // first, then its uniforms, and resets it afterwards. The green result proves that the shader
    // decides the colour, as white is what the script is given.
    Do("shader_set", 11.0);
    Local handle;
    CallBuiltin("shader_get_uniform", handle, 11.0, "u_newColour");
    Do("shader_set_uniform_f", handle, 0.0, 1.0, 0.0);
    CallBuiltin("shader_get_uniform", handle, 11.0, "f_newColour_alpha");
    Do("shader_set_uniform_f", handle, 1.0);
    Run(qvl_Script_draw_sprite_cross, 30.0, 0.0, 50.0, 50.0, 1.0, 1.0, 16777215.0, 1.0);
    Do("shader_reset");
    p = Read();
    EXPECT_EQ(At(p, 49, 58), 0xFF00FF00u) << "left copy";
    EXPECT_EQ(At(p, 66, 58), 0xFF00FF00u) << "right copy";
    EXPECT_EQ(At(p, 58, 49), 0xFF00FF00u) << "upper copy";
    EXPECT_EQ(At(p, 49, 49), kBlack) << "no diagonal neighbour";
}

TEST_F(DrawLibraryGlTest, ScreenFillCoversTheFrameInTheColour) {
    Clear();
    Run(qvl_Script_draw_screen_fill, 255.0, 1.0);
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 0, 0), kRedPixel);
    EXPECT_EQ(At(p, kWidth - 1, kHeight - 1), kRedPixel);
    Clear();
    Do("draw_set_alpha", 0.5);
    // With the alpha left out, the script takes the current draw alpha: white at 0.5 over black
    // gives about 128.
    Run(qvl_Script_draw_screen_fill, 16777215.0);
    p = Read();
    EXPECT_NEAR(Channel(At(p, 100, 100), 1), 128, 2) << "the draw alpha by default";
}

TEST_F(DrawLibraryGlTest, DotsBarsAndBoxes) {
    Do("draw_set_colour", 16777215.0);
    Clear();
    // The runner puts a point at a whole coordinate on one row; the dots share it.
    Run(qvl_Script_draw_line_dot, 10.0, 10.0, 20.0, 10.0);
    std::vector<uint32_t> p = Read();
    // The row is read from the picture rather than assumed, and dots.y0 serves again for the
    // second line.
    const Box dots = Drawn(p);
    EXPECT_EQ(dots.x0, 10);
    EXPECT_EQ(dots.x1, 19) << "the end point gets no dot";
    EXPECT_EQ(dots.Height(), 1);
    for (int32_t x = 10; x < 20; ++x) EXPECT_EQ(At(p, x, dots.y0), kWhitePixel) << x;
    Clear();
    // The last argument is the number of dots. Two over a length of 10 are 5 apart, at 10 and 15,
    // so the drawn width is 15 - 10 + 1 = 6.
    Run(qvl_Script_draw_line_dot, 10.0, 10.0, 20.0, 10.0, 2.0);
    p = Read();
    EXPECT_EQ(At(p, 10, dots.y0), kWhitePixel);
    EXPECT_EQ(At(p, 15, dots.y0), kWhitePixel);
    EXPECT_EQ(Drawn(p).Width(), 6) << "two dots only";

    // A bar cut from the 16-wide white sprite: half in red over blue.
    Clear();
    // Half of 16 pixels is 8, so red covers columns 40 to 47 and blue covers 48 to 55. The checks
    // sit on both sides of the seam.
    Run(qvl_Script_draw_bar_fill, 30.0, 40.0, 40.0, 0.5, 255.0, 16711680.0);
    p = Read();
    EXPECT_EQ(At(p, 40, 45), kRedPixel);
    EXPECT_EQ(At(p, 47, 45), kRedPixel);
    EXPECT_EQ(At(p, 48, 45), 0xFFFF0000u) << "the rest in the background colour";
    EXPECT_EQ(At(p, 55, 45), 0xFFFF0000u);

    // Size 16: a 20 x 20 box filled red, the icon in the middle, a white outline inside it.
    Clear();
    Run(qvl_Script_draw_item_boxed, 1.0, 100.0, 100.0, 16.0, 255.0, 16777215.0);
    p = Read();
    const Box box = Drawn(p);
    // The box is the icon size plus 2 pixels on each side: 16 + 4 = 20.
    EXPECT_NEAR(box.Width(), 20, 1);
    EXPECT_NEAR(box.Height(), 20, 1);
    EXPECT_EQ(At(p, box.x0, 100), kRedPixel) << "fill outside the outline";
    int32_t outline = 0;
    for (int32_t x = box.x0; x <= box.x1; ++x) outline += At(p, x, 100) == kWhitePixel;
    // At least two, not exactly two, because white pixels in the icon itself would be counted as
    // well.
    EXPECT_GE(outline, 2) << "the outline crosses the middle row on both sides";
}

}  // namespace

}  // namespace draw_library_gl_test

namespace draw_library_gl_test {

namespace {

// The world map grid Map[column][row] of columns x rows cells, all undiscovered (-1).
std::vector<std::vector<double>> Undiscovered(int32_t columns, int32_t rows) {
    return std::vector<std::vector<double>>(static_cast<size_t>(columns), std::vector<double>(rows, -1.0));
}

class WorldMapGlTest : public DrawLibraryGlTest {
protected:
    // Builds the global Map as an array of column arrays. Each column is made separately with its
    // own length, so a test can pass a ragged grid.
    static void SetMap(const std::vector<std::vector<double>>& cells) {
        Local map;
        CallBuiltin("array_create", map, static_cast<double>(cells.size()));
        for (size_t column = 0; column < cells.size(); ++column) {
            Local line;
            MakeArray(line, cells[column]);
            Element_Set(map.v, static_cast<int32_t>(column), line);
        }
        Variable_SetGlobalValue(Variable_FindSlotId("Map"), &map.v);
    }
};

TEST_F(WorldMapGlTest, DrawsDiscoveredCellsByColumnThenRow) {
    Local w, h;
    CallBuiltin("sprite_get_width", w, 146.0);
    CallBuiltin("sprite_get_height", h, 146.0);
    const int32_t columns = static_cast<int32_t>(w.Real() / 4), rows = static_cast<int32_t>(h.Real() / 4);
    // These stop the test before cells[6][1] or cells[5][4] could index past the end of the
    // vectors, which do not check their bounds.
    ASSERT_GE(columns, 8);
    ASSERT_GE(rows, 6);
    // A column index and a row index that differ, so a swapped order shows.
    auto cells = Undiscovered(columns, rows);
    cells[6][1] = 0;  // seen
    cells[3][2] = 1;  // visited
    cells[5][4] = 1;  // the player's
    SetMap(cells);
    // A cell is 4 x 4 pixels, so column 6, row 1 lies at (24, 4). The map is drawn from the
    // frame's corner, which makes the source and target positions equal.
    const std::vector<uint32_t> seen = SheetPart(146, 24, 4, 4, 4, 24, 4);
    const std::vector<uint32_t> visited = SheetPart(146, 12, 8, 4, 4, 12, 8);
    // If the picture were black in these cells, the scaled comparisons below would hold even with
    // nothing drawn.
    ASSERT_NE(seen, std::vector<uint32_t>(16, kBlack)) << "the picture must show something there";
    ASSERT_NE(visited, std::vector<uint32_t>(16, kBlack));
    Clear();
    Local cell;
    MakeArray(cell, {5, 4});
    Run(qvl_Script_draw_map_surface, cell);
    const std::vector<uint32_t> p = Read();
    const std::vector<uint32_t> drawn_seen = Block(p, 24, 4, 4, 4), drawn_visited = Block(p, 12, 8, 4, 4);
    for (size_t i = 0; i < seen.size(); ++i) {
        // The three colour channels are compared without alpha. Over black, a channel of 200 at
        // alpha 0.66 comes out as 132.
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(Channel(drawn_seen[i], c), 0.66 * Channel(seen[i], c), 2) << "seen cell at alpha 0.66";
            EXPECT_NEAR(Channel(drawn_visited[i], c), 0.9 * Channel(visited[i], c), 2) << "visited at 0.9";
        }
    }
    // (4, 24) and (8, 12) are where the two cells would land with column and row swapped. (28, 4)
    // is the right-hand neighbour of the seen cell.
    for (auto [x, y] : {std::pair{4, 24}, {8, 12}, {0, 0}, {28, 4}})
        EXPECT_EQ(Block(p, x, y, 4, 4), std::vector<uint32_t>(16, kBlack)) << x << ", " << y << ": undiscovered";
    int32_t marks = 0;  // red 255, green 127, blue 80 in the player's cell
    // The player's cell at column 5, row 4 starts at (20, 16). The mark is a single pixel at full
    // strength, not dimmed like the picture under it.
    for (uint32_t px : Block(p, 20, 16, 4, 4)) marks += px == 0xFF507FFFu;
    EXPECT_EQ(marks, 1) << "the player's mark";

    // The player's cell undiscovered: no mark. A grid smaller than the picture, even ragged,
    // is read only where it has cells.
    cells = Undiscovered(2, 3);
    cells[1][2] = 1;
    // The third column has no rows at all, so the script must check the length of each column and
    // not rely on the first one's.
    cells.push_back({});
    SetMap(cells);
    Clear();
    // Column 6, row 5 lies outside this grid, so looking up the player's own cell must be bounded
    // too.
    MakeArray(cell, {6, 5});
    Run(qvl_Script_draw_map_surface, cell);
    const Box box = Drawn(Read());
    // The one visited cell, column 1, row 2, covers 4 to 7 across and 8 to 11 down. A stray mark
    // or cell would widen this box.
    EXPECT_EQ(box.x0, 4);
    EXPECT_EQ(box.y0, 8);
    EXPECT_EQ(box.x1, 7);
    EXPECT_EQ(box.y1, 11);
}

}  // namespace

}  // namespace draw_library_gl_test
