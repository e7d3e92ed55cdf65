// Comma-separated tables: line splitting, the quoting rules, and the grid a text makes.
#include "io/csv_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ds_grid.h"
#include "support/ds_registry.h"

namespace csv_load_test {

namespace {

using Cells = std::vector<std::string>;

TEST(CsvLoadTest, SplitsLinesAtCommasOutsideQuotes) {
    const std::pair<const char*, Cells> cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c,", {"a", "", "c", ""}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\",x", {"", "x"}},
        {"a\"b,c", {"ab", "c"}},  // a quote inside an unquoted cell is dropped
        {"a\"\"b", {"a\"b"}},     // the second of two is kept
        {"\"open,never closed", {"open,never closed"}},
        {"\"a\"b\",c", {"ab", "c"}},    // a lone quote inside quoting is dropped
        {"12, 3.5 ", {"12", " 3.5 "}},  // texts, blanks kept
        {"\"", {""}},
    };
    for (const auto& [line, cells] : cases) EXPECT_EQ(Csv_SplitLine(line), cells) << line;
}

TEST(CsvLoadTest, LinesEndAtCrLfOrCrLfAndEmptyLinesAreSkipped) {
    const std::vector<std::string_view> lines = Csv_Lines("a\r\nb\rc\n\n\r\nd\r\r\ne");
    EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(Csv_Lines("\r\n\n\r").empty());
}

class CsvGridTest : public ::testing::Test {
protected:
    void SetUp() override { DsTables_ResetForTest(); }
    void TearDown() override { DsTables_ResetForTest(); }
    static std::string CellText(const CDS_Grid* grid, int x, int y) {
        const RValue* cell = grid->Cell(x, y);
        if (cell == nullptr) return "<outside>";
        if (Value_Kind(cell) != VALUE_STRING) return "<number " + std::to_string(cell->real) + ">";
        return cell->str != nullptr && cell->str->text != nullptr ? cell->str->text : "";
    }
};

TEST_F(CsvGridTest, TheFirstLineGivesTheWidthAndExtraCellsAreDropped) {
    const int32_t index = Csv_ToGrid("name,score,\"a,b\"\n\nbob,12,x,extra\r\nshort\n");
    ASSERT_GE(index, 0);
    const CDS_Grid* grid = DsGrid_Find(index);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetWidth(), 3);
    EXPECT_EQ(grid->GetHeight(), 3);
    EXPECT_EQ(CellText(grid, 2, 0), "a,b");
    EXPECT_EQ(CellText(grid, 1, 1), "12") << "numbers stay texts";
    EXPECT_EQ(CellText(grid, 2, 1), "x");
    EXPECT_EQ(CellText(grid, 0, 2), "short");
    EXPECT_EQ(CellText(grid, 1, 2), "<number 0.000000>") << "missing cells keep the grid's 0";
}

TEST_F(CsvGridTest, EmptyTextsAndSizesAGridMayNotHaveGiveMinusOne) {
    EXPECT_EQ(Csv_ToGrid(""), -1);
    EXPECT_EQ(Csv_ToGrid("\n\r\n"), -1);
    // A width and a height each fine alone whose product is more cells than a grid may have:
    // refused before any grid is made.
    std::string text(16384, ',');
    for (int row = 0; row < 4096; ++row) text += "\nx";
    ASSERT_GT(int64_t{16385} * 4097, DS_GRID_MAX_CELLS);
    EXPECT_EQ(Csv_ToGrid(text), -1);
    int32_t highest = 0;
    int32_t length = 0;
    EXPECT_EQ(DsTables_Grids().CountLive(&highest, &length), 0);
}

// A short text whose shape asks for far more cells than it can fill is refused before
// any grid is made; a ragged table of the same shape that brings its bytes loads.
TEST_F(CsvGridTest, ShapeTheTextCannotFillIsRefusedBeforeTheGridIsMade) {
    std::string hostile(10000, ',');  // 10,001 columns
    for (int row = 0; row < 6000; ++row) hostile += "\nx";
    ASSERT_LT(int64_t{10001} * 6001, DS_GRID_MAX_CELLS) << "within the cell cap";
    EXPECT_EQ(Csv_ToGrid(hostile), -1);
    int32_t highest = 0;
    int32_t length = 0;
    EXPECT_EQ(DsTables_Grids().CountLive(&highest, &length), 0);

    std::string ragged;
    for (int column = 0; column < 100; ++column) ragged += "column" + std::to_string(column) + ",";
    for (int row = 0; row < 2000; ++row) ragged += "\n" + std::to_string(row);
    const int32_t index = Csv_ToGrid(ragged);
    ASSERT_GE(index, 0);
    EXPECT_EQ(DsGrid_Find(index)->GetWidth(), 101);
    EXPECT_EQ(DsGrid_Find(index)->GetHeight(), 2001);
}

}  // namespace

}  // namespace csv_load_test
