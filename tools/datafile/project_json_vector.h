// A project sprite's vector artwork: convex polygons (fanned into triangles) filled with a
// colour or a linear gradient across their width, placed in frames with depths and clip
// depths, written as a vector sprite (kind 1) whose frames serve as its page entries.
//
//   "vector": {"shapes": [{"polygon": [x0, y0, x1, y1, ...] (pixels, at least three points),
//                          "colour": "0xBBGGRR", "alpha" (0..1, default 1),
//                          "gradient": [[ratio 0..255, "0xBBGGRR"], ...] (optional)}],
//              "frames": [[{"shape", "depth", "clip_depth", "x", "y"}, ...]]
//                        (default: one frame with every shape at depth 1, 2, ...)}
#pragma once

#include <cstdint>
#include <vector>

#include "datafile/project_json_node.h"
#include "datafile/vector_writer.h"

namespace datafile {

// Reads the "vector" member n into artwork (pixels turned into twentieths).
VectorDataDef ProjectVector_Read(const Node& n);

}  // namespace datafile
