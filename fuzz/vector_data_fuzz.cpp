// Fuzz target for vector artwork (a vector sprite's kind block or a ".qbs" file): the bytes
// are loaded into a sprite as a file would be. A load either fails with a message or
// leaves records whose every index the drawing uses lies inside its arrays, which this
// target walks. The replay test in tests/sprite runs VectorDataFuzz_Run over
// fuzz/corpus/vector_data.
#include <cstdlib>
#include <string>

#include "code/console.h"
#include "image_fuzz_common.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

namespace vector_data_fuzz {

enum VectorDataFuzzPath : unsigned {
    kVectorFuzzLoaded = 1,
    kVectorFuzzRefused = 2,
    kVectorFuzzMasks = 4,     // precise masks were decoded
    kVectorFuzzGradient = 8,  // a gradient fill
    kVectorFuzzBitmap = 16,   // a bitmap item with embedded pixels
    kVectorFuzzClip = 32,     // a clipping entry
    kVectorFuzzFringe = 64,   // a mesh with fringe normals
};

namespace {

unsigned CheckMesh(const VectorMesh& m) {
    const size_t fill = m.fillVertices.size() / 2, line = m.lineVertices.size() / 2;
    for (uint16_t i : m.fillTriangles) ImageFuzz_Require(i < fill);
    for (uint16_t i : m.fillEdges) ImageFuzz_Require(i < fill);
    for (uint16_t i : m.lineTriangles) ImageFuzz_Require(i < line);
    for (uint16_t i : m.lineEdges) ImageFuzz_Require(i < line);
    ImageFuzz_Require(m.fillNormals.empty() || m.fillNormals.size() == m.fillVertices.size());
    ImageFuzz_Require(m.lineNormals.empty() || m.lineNormals.size() == m.lineVertices.size());
    return m.fillNormals.empty() && m.lineNormals.empty() ? 0u : unsigned{kVectorFuzzFringe};
}

unsigned CheckLoaded(const CSprite& s) {
    unsigned reached = kVectorFuzzLoaded;
    const VectorData& v = *s.vector;
    for (const VectorItem& item : v.items) {
        if (item.type == VECTOR_ITEM_BITMAP && v.formatVersion < 8 && item.width > 0)
            reached |= kVectorFuzzBitmap;
        for (const VectorSubshape& sub : item.subshapes) {
            for (const VectorFillStyle& f : sub.fillStyles) {
                if (f.type == VECTOR_FILL_GRADIENT) reached |= kVectorFuzzGradient;
                if (f.type == VECTOR_FILL_BITMAP)
                    ImageFuzz_Require(f.bitmapItem >= -1 &&
                                      f.bitmapItem < static_cast<int32_t>(v.items.size()));
            }
            for (const VectorMesh& m : sub.meshes) reached |= CheckMesh(m);
        }
    }
    ImageFuzz_Require(v.timeline.frames.size() == static_cast<size_t>(s.frameCount));
    for (const VectorFrame& f : v.timeline.frames)
        for (const VectorDisplayItem& d : f.items) {
            if (d.present) ImageFuzz_Require(d.item >= 0 && d.item < static_cast<int32_t>(v.items.size()));
            if (d.clipDepth > 0) reached |= kVectorFuzzClip;
        }
    if (s.masksAllocated) {
        reached |= kVectorFuzzMasks;
        for (const auto& mask : s.masks) ImageFuzz_Require(mask.size() == s.MaskSize());
    }
    return reached;
}

}  // namespace

unsigned VectorDataFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kImageFuzzMaxInput) return 0;
    CSprite sprite;
    std::string error;
    Console_BeginCapture();
    const bool loaded = sprite.LoadVectorData(data, size, 0, 0, &error);
    Console_EndCapture();
    unsigned reached = 0;
    if (loaded) {
        reached = CheckLoaded(sprite);
    } else {
        ImageFuzz_Require(!error.empty() && sprite.vector == nullptr);
        reached = kVectorFuzzRefused;
    }
    sprite.Clear();
    Texture_FreeAll();
    return reached;
}

#ifndef VECTOR_DATA_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VectorDataFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace vector_data_fuzz
