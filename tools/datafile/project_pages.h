// The texture pages and page entries that a project's assets put into the data file. Sprites
// and texture pages add to one set, which is written as one TPAG and one TXTR chunk, so the
// entries' page indices count across every asset kind.
#pragma once

#include <vector>

#include "datafile/chunk_texture.h"
#include "datafile/image_builder.h"

namespace datafile {

struct ProjectPageSet {
    std::vector<TexturePageItem> entries;
    std::vector<TexturePage> pages;
};

// Appends the TPAG and TXTR chunks of set (nothing when it has no pages).
void ProjectPages_Encode(ImageBuilder& builder, const ProjectPageSet& set);

}  // namespace datafile
