#include "graphics_api/deferral_facts.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics_api/device_texture.h"
#include "graphics_api/matrix.h"
#include "graphics_api/plain_vertex_stage.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"

namespace {

// Where the position lies in a vertex of a built-in format; -1 for a run-time format.
int32_t PositionOffset(int32_t format) {
    switch (format) {
        case VERTEX_FORMAT_COLOURED:
            return static_cast<int32_t>(offsetof(VertexColoured, x));
        case VERTEX_FORMAT_NORMAL_TEXTURED:
            return static_cast<int32_t>(offsetof(VertexNormalTextured, x));
        case VERTEX_FORMAT_TEXTURED:
            return static_cast<int32_t>(offsetof(VertexTextured, x));
        default:
            return -1;
    }
}

DeferralViewport Viewport() {
    const ViewportRect& v = GR_D3D_GetDeviceViewport();
    return {v.x, v.y, v.w, v.h};
}

bool SolidFill() {
    return D3DStateManager_Get().desc.fill == 3;
}

// Every colour target is a texture of ours with one sample a pixel (the back buffer's samples
// are the window system's to choose).
bool SingleSampled() {
    bool any = false;
    for (int32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
        const DeviceTexture* t = GR_D3D_GetRenderTarget(slot);
        if (t == nullptr) continue;
        if (t->multisampled) return false;
        any = true;
    }
    return any;
}

// Whether the program samples a texture being drawn into, or the built-in batch's stage other
// than as its own base texture (the batch's texture, bound there by its own draw).
bool ReadsParkedOrTarget(const ShaderProgram& p, const BatchVertices& b) {
    const int32_t base = Shader_BaseTextureStage();
    if (base >= 0 && GR_D3D_IsRenderTarget(b.texture)) return true;
    for (const ShaderSampler& s : p.samplers) {
        if (s.reg == base) continue;
        if (s.reg == kDeferralBuiltinStage) return true;
        if (GR_D3D_IsRenderTarget(GR_D3D_GetStageTexture(s.reg))) return true;
    }
    return false;
}

}  // namespace

DeferralSetting Deferral_CurrentSetting() {
    DeferralSetting s;
    for (int32_t slot = 0; slot < 4; ++slot) s.targets[slot] = GR_D3D_GetRenderTarget(slot);
    s.depth = GR_D3D_GetDepthSource();
    s.viewport = Viewport();
    return s;
}

bool Deferral_AddBuiltinPixels(const BatchVertices& b, int32_t first, DeferredArea* area) {
    const int32_t at = PositionOffset(b.format);
    if (b.memory == nullptr || at < 0) return false;
    float matrix[16];
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, matrix);
    const DeferralViewport viewport = Viewport();
    for (int32_t i = std::max(first, 0); i < b.count; i += 6) {
        PixelBox box;
        const uint8_t* run = b.memory + static_cast<size_t>(i) * static_cast<size_t>(b.stride);
        if (!Deferral_TriangleBox(run, std::min(6, b.count - i), b.stride, at, matrix, viewport, &box))
            return false;
        area->Add(box);
    }
    return true;
}

ParkRequest Deferral_ParkFacts(const BatchVertices& b, bool boundsKnown) {
    ParkRequest r;
    r.type = b.type;
    r.format = b.format;
    r.inMemory = b.memory != nullptr;
    r.solidFill = SolidFill();
    r.singleSampled = SingleSampled();
    r.readsTarget = GR_D3D_IsRenderTarget(b.texture);
    r.boundsKnown = boundsKnown;
    return r;
}

PassRequest Deferral_PassFacts(const BatchVertices& b) {
    PassRequest r;
    r.setting = Deferral_CurrentSetting();
    const ShaderProgram* p = Shader_AppliedProgram();
    if (p == nullptr || p->plainMatrixBuffer < 0) return r;
    const ShaderConstantBuffer& block = p->cbuffers[static_cast<size_t>(p->plainMatrixBuffer)];
    // What the device reads is this copy, uploaded before the draw; without a device buffer
    // it reads whatever is bound there.
    if (block.buffer == 0 || block.cpu.size() < static_cast<size_t>(kPlainVertexBlockSize)) return r;
    r.plainVertexStage = true;
    r.triangles = b.type == PRIMITIVE_TRIANGLE_LIST || b.type == PRIMITIVE_TRIANGLE_STRIP ||
                  b.type == PRIMITIVE_TRIANGLE_FAN;
    r.solidFill = SolidFill();
    r.readsParkedOrTarget = ReadsParkedOrTarget(*p, b);
    const int32_t at = PositionOffset(b.format);
    if (b.memory == nullptr || at < 0) return r;
    float matrix[16];
    std::memcpy(matrix, block.cpu.data() + kPlainVertexMatrixOffset, sizeof matrix);
    r.boundsKnown = Deferral_TriangleBox(b.memory, b.count, b.stride, at, matrix, Viewport(), &r.box);
    return r;
}
