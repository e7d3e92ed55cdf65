#include "graphics_api/vertex_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "code/console.h"
#include "graphics_api/batch_deferral.h"
#include "graphics_api/builtin_shaders.h"
#include "graphics_api/deferral_facts.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_format.h"

namespace {

constexpr uint32_t kRingBufferSize = 0x90000;
constexpr int32_t kRegrowLimit = 16384;
// The most vertices a batch takes before it is drawn (a single larger reservation still
// gets a batch of its own). A driver that rasterises on worker threads starts on a drawn
// batch while the next one is written (the GL device asks it to once about this many
// vertices are handed over), instead of starting on the frame's sprites after the last one.
constexpr int32_t kMostBatchVertices = 6 * 1024;
// The most CPU vertex memory one batch may ask for; callers reserve at most 16384 vertices
// at a time, so only a broken count reaches it.
constexpr int64_t kMostBatchBytes = int64_t{1} << 28;

struct RingBuffer {
    uint32_t flags = 2;
    GpuHandle buffer = 0;
    int32_t format = 0;
    uint32_t stride = 0;
    uint32_t used = 0;
    uint32_t size = 0;
    int64_t lastFrame = -1;
};

// The batch of the built-in shaders set aside while draws through a game's shader pass it
// (batch_deferral.h), with what it can write. Its area and setting also stay with it while it
// is taken back into hand to go on (resumed), until it is drawn.
struct Parked {
    bool on = true;        // parking allowed (VertexBuilder_SetDeferral)
    bool held = false;     // a batch is parked
    bool resumed = false;  // the batch in hand is the parked one, taken back
    int32_t type = -1;
    const DeviceTexture* texture = nullptr;
    int32_t format = 0, stride = 0, count = 0;
    std::unique_ptr<uint8_t[]> memory;
    int32_t memorySize = 0;
    DeferredArea area;
    int32_t summarised = 0;  // its first vertices whose pixels the area holds
    DeferralSetting setting;
    // A draw that passed it bound its texture to the stage this batch binds its own to.
    bool stageRebound = false;
    bool passed = false;  // a draw passed it
};

// The most vertices a batch may hold to be parked: working out a batch's pixels costs a
// transform a vertex, which a long batch would pay at every switch of shader.
constexpr int32_t kMostParkedVertices = 6 * 1024;

struct Builder {
    int32_t type = -1;
    const DeviceTexture* texture = nullptr;
    int32_t format = 0;
    int32_t stride = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    std::unique_ptr<uint8_t[]> memory;
    int32_t memorySize = 0;
    // Where the batch's vertices are written while it lives in a mapped ring buffer (the
    // current one, from its used offset) instead of in memory; null while it is in memory.
    uint8_t* mapped = nullptr;
    bool noAppend = true;
    int64_t frame = 0;
    std::vector<RingBuffer> ring;  // in ring order; the walk wraps to the front
    int32_t current = -1;
    int32_t drawCalls = 0;
    // The batch's texture is being bound for its draw (BindBatchTexture).
    bool binding = false;
    // The built-in shaders and layouts are made the first time a draw needs them, so start-up
    // compiles nothing and a game pays only for the pairs it draws with (a 2D game never
    // compiles the lit pair). A vertex shader or layout is tried once per device: one that
    // fails is reported at that first use, and later draws find no layout and say so.
    GpuHandle vs[BUILTIN_PAIRS] = {};
    bool vsTried[BUILTIN_PAIRS] = {};
    GpuHandle ps[BUILTIN_PAIRS][BUILTIN_PIXEL_VARIANTS] = {};
    GpuHandle layouts[3] = {};  // formats 36, 16 and 24 (BuiltinLayoutSlot)
    bool layoutTried[3] = {};
    // Layouts of run-time formats drawn with the built-in untextured and textured pairs.
    std::vector<InputLayoutCacheEntry> customLayouts[2];
    int32_t customLast[2] = {-1, -1};
    VertexFormatLookup lookup = nullptr;
    Parked parked;
};

Builder& B() {
    static Builder builder;
    return builder;
}

// The stride of a format id, or 0 for a custom id that names no format.
int32_t StrideOf(int32_t format, uint32_t* usage) {
    if (usage != nullptr) *usage = 0;
    if ((format & VERTEX_FORMAT_CUSTOM_BIT) == 0) return format;
    VertexFormatInfo info;
    if (B().lookup == nullptr || !B().lookup(format, &info) || info.stride <= 0) return 0;
    if (usage != nullptr) *usage = info.usage;
    return info.stride;
}

bool JoinsNothing(int32_t type) {
    return type == PRIMITIVE_LINE_STRIP || type == PRIMITIVE_TRIANGLE_STRIP || type == PRIMITIVE_TRIANGLE_FAN;
}

// How many vertices of stride bytes a batch in memoryBytes of memory takes before it is drawn.
int32_t BatchCapacity(int64_t memoryBytes, int32_t stride) {
    return static_cast<int32_t>(std::min<int64_t>(memoryBytes / stride, kMostBatchVertices));
}

void Grow(Builder& b, int64_t bytes) {
    if (bytes > b.memorySize) {
        int64_t size = 1;
        while (size < bytes) size <<= 1;
        b.memory = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
        b.memorySize = static_cast<int32_t>(size);
    }
    b.capacity = BatchCapacity(b.memorySize, b.stride);
}

// A ring buffer that can take bytes more this frame, of vertices of stride bytes: the current
// one, else the next one not used this frame and large enough, else a new one.
RingBuffer* ChooseBuffer(Builder& b, uint32_t bytes, int32_t vertexStride, int32_t format) {
    if (b.current >= 0) {
        RingBuffer& cur = b.ring[static_cast<size_t>(b.current)];
        const uint32_t rounded = (cur.used + vertexStride - 1) / vertexStride * vertexStride;
        if (rounded <= cur.size && bytes <= cur.size - rounded) {
            cur.used = rounded;
            return &cur;
        }
        const int32_t n = static_cast<int32_t>(b.ring.size());
        for (int32_t step = 1; step <= n; ++step) {
            const int32_t i = (b.current + step) % n;
            RingBuffer& r = b.ring[static_cast<size_t>(i)];
            if (r.size >= bytes && r.lastFrame + 1 <= b.frame) {
                r.used = 0;
                b.current = i;
                return &r;
            }
        }
    }
    RingBuffer fresh;
    const uint32_t stride = static_cast<uint32_t>(vertexStride);
    fresh.size = (bytes > kRingBufferSize ? bytes : kRingBufferSize) / stride * stride;
    fresh.format = format;
    fresh.stride = stride;
    GR_CHECK(GR_D3D_Device()->CreateBuffer({GpuBufferKind::Vertex, fresh.size, true}, nullptr, &fresh.buffer),
             "GR_D3D_Device->CreateBuffer");
    if (fresh.buffer == 0) return nullptr;
    b.ring.push_back(fresh);
    b.current = static_cast<int32_t>(b.ring.size()) - 1;
    return &b.ring.back();
}

// Copies vertices into target, a fan as its triangles.
void CopyVertices(const BatchVertices& v, int32_t fanCount, uint8_t* target) {
    const size_t stride = static_cast<size_t>(v.stride);
    if (fanCount == 0) {
        std::memcpy(target, v.memory, static_cast<size_t>(v.count) * stride);
        return;
    }
    for (int32_t i = 1; i + 1 < fanCount; ++i) {
        std::memcpy(target, v.memory, stride);
        std::memcpy(target + stride, v.memory + static_cast<size_t>(i) * stride, 2 * stride);
        target += 3 * stride;
    }
}

// Binds a batch's texture for its draw at stage (none for a stage below 0). Binding may remake
// the texture's device object (for another mip mode), and releasing the old one draws the
// batch first: the batch being drawn here must not be drawn again from inside, so flushes wait
// until it is bound.
void BindBatchTexture(Builder& b, const DeviceTexture* texture, int32_t stage) {
    if (stage < 0) return;
    b.binding = true;
    GR_D3D_SetTexture(stage, texture);
    b.binding = false;
}

void DrawPrimitivesWith(int32_t type, int32_t count, uint32_t offset, int32_t format, GpuHandle buffer,
                        bool builtin);

// Draws vertices held in memory (a batch's, or the parked one's): copied into a ring buffer,
// fans as lists, through the applied shader or, with builtin, the built-in shaders whatever
// shader is applied.
void DrawVertices(Builder& b, const BatchVertices& v, bool builtin) {
    int32_t type = v.type, count = v.count, fanCount = 0;
    if (type == PRIMITIVE_TRIANGLE_FAN) {
        if (count < 3) return;
        fanCount = count;
        type = PRIMITIVE_TRIANGLE_LIST;
        count = (count - 2) * 3;
    }
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || count <= 0 || v.stride <= 0) return;
    const uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(v.stride);
    RingBuffer* r = ChooseBuffer(b, bytes, v.stride, v.format);
    if (r == nullptr) return;
    void* mapped = nullptr;
    const GpuMapMode mode = r->used == 0 ? GpuMapMode::WriteDiscard : GpuMapMode::WriteNoOverwrite;
    GR_CHECK(device->Map(r->buffer, mode, &mapped), "GR_D3D_Context->Map");
    if (mapped == nullptr) return;
    r->lastFrame = b.frame;
    CopyVertices(v, fanCount, static_cast<uint8_t*>(mapped) + r->used);
    device->Unmap(r->buffer);
    BindBatchTexture(b, v.texture, builtin ? kDeferralBuiltinStage : Shader_BaseTextureStage());
    DrawPrimitivesWith(type, count, r->used, v.format, r->buffer, builtin);
    r->used += bytes;
    ++b.drawCalls;
}

BatchVertices InHand(const Builder& b) {
    return {b.type, b.texture, b.format, b.stride, b.count, b.mapped != nullptr ? nullptr : b.memory.get()};
}

void DrawBatch(Builder& b) {
    DrawVertices(b, InHand(b), false);
}

// Draws a batch written in place: the ring buffer is unmapped and drawn from where the batch
// began, with nothing to copy.
void DrawMapped(Builder& b) {
    RingBuffer& r = b.ring[static_cast<size_t>(b.current)];
    b.mapped = nullptr;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    device->Unmap(r.buffer);
    if (b.count <= 0) return;
    BindBatchTexture(b, b.texture, Shader_BaseTextureStage());
    GR_D3D_DrawPrimitives(b.type, b.count, r.used, b.format, r.buffer);
    r.used += static_cast<uint32_t>(b.count) * static_cast<uint32_t>(b.stride);
    ++b.drawCalls;
}

// Gives a batch written in place back to the device undrawn (the batch is dropped).
void DropMapped(Builder& b) {
    if (b.mapped == nullptr) return;
    b.mapped = nullptr;
    if (GpuDevice* device = GR_D3D_Device()) device->Unmap(b.ring[static_cast<size_t>(b.current)].buffer);
}

// Whether vertices of (type, texture, format) are of the batch's kind and may join it (given
// room): same primitive list, texture and format, and no render state changed since it began.
bool SameKind(const Builder& b, int32_t type, const DeviceTexture* texture, int32_t format) {
    return texture == b.texture && type == b.type && format == b.format && RenderState_Cache().summary == 0 &&
           !b.noAppend;
}

// Whether n vertices of (type, texture, format) cannot join the batch as it is.
bool StartsBatch(const Builder& b, int32_t type, const DeviceTexture* texture, int32_t format, int32_t n) {
    return !SameKind(b, type, texture, format) || static_cast<int64_t>(b.count) + n > b.capacity;
}

// Starts a batch of a list type in a ring buffer mapped until the batch is drawn, with room
// for up to most groups of unit vertices (stride bytes each), and reserves them: a run of
// many reservations is written once, where the device reads it, instead of into memory and
// copied at the flush. *groups gets how many; null, with the batch empty, when the device
// maps no buffer.
void* StartMappedBatch(Builder& b, int32_t type, const DeviceTexture* texture, int32_t format, int32_t stride,
                       int32_t unit, int32_t most, int32_t* groups) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return nullptr;
    VertexBuilder_Flush();
    b.format = format;
    b.stride = stride;
    // Room for as many vertices as one staged batch would take, so a run moves on to a
    // fresh buffer rather than splitting into small draws at a nearly full one's end.
    const int64_t wanted = std::min<int64_t>(most, std::max(1, kMostBatchVertices / unit)) * unit * stride;
    RingBuffer* r = ChooseBuffer(b, static_cast<uint32_t>(wanted), stride, format);
    if (r == nullptr) return nullptr;
    void* mapped = nullptr;
    const GpuMapMode mode = r->used == 0 ? GpuMapMode::WriteDiscard : GpuMapMode::WriteNoOverwrite;
    if (HR_Failed(device->Map(r->buffer, mode, &mapped)) || mapped == nullptr) return nullptr;
    r->lastFrame = b.frame;
    // At least one group, however large, as the buffer was chosen to hold.
    const int64_t room = std::min<int64_t>((r->size - r->used) / static_cast<uint32_t>(stride),
                                           std::max(kMostBatchVertices, unit));
    b.type = type;
    b.texture = texture;
    b.noAppend = false;
    b.mapped = static_cast<uint8_t*>(mapped) + r->used;
    b.capacity = static_cast<int32_t>(room);
    *groups = static_cast<int32_t>(std::min<int64_t>(most, room / unit));
    b.count = *groups * unit;
    return b.mapped;
}

// Whether the sampler of the stage reads the texture's white texel as opaque white wherever a
// primitive samples it at constant coordinates: their derivatives are zero, so the level is
// the base one unless a minimum level of detail above 0 lifts it into a mip chain, and an
// unfiltered read returns the texel itself, a filtered one needs white neighbours.
bool SamplesWhiteTexel(const DeviceTexture& texture, int32_t stage) {
    const D3DStateDesc& d = D3DStateManager_Get().desc;
    if (texture.deviceHasMips && d.minLod[stage] > 0.0f) return false;
    const bool filtered = d.magFilter[stage] == 1 || d.minFilter[stage] == 1 || d.mipFilter[stage] == 2;
    return texture.whiteFiltered || !filtered;
}

// ---- The parked batch (batch_deferral.h) -----------------------------------------------------

BatchVertices ParkedVertices(const Parked& p) {
    return {p.type, p.texture, p.format, p.stride, p.count, p.memory.get()};
}

void ForgetParked(Parked& p) {
    p.held = p.resumed = p.stageRebound = p.passed = false;
    p.count = p.summarised = 0;
    p.area.Clear();
}

// Empties the batch in hand (drawn or set aside).
void EmptyHand(Builder& b) {
    b.count = 0;
    b.type = -1;
    b.noAppend = true;
}

// Sets the batch in hand, one of the built-in shaders, aside when the rule allows, adding the
// pixels of the vertices it gained since it was last parked.
bool Park(Builder& b) {
    Parked& p = b.parked;
    if (!p.on || b.count > kMostParkedVertices) return false;
    const BatchVertices v = InHand(b);
    const int32_t first = p.resumed ? p.summarised : 0;
    if (!p.resumed) p.area.Clear();
    const bool known = v.memory != nullptr && v.type == PRIMITIVE_TRIANGLE_LIST &&
                       Deferral_AddBuiltinPixels(v, first, &p.area);
    if (!Deferral_MayPark(Deferral_ParkFacts(v, known))) return false;
    if (!p.resumed) p.setting = Deferral_CurrentSetting();
    p.held = true;
    p.resumed = false;
    p.type = b.type, p.texture = b.texture, p.format = b.format, p.stride = b.stride, p.count = b.count;
    p.summarised = b.count;
    std::swap(p.memory, b.memory);
    std::swap(p.memorySize, b.memorySize);
    EmptyHand(b);
    return true;
}

// Room for bytes in the parked batch's memory, its vertices kept: a batch that goes on across
// switches of shader outgrows the memory it began in.
void GrowParked(Parked& p, int64_t bytes) {
    if (bytes <= p.memorySize) return;
    int64_t size = 1;
    while (size < bytes) size <<= 1;
    auto memory = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    std::memcpy(memory.get(), p.memory.get(), static_cast<size_t>(p.count) * static_cast<size_t>(p.stride));
    p.memory = std::move(memory);
    p.memorySize = static_cast<int32_t>(size);
}

// Takes the parked batch back into hand, to go on with the next draw of its kind.
void Resume(Builder& b) {
    Parked& p = b.parked;
    std::swap(p.memory, b.memory);
    std::swap(p.memorySize, b.memorySize);
    b.type = p.type, b.texture = p.texture, b.format = p.format, b.stride = p.stride, b.count = p.count;
    b.capacity = BatchCapacity(b.memorySize, b.stride);
    b.noAppend = false;
    p.held = false;
    p.resumed = true;
}

// Draws the parked batch through the built-in shaders, whatever shader is applied now. A game
// shader's draws since may have bound their own constant buffers where the built-in ones go,
// and their texture at the stage this batch binds its own to: the batch binds the built-in
// buffers again, and afterwards that stage gets back what the later draws left there (as if
// this batch had been drawn first).
void DrawParked(Builder& b) {
    Parked& p = b.parked;
    if (!p.held) return;
    if (p.passed) D3DStateManager_Get().dirty |= D3DSM_CONSTANT_BUFFERS;
    const DeviceTexture* left = GR_D3D_GetStageTexture(kDeferralBuiltinStage);
    DrawVertices(b, ParkedVertices(p), true);
    if (p.stageRebound) BindBatchTexture(b, left, kDeferralBuiltinStage);
    ForgetParked(p);
}

// Draws the batch in hand, which the applied game's shader draws, before the parked batch
// when the rule lets it pass, else after it.
void DrawPastParked(Builder& b) {
    Parked& p = b.parked;
    if (p.held) {
        const BatchVertices v = InHand(b);
        if (Deferral_Step(p.area, p.setting, Deferral_PassFacts(v)) == DeferralStep::Pass) {
            p.passed = true;
            if (Shader_BaseTextureStage() == kDeferralBuiltinStage) p.stageRebound = true;
        } else {
            DrawParked(b);
        }
    }
    DrawBatch(b);
    EmptyHand(b);
}

// Ends the batch in hand for a new one of another kind, with no render state pending: the
// parked batch (if any) stays parked unless the batch in hand may not pass it.
void FlushHand(Builder& b) {
    if (b.binding) return;
    if (!b.parked.held || RenderState_Cache().summary != 0 || b.mapped != nullptr) {
        VertexBuilder_Flush();
        return;
    }
    if (b.type != -1) DrawPastParked(b);
}

// A draw of (type, texture, format) while nothing is in hand and a batch is parked: one of the
// built-in shaders joins the parked batch when the rule allows, else the parked batch is drawn
// first; one through a game's shader begins a batch of its own, which may pass the parked one.
void MeetParked(Builder& b, int32_t type, const DeviceTexture* texture, int32_t format, int32_t n) {
    if (Shader_Applied() != nullptr) return;
    Parked& p = b.parked;
    const int64_t wanted = static_cast<int64_t>(p.count) + n;
    if (Deferral_Joins({p.type, p.texture, p.format}, p.setting, {type, texture, format},
                       Deferral_CurrentSetting(), RenderState_Cache().summary != 0,
                       wanted <= kMostParkedVertices)) {
        // Twice what it needs now: the batch goes on with more draws of its kind before it
        // is parked again, and a batch in hand that runs out of room ends.
        GrowParked(p, 2 * wanted * p.stride);
        Resume(b);
    } else {
        VertexBuilder_Flush();
    }
}

GpuTopology TopologyOf(int32_t type) {
    switch (type) {
        case PRIMITIVE_LINE_LIST:
            return GpuTopology::LineList;
        case PRIMITIVE_LINE_STRIP:
            return GpuTopology::LineStrip;
        case PRIMITIVE_TRIANGLE_LIST:
            return GpuTopology::TriangleList;
        case PRIMITIVE_TRIANGLE_STRIP:
            return GpuTopology::TriangleStrip;
        default:
            return GpuTopology::PointList;
    }
}

}  // namespace

void VertexBuilder_SetFormatLookup(VertexFormatLookup lookup) {
    B().lookup = lookup;
}

void* VertexBuilder_Alloc(int32_t type, const DeviceTexture* texture, int32_t format, int32_t n) {
    if (n <= 0 || format <= 0) return nullptr;
    Builder& b = B();
    if (b.parked.held && b.type == -1 && b.mapped == nullptr) MeetParked(b, type, texture, format, n);
    const bool newBatch = StartsBatch(b, type, texture, format, n);
    if (!newBatch && b.mapped != nullptr) {
        void* at = b.mapped + static_cast<size_t>(b.count) * static_cast<size_t>(b.stride);
        b.count += n;
        return at;
    }
    int64_t extra = b.count;
    if (newBatch) {
        const int32_t stride = StrideOf(format, nullptr);
        if (stride == 0) {
            // Drawing with a made-up stride would read garbage geometry: refuse instead.
            DebugConsole_Printf("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
            return nullptr;
        }
        if (static_cast<int64_t>(n) * stride > kMostBatchBytes) return nullptr;
        const int32_t oldCount = b.count;
        const bool overflowed = static_cast<int64_t>(oldCount) + n > b.capacity;
        FlushHand(b);
        b.type = type;
        b.texture = texture;
        b.format = format;
        b.stride = stride;
        b.noAppend = JoinsNothing(type);
        // After an overflow the next batch gets room for the one that overflowed as well.
        extra = overflowed ? oldCount : 0;
        if (extra + n > kRegrowLimit) extra = 0;
        b.capacity = BatchCapacity(b.memorySize, b.stride);
    }
    int64_t bytes = (extra + n) * b.stride;
    if (bytes > kMostBatchBytes) extra = 0, bytes = static_cast<int64_t>(n) * b.stride;
    if (bytes > b.memorySize) Grow(b, bytes);
    void* at = b.memory.get() + static_cast<size_t>(b.count) * static_cast<size_t>(b.stride);
    b.count += n;
    return at;
}

void* VertexBuilder_AllocGroups(int32_t type, const DeviceTexture* texture, int32_t format, int32_t unit,
                                int32_t most, int32_t* groups) {
    *groups = 0;
    Builder& b = B();
    if (unit > 0 && format > 0 && !JoinsNothing(type) && StartsBatch(b, type, texture, format, unit)) {
        const int32_t stride = StrideOf(format, nullptr);
        if (stride > 0 && static_cast<int64_t>(unit) * stride <= kMostBatchBytes) {
            void* at = StartMappedBatch(b, type, texture, format, stride, unit, std::max(most, 1), groups);
            if (at != nullptr) return at;
        }
    }
    // A batch that joins the one in hand, or one the device does not map: in memory.
    void* at = VertexBuilder_Alloc(type, texture, format, unit);
    if (at == nullptr) return nullptr;
    // A later call of the same kind appends while the batch has room; strips never append.
    int64_t more = b.noAppend ? 0 : (static_cast<int64_t>(b.capacity) - b.count) / unit;
    if (more > most - 1) more = most - 1;
    if (more < 0) more = 0;
    b.count += static_cast<int32_t>(more) * unit;
    *groups = 1 + static_cast<int32_t>(more);
    return at;
}

WhiteFillSource VertexBuilder_WhiteFill(const DeviceTexture* white, int32_t type) {
    const Builder& b = B();
    const DeviceTexture* t = b.texture;
    // Without a batch in hand its texture may be gone: it is read only while one is open. A
    // batch without room for the fill is drawn first, and the fill begins the next one with
    // the same texture and state, which the quads after it then join.
    const WhiteFillSource own{white, 0.0f, 0.0f};
    if (t == nullptr || t == white || !SameKind(b, type, t, VERTEX_FORMAT_TEXTURED)) return own;
    const int32_t stage = Shader_BaseTextureStage();
    if (t->handle == 0 || t->whiteU < 0.0f || Shader_Applied() != nullptr || stage < 0 ||
        !SamplesWhiteTexel(*t, stage))
        return own;
    return {t, t->whiteU, t->whiteV};
}

void VertexBuilder_Unreserve(int32_t n) {
    Builder& b = B();
    if (n <= 0) return;
    b.count = n > b.count ? 0 : b.count - n;
    b.parked.summarised = std::min(b.parked.summarised, b.count);
}

void VertexBuilder_Flush() {
    Builder& b = B();
    if (b.binding) return;
    // The parked batch's draws all came before those in hand.
    DrawParked(b);
    if (b.parked.resumed) ForgetParked(b.parked);
    if (b.mapped != nullptr) {
        DrawMapped(b);
        b.count = 0;
        b.type = -1;
        b.noAppend = true;
    } else if (b.type != -1) {
        DrawBatch(b);
        b.count = 0;
        b.type = -1;
        b.noAppend = true;
    }
    RenderStateCache::ApplyDirty(RenderState_Cache());
}

void VertexBuilder_FlushForShader() {
    Builder& b = B();
    if (b.binding) return;
    if (RenderState_Cache().summary != 0 || b.mapped != nullptr) {
        VertexBuilder_Flush();
        return;
    }
    if (b.type == -1) return;
    if (Shader_Applied() != nullptr) {
        DrawPastParked(b);
    } else if (b.parked.held || !Park(b)) {
        VertexBuilder_Flush();
    }
}

void VertexBuilder_SetDeferral(bool on) {
    VertexBuilder_Flush();
    B().parked.on = on;
}

void VertexBuilder_EndFrame() {
    Builder& b = B();
    DropMapped(b);
    ForgetParked(b.parked);
    ++b.frame;
    b.type = -1;
    b.count = 0;
}

int32_t VertexBuilder_GetRingBufferSize() {
    return static_cast<int32_t>(kRingBufferSize);
}

VertexBuilderStats VertexBuilder_Stats() {
    const Builder& b = B();
    return {b.type,
            b.count,
            b.capacity,
            b.memorySize,
            b.frame,
            b.drawCalls,
            static_cast<int32_t>(b.ring.size()),
            b.parked.held ? b.parked.count : 0};
}

int32_t VertexBuilder_TakeDrawCalls() {
    const int32_t calls = B().drawCalls;
    B().drawCalls = 0;
    return calls;
}

void VertexBuilder_Shutdown() {
    Builder& b = B();
    GpuDevice* device = GR_D3D_Device();
    auto release = [device](GpuHandle& h) {
        if (device != nullptr) device->Release(h);
        h = 0;
    };
    DropMapped(b);
    ForgetParked(b.parked);
    for (RingBuffer& r : b.ring) release(r.buffer);
    b.ring.clear();
    b.current = -1;
    b.count = 0;
    b.type = -1;
    for (int i = 0; i < BUILTIN_PAIRS; ++i) {
        release(b.vs[i]);
        b.vsTried[i] = false;
        for (GpuHandle& ps : b.ps[i]) release(ps);
    }
    for (int i = 0; i < 3; ++i) {
        release(b.layouts[i]);
        b.layoutTried[i] = false;
    }
    for (int i = 0; i < 2; ++i) {
        for (InputLayoutCacheEntry& e : b.customLayouts[i]) release(e.layout);
        b.customLayouts[i].clear();
        b.customLast[i] = -1;
    }
}

namespace {
// The pixel stage of a pair's variant, compiled the first time it is asked for (0 when it
// does not compile, which the draw then reports like any missing program).
GpuHandle PixelShader(Builder& b, BuiltinPair pair, int32_t variant) {
    GpuHandle& ps = b.ps[pair][variant];
    if (ps == 0) {
        int32_t count = 0;
        const GpuShaderBinding* bindings = BuiltinShader_Bindings(GpuStage::Pixel, &count);
        GR_CHECK(GR_D3D_Device()->CreateShader(GpuStage::Pixel, BuiltinShader_PixelSource(pair, variant),
                                               bindings, count, &ps),
                 "GR_D3D_Device->CreatePixelShader");
    }
    return ps;
}

// The variant the committed state needs: parts switched off are left out.
int32_t PixelVariant(const D3DStateDesc& d) {
    return (d.alphaTestEnable ? BUILTIN_PIXEL_ALPHA_TEST : 0) | (d.fogEnable ? BUILTIN_PIXEL_FOG : 0);
}

// The vertex stage of a pair, compiled the first time a draw asks for it.
GpuHandle VertexShader(Builder& b, BuiltinPair pair) {
    if (!b.vsTried[pair]) {
        b.vsTried[pair] = true;
        int32_t count = 0;
        const GpuShaderBinding* bindings = BuiltinShader_Bindings(GpuStage::Vertex, &count);
        GR_CHECK(GR_D3D_Device()->CreateShader(GpuStage::Vertex, BuiltinShader_VertexSource(pair), bindings,
                                               count, &b.vs[pair]),
                 "GR_D3D_Device->CreateVertexShader");
    }
    return b.vs[pair];
}

// The layouts of the built-in formats, by slot in Builder::layouts.
enum BuiltinLayoutSlot : int32_t { LAYOUT_36 = 0, LAYOUT_16 = 1, LAYOUT_24 = 2 };

// A built-in format's layout, made the first time a draw asks for it, against the vertex
// stage it has always been checked against (for format 36 the unlit pair's, whichever pair
// draws).
GpuHandle BuiltinLayout(Builder& b, BuiltinLayoutSlot slot) {
    static const GpuInputElement e36[] = {{"POSITION", 0, GpuElementFormat::Float3, 0},
                                          {"NORMAL", 0, GpuElementFormat::Float3, 12},
                                          {"COLOR", 0, GpuElementFormat::UByte4Norm, 24},
                                          {"TEXCOORD", 0, GpuElementFormat::Float2, 28}};
    static const GpuInputElement e16[] = {{"POSITION", 0, GpuElementFormat::Float3, 0},
                                          {"COLOR", 0, GpuElementFormat::UByte4Norm, 12}};
    static const GpuInputElement e24[] = {{"TEXCOORD", 0, GpuElementFormat::Float2, 0},
                                          {"COLOR", 0, GpuElementFormat::UByte4Norm, 8},
                                          {"POSITION", 0, GpuElementFormat::Float3, 12}};
    static const struct {
        const GpuInputElement* elements;
        int32_t count;
        BuiltinPair checkedAgainst;
    } kLayouts[] = {{e36, 4, BUILTIN_UNLIT_TEXTURED}, {e16, 2, BUILTIN_UNTEXTURED}, {e24, 3, BUILTIN_TEXTURED}};
    if (!b.layoutTried[slot]) {
        b.layoutTried[slot] = true;
        const GpuHandle vs = VertexShader(b, kLayouts[slot].checkedAgainst);
        GR_CHECK(GR_D3D_Device()->CreateInputLayout(kLayouts[slot].elements, kLayouts[slot].count, vs,
                                                    &b.layouts[slot]),
                 "GR_D3D_Device->CreateInputLayout");
    }
    return b.layouts[slot];
}

// The input layout of a run-time format for the built-in untextured or textured pair.
GpuHandle CustomLayout(Builder& b, BuiltinPair pair, int32_t format) {
    const int slot = pair == BUILTIN_TEXTURED ? 1 : 0;
    static const std::vector<ShaderVertexInput> kInputs[2] = {
        {{VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_COLOR, 0}},
        {{VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_COLOR, 0}, {VERTEX_USAGE_TEXCOORD, 0}},
    };
    return InputLayout_Get(format, &b.customLast[slot], &b.customLayouts[slot], kInputs[slot],
                           VertexShader(b, pair));
}
}  // namespace

void VertexBuilder_Init() {
    VertexBuilder_Shutdown();
}

bool VertexBuilder_DefaultDraw(bool textured, GpuPreparedDraw* out) {
    if (GR_D3D_Device() == nullptr) return false;
    Builder& b = B();
    const BuiltinPair pair = textured ? BUILTIN_TEXTURED : BUILTIN_UNTEXTURED;
    out->vertexShader = VertexShader(b, pair);
    out->layout = BuiltinLayout(b, textured ? LAYOUT_24 : LAYOUT_16);
    out->pixelShader = PixelShader(b, pair, 0);
    const int32_t format = textured ? VERTEX_FORMAT_TEXTURED : VERTEX_FORMAT_COLOURED;
    out->stride = static_cast<uint32_t>(StrideOf(format, nullptr));
    return out->vertexShader != 0 && out->layout != 0 && out->pixelShader != 0 && out->stride != 0;
}

void GR_D3D_DrawPrimitives(int32_t type, int32_t count, uint32_t offset, int32_t format, GpuHandle buffer) {
    DrawPrimitivesWith(type, count, offset, format, buffer, false);
}

namespace {
void DrawPrimitivesWith(int32_t type, int32_t count, uint32_t offset, int32_t format, GpuHandle buffer,
                        bool builtin) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    uint32_t usage = 0;
    const int32_t stride = StrideOf(format, &usage);
    if (stride == 0) {
        DebugConsole_Printf("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
        return;
    }
    Builder& b = B();
    // The committed lighting state: a change made after this batch was built applies to
    // the next one.
    const bool lit = D3DStateManager_Get().desc.lightingEnable;
    BuiltinPair pair = BUILTIN_UNTEXTURED;
    BuiltinLayoutSlot slot = LAYOUT_36;
    const bool custom = (format & VERTEX_FORMAT_CUSTOM_BIT) != 0;
    if (format == VERTEX_FORMAT_COLOURED) {
        slot = LAYOUT_16;
    } else if (format == VERTEX_FORMAT_TEXTURED) {
        pair = BUILTIN_TEXTURED;
        slot = LAYOUT_24;
    } else if (format == VERTEX_FORMAT_NORMAL_TEXTURED) {
        pair = lit ? BUILTIN_LIT_TEXTURED : BUILTIN_UNLIT_TEXTURED;
    } else if (custom) {
        // Without a shader of the game's own, a run-time format is drawn by the built-in
        // pair that reads position and colour, and texture coordinates when it has them.
        pair = (usage & 0x10) != 0 ? BUILTIN_TEXTURED : BUILTIN_UNTEXTURED;
    }
    GpuHandle vs = 0, ps = 0, layout = 0;
    const bool userShader = !builtin && Shader_ProgramForDraw(format, &vs, &ps, &layout);
    if (!userShader) {
        vs = VertexShader(b, pair);
        layout = custom ? CustomLayout(b, pair, format) : BuiltinLayout(b, slot);
    }
    if (layout == 0) {
        DebugConsole_Printf("Draw failed due to invalid input layout\n");
        return;
    }
    // A game's shader reads only its own constant buffers (bound below): the built-in ones
    // are left dirty for the next draw through a built-in shader instead of being written and
    // bound for this one.
    D3DStateManager::Apply(D3DStateManager_Get(), !userShader);
    if (!userShader) ps = PixelShader(b, pair, PixelVariant(D3DStateManager_Get().desc));
    if (userShader) Shader_ApplyProgramBuffers();
    device->SetVertexBuffer(buffer, static_cast<uint32_t>(stride), offset);
    device->SetTopology(TopologyOf(type));
    device->SetInputLayout(layout);
    device->SetShaders(vs, ps);
    device->Draw(static_cast<uint32_t>(count), 0);
}
}  // namespace
