// The nine-slice grid of one axis, shared by the stretched draw and the tiled mesh: the
// source edges of the three columns (or rows) in frame pixels and their drawn edges.
#pragma once

#include <cstdint>

struct NineSliceAxis {
    float s[4];  // source edges
    float d[4];  // drawn edges (unsigned)
};

// drawn: the unsigned drawn size; size: the frame's; low, high: the margins. Source edges
// are held inside the image's place in the frame (cropStart, cropLength) when clampToCrop.
NineSliceAxis NineSlice_Cut(float drawn, int32_t size, int32_t low, int32_t high, int32_t cropStart,
                            int32_t cropLength, bool clampToCrop);
