// Vertex layouts that scripts describe at run time: a format is opened, elements are
// appended one by one, and closing it gives an id with VERTEX_FORMAT_CUSTOM_BIT set
// (the built-in formats are named by their stride and never stored here). Each format
// keeps its elements' offsets, types and usages, a bit per element for the vertex
// writers, a mask of the usages present, and the device input descriptions that input
// layouts are built from. Formats live in a 128-bucket chained map keyed by id, found
// through a one-entry cache of the last lookup.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/gpu.h"

// Element types (code: size in bytes, device format).
constexpr uint32_t VERTEX_TYPE_FLOAT1 = 1;  // 4, one float
constexpr uint32_t VERTEX_TYPE_FLOAT2 = 2;  // 8
constexpr uint32_t VERTEX_TYPE_FLOAT3 = 3;  // 12
constexpr uint32_t VERTEX_TYPE_FLOAT4 = 4;  // 16
constexpr uint32_t VERTEX_TYPE_COLOUR = 5;  // 4, normalised bytes
constexpr uint32_t VERTEX_TYPE_UBYTE4 = 6;  // 4, unsigned integer bytes

// Usage codes (VertexUsage); scripts may give 1 to 14.
enum VertexUsage : uint32_t {
    VERTEX_USAGE_INVALID = 0,
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_BLENDWEIGHT = 5,
    VERTEX_USAGE_BLENDINDICES = 6,
    VERTEX_USAGE_PSIZE = 7,
    VERTEX_USAGE_TANGENT = 8,
    VERTEX_USAGE_BINORMAL = 9,
    VERTEX_USAGE_TESSFACTOR = 10,
    VERTEX_USAGE_POSITIONT = 11,
    VERTEX_USAGE_FOG = 12,
    VERTEX_USAGE_DEPTH = 13,
    VERTEX_USAGE_SAMPLE = 14,
};

struct VertexElement {
    uint32_t offset = 0;
    uint32_t type = 0;
    uint32_t usage = 0;
    uint32_t bit = 0;
};

// One device input description: the usage code stands where the semantic name will go.
struct VertexInputDesc {
    uint32_t usage = 0;
    int32_t semanticIndex = 0;
    GpuElementFormat format = GpuElementFormat::Float1;
    uint32_t offset = 0;
};

struct VertexFormat {
    int32_t id = -1;
    std::vector<VertexElement> elements;
    std::vector<VertexInputDesc> descs;  // built when the format is closed
    uint32_t bitMask = 0;
    uint32_t stride = 0;
    uint32_t usageMask = 0;
};

// Bytes of an element type (0 outside 1..6).
uint32_t VertexType_Size(uint32_t type);
// The device semantic name of a usage code ("INVALID" outside 0..14).
const char* VertexUsage_Name(uint32_t usage);

// The format with that id, or null (also installed as the vertex batch's lookup).
VertexFormat* VertexFormat_Find(int32_t id);
// Opens a new format; false while another is open.
bool VertexFormat_Begin();
// The format being built, or null.
VertexFormat* VertexFormat_Building();
// The bit the next element gets (0 when no format is open or 32 elements were added).
uint32_t VertexFormat_NextBit();
// Appends an element to the open format (the caller has checked there is one and a bit
// is left).
void VertexFormat_AddElement(uint32_t type, uint32_t usage);
// Closes the open format, stores it and gives its id (the caller has checked it is open).
int32_t VertexFormat_End();
// Removes a format (the batch is flushed first); an unknown id does nothing.
void VertexFormat_Delete(int32_t id);
// Frees every format and the open one; ids keep counting (the counter is never reset
// in a run, except by VertexFormat_ResetForTests).
void VertexFormats_FreeAll();
// Number of stored formats.
int32_t VertexFormat_Count();
// Forgets everything and restarts ids at 0x1000000 (tests only).
void VertexFormat_ResetForTests();

// Registers the vertex_format_* built-ins.
void VertexFormat_Register();
