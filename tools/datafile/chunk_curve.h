// Encoder of animation curves: the ACRV chunk (one entry per curve index: name, then a curve
// record) and the curve record that sequences embed in their tracks and keys (a word the
// reader skips, the channel count, then per channel its name, type, iterations, point
// count and points of six floats).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct CurvePointEntry {
    float posx = 0.0f, value = 0.0f;
    float handleInX = 0.0f, handleInY = 0.0f;
    float handleOutX = 0.0f, handleOutY = 0.0f;
};

struct CurveChannelEntry {
    std::optional<std::string> name;
    int32_t type = 0;  // 0 linear, 1 catmull-rom, 2 bezier
    int32_t iterations = 16;
    std::vector<CurvePointEntry> points;
};

struct CurveRecord {
    std::vector<CurveChannelEntry> channels;
};

struct CurveEntry {
    std::optional<std::string> name;
    CurveRecord record;
};

struct CurveChunk {
    std::vector<std::optional<CurveEntry>> curves;  // absent: entry offset 0
};

// Appends a curve record at the end of c.
void CurveRecord_Write(ChunkWriter& c, const CurveRecord& record);
// Appends an ACRV chunk.
ChunkWriter& Acrv_Encode(ImageBuilder& builder, const CurveChunk& curves);

}  // namespace datafile
