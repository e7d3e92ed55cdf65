// Vector artwork of a vector sprite: items (pre-triangulated shapes and bitmaps) and a
// timeline whose frames place items with a transform, colour transform, depth and clip
// depth. This unit holds the records and the reader of the packed bytes; every count,
// index and length is checked against the bytes before anything is made for it, so a
// damaged block is refused with a message instead of being read past its end. Textures
// for gradients and bitmaps are made by the sprite (sprite/vector_sprite.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DeviceTexture;

// A six-float affine map: (x, y) -> (m0 x + m1 y + m2, m3 x + m4 y + m5).
struct VectorMatrix {
    float m[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
};

struct VectorGradientStop {
    int32_t ratio = 0;
    uint32_t colour = 0;  // red in the low byte, alpha in the top byte
};

enum VectorFillType : int32_t {
    VECTOR_FILL_NONE = 0,
    VECTOR_FILL_SOLID = 1,
    VECTOR_FILL_GRADIENT = 2,
    VECTOR_FILL_BITMAP = 3,
};

struct VectorFillStyle {
    int32_t type = VECTOR_FILL_NONE;
    uint32_t colour = 0;            // solid
    int32_t gradientKind = 0;       // 0 linear, 1 radial, others: no texture
    int32_t pageEntry = -1;         // gradient: index into the sprite's page entries, or -1
    VectorMatrix matrix;            // gradient or bitmap matrix
    std::vector<VectorGradientStop> stops;
    int32_t bitmapFlags = 0;        // 0 and 2 repeat, anything else clamps
    int32_t bitmapItem = -1;        // position of the bitmap item, -1 when none
    int32_t textureId = -1;         // a gradient's own texture
    DeviceTexture* texture = nullptr;
};

struct VectorMesh {
    int32_t fillStyle = -1;  // -1 none
    int32_t lineStyle = -1;
    std::vector<float> fillVertices;   // x, y pairs
    std::vector<uint16_t> fillTriangles;  // three indices each, all below the vertex count
    std::vector<float> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges;  // pairs of fill vertex indices
    std::vector<float> fillNormals;   // one x, y pair per fill vertex, or none
    std::vector<uint16_t> lineEdges;
    std::vector<float> lineNormals;
    // Counts as the data gave them (the arrays above hold what is usable).
    int32_t fillVertexCount() const { return static_cast<int32_t>(fillVertices.size() / 2); }
    int32_t lineVertexCount() const { return static_cast<int32_t>(lineVertices.size() / 2); }
};

struct VectorSubshape {
    std::vector<VectorFillStyle> fillStyles;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMesh> meshes;
};

enum VectorItemType : int32_t {
    VECTOR_ITEM_SHAPE = 1,
    VECTOR_ITEM_BITMAP = 2,
};

// A shape or a bitmap item (other types hold nothing).
struct VectorItem {
    int32_t type = 0;
    int32_t id = 0;
    float bounds[4] = {};  // shape: kept, not used by drawing
    std::vector<VectorSubshape> subshapes;
    // Bitmap item: its kind (0..9), size, its page entry (format 8 and later) or its own
    // texture made from the embedded pixels.
    int32_t bitmapKind = 0;
    int32_t width = 0, height = 0;
    int32_t pageEntry = -1;
    int32_t textureId = -1;
    DeviceTexture* texture = nullptr;
    // Embedded pixels until the texture is made (format 7 and earlier).
    std::vector<uint8_t> data, alpha, palette;
};

struct VectorDisplayItem {
    bool present = false;
    int32_t item = 0;  // position in the item list
    int32_t depth = 0;
    int32_t clipDepth = 0;  // > 0: a clipping mask for the entries above it up to this depth
    int32_t multiply[4] = {};  // per colour component (red first)
    int32_t add[4] = {};
    int32_t edgeAdd[4] = {};  // add with its first component 0
    float bounds[4] = {};     // x 0.05
    VectorMatrix matrix;      // twentieths of a pixel
};

struct VectorFrame {
    float bounds[4] = {};  // min x, max x, min y, max y (pixels)
    std::vector<VectorDisplayItem> items;
};

struct VectorTimeline {
    int32_t frameCount = 0;
    float bounds[4] = {};  // min x, max x, min y, max y (pixels)
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrame> frames;
    // Each mask as its run-length bytes (decoded by the sprite when it is precise).
    std::vector<std::vector<uint8_t>> maskRuns;
};

struct VectorData {
    int32_t formatVersion = 4;
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItem> items;
    VectorTimeline timeline;
};

// Limits that keep one damaged or hostile block from taking the process's memory.
constexpr int32_t VECTOR_MOST_MASK_SIDE = 16384;
constexpr int64_t VECTOR_MOST_MASK_PIXELS = int64_t{1} << 26;
constexpr int64_t VECTOR_MOST_MASK_BYTES = int64_t{1} << 28;  // all masks together
constexpr int32_t VECTOR_MOST_BITMAP_SIDE = 16384;
// Pixels of all the textures one artwork makes for its gradients and embedded bitmaps;
// past it the rest get none (and draw nothing).
constexpr int64_t VECTOR_MOST_TEXTURE_PIXELS = int64_t{1} << 25;

// Reads vector data from bytes [data, data + size). False with error set for data that
// runs past the end, a negative or impossible count, a vertex index beyond its vertices,
// a normal count that is not one per vertex, a display item naming no item, or a
// palette or bitmap size that does not fit; out is then left empty.
bool VectorData_Read(const uint8_t* data, size_t size, VectorData* out, std::string* error);
// The gradient's colour at ratio r (clamped to 0..255); 0 without stops.
uint32_t VectorGradient_Sample(const VectorFillStyle& gradient, int32_t ratio);
// Decodes one run-length mask over width x height pixels into the collision mask layout
// ((width + 7) / 8 bytes a row, bit 7 - x % 8 of byte x / 8); runs past the last pixel
// are cut, pixels after the last run stay empty.
void VectorMask_Decode(const std::vector<uint8_t>& runs, int32_t width, int32_t height, uint8_t* out);
// The pixels of an embedded bitmap item of kind 5 to 9 (palette or raw) as RGBA bytes,
// width x height x 4; false when the item's bytes are too short for its size.
bool VectorBitmap_Unpack(const VectorItem& item, std::vector<uint8_t>* rgba);
