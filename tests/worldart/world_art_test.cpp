// The world's art as the game's scripts read it: tile sets laid out seven to a row with the
// alternative tile 42 further, every tile in the colour map's base row (the palette shader's
// contract), one font frame per glyph of the glyph strings, the identity lookup table, the
// item sheet's cells and the cloak colours the player's recolouring replaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_image_file.h"
#include "worldart/canvas.h"
#include "worldart/figure.h"
#include "worldart/glyphs.h"
#include "worldart/grading.h"
#include "worldart/icons.h"
#include "worldart/player_poses.h"
#include "worldart/tiles.h"

namespace world_art_test {
namespace {

using worldart::Canvas;

// The pixels of the w x h cell at (left, top).
std::vector<uint32_t> Cell(const Canvas& c, int32_t left, int32_t top, int32_t w, int32_t h) {
    // Pixels are collected row by row, so two cells of the same size give equal vectors exactly
    // when they match pixel for pixel. The tests depend on this order when they compare cells with
    // EXPECT_NE or keep them as keys in a std::set.
    std::vector<uint32_t> out;
    for (int32_t y = top; y < top + h; ++y)
        for (int32_t x = left; x < left + w; ++x) out.push_back(c.At(x, y));
    return out;
}

// Alpha is the top byte of a pixel. One pixel with non-zero alpha is enough for true, so
// EXPECT_FALSE on this demands a completely transparent cell, while EXPECT_TRUE only demands that
// something is drawn. An empty vector gives false.
bool Opaque(const std::vector<uint32_t>& pixels) {
    for (uint32_t p : pixels)
        if ((p >> 24) != 0) return true;
    return false;
}

// Column is t % 7 and row is t / 7, each 16 pixels. Tile 3 lies at (48, 0) and its alternative,
// tile 45, at (48, 96): adding 42 keeps the column and moves down six rows.
std::vector<uint32_t> Tile(const Canvas& sheet, int32_t t) {
    return Cell(sheet, t % 7 * 16, t / 7 * 16, 16, 16);
}

TEST(WorldArtTest, AutotileSetsHoldEveryPaintedTileWithItsAlternativeSixRowsBelow) {
    for (worldart::TilePalette palette : {worldart::TilePalette::Main, worldart::TilePalette::Alternate}) {
        const Canvas sheet = worldart::Tiles_Autotile(palette);
        // The size checks are ASSERTs because the cells read below only exist on a sheet of this
        // size.
        ASSERT_EQ(sheet.width, 7 * 16);
        ASSERT_EQ(sheet.height, 12 * 16);  // 84 tiles: 0 to 41 and their alternatives
        EXPECT_FALSE(Opaque(Tile(sheet, 0)));
        EXPECT_FALSE(Opaque(Tile(sheet, 42)));
        // Stopping at 41 keeps t + 42 within 83, the last cell of the 84, and leaves out the blank
        // pair 0 and 42 checked above.
        for (int32_t t = 1; t < 42; ++t) {
            SCOPED_TRACE(t);
            EXPECT_TRUE(Opaque(Tile(sheet, t)));
            EXPECT_TRUE(Opaque(Tile(sheet, t + 42)));
            EXPECT_NE(Tile(sheet, t), Tile(sheet, t + 42)) << "the overgrown tile looks like the plain one";
        }
    }
    // The two main sets are told apart.
    EXPECT_NE(worldart::Tiles_Autotile(worldart::TilePalette::Main).pixels,
              worldart::Tiles_Autotile(worldart::TilePalette::Alternate).pixels);
}

TEST(WorldArtTest, EveryTileIsDrawnInTheColourMapsBaseRow) {
    const Canvas map = worldart::Grading_ColourMap();
    ASSERT_EQ(map.width, worldart::kPaletteColours);
    ASSERT_EQ(map.height, 64);
    std::set<uint32_t> base;
    // Row 0 is the set of colours a tile may use. The set drops duplicates, so a size below the
    // map's width means that two columns hold the same colour.
    for (int32_t c = 0; c < map.width; ++c) base.insert(map.At(c, 0));
    EXPECT_EQ(base.size(), static_cast<size_t>(map.width)) << "a palette colour is listed twice";
    // A row passes as soon as one of its columns differs from row 0; columns that keep their
    // colour are allowed.
    for (int32_t row = 1; row < map.height; ++row)
        EXPECT_NE(Cell(map, 0, row, map.width, 1), Cell(map, 0, 0, map.width, 1))
            << "row " << row << " recolours nothing";
    const struct {
        const char* name;
        Canvas sheet;
    } sets[] = {{"main", worldart::Tiles_Autotile(worldart::TilePalette::Main)},
                {"main alt", worldart::Tiles_Autotile(worldart::TilePalette::Alternate)},
                {"background", worldart::Tiles_Background(worldart::TilePalette::Main)},
                {"back", worldart::Tiles_Background(worldart::TilePalette::Alternate)},
                {"decoration", worldart::Tiles_Decoration()},
                {"spikes", worldart::Tiles_Spikes()},
                {"mushrooms", worldart::Tiles_Mushrooms()}};
    for (const auto& set : sets) {
        // Strays are counted instead of checked one by one, so a bad sheet gives one failure with
        // a total. Transparent pixels are skipped. The others are looked up by their whole 32-bit
        // value, alpha included, so a palette colour drawn with a different alpha counts as a
        // stray.
        int32_t stray = 0;
        for (uint32_t p : set.sheet.pixels)
            if ((p >> 24) != 0 && base.count(p) == 0) ++stray;
        EXPECT_EQ(stray, 0) << set.name << ": pixels outside the palette cannot be recoloured";
    }
}

TEST(WorldArtTest, SmallTileSetsHoldTheTilesTheirScriptsWrite) {
    for (worldart::TilePalette palette : {worldart::TilePalette::Main, worldart::TilePalette::Alternate}) {
        const Canvas bg = worldart::Tiles_Background(palette);
        // The list has a gap: tiles 20 to 24 are not checked, so they may be blank or drawn.
        for (int32_t t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25, 26, 27, 28})
            EXPECT_TRUE(Opaque(Tile(bg, t))) << "background tile " << t;
        EXPECT_FALSE(Opaque(Tile(bg, 0)));
    }
    const Canvas decoration = worldart::Tiles_Decoration();
    for (int32_t t = 1; t <= 31; ++t) EXPECT_TRUE(Opaque(Tile(decoration, t))) << "decoration tile " << t;
    const Canvas spikes = worldart::Tiles_Spikes();
    EXPECT_TRUE(Opaque(Tile(spikes, 1)));
    EXPECT_TRUE(Opaque(Tile(spikes, 3)));
    EXPECT_FALSE(Opaque(Tile(spikes, 0)));
    // Mushroom caps become mushrooms and are cleared; the growth the generator keeps shows.
    const Canvas mushrooms = worldart::Tiles_Mushrooms();
    // The division comes first, so only whole rows of seven count. Tile 102 is the highest one
    // listed below and needs 103 tiles: 14 rows hold 98, 15 rows hold 105, so the sheet must be at
    // least 240 pixels high.
    ASSERT_GE(mushrooms.height / 16 * 7, 103);
    for (int32_t t :
         {14, 27, 17, 43, 20, 46, 24, 50, 63, 59, 102, 39, 48, 52, 57, 65, 69, 73, 77, 82, 91, 96})
        EXPECT_TRUE(Opaque(Tile(mushrooms, t))) << "mushroom tile " << t;
}

TEST(WorldArtTest, FontStripsHoldOneDistinctFramePerGlyph) {
    // The frame count is in characters, not bytes. In the third string each of the eight arrows
    // takes three bytes in UTF-8, so its 29 bytes must give 8 + 5 = 13 frames.
    const struct {
        const char* glyphs;
        int32_t frames;
    } fonts[] = {{"0123456789mis!", 14},
                 {"0123456789/x%", 13},
                 {"\u2190\u2192\u2191\u2193\u2B66\u2B67\u2B69\u2B68+zxsi", 13},
                 {"12345", 5}};
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.glyphs);
        const Canvas strip =
            worldart::Glyphs_FontStrip(font.glyphs, worldart::Rgba(255, 255, 255), 0xFF000000u);
        ASSERT_EQ(strip.width, font.frames * worldart::kFontGlyphWidth);
        ASSERT_EQ(strip.height, worldart::kFontGlyphHeight);
        // insert reports false when an equal frame is already in the set, so the number in the
        // failure message is that of the later frame of a matching pair.
        std::set<std::vector<uint32_t>> seen;
        for (int32_t f = 0; f < font.frames; ++f) {
            const std::vector<uint32_t> frame = Cell(strip, f * worldart::kFontGlyphWidth, 0,
                                                     worldart::kFontGlyphWidth, worldart::kFontGlyphHeight);
            EXPECT_TRUE(Opaque(frame)) << "frame " << f;
            EXPECT_TRUE(seen.insert(frame).second) << "frame " << f << " repeats an earlier glyph";
        }
    }
}

TEST(WorldArtTest, LookupTableFrameZeroIsTheIdentityAndTheOthersGrade) {
    const Canvas luts = worldart::Grading_LookupTables();
    ASSERT_EQ(luts.width, 256 * worldart::kLutFrames);
    ASSERT_EQ(luts.height, 16);
    // A table is 16 squares side by side: blue picks the square, red the column inside it and
    // green the row. The factor 17 spreads 0 to 15 over 0 to 255. For r = 3, g = 2, b = 1 the
    // pixel at (19, 2) must be (51, 34, 17). ASSERT_EQ ends the test at the first wrong entry,
    // which avoids up to 4096 failures.
    for (int32_t b = 0; b < 16; ++b)
        for (int32_t g = 0; g < 16; ++g)
            for (int32_t r = 0; r < 16; ++r)
                ASSERT_EQ(luts.At(16 * b + r, g), worldart::Rgba(17 * r, 17 * g, 17 * b))
                    << r << " " << g << " " << b;
    // Frame f starts at x = 256 * f. One differing pixel is enough to pass.
    for (int32_t f = 1; f < worldart::kLutFrames; ++f)
        EXPECT_NE(Cell(luts, 256 * f, 0, 256, 16), Cell(luts, 0, 0, 256, 16)) << "frame " << f;
}

TEST(WorldArtTest, KeySheetsGiveEveryUsedCellItsOwnGlyphAndAPressedFrame) {
    // (sheet, frame width, cell w, cell h, the cells the glyph tables use)
    const Canvas keys = worldart::Glyphs_KeySheet(), mini = worldart::Glyphs_KeySheetMini();
    ASSERT_EQ(keys.width, 2 * 64);
    ASSERT_EQ(keys.height, 64);
    ASSERT_EQ(mini.width, 2 * 32);
    ASSERT_EQ(mini.height, 36);
    const struct {
        // The sheet is held by reference, so keys and mini must stay named locals that outlive
        // this array.
        const Canvas& sheet;
        int32_t frameWidth, w, h;
        std::vector<std::pair<int32_t, int32_t>> cells;
    } sheets[] = {{keys,
                   64,
                   16,
                   16,
                   {{0, 0},
                    {16, 0},
                    {32, 0},
                    {48, 0},
                    {0, 16},
                    {32, 16},
                    {48, 16},
                    {0, 32},
                    {16, 32},
                    {32, 32},
                    {48, 32},
                    {0, 48},
                    {32, 48},
                    {48, 48}}},
                  {mini,
                   32,
                   8,
                   9,
                   {{0, 0},
                    {8, 0},
                    {16, 0},
                    {24, 0},
                    {0, 9},
                    {8, 9},
                    {16, 9},
                    {24, 9},
                    {0, 18},
                    {8, 18},
                    {16, 18},
                    {0, 27},
                    {8, 27},
                    {16, 27},
                    {24, 27}}}};
    for (const auto& s : sheets) {
        // The set is made anew for each sheet, so glyphs only have to differ within their own
        // sheet. Only the cells of frame 0 go in; pressed glyphs are compared with their own
        // released glyph, not with each other.
        std::set<std::vector<uint32_t>> seen;
        for (const auto& [left, top] : s.cells) {
            SCOPED_TRACE(std::to_string(left) + ", " + std::to_string(top));
            const std::vector<uint32_t> up = Cell(s.sheet, left, top, s.w, s.h);
            EXPECT_TRUE(seen.insert(up).second) << "two actions share a glyph";
            // The pressed glyph sits at the same place one frame width to the right: for the cell
            // (16, 32) of the larger sheet that is (80, 32).
            EXPECT_NE(up, Cell(s.sheet, s.frameWidth + left, top, s.w, s.h))
                << "frame 1 does not show the press";
        }
    }
}

TEST(WorldArtTest, ItemAndShieldSheetsHaveAnIconInEveryCell) {
    const Canvas items = worldart::Icons_Items();
    ASSERT_EQ(items.width, 20 * 16);
    // Ids run along rows of 20, and 241 / 20 + 1 gives 13 rows, or 208 pixels. The last id, 241,
    // lies in column 1 of row 12, at (16, 192). More rows are allowed.
    ASSERT_GE(items.height, (241 / 20 + 1) * 16);
    EXPECT_FALSE(Opaque(Cell(items, 0, 0, 16, 16))) << "item 0 is no item";
    for (int32_t id = 1; id <= 241; ++id)
        EXPECT_TRUE(Opaque(Cell(items, 16 * (id % 20), 16 * (id / 20), 16, 16))) << "item " << id;
    const Canvas shields = worldart::Icons_Shields();
    ASSERT_EQ(shields.width, 3 * 16);
    // The row count comes from the sheet itself, so added rows are checked without changing the
    // test.
    for (int32_t row = 0; row < shields.height / 16; ++row)
        for (int32_t frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(Opaque(Cell(shields, 16 * frame, 16 * row, 16, 16))) << row << " " << frame;
}

TEST(WorldArtTest, EveryPlayerFrameCarriesTheThreeCloakColours) {
    for (const worldart::PlayerAnimation& a : worldart::PlayerPoses_All()) {
        const Canvas strip = worldart::Figure_Strip(a.poses);
        for (size_t f = 0; f < a.poses.size(); ++f) {
            // Poses lie side by side in the strip in the order of a.poses, 32 pixels each.
            const std::vector<uint32_t> frame = Cell(strip, 32 * static_cast<int32_t>(f), 0, 32, 32);
            // In a set a count of 1 means the colour occurs at least once in the frame. The match
            // is exact, so a blended or shaded cloak pixel does not count.
            const std::set<uint32_t> colours(frame.begin(), frame.end());
            for (uint32_t cloak : worldart::kCloakColours)
                EXPECT_EQ(colours.count(cloak), 1u) << a.file << " frame " << f << " lacks a cloak colour";
        }
    }
    // The cloak colours as the player's recolouring looks for them: red, green, blue.
    EXPECT_EQ(worldart::kCloakColours[0], worldart::Rgba(133, 139, 249));
    // The loop above takes its colours from kCloakColours itself, so these literal values are what
    // ties the array to fixed numbers.
    EXPECT_EQ(worldart::kCloakColours[1], worldart::Rgba(78, 94, 206));
    EXPECT_EQ(worldart::kCloakColours[2], worldart::Rgba(39, 39, 89));
}

TEST(WorldArtTest, WorldMapIsWiderThanHighInWholeCells) {
    const Canvas map = worldart::Grading_WorldMap();
    EXPECT_GT(map.width, map.height);
    // A map cell is 4 x 4 pixels; a remainder would leave a partly drawn cell at the edge.
    EXPECT_EQ(map.width % 4, 0);
    EXPECT_EQ(map.height % 4, 0);
    // Room positions of the world reach column 38 and row 32.
    EXPECT_GT(map.width / 4, 38);
    // The comparison is strict because cells are counted from 0: reaching row 32 takes 33 rows, or
    // 132 pixels, and column 38 takes 39 columns, or 156 pixels.
    EXPECT_GT(map.height / 4, 32);
}

TEST(WorldArtTest, PngFilesReadBackAsDrawn) {
    const Canvas art = worldart::Tiles_Mushrooms();
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("world_art_test_" + std::to_string(::getpid()) + ".png"))
            .string();
    ASSERT_TRUE(art.WritePng(path));
    const datafile::ProjectImage back = datafile::ProjectImage_ReadPng(path);
    // The decoded image is already held in back, so the file can go before the comparisons, and a
    // mismatch leaves nothing behind.
    std::filesystem::remove(path);
    EXPECT_EQ(back.width, art.width);
    EXPECT_EQ(back.height, art.height);
    // This compares whole pixel values, so alpha and the colour stored under transparent pixels
    // must survive the round trip too.
    EXPECT_EQ(back.pixels, art.pixels);
}

}  // namespace
}  // namespace world_art_test
