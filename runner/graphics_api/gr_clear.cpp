// GR_D3D_Clear: a device clear when the viewport covers the whole target, else a quad
// drawn over the viewport (the scissor keeps it there).
#include <optional>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/matrix.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"

namespace {

void ClearDirect(GpuDevice* device, uint32_t colour, int32_t flags) {
    if (flags & 1) {
        const float rgba[4] = {
            static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
            static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
        device->ClearRenderTarget(rgba);
    }
    // The back buffer has no depth buffer; the level's depth source clears its own.
    const DeviceTexture* depth = GR_D3D_GetDepthSource();
    if ((flags & 2) && depth != nullptr && (depth->flags & DEVICE_TEXTURE_DEPTH) != 0)
        device->ClearDepthStencil(1.0f, 0);
}

void DrawClearQuad(uint32_t colour, float depth) {
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_STRIP, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 4));
    if (v == nullptr) return;
    v[0] = {-1, -1, depth, colour};
    v[1] = {-1, 1, depth, colour};
    v[2] = {1, -1, depth, colour};
    v[3] = {1, 1, depth, colour};
    VertexBuilder_Flush();
}

void ClearByDrawing(uint32_t colour, float depth, int32_t flags) {
    VertexBuilder_Flush();
    std::optional<ScopedIdentityMatrices> matrices;
    matrices.emplace();
    D3DStateManager& m = D3DStateManager_Get();
    D3DStateManager::SaveDesc(m);
    GR_D3D_ApplyRenderState(8, 0);   // cull none
    GR_D3D_ApplyRenderState(5, 0);   // alpha test off
    GR_D3D_ApplyRenderState(12, 0);  // blend off
    GR_D3D_ApplyRenderState(24, (flags & 1) ? 15 : 0);
    const bool depthToo = (flags & 2) != 0;
    m.desc.depthEnable = depthToo;
    m.desc.depthWrite = depthToo;
    m.desc.depthFunc = 8;
    m.dirty |= D3DSM_DEPTH_STENCIL;
    // The built-in shaders write only the first target: with several, each is drawn on its
    // own as the only target of a pushed level.
    std::vector<const DeviceTexture*> targets;
    for (int32_t slot = 0; slot < kRenderTargetSlots; ++slot)
        if (const DeviceTexture* t = GR_D3D_GetRenderTarget(slot)) targets.push_back(t);
    const bool several = targets.size() > 1 && GR_D3D_PushRenderTargets();
    if (!several) targets.assign(1, nullptr);
    for (const DeviceTexture* target : targets) {
        if (several) {
            for (int32_t slot = 1; slot < kRenderTargetSlots; ++slot) GR_D3D_SetRenderTarget(slot, nullptr);
            GR_D3D_SetRenderTarget(0, target);
        }
        DrawClearQuad(colour, depth);
    }
    if (several) GR_D3D_PopRenderTargets();
    D3DStateManager::RestoreDesc(m);
    matrices.reset();
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, int32_t flags) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || flags == 0) return;
    int32_t w = 0, h = 0;
    GR_D3D_RenderTargetSize(&w, &h);
    const ViewportRect& vp = GR_D3D_GetDeviceViewport();
    if (vp.x == 0 && vp.y == 0 && vp.w == w && vp.h == h) {
        ClearDirect(device, colour, flags);
    } else {
        ClearByDrawing(colour, depth, flags);
    }
}
