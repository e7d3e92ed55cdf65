// Source positions of bytecode: a code's debug information maps bytecode offsets to
// character positions in the code's source text, and a line table, built once per source
// text and cached by the text's address, maps character positions to line numbers and
// file names. "#line <file> <n>" directives in the text renumber the lines that follow.
//
// Main thread only (the debugger's service thread runs while the main thread is blocked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One row of a code's debug information.
struct DebugInfoEntry {
    int32_t offset = 0;    // bytecode offset
    int32_t position = 0;  // character (code point) position in the source text
};

// A code's debug information: rows sorted by bytecode offset.
struct DebugInfoTable {
    int32_t size = 0;  // bytes of the rows
    std::vector<DebugInfoEntry> entries;
};

// One row of a line table.
struct LineTableEntry {
    int32_t position = 0;        // characters before the newline (0 for the first row)
    int32_t line = 1;            // line number of the text after it
    const char* file = nullptr;  // file name from the last "#line", or null
};

// A source text's lines: count = newlines + 1 rows and a sentinel row after them.
struct LineTable {
    int32_t count = 0;
    size_t length = 0;
    std::vector<LineTableEntry> entries;
    std::vector<std::unique_ptr<std::string>> files;  // the names the rows point at
};

// A debug-information record of the side file ({u32 word count, that many words, two per
// row}) as a table; an empty table for a null record.
DebugInfoTable DebugInfo_TableFromRecord(const uint8_t* record);
// The last row whose bytecode offset is not above offset; null for a null or empty table
// and when the first row is already above it.
const DebugInfoEntry* DebugInfo_FindEntry(const DebugInfoTable* table, int32_t offset);
// The source line of the row's position (-1 for a null row or text, or a position the
// table does not hold). With fileName given and the line named by a "#line", the name is
// stored there.
int32_t DebugInfo_GetSourceLine(const DebugInfoEntry* entry, const char* sourceText,
                                std::string* fileName = nullptr);
// The text of the source line holding the row's position, without its newline, cut at
// 255 bytes; "<unknown source line>" for a null row. The text lives in a static buffer
// that the next call overwrites.
const char* DebugInfo_GetSourceText(const DebugInfoEntry* entry, const char* sourceText);

// Fills a line table for a text.
void LineTable_Build(LineTable* table, const char* text);
// The cached table of a text (built on first use; the key is the text's address).
const LineTable* LineTable_Get(const char* text);
// Number of tables in the cache, and its slot count (for tests).
int32_t LineTableCache_Count();
int32_t LineTableCache_Capacity();
