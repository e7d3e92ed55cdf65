// The cached sample tables of a parameter track: per channel a polyline of (time, value)
// points built from the track's keys and their curves, looked up by bisection.
#pragma once

#include <cstdint>
#include <vector>

struct ParameterPoint {
    float time = 0.0f;
    float value = 0.0f;
};

struct ParameterRow {
    int32_t count = -1;  // -1: never requested; 0: empty or to be rebuilt
    std::vector<ParameterPoint> points;
};

struct ParameterSamples {
    std::vector<ParameterRow> rows;
};
