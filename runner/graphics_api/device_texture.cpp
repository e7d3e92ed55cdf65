#include "graphics_api/device_texture.h"

#include "graphics_api/gr_device.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/state_manager.h"

namespace {
const DeviceTexture* g_target = nullptr;
}

void GR_D3D_SetTexture(int32_t stage, const DeviceTexture* texture) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || stage < 0 || stage > 7) return;
    // A texture whose device objects cannot be made binds as none.
    if (texture != nullptr && !SetupD3DTexture(texture)) texture = nullptr;
    device->SetTexture(stage, texture != nullptr ? texture->handle : 0);
    D3DStateManager_SetStageTexture(stage, texture != nullptr);
}

void GR_D3D_SetRenderTarget(const DeviceTexture* texture) {
    g_target = texture;
    if (GpuDevice* device = GR_D3D_Device())
        device->SetRenderTarget(texture != nullptr ? texture->handle : 0);
}

const DeviceTexture* GR_D3D_GetRenderTarget() {
    return g_target;
}

void GR_D3D_RenderTargetSize(int32_t* w, int32_t* h) {
    *w = *h = 0;
    if (g_target != nullptr) {
        *w = g_target->width;
        *h = g_target->height;
    } else if (GpuDevice* device = GR_D3D_Device()) {
        device->BackBufferSize(w, h);
    }
}
