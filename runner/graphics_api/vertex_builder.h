// The one vertex batch that all immediate drawing writes into. A drawing routine reserves
// n vertices of a primitive type, texture and vertex format and writes them; the batch is
// drawn (one draw call) when any of those or a render state changes, or when a caller
// needs the device up to date. A flush copies the batch into a ring of dynamic device
// buffers (a buffer used this frame is never rewritten from its start), turns fans into
// lists, and draws with the built-in shader pair for the format. A batch of a list type
// begun by a run of reservations (VertexBuilder_AllocGroups) is written straight into its
// mapped ring buffer instead, and the flush only draws it. A batch of the built-in shaders
// ended only because a game's shader is selected may wait, parked, while that shader's draws
// pass it (batch_deferral.h, VertexBuilder_FlushForShader).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "host/gpu.h"

struct DeviceTexture;

// Primitive types.
constexpr int32_t PRIMITIVE_POINT_LIST = 1;
constexpr int32_t PRIMITIVE_LINE_LIST = 2;
constexpr int32_t PRIMITIVE_LINE_STRIP = 3;
constexpr int32_t PRIMITIVE_TRIANGLE_LIST = 4;
constexpr int32_t PRIMITIVE_TRIANGLE_STRIP = 5;
constexpr int32_t PRIMITIVE_TRIANGLE_FAN = 6;

// The built-in vertex formats; a built-in format's id is its size in bytes. An id with
// VERTEX_FORMAT_CUSTOM_BIT names a format made at run time.
constexpr int32_t VERTEX_FORMAT_COLOURED = 16;
constexpr int32_t VERTEX_FORMAT_TEXTURED = 24;
constexpr int32_t VERTEX_FORMAT_NORMAL_TEXTURED = 36;
constexpr int32_t VERTEX_FORMAT_CUSTOM_BIT = 0x1000000;

// The texture of untextured drawing.
constexpr const DeviceTexture* VERTEX_TEXTURE_NONE = nullptr;

// Colours are packed with red in the low byte and alpha in the high byte.
struct VertexColoured {
    float x, y, z;
    uint32_t colour;
};
struct VertexTextured {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct VertexNormalTextured {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(VertexColoured) == VERTEX_FORMAT_COLOURED);
static_assert(sizeof(VertexTextured) == VERTEX_FORMAT_TEXTURED);
static_assert(sizeof(VertexNormalTextured) == VERTEX_FORMAT_NORMAL_TEXTURED);

// A run-time vertex format as the batch needs it: stride and usage mask (0x2 position,
// 0x4 colour, 0x8 normal, 0x10 texture coordinate).
struct VertexFormatInfo {
    int32_t stride = 0;
    uint32_t usage = 0;
};
// How the batch finds run-time formats (installed by the vertex-format store); without
// one every custom id is unknown.
using VertexFormatLookup = bool (*)(int32_t id, VertexFormatInfo* out);
void VertexBuilder_SetFormatLookup(VertexFormatLookup lookup);

// Room for n vertices (n x stride bytes, uninitialised) in the batch of (type, texture,
// format). Null, with nothing changed, for n of 0 or less, a format id of 0 or less, more
// than 256 MiB of vertices, or a custom id that names no format ("Invalid vertex format:
// 0x%x\n" is logged).
void* VertexBuilder_Alloc(int32_t type, const DeviceTexture* texture, int32_t format, int32_t n);
// Room for a run of up to most groups of unit vertices at once: the first group as
// VertexBuilder_Alloc gives it, then as many more as separate calls would have placed in the
// same batch (the one call saves a check per group). *groups gets how many; the caller gives
// back the ones it does not fill (VertexBuilder_Unreserve) before anything else is drawn.
// When the run starts a batch of a list type, the room is in the device's mapped vertex
// buffer (as many groups as its free part holds) and later reservations that join the batch
// are too. Null with *groups 0 where VertexBuilder_Alloc gives null.
void* VertexBuilder_AllocGroups(int32_t type, const DeviceTexture* texture, int32_t format, int32_t unit,
                                int32_t most, int32_t* groups);
// What a fill in opaque white of type, in the textured format, samples: the batch in hand's
// texture at its white texel when the fill is of that batch's kind and reads exactly opaque
// white there (no shader of the game's own, and a sampler that reads level 0 at constant
// coordinates through a filter that stays on white), so that the fill does not end the batch
// (a batch without room for it goes on with the same texture); else white at (0, 0).
struct WhiteFillSource {
    const DeviceTexture* texture;
    float u, v;
};
WhiteFillSource VertexBuilder_WhiteFill(const DeviceTexture* white, int32_t type);
// Gives back the last n vertices of the batch.
void VertexBuilder_Unreserve(int32_t n);
// Draws the batch (a parked one first), then applies the dirty render states.
void VertexBuilder_Flush();
// The same before a change of the game's shader or of its uniforms, which a batch of the
// built-in shaders does not read: such a batch may be parked instead (batch_deferral.h), to be
// passed by the game shader's draws that write none of its pixels and joined by later draws of
// its own kind, and drawn at the first other flush, draw or state change that needs it. A
// batch in hand through the game's shader goes out past the parked one or after it.
void VertexBuilder_FlushForShader();
// Parking on (the default) or off; off draws any parked batch.
void VertexBuilder_SetDeferral(bool on);
// After the frame's last flush: the frame counter advances and the batch empties.
void VertexBuilder_EndFrame();
// Starts the built-in shaders and input layouts afresh on the current device: each is made
// the first time a draw needs it.
void VertexBuilder_Init();
// Releases the ring buffers, built-in shaders and layouts.
void VertexBuilder_Shutdown();
// What a draw of the built-in format 24 (sprites) or 16 (shapes) binds with every render
// state at its default, the stages and layout made now when no draw has made them yet; false
// without a device or when one does not compile.
bool VertexBuilder_DefaultDraw(bool textured, GpuPreparedDraw* out);
// The standard ring buffer size in bytes (0x90000).
int32_t VertexBuilder_GetRingBufferSize();

// What the batch holds now and its counters (for tests and the debug overlay).
struct VertexBuilderStats {
    int32_t type = -1;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t memorySize = 0;
    int64_t frame = 0;
    int32_t drawCalls = 0;
    int32_t ringBuffers = 0;
    int32_t parked = 0;  // vertices of a parked batch
};
VertexBuilderStats VertexBuilder_Stats();
// Reads and zeroes the frame's draw-call counter.
int32_t VertexBuilder_TakeDrawCalls();

// One draw call from a device buffer with the shader pair chosen for the format.
void GR_D3D_DrawPrimitives(int32_t type, int32_t count, uint32_t offset, int32_t format, GpuHandle buffer);
// Clears the current render target: flags bit 0 colour, bit 1 depth, bit 2 stencil;
// colour with red in the low byte and alpha in the high byte. Outside a full-target
// viewport the clear draws a quad, so only the viewport is cleared.
void GR_D3D_Clear(uint32_t colour, float depth, int32_t flags);
