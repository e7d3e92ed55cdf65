// Vertex buffers that scripts fill: a buffer is opened for a run-time vertex format, written
// element by element, closed, and submitted through the vertex batch (split into chunks the
// batch can take) or, once frozen, drawn whole from a device buffer. Buffers are found by
// their slot index in one table; deleted slots are reused.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu.h"

struct DeviceTexture;
struct VertexFormat;

struct VertexBuffer {
    std::unique_ptr<uint8_t[]> data;  // null once frozen
    uint32_t capacity = 0;            // bytes
    uint32_t length = 0;              // bytes written
    uint32_t elementsWritten = 0;     // of the current vertex (fast writers)
    uint32_t elementsPerVertex = 0;
    uint32_t stride = 0;  // of the format being written (the fast writers never look it up)
    uint32_t mask = 0;    // elements of the current vertex written (validating writers)
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t formatWriting = -1;  // between vertex_begin and vertex_end
    int32_t formatSubmit = -1;   // from the first vertex_end
    VertexFormat* format = nullptr;
    GpuHandle device = 0;  // the frozen buffer's device buffer (0 when it could not be made)
};

// The largest vertex buffer in bytes: creation and growth stop here.
constexpr uint32_t kVertexBufferMaxBytes = 1u << 30;
// The vertex count of one batch allocation and the batch's byte limit.
constexpr int32_t kVertexSubmitMaxVertices = 16384;

// A new zero-filled buffer of the capacity (at most kVertexBufferMaxBytes) in the first
// empty slot; its index.
int32_t VertexBuffer_Create(uint32_t capacity);
// The buffer in the slot, or null.
VertexBuffer* VertexBuffer_Get(int32_t index);
// Frees the buffer and empties its slot; false for an empty slot.
bool VertexBuffer_Delete(int32_t index);
// Opens the buffer for the format: earlier contents are discarded, the capacity stays.
void VertexBuffer_Begin(VertexBuffer* buffer, VertexFormat* format);
// Makes room for one more vertex of stride bytes (growing by half plus a vertex, capped);
// false when the buffer cannot hold it.
bool VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t stride);
// Moves the data into a device buffer of vertex count x stride bytes; the buffer is frozen
// even when the device buffer cannot be made. 0.
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);
// Draws the buffer as primitives of type with the texture (null: none): a frozen buffer
// from its device buffer, otherwise copied into the batch in chunks. The caller has
// checked the type and that the buffer was closed.
void VertexBuffer_Submit(const VertexBuffer* buffer, int32_t type, const DeviceTexture* texture);
// Device shutdown: every frozen buffer loses its device buffer (it stays frozen).
void VertexBuffers_ReleaseDevice();
// Deletes every buffer (shutdown, tests).
void VertexBuffers_FreeAll();
// Slots in the table (0 before first use, then 32, doubling).
int32_t VertexBuffer_TableSize();
