/*
 * Keeps vertex buffers in a table of slots and draws them. A buffer is filled in memory after
 * VertexBuffer_Begin, with VertexBuffer_Reserve making room, and is then submitted from there by
 * copying into the shared batch. VertexBuffer_Freeze moves the contents to a device buffer and
 * drops the memory, after which submitting draws straight from the device. Freezing and submitting
 * go by formatSubmit, which VertexBuffer_Begin does not set.
 */
#include "graphics/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/console.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/vertex_format.h"

namespace {

std::vector<std::unique_ptr<VertexBuffer>>& VertexBufferTable() {
    static std::vector<std::unique_ptr<VertexBuffer>> table;
    return table;
}

// An unknown format gives 0, which the callers take as nothing to draw or to upload.
uint32_t StrideOf(int32_t format) {
    const VertexFormat* f = VertexFormat_Find(format);
    return f != nullptr ? f->stride : 0;
}

// Vertices a type draws whole: a split must not cut a primitive.
int32_t PrimitiveSize(int32_t type) {
    return type == PRIMITIVE_LINE_LIST ? 2 : type == PRIMITIVE_TRIANGLE_LIST ? 3 : 1;
}

void CopyToBatch(const VertexBuffer& vb, int32_t type, const DeviceTexture* texture, int32_t first,
                 int32_t count, uint32_t stride) {
    // When the batch gives no room, these vertices are dropped without a message.
    void* out = VertexBuilder_Alloc(type, texture, vb.formatSubmit, count);
    if (out != nullptr) std::memcpy(out, vb.data.get() + size_t(first) * stride, size_t(count) * stride);
}

}  // namespace

// The lowest free slot is reused, so an index can name a different buffer after a delete. A full
// table doubles: the 33rd buffer grows it from 32 to 64 and gets index 32.
int32_t VertexBuffer_Create(uint32_t capacity) {
    auto& table = VertexBufferTable();
    if (table.empty()) table.resize(32);
    auto slot = std::find(table.begin(), table.end(), nullptr);
    if (slot == table.end()) {
        const size_t old = table.size();
        table.resize(old * 2);
        // The resize invalidated the iterator, so it is set again, to the first new slot.
        slot = table.begin() + static_cast<std::ptrdiff_t>(old);
    }
    auto vb = std::make_unique<VertexBuffer>();
    vb->capacity = std::min(capacity, kVertexBufferMaxBytes);
    vb->data.reset(new uint8_t[vb->capacity]());
    *slot = std::move(vb);
    return static_cast<int32_t>(slot - table.begin());
}

// Buffers are allocated one by one, so the pointer survives growth of the table and is valid until
// the buffer is deleted.
VertexBuffer* VertexBuffer_Get(int32_t index) {
    const auto& table = VertexBufferTable();
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)].get()
                                                                   : nullptr;
}

bool VertexBuffer_Delete(int32_t index) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr) return false;
    if (vb->device != 0) {
        // Batched vertices are flushed before the device buffer is released.
        VertexBuilder_Flush();
        if (GpuDevice* device = GR_D3D_Device()) device->Release(vb->device);
    }
    VertexBufferTable()[static_cast<size_t>(index)].reset();
    return true;
}

void VertexBuffer_Begin(VertexBuffer* vb, VertexFormat* format) {
    vb->mask = 0;
    vb->formatWriting = format->id;
    // Only the length goes back to 0; memory and capacity stay for the next filling.
    vb->length = 0;
    vb->vertexCount = 0;
    vb->elementsWritten = 0;
    vb->elementsPerVertex = static_cast<uint32_t>(format->elements.size());
    vb->stride = format->stride;
    vb->format = format;
}

// Makes room for stride more bytes after length but does not advance length. Growth replaces the
// memory, so earlier pointers into data are stale afterwards. A frozen buffer has no data and is
// refused.
bool VertexBuffer_Reserve(VertexBuffer* vb, uint32_t stride) {
    if (vb->data == nullptr) return false;
    const uint64_t needed = uint64_t{vb->length} + stride;
    if (needed <= vb->capacity) return true;
    if (needed > kVertexBufferMaxBytes) return false;
    // With capacity 100, length 96 and stride 24, 120 bytes are needed and the buffer grows to 100
    // + 50 + 24 = 174. The sums are 64-bit so that they cannot wrap, and after the cap the result
    // still covers what is needed.
    const uint64_t grown = uint64_t{vb->capacity} + vb->capacity / 2 + stride;
    const auto capacity = static_cast<uint32_t>(std::min<uint64_t>(grown, kVertexBufferMaxBytes));
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]());
    std::memcpy(data.get(), vb->data.get(), vb->length);
    vb->data = std::move(data);
    vb->capacity = capacity;
    return true;
}

int32_t VertexBuffer_Freeze(VertexBuffer* vb) {
    const uint64_t bytes =
        uint64_t{StrideOf(vb->formatSubmit)} * static_cast<uint32_t>(std::max(vb->vertexCount, 0));
    GpuDevice* device = GR_D3D_Device();
    if (device != nullptr && bytes > 0 && bytes <= kVertexBufferMaxBytes && vb->data != nullptr) {
        // The device buffer is filled whole; bytes never written read as zero.
        std::vector<uint8_t> initial(bytes, 0);
        std::memcpy(initial.data(), vb->data.get(), std::min<uint64_t>(vb->length, bytes));
        GpuBufferDesc desc;
        desc.size = static_cast<uint32_t>(bytes);
        const HResult hr = device->CreateBuffer(desc, initial.data(), &vb->device);
        if (HR_Failed(hr)) vb->device = 0;
        GR_CHECK(hr, "VertexBuffer_CreateDevice");
    }
    // Set even when no device buffer was made; the buffer then has neither copy and submitting it
    // draws nothing. A second freeze finds data null and creates nothing.
    vb->frozen = true;
    vb->data.reset();
    return 0;
}

void VertexBuffer_Submit(const VertexBuffer* vb, int32_t type, const DeviceTexture* texture) {
    if (vb->vertexCount <= 0) return;
    if (vb->frozen) {
        if (vb->device == 0 || type == PRIMITIVE_TRIANGLE_FAN) return;
        // The batch goes out first so that earlier draws stay beneath this one.
        VertexBuilder_Flush();
        GR_D3D_SetTexture(Shader_BaseTextureStage(), texture);
        GR_D3D_DrawPrimitives(type, vb->vertexCount, 0, vb->formatSubmit, vb->device);
        return;
    }
    const uint32_t stride = StrideOf(vb->formatSubmit);
    if (stride == 0 || vb->data == nullptr) return;
    // Never read past what was written, whatever the count says.
    const int32_t count =
        static_cast<int32_t>(std::min<uint64_t>(uint32_t(vb->vertexCount), vb->length / stride));
    // A buffer that fits the ring and the vertex limit joins the batch whole and is not flushed
    // here.
    const int64_t ring = VertexBuilder_GetRingBufferSize();
    if (int64_t{count} * stride < ring && count < kVertexSubmitMaxVertices) {
        CopyToBatch(*vb, type, texture, 0, count, stride);
        return;
    }
    // Only lists can be split, since strips and fans share vertices between primitives.
    if (type != PRIMITIVE_POINT_LIST && type != PRIMITIVE_LINE_LIST && type != PRIMITIVE_TRIANGLE_LIST) {
        DebugConsole_Printf("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int32_t chunk = static_cast<int32_t>(std::min<int64_t>(ring / stride, kVertexSubmitMaxVertices));
    // Rounded down to whole primitives: 1000 vertices of a triangle list become 999.
    chunk -= chunk % PrimitiveSize(type);
    // A chunk of 0 would keep the loop below from ever advancing.
    if (chunk <= 0) return;
    // Each chunk is drawn on its own, so no draw is larger than the batch's limits.
    for (int32_t first = 0; first < count; first += chunk) {
        CopyToBatch(*vb, type, texture, first, std::min(chunk, count - first), stride);
        VertexBuilder_Flush();
    }
}

// Buffers keep their slots, but a frozen one has no memory copy to upload again, so submitting it
// draws nothing from then on.
void VertexBuffers_ReleaseDevice() {
    GpuDevice* device = GR_D3D_Device();
    for (auto& vb : VertexBufferTable()) {
        if (vb == nullptr || vb->device == 0) continue;
        if (device != nullptr) device->Release(vb->device);
        vb->device = 0;
    }
}

void VertexBuffers_FreeAll() {
    // Going through VertexBuffer_Delete releases the device buffers too; it empties slots without
    // shrinking the table, so the loop bound holds.
    for (size_t i = 0; i < VertexBufferTable().size(); ++i) VertexBuffer_Delete(static_cast<int32_t>(i));
    VertexBufferTable().clear();
}

// Counts slots, free ones included, so it is a bound for indices and not the number of buffers.
int32_t VertexBuffer_TableSize() {
    return static_cast<int32_t>(VertexBufferTable().size());
}
