#include "io/high_score.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "save_area_fixture.h"

namespace high_score_test {

namespace {

using savetest::ReadFile;
using savetest::WriteFile;

// Each test starts from a cleared table with the changed flag clear, in a fresh save area.
class HighScoreTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        Score_Clear();
        Score_Load();  // no file yet: only clears the changed flag
    }
    void TearDown() override {
        Score_Clear();
        Score_Load();
        SaveAreaFixture::TearDown();
    }

    // Fills the table with ten named rows of the given values (best first).
    static void Fill(const std::vector<int32_t>& values) {
        Score_Clear();
        for (size_t i = 0; i < values.size(); ++i)
            Score_Add(("p" + std::to_string(i + 1)).c_str(), values[i]);
    }
    static std::vector<int32_t> Values() {
        std::vector<int32_t> out;
        for (int32_t place = 1; place <= HIGH_SCORE_PLACES; ++place) out.push_back(Score_GetValue(place));
        return out;
    }
    static std::string Name(int32_t place) {
        const auto& name = Score_GetName(place);
        return name ? *name : std::string("(none)");
    }
    std::string FilePath() const { return (save_ / HIGH_SCORE_FILE).string(); }
};

// Little-endian helpers for hand-made files.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}
std::string Record(const std::string& name, int32_t value) {
    std::string out;
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
    out.append((4 - name.size() % 4) % 4, '\xF0');
    PutU32(out, static_cast<uint32_t>(value));
    return out;
}
// A file of the records with a correct total (adjusted by totalDelta).
std::string File(const std::vector<std::string>& records, int32_t totalDelta = 0) {
    std::string body;
    for (const std::string& record : records) body += record;
    std::string out = "HISC";
    PutU32(out, static_cast<uint32_t>(8 + body.size() + totalDelta));
    return out + body;
}
std::vector<std::string> TenRecords(int32_t base) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < HIGH_SCORE_PLACES; ++i) out.push_back(Record("n" + std::to_string(i), base - i));
    return out;
}

TEST_F(HighScoreTest, ClearedTableHoldsTheDefaultsAndPlacesOutsideReadEmpty) {
    for (int32_t place = 1; place <= HIGH_SCORE_PLACES; ++place) {
        EXPECT_EQ(Name(place), "<nobody>");
        EXPECT_EQ(Score_GetValue(place), 0);
    }
    for (int32_t place : {0, -1, 11, 1000}) {
        EXPECT_FALSE(Score_GetName(place).has_value()) << place;
        EXPECT_EQ(Score_GetValue(place), 0) << place;
    }
}

TEST_F(HighScoreTest, AddInsertsBelowEqualValuesAndDropsTheTenth) {
    Fill({900, 500, 400, 300, 200, 100, 90, 80, 70, 60});
    Score_Load();  // clear the flag set by Fill
    Score_Add("new", 500);
    EXPECT_EQ(Values(), (std::vector<int32_t>{900, 500, 500, 400, 300, 200, 100, 90, 80, 70}));
    EXPECT_EQ(Name(2), "p2");
    EXPECT_EQ(Name(3), "new");
    EXPECT_EQ(Name(4), "p3");
    EXPECT_TRUE(Score_IsChanged());

    // A new best goes first; negative values compare signed.
    Score_Add("top", 1000);
    EXPECT_EQ(Name(1), "top");
    EXPECT_EQ(Score_GetValue(10), 80);
}

TEST_F(HighScoreTest, AScoreNotAboveAnyChangesNothingAndIsNotSaved) {
    Fill({10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    ASSERT_TRUE(Score_Save());
    const auto before = ReadFile(FilePath());
    ASSERT_TRUE(before.has_value());
    WriteFile(FilePath(), "sentinel");  // a save must not touch the file now

    Score_Add("low", 10);
    Score_Add("lower", -5);
    EXPECT_FALSE(Score_IsChanged());
    EXPECT_EQ(Name(10), "p10");
    EXPECT_TRUE(Score_Save());
    EXPECT_EQ(ReadFile(FilePath()), std::string("sentinel"));
}

TEST_F(HighScoreTest, ClearAloneDoesNotMarkTheTableChanged) {
    Score_Add("a", 5);
    ASSERT_TRUE(Score_Save());
    Score_Clear();
    EXPECT_FALSE(Score_IsChanged());
    Score_Save();
    Score_Clear();
    Score_Load();
    EXPECT_EQ(Name(1), "a");  // the file still holds the score added before the clear
}

TEST_F(HighScoreTest, FileBytesMatchTheRecordLayout) {
    Score_Add("abcde", 7);     // 5 bytes: three padding bytes
    Score_Add("abcdefgh", 9);  // 8 bytes: no padding
    const std::vector<unsigned char> bytes = Score_Serialize();
    std::vector<std::string> records = {Record("abcdefgh", 9), Record("abcde", 7)};
    for (int i = 0; i < 8; ++i) records.push_back(Record("<nobody>", 0));
    const std::string expected = File(records);
    ASSERT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // The first two records written out by hand: length, name, 0xF0 padding, value.
    const std::string head("abcdefgh\x09\0\0\0", 12);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 40),
              std::string("\x08\0\0\0", 4) + head + std::string("\x05\0\0\0abcde\xF0\xF0\xF0\x07\0\0\0", 16));
}

TEST_F(HighScoreTest, SaveAndLoadRoundTripIncludingNamelessRows) {
    // A row loaded with length 0 has no name, reads as empty, and is written back as 0.
    std::vector<std::string> records = TenRecords(100);
    records[3] = Record("", 97);
    WriteFile(FilePath(), File(records));
    Score_Load();
    EXPECT_FALSE(Score_GetName(4).has_value());
    EXPECT_EQ(Score_GetValue(4), 97);
    EXPECT_EQ(Name(1), "n0");

    Score_Add("\xC3\xA9t\xC3\xA9", 200);  // UTF-8 name, new best
    ASSERT_TRUE(Score_Save());
    EXPECT_FALSE(Score_IsChanged());
    const std::vector<unsigned char> saved = Score_Serialize();
    EXPECT_EQ(ReadFile(FilePath()), std::string(saved.begin(), saved.end()));

    Score_Clear();
    Score_Load();
    EXPECT_EQ(Name(1), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Score_GetValue(1), 200);
    EXPECT_FALSE(Score_GetName(5).has_value());
    EXPECT_EQ(Score_GetValue(10), 92);
}

// A damaged file is refused whole: the table in memory keeps every row it had.
TEST_F(HighScoreTest, DamagedFilesLeaveTheTableUntouched) {
    std::vector<std::string> longName = TenRecords(50);
    longName[4] = Record(std::string(257, 'x'), 46);
    std::vector<std::string> nine = TenRecords(50);
    nine.pop_back();
    const std::string good = File(TenRecords(50));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"foreign magic", "HISX" + good.substr(4)},
        {"total one more than the length", File(TenRecords(50), 1)},
        {"total below the header", good.substr(0, 4) + std::string("\x04\0\0\0", 4) + good.substr(8)},
        {"name over 256 bytes at place 5", File(longName)},
        {"cut in the middle of a record", good.substr(0, good.size() - 2)},
        {"only nine records", File(nine)},
        {"huge name length", File({std::string("\xFF\xFF\xFF\xFF", 4)})},
    };
    for (const Case& c : cases) {
        Fill({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        WriteFile(FilePath(), c.bytes);
        Score_Load();
        EXPECT_EQ(Values(), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0})) << c.what;
        EXPECT_EQ(Name(6), "p6") << c.what;
        EXPECT_FALSE(Score_IsChanged()) << c.what;
    }
    // Bytes after the stored total are not part of the table and do not hurt it.
    WriteFile(FilePath(), good + "trailing");
    Score_Load();
    EXPECT_EQ(Score_GetValue(1), 50);
    EXPECT_EQ(Name(10), "n9");
}

TEST_F(HighScoreTest, OverlongNamesAreCutSoTheSavedTableLoadsAgain) {
    // 255 ASCII bytes then a two-byte character: the cut may not split it.
    const std::string name = std::string(255, 'a') + "\xC3\xA9" + std::string(40, 'b');
    Score_Add(name.c_str(), 10);
    ASSERT_TRUE(Score_GetName(1).has_value());
    EXPECT_EQ(*Score_GetName(1), std::string(255, 'a'));
    Score_Add(std::string(300, 'z').c_str(), 20);
    EXPECT_EQ(Score_GetName(1)->size(), HIGH_SCORE_NAME_MAX);
    ASSERT_TRUE(Score_Save());
    Score_Clear();
    Score_Load();
    EXPECT_EQ(Score_GetName(1)->size(), HIGH_SCORE_NAME_MAX);
    EXPECT_EQ(Score_GetValue(2), 10);
}

TEST_F(HighScoreTest, AFailedSaveKeepsTheChangeForALaterSave) {
    Score_Add("kept", 3);
    LoadSave_SetSaveDirectory("");  // no save area: nothing can be written
    EXPECT_FALSE(Score_Save());
    EXPECT_TRUE(Score_IsChanged());
    LoadSave_SetSaveDirectory(save_.c_str());
    EXPECT_TRUE(Score_Save());
    EXPECT_FALSE(Score_IsChanged());
    ASSERT_TRUE(ReadFile(FilePath()).has_value());
}

}  // namespace

}  // namespace high_score_test
