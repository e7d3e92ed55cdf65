// Fonts from font files (DejaVu, found in the system font folders): the table's add and
// delete paths, the argument clamps, the glyph cache's cells (made on first draw, reused
// oldest first with a batch flush when the reused cell was drawn this frame), the U+25AF
// fallback, sizes that would not fit any cache texture, and look-ups inside the sandbox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "code/console.h"
#include "font/glyph_cache.h"
#include "font_test_support.h"
#include "support/load_save.h"

namespace file_font_test {

namespace {

using namespace fonttest;

class FileFontTest : public ::testing::Test {
protected:
    FontScope scope_;
    int32_t Draws() const { return static_cast<int32_t>(scope_.gpu.device->draws.size()); }
};

TEST_F(FileFontTest, AddNamesClampsAndDeletes) {
    const int32_t a = Font_Add("DejaVuSans.ttf", 12, false, false, -5, 1000);
    ASSERT_EQ(a, 0);
    EXPECT_EQ(Font_Add("dejavusans", 14, true, false, 32, 127), 1);  // any case, ".ttf" added
    EXPECT_STREQ(Font_GetName(0), "__newfont0");
    EXPECT_STREQ(Font_GetName(1), "__newfont1");
    const CFontKW* f = Font_ByIndex(0);
    EXPECT_EQ(f->first, 0);
    EXPECT_EQ(f->last, 255);
    EXPECT_EQ(f->antiAlias, 3);
    EXPECT_TRUE(f->HasGlyphCache());
    EXPECT_GT(f->glyphs.size(), 1000u);
    EXPECT_TRUE(Font_GlyphsSorted(f->glyphs));
    EXPECT_EQ(f->glyphs[0].character, 32);
    // Kerning only inside the range: pairs of "AV" style exist for 'V' after 'A'.
    const FontGlyph* v = Font_ByIndex(0)->GetGlyph('V');
    ASSERT_NE(v, nullptr);
    EXPECT_NE(CFontKW::FindKerning('A', *v), nullptr);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_EQ(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127), 2);
    Console_BeginCapture();
    EXPECT_EQ(Font_Add("no_such_face", 12, false, false, 32, 127), -1);
    EXPECT_NE(Console_EndCapture().find("FreeType :: unable to find font file no_such_face\n"),
              std::string::npos);
    EXPECT_EQ(Font_Count(), 2);
}

TEST_F(FileFontTest, CellsAreMadeOnFirstDrawAndReusedOldestFirst) {
    Font_SetTexturePageSize(128);
    const int32_t id = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_GE(id, 0);
    CFontKW& f = *Font_ByIndex(id);
    EXPECT_EQ(f.cache->cellWidth, -1);  // no cells before the first glyph is drawn
    EXPECT_TRUE(f.cache->cells.empty());
    // Every character once first, so the cells have their final size.
    const std::string pool = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789";
    f.Draw(0, 0, U32(pool.c_str()).data(), 0xFFFFFF, 1.0f);
    EXPECT_GT(f.cache->cellWidth, 0);
    const size_t cells = f.cache->cells.size();
    ASSERT_GT(cells, 4u);
    ASSERT_LT(cells, pool.size());
    scope_.gpu.Clear();  // a new frame
    for (size_t i = 0; i < cells; ++i) f.Draw(0, 0, U32(pool.substr(i, 1).c_str()).data(), 0xFFFFFF, 1.0f);
    const int32_t drawsBefore = Draws();
    EXPECT_GT(VertexBuilder_Stats().count, 6);  // quads of this frame wait in the batch
    const FontGlyph* first = f.GetGlyph(static_cast<uint32_t>(pool[0]));
    const size_t firstIndex = static_cast<size_t>(first - f.glyphs.data());
    const int32_t firstCell = f.cellOf[firstIndex];
    ASSERT_GE(firstCell, 0);
    f.Draw(0, 0, U32(pool.substr(cells, 1).c_str()).data(), 0xFFFFFF, 1.0f);
    EXPECT_EQ(Draws(), drawsBefore + 1);        // flushed before the first cell was overwritten
    EXPECT_EQ(VertexBuilder_Stats().count, 6);  // only the new glyph's quad is left
    EXPECT_EQ(first->x, -1);
    EXPECT_EQ(f.cellOf[firstIndex], -1);
    const FontGlyph& last =
        f.glyphs[static_cast<size_t>(f.GetGlyph(static_cast<uint32_t>(pool[cells])) - f.glyphs.data())];
    EXPECT_EQ(f.cellOf[static_cast<size_t>(&last - f.glyphs.data())], firstCell);
}

TEST_F(FileFontTest, MissingCharactersShowTheRectangleGlyph) {
    const int32_t id = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_GE(id, 0);
    CFontKW& f = *Font_ByIndex(id);
    const FontGlyph* g = f.GetGlyph(0xE000);  // private use: not in the face
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->character, FONT_MISSING_GLYPH);
    EXPECT_NE(g->x, -1);  // rendered on the way
}

TEST_F(FileFontTest, HugeSizesAndTinyPagesStayInsideTheTexture) {
    for (int32_t page : {0, -5, 1, 16}) {
        Font_SetTexturePageSize(page);
        const int32_t id = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
        ASSERT_GE(id, 0) << page;
        CFontKW& f = *Font_ByIndex(id);
        f.Draw(0, 0, U32("Wg@ab").data(), 0xFFFFFF, 1.0f);
        EXPECT_GE(f.cache->textureWidth, 1);
        EXPECT_LE(f.cache->textureWidth, 16) << page;
    }
    Font_SetTexturePageSize(FONT_TEXTURE_PAGE_SIZE_DEFAULT);
    const int32_t huge = Font_Add("DejaVuSans.ttf", 1e9f, false, false, 32, 127);
    ASSERT_GE(huge, 0);
    CFontKW& f = *Font_ByIndex(huge);
    EXPECT_EQ(f.size, FONT_MOST_POINTS);
    f.Draw(0, 0, U32("Wg").data(), 0xFFFFFF, 1.0f);
    EXPECT_GT(f.cache->cellHeight, f.cache->textureHeight);  // one cell, clipped to the texture
    EXPECT_EQ(f.cache->cells.size(), 1u);
}

}  // namespace

namespace {

using namespace fonttest;

// font_add's look-up inside the sandbox: names found quietly, and a name that is missing
// or that the sandbox refuses reported with one line, never a refusal per place probed.
TEST(FileFontSandbox, AMissOrARefusalIsOneLineAndAHitIsSilent) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("file_font_sandbox_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game");
    fs::create_directories(root / "save");
    fs::copy_file(kDejaVu, root / "outside.ttf");
    fs::copy_file(kDejaVu, root / "game" / "bundled.ttf");
    fs::copy_file(kDejaVu, root / "save" / "saved.ttf");
    LoadSave_SetDataFilePath((root / "game" / "data.win").c_str());
    LoadSave_SetSaveDirectory((root / "save").c_str());
    const std::string outside = (root / "outside.ttf").string();
    const struct {
        std::string name;
        bool found;
    } cases[] = {
        {"bundled.ttf", true},  {"saved.ttf", true},     {"DejaVuSans.ttf", true},
        {"../outside.ttf", false}, {outside, false},     {"no_such_face", false},
    };
    {
        FontScope scope;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Console_BeginCapture();
            const int32_t index = Font_Add(c.name.c_str(), 12, false, false, 32, 127);
            const std::string log = Console_EndCapture();
            EXPECT_EQ(index >= 0, c.found);
            if (c.found) {
                EXPECT_EQ(log, "");
            } else {
                EXPECT_EQ(log, "FreeType :: unable to find font file " + c.name + "\n");
            }
        }
    }
    LoadSave_Reset();
    fs::remove_all(root);
}

// The bundle's and the system's font files are mapped, the save area's read (the game may
// rewrite those): each way the face gives the same glyph records, metrics and kerning, and an
// empty file is refused alike.
TEST(FileFontSandbox, MappedAndReadFilesGiveTheSameFace) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("file_font_mapped_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game");
    fs::create_directories(root / "save");
    fs::copy_file(kDejaVu, root / "game" / "bundled.ttf");
    fs::copy_file(kDejaVu, root / "save" / "saved.ttf");
    std::ofstream(root / "game" / "empty.ttf").flush();
    std::ofstream(root / "save" / "empty_saved.ttf").flush();
    LoadSave_SetDataFilePath((root / "game" / "data.win").c_str());
    LoadSave_SetSaveDirectory((root / "save").c_str());
    {
        FontScope scope;
        const struct {
            const char* name;
            bool mapped;
        } cases[] = {{"saved.ttf", false}, {"bundled.ttf", true}, {"DejaVuSans.ttf", true}};
        const CFontKW* read = nullptr;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            CFontKW* font = Font_ByIndex(Font_Add(c.name, 14, false, false, 32, 127));
            ASSERT_NE(font, nullptr);
            ASSERT_TRUE(font->HasGlyphCache());
            EXPECT_EQ(static_cast<bool>(font->cache->faceMapping), c.mapped);
            EXPECT_EQ(font->cache->faceFile != nullptr, !c.mapped);
            for (size_t i = 0; i < font->glyphs.size(); ++i) font->cache->ReadMetrics(*font, i);
            if (read == nullptr) {
                read = font;
                continue;
            }
            EXPECT_EQ(font->lineHeight, read->lineHeight);
            ASSERT_EQ(font->glyphs.size(), read->glyphs.size());
            for (size_t i = 0; i < font->glyphs.size(); ++i) {
                const FontGlyph &a = font->glyphs[i], &b = read->glyphs[i];
                ASSERT_EQ(a.character, b.character);
                EXPECT_EQ(std::tie(a.width, a.height, a.shift, a.offset), std::tie(b.width, b.height, b.shift, b.offset))
                    << "character " << a.character;
                ASSERT_EQ(a.kerning.size(), b.kerning.size()) << "character " << a.character;
                for (size_t k = 0; k < a.kerning.size(); ++k) {
                    EXPECT_EQ(a.kerning[k].character, b.kerning[k].character);
                    EXPECT_EQ(a.kerning[k].amount, b.kerning[k].amount);
                }
            }
        }
        // With the sandbox off a script may write anywhere, so the bundle's file is read.
        LoadSave_SetSandboxOff(true);
        CFontKW* unsandboxed = Font_ByIndex(Font_Add("bundled.ttf", 14, false, false, 32, 127));
        LoadSave_SetSandboxOff(false);
        ASSERT_NE(unsandboxed, nullptr);
        EXPECT_FALSE(unsandboxed->cache->faceMapping);
        EXPECT_NE(unsandboxed->cache->faceFile, nullptr);
        EXPECT_EQ(unsandboxed->glyphs.size(), read->glyphs.size());
        // An empty file maps nothing and is read: FreeType refuses it the same way.
        std::string logs[2];
        const char* empties[] = {"empty.ttf", "empty_saved.ttf"};
        for (int i = 0; i < 2; ++i) {
            Console_BeginCapture();
            const CFontKW* font = Font_ByIndex(Font_Add(empties[i], 14, false, false, 32, 127));
            logs[i] = Console_EndCapture();
            EXPECT_TRUE(font == nullptr || !font->valid) << empties[i];
            const size_t at = logs[i].find(empties[i]);
            if (at != std::string::npos) logs[i].replace(at, std::strlen(empties[i]), "<name>");
        }
        EXPECT_NE(logs[0].find("Unable to open font file"), std::string::npos) << logs[0];
        EXPECT_EQ(logs[0], logs[1]);
    }
    LoadSave_Reset();
    fs::remove_all(root);
}

}  // namespace

}  // namespace file_font_test
