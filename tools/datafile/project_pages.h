// The texture pages and page entries that a project's assets put into the data file. Sprites
// and texture pages add to one set, which is written as one TPAG and one TXTR chunk, so the
// entries' page indices count across every asset kind.
#pragma once

#include <string>
#include <vector>

#include "datafile/chunk_texture.h"
#include "datafile/image_builder.h"

namespace datafile {

// A texture page kept in its own file: its path relative to the data file's folder.
struct ProjectPageFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

struct ProjectPageSet {
    std::vector<TexturePageItem> entries;
    std::vector<TexturePage> pages;
    std::vector<ProjectPageFile> files;
};

// Appends the TPAG and TXTR chunks of set (nothing when it has no pages).
void ProjectPages_Encode(ImageBuilder& builder, const ProjectPageSet& set);

}  // namespace datafile
