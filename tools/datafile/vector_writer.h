// Encoder of vector artwork as a vector sprite's kind block or a ".qbs" file holds it:
// header (format version, JPEG tables), items (shapes with subshapes, fill styles, line
// colours and meshes; bitmaps), the timeline with frames of 25-word display items, and
// the run-length collision masks. Words are little-endian; byte runs are padded to 4.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace datafile {

struct VectorFillDef {
    int32_t type = 1;     // 1 solid, 2 gradient, 3 bitmap, anything else absent
    uint32_t colour = 0;  // solid: red in the low byte, alpha in the top byte
    int32_t gradientKind = 0;
    int32_t pageEntry = -1;  // gradient, format 8 and later
    float matrix[6] = {1, 0, 0, 0, 1, 0};
    std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio, colour
    int32_t bitmapFlags = 0;
    int32_t bitmapId = 0;  // bitmap fill: the id of its bitmap item
};

struct VectorMeshDef {
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> fillVertices;  // x, y pairs
    std::vector<uint32_t> fillTriangles;
    std::vector<float> lineVertices;
    std::vector<uint32_t> lineTriangles;
    std::vector<uint32_t> fillEdges;
    std::vector<float> fillNormals;
    std::vector<uint32_t> lineEdges;
    std::vector<float> lineNormals;
    // Damaged fixtures: written instead of the real fill vertex count.
    std::optional<int32_t> fillVertexCountWord;
};

struct VectorSubshapeDef {
    std::vector<VectorFillDef> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMeshDef> meshes;
};

struct VectorItemDef {
    int32_t type = 1;  // 1 shape, 2 bitmap
    int32_t id = 0;
    std::vector<VectorSubshapeDef> subshapes;
    // Bitmap: kind, size, page entry (format 8 and later) or embedded blocks.
    int32_t bitmapKind = 6;
    int32_t width = 0, height = 0;
    int32_t pageEntry = 0;
    std::vector<uint8_t> data, alpha, palette;
};

struct VectorPlacementDef {
    bool present = true;
    int32_t item = 0, depth = 0, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha
    int32_t add[4] = {0, 0, 0, 0};
    float matrix[6] = {1, 0, 0, 0, 1, 0};  // twentieths of a pixel
};

struct VectorFrameDef {
    float bounds[4] = {};  // twentieths: min x, max x, min y, max y
    std::vector<VectorPlacementDef> items;
};

struct VectorDataDef {
    int32_t formatVersion = 6;  // 4 writes the short header (no version word)
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItemDef> items;
    float bounds[4] = {};  // twentieths: min x, max x, min y, max y
    std::vector<VectorFrameDef> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> maskRuns;
};

// The packed bytes of the artwork.
std::vector<uint8_t> Vector_Encode(const VectorDataDef& data);
// A square of side pixels filled with colour (two triangles, one frame, no masks) whose
// vertices lie in twentieths: the smallest artwork that draws something.
VectorDataDef Vector_Square(float side, uint32_t colour);
// Run-length bytes of a width x height mask (row by row, one byte a pixel, non-zero
// solid), runs of at most 128 pixels.
std::vector<uint8_t> Vector_MaskRuns(const std::vector<uint8_t>& pixels);

}  // namespace datafile
