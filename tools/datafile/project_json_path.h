// The paths of a project: named polylines or smoothed curves with a speed at every point.
//
//   "paths": [{"name", "kind": 0 straight or 1 smooth (or "straight" / "smooth"),
//              "closed": bool (default false), "precision": 0 to 8 (default 4),
//              "points": [{"x", "y", "speed" (default 100)}]}]
//
// A path's index is its position in the array; names are identifiers (they become constants
// in generated headers) and unique.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectPathPoint {
    float x = 0.0f, y = 0.0f;
    float speed = 100.0f;  // 100 = full speed
};

struct ProjectPath {
    std::string name;
    uint32_t kind = 0;  // 0 straight, 1 smooth
    bool closed = false;
    uint32_t precision = 4;  // subdivision depth of a smooth path
    std::vector<ProjectPathPoint> points;
};

// Reads the "paths" array n.
std::vector<ProjectPath> ProjectPaths_Read(const Node& n);

}  // namespace datafile
