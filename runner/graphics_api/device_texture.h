// The renderer's texture record: format, size, the CPU copy of its pixels or the encoded
// page bytes it is decoded from, and the device texture made from them on first use.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/gpu.h"

// Flags of a device texture.
constexpr uint32_t DEVICE_TEXTURE_UNSCALED = 0x2;     // a page the decoder must not scale
constexpr uint32_t DEVICE_TEXTURE_MIPMAPS = 0x10;     // mipmaps allowed
constexpr uint32_t DEVICE_TEXTURE_KEEP = 0x100;       // kept by non-forced flushes
constexpr uint32_t DEVICE_TEXTURE_DEPTH = 0x200;      // render target with a depth buffer
constexpr uint32_t DEVICE_TEXTURE_TARGET = 0x10000;   // render target (no CPU copy)

// Creation flags of GR_Texture_Create.
constexpr uint32_t TEXTURE_CREATE_TARGET = 0x2;
constexpr uint32_t TEXTURE_CREATE_DEPTH = 0x4;
constexpr uint32_t TEXTURE_CREATE_MIPMAPS = 0x20;
constexpr uint32_t TEXTURE_CREATE_KEEP = 0x40;

// The largest side of a texture the device makes.
constexpr int32_t kDeviceMaxTextureSize = 16384;

struct DeviceTexture {
    int32_t format = 6;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLimit = 0;
    int32_t id = -1;
    uint32_t flags = 0;
    // The device texture (0 until first needed). Made lazily by binding a const record, so
    // it is a cache of the record rather than part of its value.
    mutable GpuHandle handle = 0;
    // CPU copy: width x height pixels of the format's size (ordinary textures).
    std::unique_ptr<uint8_t[]> pixels;
    // Encoded page bytes when pending (borrowed from the data file or the built-in images
    // unless ownsPage).
    const uint8_t* page = nullptr;
    size_t pageSize = 0;
    bool ownsPage = false;
};

// Binds a texture (null = none) to a stage and tells the state layer; a texture without
// device objects gets them first (a page is decoded then).
void GR_D3D_SetTexture(int32_t stage, const DeviceTexture* texture);
// Makes texture render target 0 (null = the back buffer).
void GR_D3D_SetRenderTarget(const DeviceTexture* texture);
// The current render target (null = the back buffer) and its size.
const DeviceTexture* GR_D3D_GetRenderTarget();
void GR_D3D_RenderTargetSize(int32_t* w, int32_t* h);
