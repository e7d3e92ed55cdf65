/*
 * Records immediate drawing into a per-frame list in which only the last batch can still grow. An
 * allocation appends to that batch or opens a new one, readers get the list itself, and ending the
 * frame empties it.
 */
#include "graphics/vertex_builder.h"

#include <cstddef>

// The batches recorded in this frame; the last one is the current batch.
static std::vector<VertexBatch>& Batches() {
    static std::vector<VertexBatch> batches;
    return batches;
}

// Strips and fans cannot be joined with what follows them.
static bool JoinsNothing(int32_t type) {
    return type == PRIMITIVE_LINE_STRIP || type == PRIMITIVE_TRIANGLE_STRIP || type == PRIMITIVE_TRIANGLE_FAN;
}

void* VertexBuilder_Alloc(int32_t type, int32_t texture, int32_t format, int32_t count) {
    if (count <= 0 || (format != VERTEX_FORMAT_COLOURED && format != VERTEX_FORMAT_TEXTURED)) return nullptr;
    std::vector<VertexBatch>& batches = Batches();
    const bool join = !batches.empty() && !JoinsNothing(type) && !JoinsNothing(batches.back().type) &&
                      batches.back().type == type && batches.back().texture == texture &&
                      batches.back().format == format;
    if (!join) batches.push_back(VertexBatch{type, texture, format, 0, {}});
    VertexBatch& batch = batches.back();
    const size_t offset = batch.bytes.size();
    batch.bytes.resize(offset + static_cast<size_t>(count) * static_cast<size_t>(format));
    batch.count += count;
    // Taken after the resize, which may move the bytes. Two coloured triangles allocated one after
    // the other join, the second at offset 3 x 16 = 48.
    return batch.bytes.data() + offset;
}

const std::vector<VertexBatch>& VertexBuilder_Batches() {
    return Batches();
}

void VertexBuilder_EndFrame() {
    Batches().clear();
}
