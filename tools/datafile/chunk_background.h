// Encoder of the background chunk (BGND): one entry per background index with its flags,
// its texture-page item and, from tile-set version 2, the tile layout, the frame time and
// the tile ids of every animation frame of every tile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct BackgroundEntry {
    std::optional<std::string> name;
    bool transparent = false, smooth = false, preload = false;
    Target pageEntry = Target::None();  // a TPAG item
    int32_t version = 2;                // tile fields written from 2 on
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0, tileColumns = 0;
    int32_t framesPerTile = 1;
    int64_t frameTime = 0;
    std::vector<int32_t> tileIds;  // framesPerTile ids for each tile, tile after tile
    // Damaged fixtures: written instead of the real tile count.
    std::optional<int32_t> tileCountWord;
};

struct BackgroundChunk {
    std::vector<std::optional<BackgroundEntry>> backgrounds;  // absent: entry offset 0
};

// Append a BGND chunk.
ChunkWriter& Background_Encode(ImageBuilder& builder, const BackgroundChunk& backgrounds);

}  // namespace datafile
