// A project's fonts drawn from TrueType or OpenType files: each file is rasterised with
// FreeType at the font's size into one texture page (white glyphs whose alpha is their
// coverage), described by glyph records in character order with their kerning pairs,
// and written as the FONT chunk.
//
//   "fonts": [{"name", "file" (relative to the project file, or absolute), "size" (points,
//              default 12), "bold", "italic", "first" (default 32), "last" (default 127),
//              "ranges": [[first, last], ...] (more characters), "characters": a UTF-8 text
//              file (relative like "file") whose every character is added, line breaks
//              excepted}]
//
// The glyphs are the characters from "first" to "last" together with those of "ranges" and
// "characters", each once; characters the face lacks are left out. A font's index is its
// position in the array. The page is 256 pixels wide, or wider for a large character set so
// that it stays about square.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datafile/chunk_font.h"
#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"
#include "datafile/project_pages.h"

namespace datafile {

struct ProjectFont {
    std::string name;
    std::string file;
    float size = 12.0f;
    bool bold = false, italic = false;
    int32_t first = 32, last = 127;
    std::vector<std::pair<int32_t, int32_t>> ranges;  // further [first, last] ranges
    std::string characters;                           // a file of further characters
};

// The characters of a UTF-8 text, each once, ascending; line breaks, carriage returns and
// characters above U+FFFF (glyph records hold 16 bits) are left out. False with *error at
// the first byte that is not UTF-8.
bool ProjectFont_Utf8Characters(const std::string& text, std::vector<int32_t>* out, std::string* error);

// Reads the "fonts" array n.
std::vector<ProjectFont> ProjectFonts_Read(const Node& n);
// The font's FONT entry and its glyph page (white pixels, alpha = coverage, rows from the
// top), the entry's page item pointing at page index pageIndex. Throws BuildError when
// FreeType cannot open the file.
FontEntry ProjectFont_Rasterise(const ProjectFont& font, const std::string& baseDir, int16_t pageIndex,
                                std::vector<uint32_t>* page, int32_t* pageWidth, int32_t* pageHeight);
// Adds one page with its page item per font to pages and returns the FONT chunk (in the
// given data-format version) to write after the TPAG and TXTR chunks: the loader gives
// page items their texture ids when it reads TXTR, and a font keeps a copy of its item.
FontChunk ProjectFonts_Prepare(ImageBuilder& builder, const std::vector<ProjectFont>& fonts,
                               int32_t formatVersion, ProjectPageSet* pages, const std::string& baseDir);

}  // namespace datafile
