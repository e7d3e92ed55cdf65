// A project's fonts drawn from TrueType or OpenType files: each file is rasterised with
// FreeType at the font's size into one texture page (white glyphs whose alpha is their
// coverage), described by glyph records in character order with their kerning pairs,
// and written as the FONT chunk.
//
//   "fonts": [{"name", "file" (relative to the project file, or absolute), "size" (points,
//              default 12), "bold", "italic", "first" (default 32), "last" (default 127)}]
//
// A font's index is its position in the array.
#pragma once

#include <cstdint>
#include <string>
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
};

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
