// Source line tables: line numbers and file names of character positions, "#line"
// directives, the source-text cut, the debug-information lookup and the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/line_table.h"

namespace line_table_test {

namespace {

// The entry's first field stays 0 because the lookup here depends only on the position and the
// text. `file` may be null when only the number matters.
int32_t LineAt(const char* text, int32_t position, std::string* file = nullptr) {
    const DebugInfoEntry entry{0, position};
    return DebugInfo_GetSourceLine(&entry, text, file);
}

TEST(LineTableTest, PositionsMapToLines) {
    static const char kOneLine[] = "x = 1;";
    LineTable single;
    LineTable_Build(&single, kOneLine);
    EXPECT_EQ(single.count, 1);
    for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(LineAt(kOneLine, p), 1) << p;

    // Newlines at character indices 3 and 7; the sentinel holds the character count.
    static const char kThree[] = "abc\ndef\nghij";
    LineTable three;
    LineTable_Build(&three, kThree);
    ASSERT_EQ(three.count, 3);
    // One entry per line plus the sentinel, so `entries` is one longer than `count`. The sentinel
    // is 12 because the text has 3 + 1 + 3 + 1 + 4 characters.
    ASSERT_EQ(three.entries.size(), 4u);
    EXPECT_EQ(three.entries[1].position, 3);
    EXPECT_EQ(three.entries[2].position, 7);
    EXPECT_EQ(three.entries[3].position, 12);
    struct Case {
        int32_t position;
        int32_t line;
    };
    const Case cases[] = {{0, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {11, 3}, {12, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(LineAt(kThree, c.position), c.line) << c.position;
}

TEST(LineTableTest, CharacterPositionsCountCodePointsNotBytes) {
    // "é" is two bytes and one character: the newline is character 2.
    static const char kText[] = "\xC3\xA9x\ny";
    EXPECT_EQ(LineAt(kText, 1), 1);
    EXPECT_EQ(LineAt(kText, 2), 2);
    EXPECT_EQ(LineAt(kText, 3), 2);
}

TEST(LineTableTest, LineDirectiveRenamesFileAndRenumbers) {
    // The directive starts at the second character of the line.
    static const char kText[] = "a\nX#line other 40\nb\nc";
    std::string file;
    EXPECT_EQ(LineAt(kText, 0, &file), 1);
    EXPECT_TRUE(file.empty());
    // Position 1 is the newline that opens the directive's line, so that line itself takes the
    // number 40 and the next one 41.
    EXPECT_EQ(LineAt(kText, 1, &file), 40);
    EXPECT_EQ(file, "other");
    // Cleared so that the next check proves the call wrote the name rather than finding the old
    // one.
    file.clear();
    EXPECT_EQ(LineAt(kText, 18, &file), 41);  // "b"
    EXPECT_EQ(file, "other");
    EXPECT_EQ(LineAt(kText, 20, &file), 42);  // "c"

    // A directive at the line's first character is not one.
    static const char kFirst[] = "a\n#line other 40\nb";
    file.clear();
    EXPECT_EQ(LineAt(kFirst, 2, &file), 2);
    EXPECT_TRUE(file.empty());
}

TEST(LineTableTest, SourceTextIsTheWholeLineCutAt255Bytes) {
    const DebugInfoEntry second{0, 5};
    EXPECT_STREQ(DebugInfo_GetSourceText(&second, "abc\ndef\nghi"), "def");
    // Past the end the text lookup falls back to the last line, whereas the line number lookup
    // answers -1.
    const DebugInfoEntry beyond{0, 500};
    EXPECT_STREQ(DebugInfo_GetSourceText(&beyond, "abc\ndef\nghi"), "ghi");
    EXPECT_STREQ(DebugInfo_GetSourceText(nullptr, "abc"), "<unknown source line>");

    const std::string longLine = "q\n" + std::string(300, 'z') + "\nend";
    const DebugInfoEntry inLong{0, 10};
    const char* text = DebugInfo_GetSourceText(&inLong, longLine.c_str());
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(std::string(text), std::string(255, 'z'));
}

TEST(LineTableTest, FindEntryTakesLastRowNotAboveTheOffset) {
    // Record: 6 words = rows {8, 0}, {16, 5}, {40, 9}.
    const uint32_t record[] = {6, 8, 0, 16, 5, 40, 9};
    // The leading word counts the words after it, so 6 words make three pairs of offset and
    // position, and `size` is 6 * 4 = 24 bytes.
    const DebugInfoTable table = DebugInfo_TableFromRecord(reinterpret_cast<const uint8_t*>(record));
    ASSERT_EQ(table.entries.size(), 3u);
    EXPECT_EQ(table.size, 24);
    EXPECT_EQ(DebugInfo_FindEntry(&table, 4), nullptr);
    EXPECT_EQ(DebugInfo_GetSourceLine(DebugInfo_FindEntry(&table, 4), "abc"), -1);
    EXPECT_EQ(DebugInfo_FindEntry(&table, 8)->position, 0);
    // Offset 39 is still below the row at 40, so the row at 16 applies.
    EXPECT_EQ(DebugInfo_FindEntry(&table, 39)->position, 5);
    EXPECT_EQ(DebugInfo_FindEntry(&table, 400)->position, 9);
    EXPECT_EQ(DebugInfo_FindEntry(nullptr, 8), nullptr);
}

TEST(LineTableTest, CacheBuildsOncePerTextAndGrows) {
    // The cache outlives a single test, so counts are compared with this starting value.
    const int32_t before = LineTableCache_Count();
    std::vector<std::string> texts;
    // Tables are found by text address. Short strings can keep their characters inside the string
    // object, so a reallocation of the vector would move them and change their addresses.
    texts.reserve(200);
    for (int i = 0; i < 200; ++i) texts.push_back("t" + std::to_string(i) + "\nline2\nline3");
    std::vector<const LineTable*> tables;
    for (const std::string& t : texts) tables.push_back(LineTable_Get(t.c_str()));
    EXPECT_EQ(LineTableCache_Count(), before + 200);
    // At most 60 percent full: 200 tables need a capacity of at least 334.
    EXPECT_GE(static_cast<double>(LineTableCache_Capacity()) * 0.6, LineTableCache_Count());
    // Found again by address after the growth, not rebuilt.
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(LineTable_Get(texts[i].c_str()), tables[i]);
    EXPECT_EQ(LineTableCache_Count(), before + 200);
    EXPECT_EQ(tables[7]->count, 3);
}

}  // namespace

}  // namespace line_table_test
