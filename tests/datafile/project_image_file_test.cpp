// Sprites and tile sets drawn from PNG files: frames cut from a strip or a grid, placed on as
// many pages as they need, bounding boxes from their opaque pixels, generated files found in
// the --assets folder, and images that do not hold what the project asks refused by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../gpu_fake_support.h"
#include "../header_test_support.h"
#include "datafile/page_png.h"
#include "datafile/project_build.h"
#include "datafile/project_image_file.h"
#include "datafile/project_json.h"
#include "image/page_pixels.h"
#include "project_test_image.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace project_image_file_test {
namespace {

namespace fs = std::filesystem;
using projtest::ImageView;

// The colour of cell n of a test grid (opaque, distinct per cell).
uint32_t CellColour(int32_t n) {
    // Each step adds a different amount to red, green and blue: cell 0 is 0x102030 and cell 1 is
    // 0x1F2D3B. From cell 16 on the sum passes 24 bits (cell 20 gives 0x13D250C), but the carry
    // falls on alpha bits that are set anyway, so the colour stays opaque.
    return 0xFF000000u | static_cast<uint32_t>(0x102030 + 0x0F0D0B * n);
}

// A temporary folder of PNG fixtures, removed at the end of the test.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time, even in
        // separate processes, from sharing or deleting each other's files.
        dir_ = fs::temp_directory_path() / ("project_image_file_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes a columns x rows grid of cw x ch cells, cell n filled with CellColour(n) but for a
    // transparent one-pixel border when bordered is set.
    std::string Grid(const std::string& name, int32_t columns, int32_t rows, int32_t cw, int32_t ch,
                     bool bordered = false) {
        // Zero is fully transparent, so pixels that the loop leaves out need no further work.
        std::vector<uint32_t> px(static_cast<size_t>(columns * cw * rows * ch), 0);
        for (int32_t y = 0; y < rows * ch; ++y)
            for (int32_t x = 0; x < columns * cw; ++x) {
                // The remainders give the position inside the cell, so every cell has its own
                // border, not just the image as a whole.
                const bool edge = x % cw == 0 || y % ch == 0 || x % cw == cw - 1 || y % ch == ch - 1;
                if (!bordered || !edge)
                    px[static_cast<size_t>(y * columns * cw + x)] = CellColour(y / ch * columns + x / cw);
            }
        // Columns times cell width is the image width. The encoded bytes are turned into a string
        // so that Write can serve images and plain text alike.
        const std::vector<uint8_t> png =
            PageEncoder_Png(px.data(), static_cast<uint32_t>(columns * cw), static_cast<uint32_t>(rows * ch));
        return Write(name, std::string(png.begin(), png.end()));
    }
    // The name may include a subfolder, but that has to exist already, since only the file is
    // created here.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // The temporary stream closes at the end of the statement, so the file is complete by the
        // time its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

// No compiled functions are listed, since these projects refer to none.
bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, project, error);
}

// The pixels of the entry's rectangle on its decoded page.
std::vector<uint32_t> EntryPixels(const datafile::ProjectPageSet& pages, const datafile::TexturePageItem& e) {
    // at() throws for a page index outside the set, so a wrong entry cannot read stray memory.
    const datafile::TexturePage& page = pages.pages.at(static_cast<size_t>(e.texturePage));
    PagePixels decoded;
    EXPECT_TRUE(page.image &&
                TexturePage_DecodePixels(page.image->data(), page.image->size(), false, &decoded));
    std::vector<uint32_t> out;
    // Pixels are compared as whole 32-bit values, and rows are stepped by the width of the decoded
    // image instead of the width the page record states.
    const auto* px = reinterpret_cast<const uint32_t*>(decoded.pixels);
    for (int32_t y = e.sourceY; y < e.sourceY + e.sourceHeight; ++y)
        for (int32_t x = e.sourceX; x < e.sourceX + e.sourceWidth; ++x)
            out.push_back(px[y * decoded.width + x]);
    return out;
}

TEST_F(ImageFileTest, FramesAreCutFromAStripOrAGridInReadingOrder) {
    Grid("grid.png", 3, 2, 4, 3);   // six 4 x 3 cells
    Grid("strip.png", 5, 1, 2, 6);  // five 2 x 6 cells
    datafile::Project project;
    std::string error;
    // The two sprites take different routes to a frame size. spr_grid states 4 x 3 and uses five
    // of the six cells; spr_strip states none, so its 10-pixel width is divided by five frames to
    // give 2, and the height is the whole 6.
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}], "sprites": [
        {"name": "spr_grid", "file": "grid.png", "frames": 5, "width": 4, "height": 3},
        {"name": "spr_strip", "file": "strip.png", "frames": 5}]})",
                      &project, &error))
        << error;
    const struct { int32_t width, height; } sizes[] = {{4, 3}, {2, 6}};
    for (size_t s = 0; s < 2; ++s) {
        const datafile::ProjectSpriteFrames art =
            datafile::ProjectSprite_Frames(project.sprites[s], dir_.string());
        EXPECT_EQ(art.width, sizes[s].width);
        EXPECT_EQ(art.height, sizes[s].height);
        ASSERT_EQ(art.frames.size(), 5u);
        // Frames are compared pixel by pixel with the colour of their cell. In the grid, frame 3
        // comes from x 0, y 3, which is cell 3 / 3 * 3 + 0 = 3.
        for (int32_t f = 0; f < 5; ++f)
            EXPECT_EQ(
                art.frames[static_cast<size_t>(f)],
                std::vector<uint32_t>(static_cast<size_t>(sizes[s].width * sizes[s].height), CellColour(f)))
                << "sprite " << s << " frame " << f << " (the grid's frame 3 starts its second row)";
    }
}

TEST_F(ImageFileTest, TheRunnerReadsFileSpritesWithTheBoxOfTheirOpaquePixels) {
    Grid("boxed.png", 2, 1, 6, 5, true);  // two 6 x 5 frames, opaque inside a one-pixel border
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}], "sprites": [
        {"name": "spr_plain"},
        {"name": "spr_boxed", "file": "boxed.png", "frames": 2, "origin_x": 3, "origin_y": 4}]})",
                      &project, &error))
        << error;
    // The JSON was parsed from memory, so the folder that "boxed.png" is relative to has to be set
    // before building.
    project.baseDir = dir_.string();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    const ImageView image(bytes);
    const uint32_t sprt = image.Chunk("SPRT");
    FakeGpuScope gpu;
    // This is a switch outside the test object, so it is turned off again at the end of the test.
    TestHeader_UseRuntime(true);
    // The four bytes before a chunk's payload hold its size, hence the read at sprt - 4.
    ASSERT_TRUE(Sprite_Load(ImageSpan{bytes.data(), bytes.size()}, sprt, image.U32(sprt - 4), &error))
        << error;
    const CSprite* s = Sprite_Get(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->width, 6);
    EXPECT_EQ(s->height, 5);
    EXPECT_EQ(s->xOrigin, 3);
    EXPECT_EQ(s->yOrigin, 4);
    // The box uses inclusive pixel positions: in a 6 x 5 frame with a one-pixel border the opaque
    // part runs from 1 to 4 across and from 1 to 3 down.
    EXPECT_EQ((std::vector<float>{s->bbox.left, s->bbox.top, s->bbox.right, s->bbox.bottom}),
              (std::vector<float>{1, 1, 4, 3}));
    // With neither file nor size given the frame is 32 pixels wide, so the last column is 31.
    const CSprite* plain = Sprite_Get(0);
    EXPECT_EQ((std::vector<float>{plain->bbox.left, plain->bbox.right}), (std::vector<float>{0, 31}))
        << "a drawn sprite keeps the whole frame";
    Sprite_FreeAll();
    Texture_FreeAll();
    TestHeader_UseRuntime(false);
}

TEST_F(ImageFileTest, FramesSpillOntoFurtherPagesOfAtMost1024Pixels) {
    // (frame side, frames) -> pages: sixteen 256-pixel frames fill one page exactly.
    const struct {
        int32_t side, frames;
        size_t pages;
    } cases[] = {{256, 16, 1}, {256, 17, 2}, {600, 3, 3}, {1024, 2, 2}};
    // A 1024-pixel page takes 4 x 4 frames of side 256, so the seventeenth starts a new page. Two
    // frames of side 600 would need 1200 pixels, so each gets its own page, and a frame of side
    // 1024 fills one completely.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " x " + std::to_string(c.frames));
        datafile::Project project;
        std::string error;
        const std::string side = std::to_string(c.side);
        ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "spr_big", "width": )" + side +
                              R"(, "height": )" + side + R"(, "frames": )" + std::to_string(c.frames) + "}]}",
                          &project, &error))
            << error;
        datafile::ImageBuilder builder;
        datafile::ProjectPageSet pages;
        pages.pages.emplace_back();  // a page already there: the sprites' pages count after it
        // No folder is passed because these sprites are drawn from their description and read no
        // file.
        datafile::ProjectSprites_Encode(builder, project.sprites, &pages);
        ASSERT_EQ(pages.pages.size(), 1 + c.pages);
        for (size_t p = 1; p < pages.pages.size(); ++p) {
            EXPECT_LE(pages.pages[p].width, 1024);
            EXPECT_LE(pages.pages[p].height, 1024);
        }
        ASSERT_EQ(pages.entries.size(), static_cast<size_t>(c.frames));
        // Index 0 belongs to the page that was there before, so the first frame is on page 1 and
        // the last on page number c.pages.
        EXPECT_EQ(pages.entries.front().texturePage, 1);
        EXPECT_EQ(pages.entries.back().texturePage, static_cast<int16_t>(c.pages));
    }
}

TEST_F(ImageFileTest, FramesOnPagesOfTheirOwnFillTheWholePage) {
    // Shaders sample these frames as whole textures: each must be its page, nothing beside it.
    datafile::Project project;
    std::string error;
    // spr_table stands between two small sprites to show that its pages do not end the shared one.
    // The entries follow the sprites: 0 for spr_a, 1 to 3 for the table's frames, 4 for spr_b.
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}], "sprites": [
        {"name": "spr_a", "width": 8, "height": 8},
        {"name": "spr_table", "width": 256, "height": 16, "frames": 3, "own_pages": true},
        {"name": "spr_b", "width": 8, "height": 8}]})",
                      &project, &error))
        << error;
    datafile::ImageBuilder builder;
    datafile::ProjectPageSet pages;
    datafile::ProjectSprites_Encode(builder, project.sprites, &pages);
    ASSERT_EQ(pages.pages.size(), 4u) << "one shared page and three of the table's own";
    ASSERT_EQ(pages.entries.size(), 5u);
    EXPECT_EQ(pages.entries[0].texturePage, 0);
    EXPECT_EQ(pages.entries[4].texturePage, 0) << "spr_b shares spr_a's page";
    for (size_t f = 1; f <= 3; ++f) {
        const datafile::TexturePageItem& e = pages.entries[f];
        EXPECT_EQ(e.texturePage, static_cast<int16_t>(f));
        // A source corner of (0, 0) and a page of exactly 256 x 16 mean there is no margin or
        // padding, so texture coordinates from 0 to 1 cover just the frame.
        EXPECT_EQ((std::vector<int32_t>{e.sourceX, e.sourceY, pages.pages[f].width, pages.pages[f].height}),
                  (std::vector<int32_t>{0, 0, 256, 16}));
    }
}

TEST_F(ImageFileTest, FileFramesLandOnThePagesAsDrawn) {
    // Two frames side by side would take 1040 of at most 1024 pixels, and three rows take 900
    // while a fourth would need 1200. Four frames therefore need two pages.
    Grid("cells.png", 4, 1, 520, 300);  // one frame a row, three rows a page
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}], "sprites": [{"name": "spr_cells", "file": "cells.png",
        "frames": 4}]})",
                      &project, &error))
        << error;
    datafile::ImageBuilder builder;
    datafile::ProjectPageSet pages;
    datafile::ProjectSprites_Encode(builder, project.sprites, &pages, dir_.string());
    ASSERT_EQ(pages.pages.size(), 2u);
    ASSERT_EQ(pages.entries.size(), 4u);
    // The pages are decoded again from their stored image, so this checks the encoding together
    // with the position recorded for each frame.
    for (int32_t f = 0; f < 4; ++f)
        EXPECT_EQ(EntryPixels(pages, pages.entries[static_cast<size_t>(f)]),
                  std::vector<uint32_t>(520u * 300u, CellColour(f)))
            << "frame " << f;
}

TEST_F(ImageFileTest, FileTileSetsTakeTheirLayoutFromTheImage) {
    Grid("tiles.png", 7, 3, 16, 16);
    datafile::Project project;
    std::string error;
    // ts_whole gives neither columns nor count, so both come from the 112 x 48 image: 7 across and
    // 3 down make 21. ts_part uses only the first 10 tiles of the same file.
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}], "tilesets": [
        {"name": "ts_whole", "file": "tiles.png"},
        {"name": "ts_part", "file": "tiles.png", "columns": 7, "count": 10}]})",
                      &project, &error))
        << error;
    for (size_t i = 0; i < 2; ++i) {
        // A copy is used because loading writes the columns and count it finds back into the set.
        datafile::ProjectTileSet set = project.tileSets[i];
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> image = datafile::ProjectTileSet_Load(&set, dir_.string(), &w, &h);
        EXPECT_EQ(set.columns, 7);
        EXPECT_EQ(set.count, i == 0 ? 21 : 10);
        // Asking for fewer tiles does not crop the image; both sets get all 112 x 48 pixels.
        EXPECT_EQ(w, 112);
        EXPECT_EQ(h, 48);
        // Row 1 begins at y 16 and column 3 at x 48, and 1 * 7 + 3 is tile 10.
        EXPECT_EQ(image[static_cast<size_t>(16 * 112 + 3 * 16)], CellColour(10))
            << "tile 10: row 1, column 3";
    }
}

TEST_F(ImageFileTest, GeneratedFilesAreFoundInTheAssetsFolderOnly) {
    Grid("made.png", 1, 1, 8, 8);
    std::vector<datafile::ProjectSprite> sprites(2);
    sprites[0].name = "spr_made", sprites[0].file = "generated:made.png";
    sprites[1].name = "spr_source", sprites[1].file = "art/source.png";
    // The names are changed in place, and only those with the "generated:" prefix.
    datafile::ProjectSprites_ResolveGenerated(&sprites, dir_.string());
    EXPECT_EQ(fs::path(sprites[0].file), fs::absolute(dir_ / "made.png"));
    EXPECT_EQ(sprites[1].file, "art/source.png") << "a source file keeps its project-relative name";
    // The resolved path is absolute, so the project folder passed here has no effect on it.
    EXPECT_EQ(datafile::ProjectSprite_Frames(sprites[0], "/elsewhere").width, 8);

    // The first row has no assets folder to look in. The others have one, but name a parent
    // folder, an absolute path or nothing after the prefix, and none of these may resolve.
    const struct {
        std::string file, folder, message;
    } refused[] = {{"generated:made.png", "", "give mkdatafile --assets"},
                   {"generated:../made.png", dir_.string(), "leaves the assets folder"},
                   {"generated:/etc/made.png", dir_.string(), "leaves the assets folder"},
                   {"generated:", dir_.string(), "leaves the assets folder"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        try {
            datafile::ProjectImage_ResolveGenerated(r.file, r.folder);
            // Reached only if no exception was thrown; without it, a name that resolves would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const datafile::BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // Unresolved, a generated name fails the build rather than being read from the sources.
    datafile::ProjectSprite unresolved;
    // The file does exist in the folder passed below, so the exception comes from the prefix and
    // not from a missing file.
    unresolved.name = "spr_made", unresolved.file = "generated:made.png";
    EXPECT_THROW(datafile::ProjectSprite_Frames(unresolved, dir_.string()), datafile::BuildError);
}

TEST_F(ImageFileTest, ImagesThatDoNotHoldTheAssetAreRefusedByName) {
    Grid("six.png", 3, 2, 4, 4);  // 12 x 8
    Write("text.png", "not an image at all");
    // The length is given because the text contains zero bytes, which would otherwise end it. The
    // 16 bytes are the 8-byte PNG signature, a 4-byte chunk length and the name IHDR, so the file
    // passes as a PNG by its start but ends before its header data.
    Write("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // The project with one asset in the table named reads, and its image build fails with message.
    const auto refusedAtBuild = [&](const char* table, const std::string& asset, const std::string& message) {
        SCOPED_TRACE(asset);
        datafile::Project project;
        std::string error;
        // Parsing has to succeed: the description is valid in itself, and the image is opened only
        // during the build.
        ASSERT_TRUE(Parse(std::string(R"({"rooms": [{"name": "r0"}], ")") + table + "\": [" + asset + "]}",
                          &project, &error))
            << error;
        project.baseDir = dir_.string();
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(datafile::Project_BuildImage(project, &bytes, &error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    };
    // The last three rows use the 12 x 8 image. It holds six 4 x 4 frames, not seven; its width is
    // no multiple of 5; and without a stated size, 12 pixels cannot be divided into five frames.
    const struct {
        std::string sprite, message;
    } sprites[] = {
        {R"({"name": "a", "file": "missing.png"})", "cannot read image file"},
        {R"({"name": "a", "file": "text.png"})", "is not a PNG image"},
        {R"({"name": "a", "file": "cut.png"})", "cut.png"},
        {R"({"name": "a", "file": "six.png", "frames": 7, "width": 4, "height": 4})",
         "holds fewer than 7 frames"},
        {R"({"name": "a", "file": "six.png", "frames": 2, "width": 5, "height": 4})",
         "is not made of 5 x 4 frames"},
        {R"({"name": "a", "file": "six.png", "frames": 5})", "is not one row of 5 frames"},
    };
    for (const auto& c : sprites) refusedAtBuild("sprites", c.sprite, c.message);
    // The same image seen as tiles: 12 is not a multiple of 5, 8 is not a multiple of 3, two
    // columns of 4 pixels cover 8 of its 12, and its six tiles are fewer than seven.
    const struct {
        std::string set, message;
    } sets[] = {
        {R"({"name": "t", "file": "six.png", "tile_width": 5, "tile_height": 4})",
         "is not made of 5-pixel cells"},
        {R"({"name": "t", "file": "six.png", "tile_width": 4, "tile_height": 3})", "rows of 3-pixel cells"},
        {R"({"name": "t", "file": "six.png", "tile_width": 4, "tile_height": 4, "columns": 2})",
         "is not 2 cells of 4 pixels wide"},
        {R"({"name": "t", "file": "six.png", "tile_width": 4, "tile_height": 4, "count": 7})",
         "holds fewer than 7 tiles"},
    };
    for (const auto& c : sets) refusedAtBuild("tilesets", c.set, c.message);
    // Members that cannot go together are refused while reading.
    for (const char* sprite :
         {R"({"name": "a", "file": "x.png", "pattern": "ball"})",
          R"({"name": "a", "file": "x.png", "width": 4})", R"({"name": "a", "file": ""})"}) {
        datafile::Project project;
        std::string error;
        // No base folder is set and x.png does not exist, since the refusal depends on the JSON
        // alone.
        EXPECT_FALSE(Parse(R"({"rooms": [{"name": "r0"}], "sprites": [)" + std::string(sprite) + "]}",
                           &project, &error))
            << sprite;
        // All three are reported at the "file" member, including the one where "width" is the
        // extra member.
        EXPECT_NE(error.find("sprites[0].file"), std::string::npos) << error;
    }
}

TEST_F(ImageFileTest, MkdatafileReadsGeneratedArtFromItsAssetsFolder) {
    fs::create_directories(dir_ / "project");
    // An empty function list is valid, and the project only needs the file to be there.
    Write("project/functions.def", "");
    Write("project/game.json", R"({"functions": "functions.def", "rooms": [{"name": "r0"}], "sprites": [
        {"name": "spr_made", "file": "generated:made.png", "frames": 2}]})");
    Grid("made.png", 2, 1, 8, 8);  // beside the project folder, not in it
    // Runs mkdatafile from the temporary folder (a relative --assets names a folder there).
    const auto run = [&](const std::string& args) {
        // The tool's path is made absolute first because the command changes folder before
        // starting it. Project, output, --assets and err.txt are all relative to the temporary
        // folder, and the quotes allow for spaces in the paths.
        const std::string command = "cd '" + dir_.string() + "' && '" +
                                    fs::absolute(MKDATAFILE_PATH).string() +
                                    "' build project/game.json -o out " + args + " 2>err.txt";
        const int status = std::system(command.c_str());
        // The shell empties err.txt at the start of each run, so the text belongs to the latest
        // one.
        std::ifstream in(dir_ / "err.txt");
        return std::make_pair(status, std::string(std::istreambuf_iterator<char>(in), {}));
    };
    const auto without = run("");
    // Without --assets the tool must report failure by its exit status as well as in its message,
    // so that a calling build stops.
    EXPECT_NE(without.first, 0);
    EXPECT_NE(without.second.find("give mkdatafile --assets"), std::string::npos) << without.second;
    const auto with = run("--assets .");
    ASSERT_EQ(with.first, 0) << with.second;
    // Only the first run was refused, so the data file found here comes from the second.
    EXPECT_TRUE(fs::exists(dir_ / "out" / "data.win"));
}

}  // namespace
}  // namespace project_image_file_test
