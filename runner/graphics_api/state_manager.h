// The device side of the render state: a mirror of the device's state descriptions
// (D3DStateDesc) that the render-state cache writes into, turned into blend, depth-stencil,
// rasteriser and sampler objects and into the built-in shaders' constant buffers just
// before each draw (D3DStateManager::Apply). Group dirty bits say what to rebuild. The
// state objects are kept by description (StateObjectCache): a description met again
// binds the object made for it the first time.
//
// Main thread only; one instance.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics_api/state_object_cache.h"
#include "host/gpu.h"

// Group dirty bits.
constexpr uint32_t D3DSM_MATRICES = 0x1;
constexpr uint32_t D3DSM_BLEND = 0x2;
constexpr uint32_t D3DSM_DEPTH_STENCIL = 0x4;
constexpr uint32_t D3DSM_RASTERIZER = 0x8;
constexpr uint32_t D3DSM_SAMPLER0 = 0x10;  // shifted left by the stage
constexpr uint32_t D3DSM_PIXEL_CONSTANTS = 0x1000;
constexpr uint32_t D3DSM_VERTEX_MATERIAL = 0x2000;
constexpr uint32_t D3DSM_LIGHTS = 0x4000;
constexpr uint32_t D3DSM_CONSTANT_BUFFERS = 0x7001;
constexpr uint32_t D3DSM_ALL_BUT_CONSTANTS = 0x3FFE;

struct D3DStateDesc {
    int32_t srcColour = 2, destColour = 1, srcAlpha = 2, destAlpha = 1;
    int32_t writeMask = 15;
    bool blendEnable = false;
    bool depthEnable = true;
    int32_t depthFunc = 4;
    bool depthWrite = false;
    bool lightingEnable = true;
    int32_t cull = 0;
    int32_t fill = 3;
    int32_t magFilter[8] = {}, minFilter[8] = {}, mipFilter[8] = {}, addressU[8] = {}, addressV[8] = {};
    float minLod[8] = {}, maxLod[8] = {}, lodBias[8] = {};
    int32_t maxAniso[8] = {};
    bool alphaTestEnable = false;
    int32_t alphaTestRef = 0;
    bool fogEnable = false;
    int32_t fogColour = 0;
    float fogStart = 0, fogEnd = 0;
    bool stencilEnable = false;
    int32_t stencilRef = 0, stencilReadMask = 0xFF, stencilWriteMask = 0xFF, stencilFunc = 8;
    int32_t stencilFail = 1, stencilDepthFail = 1, stencilPass = 1;
};

// A constant buffer of the pipeline's own and the bytes last written into it: refilling a
// buffer with what it already holds is skipped (a software device copies the buffer for
// every refill while draws that read it are queued).
struct ConstantBufferImage {
    GpuHandle handle = 0;
    std::vector<uint8_t> written;
};

struct D3DStateManager {
    uint32_t dirty = 0xFFFFFFFFu;
    // The objects bound now; all are owned by `objects`.
    GpuHandle blend = 0, rasterizer = 0, depthStencil = 0;
    GpuHandle sampler[8] = {};
    StateObjectCache objects;
    ConstantBufferImage matricesBuffer, lightsBuffer, pixelBuffer, materialBuffer;
    D3DStateDesc desc, saved;
    bool stageHasTexture[8] = {};
    bool newerRuntime = true;     // the header's newer-runtime flag (depth write stays separate)
    bool legacyLodLimit = false;  // a device that cannot take maxmip (largest float instead)

    // Rebuilds what is dirty; with full false the constant buffers are left dirty.
    static void Apply(D3DStateManager& m, bool full);
    // Releases every device object, the kept state objects included (device loss,
    // shutdown); the next Apply remakes what it needs.
    static void Release(D3DStateManager& m);
    // Forgets every device object without releasing it: a new device replaced the one
    // they were made on, so their handles mean nothing (or something else) now.
    static void Forget(D3DStateManager& m);
    // The description's start-up values; everything but the constant buffers dirty.
    static void ResetDesc(D3DStateManager& m);
    static void SaveDesc(D3DStateManager& m);
    static void RestoreDesc(D3DStateManager& m);
};

D3DStateManager& D3DStateManager_Get();

// Writes one render state into the description (unused indices are ignored).
void GR_D3D_ApplyRenderState(int32_t index, int32_t value);
// Writes one sampler state; the stage is rebuilt only while a texture is bound to it.
void GR_D3D_ApplySamplerState(int32_t stage, int32_t state, int32_t value);
// A texture was bound to (or removed from) a stage: an empty stage's sampler gets built
// when a texture arrives.
void D3DStateManager_SetStageTexture(int32_t stage, bool bound);
// The start-up state of the pipeline: description reset, blending on, interpolation as
// configured, everything committed.
void GR_D3D_ResetStates();
// The texture interpolation option of the header.
void GR_D3D_SetInterpolationOption(bool on);

// The constant-buffer images the built-in shaders read (exposed for tests).
struct PixelConstants {
    int32_t fogEnable;
    float fogColour[3];
    int32_t alphaTestEnable;
    float alphaRef;
    float pad[2];
};
static_assert(sizeof(PixelConstants) == 32);
struct VertexMaterial {
    int32_t lightingEnable, fogEnable;
    float fogStart, rcpFogRange;
};
static_assert(sizeof(VertexMaterial) == 16);
PixelConstants D3DStateManager_PixelConstants(const D3DStateDesc& d);
VertexMaterial D3DStateManager_VertexMaterial(const D3DStateDesc& d);
// The 528-byte light buffer image (132 floats).
void D3DStateManager_LightImage(float* out132);
