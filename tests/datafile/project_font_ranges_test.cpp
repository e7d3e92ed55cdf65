// A project font's character set beyond one first..last range: further ranges and a file of
// characters (how the game's Japanese fonts carry kana and kanji), the UTF-8 reading of that
// file, and the page that widens for a large set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_json.h"
#include "datafile/project_json_font.h"

namespace project_font_ranges_test {

namespace {

namespace fs = std::filesystem;

// The tests follow a font's character set from its JSON description to the glyph records and the
// page that rasterising produces. Reading the characters file is tested first on plain strings,
// without a font. The remaining tests use a fixture that parses one font object and needs DejaVu
// Sans on the machine for drawing; without it they are skipped. Bad ranges fail while the JSON is
// read, whereas a missing or damaged characters file fails only in ProjectFont_Rasterise, as a
// BuildError.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Glyphs are listed in stored order without sorting, so comparing the result also checks that the
// font's own records are sorted.
std::vector<uint16_t> Characters(const datafile::FontEntry& e) {
    std::vector<uint16_t> out;
    for (const auto& g : e.glyphs) out.push_back(g.character);
    return out;
}

TEST(ProjectFontRangesTest, Utf8CharacterFiles) {
    // Expected values are code points, not bytes. For example E6 BC A2 carries the bits 6, 3C and
    // 22, and 0x6000 + 0xF00 + 0x22 is 0x6F22. It comes first in the text but second in the
    // result, after 0x3042.
    const struct {
        std::string text;
        std::vector<int32_t> characters;  // empty with an error
        bool ok;
    } kCases[] = {
        {"BA\nAé\r\n", {'A', 'B', 0xE9}, true},                // line breaks out, each character once, sorted
        {"\xE6\xBC\xA2\xE3\x81\x82", {0x3042, 0x6F22}, true},  // three-byte characters
        {"\xF0\x9F\x98\x80x", {'x'}, true},                    // above U+FFFF: no 16-bit glyph record
        {"", {}, true},
        {"a\xC3", {}, false},  // cut off in a character
        {"\xE6\xBC"
         "A",
         {},
         false},              // a continuation byte missing
        {"\xFF", {}, false},  // no UTF-8 lead byte
    };
    for (const auto& c : kCases) {
        std::vector<int32_t> out;
        std::string error;
        EXPECT_EQ(datafile::ProjectFont_Utf8Characters(c.text, &out, &error), c.ok) << c.text;
        // When reading fails only the message is checked; what out then holds is left open.
        if (c.ok) {
            EXPECT_EQ(out, c.characters) << c.text;
        } else {
            EXPECT_NE(error.find("is not UTF-8"), std::string::npos) << error;
        }
    }
}

class ProjectFontRangesFileTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs, with dir_ empty
        // and so nothing to remove.
        if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no " << kDejaVu;
        dir_ = fs::path(testing::TempDir()) / ("font_ranges_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Takes the text of one font object and wraps it in a minimal project. If parsing fails, the
    // failure is recorded and an empty font is returned, so the caller never indexes an empty
    // list.
    datafile::ProjectFont Read(const std::string& json) {
        datafile::Project project;
        std::string error;
        EXPECT_TRUE(datafile::Project_ParseJsonWithFunctions(
            R"({"rooms": [{"name": "r"}], "fonts": [)" + json + "]}", "game.json", {}, &project, &error))
            << error;
        return project.fonts.empty() ? datafile::ProjectFont{} : project.fonts[0];
    }
    fs::path dir_;
};

TEST_F(ProjectFontRangesFileTest, RangeRangesAndFileMakeOneSortedSetWithoutDuplicates) {
    std::ofstream(dir_ / "extra.txt") << "ZE\xC3\xA9\n";  // E is in the range already
    // 65 to 70 is A to F, 8230 is the ellipsis U+2026, and 48 to 49 is the digits 0 and 1. With Z
    // and é from the file that makes eleven characters, E counted once although two sources name
    // it.
    const datafile::ProjectFont font = Read(std::string(R"({"name": "f", "file": ")") + kDejaVu +
                                            R"(", "first": 65, "last": 70, "ranges": [[8230, 8230], [48, 49]],
        "characters": "extra.txt"})");
    std::vector<uint32_t> page;
    int32_t w = 0, h = 0;
    const datafile::FontEntry e = datafile::ProjectFont_Rasterise(font, dir_.string(), 0, &page, &w, &h);
    EXPECT_EQ(Characters(e),
              (std::vector<uint16_t>{'0', '1', 'A', 'B', 'C', 'D', 'E', 'F', 'Z', 0xE9, 0x2026}));
    // The stored range spans the whole set, so it starts at the lowest character, 48, and not at
    // the "first" of 65.
    EXPECT_EQ(e.rangeStart, uint32_t{'0'});
    EXPECT_EQ(e.rangeEnd, 0x2026u);
    EXPECT_EQ(w, 256) << "a small set keeps the narrow page";
}

TEST_F(ProjectFontRangesFileTest, ALargeSetGetsAWiderPageThatStaysAboutSquare) {
    // 32 to 1279 asks for 1248 characters at size 24, far more than the set that fits the
    // 256-pixel page above.
    const datafile::ProjectFont font = Read(std::string(R"({"name": "f", "file": ")") + kDejaVu +
                                            R"(", "size": 24, "first": 32, "last": 1279})");
    std::vector<uint32_t> page;
    int32_t w = 0, h = 0;
    // An empty base folder is enough because the font path is absolute and no characters file is
    // named.
    datafile::ProjectFont_Rasterise(font, "", 0, &page, &w, &h);
    EXPECT_GT(w, 256);
    EXPECT_LE(h, w);
    EXPECT_EQ(page.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
}

TEST_F(ProjectFontRangesFileTest, BadRangesAndMissingOrDamagedFilesAreRefused) {
    // One range runs backwards, one has a single number, and one ends at 70000, above the 16-bit
    // limit of 65535. Parsing refuses them all, so x.ttf need not exist.
    for (const char* ranges : {R"([[70, 65]])", R"([[65]])", R"([[0, 70000]])"}) {
        datafile::Project project;
        std::string error;
        EXPECT_FALSE(datafile::Project_ParseJsonWithFunctions(
            std::string(R"({"rooms": [{"name": "r"}], "fonts": [{"name": "f", "file": "x.ttf", "ranges": )") +
                ranges + "}]}",
            "game.json", {}, &project, &error))
            << ranges;
    }
    std::vector<uint32_t> page;
    int32_t w = 0, h = 0;
    datafile::ProjectFont font =
        Read(std::string(R"({"name": "f", "file": ")") + kDejaVu + R"(", "characters": "missing.txt"})");
    // Read expects this same font to parse, so the missing file is noticed only when the
    // characters are needed.
    EXPECT_THROW(datafile::ProjectFont_Rasterise(font, dir_.string(), 0, &page, &w, &h),
                 datafile::BuildError);
    // C3 opens a two-byte character, and the file ends before its second byte.
    std::ofstream(dir_ / "bad.txt") << "ok\xC3";
    font.characters = "bad.txt";
    // The exception is caught by hand because its text is checked as well as its type.
    try {
        datafile::ProjectFont_Rasterise(font, dir_.string(), 0, &page, &w, &h);
        ADD_FAILURE() << "a file that is not UTF-8 was read";
    } catch (const datafile::BuildError& e) {
        EXPECT_NE(std::string(e.what()).find("is not UTF-8"), std::string::npos) << e.what();
    }
}

}  // namespace

}  // namespace project_font_ranges_test
