// The emulated file: opening modes, byte and text access, seeking, numbers read without
// running past the end, and the single write into the save area on close.
#include "io/load_save_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "io/save_area_fixture.h"

namespace load_save_file_test {

namespace {

using savetest::ReadFile;
using savetest::WriteFile;
namespace fs = std::filesystem;

std::unique_ptr<LoadSaveFile> FromText(const std::string& text) {
    return LoadSave_FOpenMemory(text.data(), text.size());
}

std::string Bytes(const LoadSaveFile& file) {
    return std::string(file.bytes.begin(), file.bytes.end());
}

TEST(LoadSaveFileTest, PutsWritesLineFeedsAsCrLf) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"a\nb", "a\r\nb"},   {"\n", "\r\n"},   {"a\r\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"}, {"a\rb", "a\rb"}, {"", ""},
        {"a\r\n\nb\n", "a\r\n\r\nb\r\n"}, {"\r\n\r", "\r\n\r"},
    };
    for (const auto& c : cases) {
        auto file = FromText("");
        EXPECT_EQ(LoadSave_FPuts(*file, c.text), static_cast<int64_t>(std::strlen(c.bytes))) << c.text;
        EXPECT_EQ(Bytes(*file), c.bytes) << c.text;
    }
}

// A line read at once is what byte-by-byte reading gives: the bytes up to and including the
// line feed, or up to the end with the position one past it, line after line, from any
// position (also past the end).
TEST(LoadSaveFileTest, GetLineReadsWhatGetCReadsUpToTheLineFeed) {
    const std::string texts[] = {"", "a", "\n", "ab\ncd", "ab\r\n\r\ncd\n", std::string("x\0y\nz", 5),
                                 "\n\n\n", std::string(5000, 'h') + "\n" + std::string(3, 'i')};
    for (const std::string& text : texts) {
        for (int64_t start : {int64_t{0}, int64_t{1}, static_cast<int64_t>(text.size()) + 2}) {
            auto lines = FromText(text), bytes = FromText(text);
            LoadSave_FSeek(*lines, start, 0);
            LoadSave_FSeek(*bytes, start, 0);
            for (int i = 0; i < 6; ++i) {
                std::string expected;
                for (int c; (c = LoadSave_FGetC(*bytes)) >= 0;) {
                    expected += static_cast<char>(c);
                    if (c == '\n') break;
                }
                EXPECT_EQ(std::string(LoadSave_FGetLine(*lines)), expected) << text << " from " << start;
                EXPECT_EQ(LoadSave_FTell(*lines), LoadSave_FTell(*bytes)) << text << " from " << start;
            }
        }
    }
}

TEST(LoadSaveFileTest, GetCTellsARealFFByteFromTheEnd) {
    auto file =
        FromText(std::string("\xFF"
                             "a",
                             2));
    EXPECT_EQ(LoadSave_FGetC(*file), 0xFF);
    EXPECT_FALSE(LoadSave_FEOF(*file));
    EXPECT_EQ(LoadSave_FGetC(*file), 'a');
    EXPECT_TRUE(LoadSave_FEOF(*file));
    EXPECT_EQ(LoadSave_FGetC(*file), -1);
    EXPECT_EQ(LoadSave_FTell(*file), 3) << "the position still moves on at the end";
    EXPECT_TRUE(LoadSave_FEOF(*file));
}

TEST(LoadSaveFileTest, ReadRealStopsAtTheFilesEnd) {
    const struct {
        std::string text;
        double value;
        int64_t used;
        int64_t position;  // after the read
    } cases[] = {
        {"12 34", 12, 2, 2},
        {"  \t\r\n-2.5e3x", -2500, 6, 11},
        {"12", 12, 2, 2},     // a number ending exactly at the end
        {"1e", 1, 1, 1},      // an exponent cut by the end
        {"0x1Ap", 26, 4, 4},  // hexadecimal, as strtod reads it
        {"inf", INFINITY, 3, 3},
        {"abc", 0, 0, 0},  // no number: nothing used
        {"   ", 0, 0, 3},  // only the space is skipped
        {"", 0, 0, 0},
        {"7\0"
         "9",
         7, 1, 1},  // a NUL byte ends the number
    };
    for (const auto& c : cases) {
        // The bytes sit at the very end of their allocation, so a read past them is caught.
        auto file = FromText(c.text);
        file->bytes.shrink_to_fit();
        double value = -1;
        EXPECT_EQ(LoadSave_ReadReal(*file, &value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(LoadSave_FTell(*file), c.position) << c.text;
    }
    auto nan = FromText("nan");
    double value = 0;
    EXPECT_EQ(LoadSave_ReadReal(*nan, &value), 3);
    EXPECT_TRUE(std::isnan(value));
}

TEST(LoadSaveFileTest, SeekReadAndWrite) {
    auto file = FromText("abcdef");
    const struct {
        int64_t offset;
        int whence;
        int64_t position;
    } seeks[] = {
        {3, 0, 3},  {-10, 0, 0}, {2, 1, 2}, {-5, 1, 0},    {1, 2, 5},
        {99, 2, 0}, {-1, 2, 6},  {4, 7, 6}, {100, 0, 100},
    };
    for (const auto& s : seeks)
        EXPECT_EQ(LoadSave_FSeek(*file, s.offset, s.whence), s.position) << s.offset << " " << s.whence;
    EXPECT_TRUE(LoadSave_FEOF(*file));
    EXPECT_TRUE(LoadSave_IsEOLN(*file));

    char out[8] = {};
    LoadSave_FSeek(*file, 4, 0);
    EXPECT_EQ(LoadSave_FRead(*file, out, 1, 8), 2);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(LoadSave_FRead(*file, out, 1, 8), 0);

    // Writing past the end fills the gap with zero bytes and raises the used size.
    LoadSave_FSeek(*file, 8, 0);
    EXPECT_EQ(LoadSave_FWrite(*file, "xy", 1, 2), 2);
    EXPECT_EQ(Bytes(*file), std::string("abcdef\0\0xy", 10));
    EXPECT_EQ(file->used, 10);
    EXPECT_EQ(LoadSave_FWrite(*file, "xy", 0, 2), 0);
    EXPECT_EQ(LoadSave_FWrite(*file, "xy", SIZE_MAX, 2), 0) << "an overflowing size moves nothing";

    auto lines = FromText("a\r\nb");
    EXPECT_FALSE(LoadSave_IsEOLN(*lines));
    LoadSave_FSeek(*lines, 1, 0);
    EXPECT_TRUE(LoadSave_IsEOLN(*lines));
}

class LoadSaveFileOpenTest : public savetest::SaveAreaFixture {};

TEST_F(LoadSaveFileOpenTest, ModesDecideWhatIsReadAndWritten) {
    WriteFile(game_ / "notes.txt", "\xEF\xBB\xBFhi");
    WriteFile(game_ / "bom.txt", "\xEF\xBB");

    auto text = LoadSave_FOpen("notes.txt", "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(LoadSave_FTell(*text), 3) << "text mode skips the byte-order mark";
    EXPECT_FALSE(text->writes);
    auto binary = LoadSave_FOpen("notes.txt", "rb");
    EXPECT_EQ(LoadSave_FTell(*binary), 0);
    EXPECT_EQ(LoadSave_FTell(*LoadSave_FOpen("bom.txt", "rt")), 0) << "two bytes are no mark";

    EXPECT_EQ(LoadSave_FOpen("missing.txt", "r"), nullptr);
    EXPECT_EQ(LoadSave_FOpen("", "w"), nullptr);
    EXPECT_EQ(LoadSave_FOpen(nullptr, "w"), nullptr);

    auto append = LoadSave_FOpen("notes.txt", "a+");
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(LoadSave_FTell(*append), 5);
    EXPECT_TRUE(append->writes);

    auto fresh = LoadSave_FOpen("new/out.txt", "w");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->bytes.empty());
    LoadSave_FPuts(*fresh, "x\n");
    EXPECT_FALSE(fs::exists(save_ / "new" / "out.txt")) << "nothing reaches the disk before close";
    EXPECT_TRUE(LoadSave_FClose(std::move(fresh)));
    EXPECT_EQ(ReadFile(save_ / "new" / "out.txt"), "x\r\n");

    // A bundle file opened for reading and writing is written to the save area on close.
    auto both = LoadSave_FOpen("notes.txt", "rw");
    ASSERT_NE(both, nullptr);
    LoadSave_FWrite(*both, "!", 1, 1);
    EXPECT_TRUE(LoadSave_FClose(std::move(both)));
    EXPECT_EQ(ReadFile(save_ / "notes.txt"), "!\xBB\xBFhi");
    EXPECT_EQ(ReadFile(game_ / "notes.txt"), "\xEF\xBB\xBFhi");
}

}  // namespace

}  // namespace load_save_file_test
