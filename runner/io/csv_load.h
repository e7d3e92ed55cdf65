// Comma-separated tables read into grids (the load_csv built-in). Lines end at CR, LF or
// CR LF; empty lines are skipped. Cells are split at commas outside double quotes and kept
// as texts, never converted to numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The cells of one line, split at commas outside quotes. A quote at the start of a cell
// opens quoting; inside quoting a quote followed by a comma or the end of the line closes
// it; any other quote is dropped, except that the second of two such quotes is kept.
std::vector<std::string> Csv_SplitLine(std::string_view line);
// The non-empty lines of text, in order.
std::vector<std::string_view> Csv_Lines(std::string_view text);
// Cells a grid made from a text may have per byte of the text (beyond kCsvFreeCells): a
// short text of one long first line and many short lines cannot fill the grid its shape
// asks for, and is refused before the grid is allocated (a 24 KB text once made a 1 GiB
// grid). 64 cells of 16 bytes a byte: at most 1 KiB of grid per byte of text, and far
// more cells than a ragged table (a wide header over one-value lines) needs.
constexpr int64_t kCsvCellsPerByte = 64;
constexpr int64_t kCsvFreeCells = 65536;

// Makes a new grid from the text: as wide as the first line has cells, one row per
// non-empty line; cells beyond the width are dropped, missing ones stay the real 0. The
// grid's index, or -1 for a text without lines, a size a grid may not have, or more
// cells than the text can fill (above).
int32_t Csv_ToGrid(std::string_view text);
// Reads the file (the save area first, then the bundle) into a new grid: its index, or -1
// for a missing or empty file.
int32_t Csv_LoadFile(const char* name);
