// The vertex batch that immediate drawing writes into. Until the graphics back end exists
// this is the least builder: it records every batch in memory (primitive type, texture,
// vertex format and the vertex bytes) instead of drawing it, so drawing code can be run
// and its output checked. A batch continues while type, texture and format stay the same,
// except for strips and fans, which always start their own batch.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Primitive types.
constexpr int32_t PRIMITIVE_POINT_LIST = 1;
constexpr int32_t PRIMITIVE_LINE_LIST = 2;
constexpr int32_t PRIMITIVE_LINE_STRIP = 3;
constexpr int32_t PRIMITIVE_TRIANGLE_LIST = 4;
constexpr int32_t PRIMITIVE_TRIANGLE_STRIP = 5;
constexpr int32_t PRIMITIVE_TRIANGLE_FAN = 6;

// The built-in vertex formats; a built-in format's id is its size in bytes.
constexpr int32_t VERTEX_FORMAT_COLOURED = 16;  // VertexColoured
constexpr int32_t VERTEX_FORMAT_TEXTURED = 24;  // x, y, z, colour, u, v

// The texture of untextured drawing.
constexpr int32_t VERTEX_TEXTURE_NONE = -1;

// A vertex of the 16-byte format: position and packed colour (alpha in the top byte).
struct VertexColoured {
    float x;
    float y;
    float z;
    uint32_t colour;
};
static_assert(sizeof(VertexColoured) == VERTEX_FORMAT_COLOURED);

// One recorded batch.
struct VertexBatch {
    int32_t type = -1;
    int32_t texture = VERTEX_TEXTURE_NONE;
    int32_t format = 0;
    int32_t count = 0;
    std::vector<uint8_t> bytes;  // count x format bytes
};

// Room for count vertices of format in the batch of (type, texture, format); null for a
// count of 0 or less or a format that is not a built-in one. The memory is valid until the
// next call and must be written whole.
void* VertexBuilder_Alloc(int32_t type, int32_t texture, int32_t format, int32_t count);
// Every batch recorded since the last VertexBuilder_EndFrame, in order.
const std::vector<VertexBatch>& VertexBuilder_Batches();
// Forgets the recorded batches (the end of a frame).
void VertexBuilder_EndFrame();
