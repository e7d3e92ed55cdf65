// Encoder of the texture-group chunk (TGIN, version 1): per group its name, the folder and
// extension of its page files, its load type (0: pages inside the data file, 1: pages in
// their own files, loaded on demand) and its lists of texture pages, sprites, fonts and
// tile sets; and the name of the file a page of a group lives in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct TextureGroupItem {
    std::string name;
    std::string folder;     // empty: beside the data file
    std::string extension;  // with its dot
    uint32_t loadType = 0;
    std::vector<int32_t> textures;  // TXTR page indices
    std::vector<int32_t> sprites, fonts, tilesets;
};

// Append a TGIN chunk: version, count, entry offsets, then each 32-byte entry and its lists.
ChunkWriter& Tgin_Encode(ImageBuilder& builder, const std::vector<TextureGroupItem>& groups);

// The page file of page pageNumber, number indexInGroup of group (null: a page in no
// group): "folder/name_n.ext", "name_n.ext" without a folder, "texture_<page>.qbtex".
std::string TextureGroup_PageFile(const TextureGroupItem* group, int32_t indexInGroup, int32_t pageNumber);

}  // namespace datafile
