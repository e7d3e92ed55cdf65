#include "io/csv_load.h"

#include <cstdint>
#include <memory>

#include "code/value.h"
#include "support/ds_grid.h"
#include "support/load_save.h"

// Finds the next non-empty line at or after *position; false when none is left.
static bool NextLine(std::string_view text, size_t* position, std::string_view* line) {
    while (*position < text.size()) {
        const size_t start = *position;
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        // CR LF is one line end; a lone CR or LF is one too.
        *position = end + 1;
        if (end < text.size() && text[end] == '\r' && *position < text.size() && text[*position] == '\n')
            ++*position;
        if (end > start) {
            *line = text.substr(start, end - start);
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> Csv_Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t position = 0;
    std::string_view line;
    while (NextLine(text, &position, &line)) lines.push_back(line);
    return lines;
}

// Splits line into cells, keeping the first maxCells of them in *cells (when given); the
// number of cells the line has. Counting keeps nothing, so a line of millions of commas
// costs no memory before its size is checked.
static size_t SplitLine(std::string_view line, size_t maxCells, std::vector<std::string>* cells) {
    size_t count = 1;
    const auto keep = [&](char c) {
        if (cells != nullptr && count <= maxCells) cells->back() += c;
    };
    if (cells != nullptr && maxCells > 0) cells->emplace_back();
    bool quoting = false;
    bool cellStart = true;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool atEnd = i + 1 == line.size();
        if (c == '"') {
            if (cellStart) {
                quoting = true;
            } else if (quoting && (atEnd || line[i + 1] == ',')) {
                quoting = false;
            } else if (!atEnd && line[i + 1] == '"') {
                keep('"');  // the second of the pair is kept
                ++i;
            }
            cellStart = false;
        } else if (c == ',' && !quoting) {
            ++count;
            if (cells != nullptr && count <= maxCells) cells->emplace_back();
            cellStart = true;
        } else {
            keep(c);
            cellStart = false;
        }
    }
    return count;
}

std::vector<std::string> Csv_SplitLine(std::string_view line) {
    std::vector<std::string> cells;
    (void)SplitLine(line, SIZE_MAX, &cells);
    return cells;
}

int32_t Csv_ToGrid(std::string_view text) {
    size_t position = 0;
    std::string_view line;
    if (!NextLine(text, &position, &line)) return -1;
    // Sizes come from the file: counted without storing, and checked before a grid is made.
    const size_t width = SplitLine(line, 0, nullptr);
    size_t height = 1;
    while (NextLine(text, &position, &line)) ++height;
    if (width > INT32_MAX || height > INT32_MAX) return -1;
    const int32_t gridWidth = static_cast<int32_t>(width);
    const int32_t gridHeight = static_cast<int32_t>(height);
    if (!DsGrid_SizeAllowed(gridWidth, gridHeight)) return -1;
    const int64_t cells = int64_t{gridWidth} * gridHeight;
    if (cells > kCsvFreeCells && cells / kCsvCellsPerByte > static_cast<int64_t>(text.size())) return -1;
    const int32_t index = DsTables_Grids().Reserve();
    DsTables_Grids().Store(index, std::make_unique<CDS_Grid>(gridWidth, gridHeight));
    CDS_Grid* grid = DsGrid_Find(index);
    position = 0;
    for (int64_t y = 0; NextLine(text, &position, &line); ++y) {
        std::vector<std::string> cells;
        (void)SplitLine(line, width, &cells);
        for (size_t x = 0; x < cells.size(); ++x) {
            RValue cell{};
            Value_InitString(&cell, cells[x].c_str());
            grid->Set(static_cast<int64_t>(x), y, &cell);
            Value_Destroy(&cell);
        }
    }
    return index;
}

int32_t Csv_LoadFile(const char* name) {
    if (name == nullptr) return -1;
    int32_t size = 0;
    LoadSaveBlock block = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                        : LoadSave_ReadBundleFile(name, &size);
    if (block == nullptr || size <= 0) return -1;
    return Csv_ToGrid(std::string_view(block.get(), static_cast<size_t>(size)));
}
