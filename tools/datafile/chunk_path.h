// Encoder of the path chunk (PATH): one entry per path index with its name, kind, closed
// flag, precision and control points (x, y, speed as 32-bit floats).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct PathPointEntry {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 100.0f;
};

struct PathEntry {
    std::optional<std::string> name;
    uint32_t kind = 0;  // 0 straight, 1 smooth
    bool closed = false;
    uint32_t precision = 4;
    std::vector<PathPointEntry> points;
    // When set, written as the point count instead of the number of points (damaged fixtures).
    std::optional<int32_t> countWord;
};

struct PathChunk {
    std::vector<std::optional<PathEntry>> paths;  // absent: entry offset 0
};

// Append a PATH chunk.
ChunkWriter& Path_Encode(ImageBuilder& builder, const PathChunk& paths);

}  // namespace datafile
