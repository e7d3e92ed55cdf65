// Encoder of the asset tag chunk (TAGS): a version word, the tag texts, and one entry per
// tagged asset with its key ((type << 24) | index) and its tag texts. Equal texts share one
// string-table entry, so an asset's tags are the same strings as the tag list's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct TagAssetEntry {
    uint32_t key = 0;  // (type << 24) | index
    std::vector<std::string> tags;
};

struct TagsChunk {
    uint32_t version = 1;
    std::vector<std::string> tags;  // every tag text
    std::vector<TagAssetEntry> assets;
};

// Append a TAGS chunk.
ChunkWriter& Tags_Encode(ImageBuilder& builder, const TagsChunk& tags);

}  // namespace datafile
