// The renderer's texture record as far as drawing needs it: the device texture behind it.
// Until the device-texture store exists this is the least of it: a handle and a size, and
// the render target the frame draws into.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "host/gpu.h"

struct DeviceTexture {
    GpuHandle handle = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Binds a texture (null = none) to a stage and tells the state layer.
void GR_D3D_SetTexture(int32_t stage, const DeviceTexture* texture);
// Makes texture render target 0 (null = the back buffer).
void GR_D3D_SetRenderTarget(const DeviceTexture* texture);
// The current render target (null = the back buffer) and its size.
const DeviceTexture* GR_D3D_GetRenderTarget();
void GR_D3D_RenderTargetSize(int32_t* w, int32_t* h);
