// The graphics device as the renderer sees it: the operations of a Direct3D 11 style
// device and immediate context (create buffers, textures, state objects and shaders; map
// and unmap; bind; draw; clear; present), each returning an HResult code. Two devices
// stand behind it: the OpenGL 3.3 core one (gpu_gl.h), rendering into the SDL window or an
// offscreen context, and a fake that records the calls for unit tests (gpu_fake.h).
//
// Conventions are Direct3D's on every device: row 0 of a texture and of a read-back is
// the top, normalised depth runs 0..1, clockwise triangles face the viewer, the scissor
// test is always on. Objects are small integer handles; 0 is none.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

using HResult = int32_t;

constexpr HResult HR_S_OK = 0;
constexpr HResult HR_E_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult HR_E_INVALIDARG = static_cast<HResult>(0x80070057u);
constexpr HResult HR_E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult HR_DXGI_ERROR_INVALID_CALL = static_cast<HResult>(0x887A0001u);
constexpr HResult HR_DXGI_ERROR_DEVICE_REMOVED = static_cast<HResult>(0x887A0005u);
constexpr HResult HR_DXGI_ERROR_DEVICE_RESET = static_cast<HResult>(0x887A0007u);

// True for a failure code (the top bit set).
inline bool HR_Failed(HResult hr) {
    return hr < 0;
}

using GpuHandle = uint32_t;

// Colour targets drawn into at once.
constexpr int32_t kGpuMaxRenderTargets = 4;

// ---- Buffers -----------------------------------------------------------------------------
enum class GpuBufferKind : uint8_t { Vertex, Constant };
struct GpuBufferDesc {
    GpuBufferKind kind = GpuBufferKind::Vertex;
    uint32_t size = 0;     // bytes
    bool dynamic = false;  // CPU-writable through Map
};
enum class GpuMapMode : uint8_t { WriteDiscard, WriteNoOverwrite };

// ---- Textures ----------------------------------------------------------------------------
// Texel formats: 8-bit RGBA (red in the first byte); 16-bit with blue in the low nibble,
// then green, red, alpha; one or two 8-bit channels; half and single floats.
// WhiteA8 is 8-bit RGBA whose every texel is white, only its alpha differing (a glyph
// cache): it is passed in and read back as RGBA8 and samples as RGBA8 would, but a device
// may store the alpha alone, a quarter of the memory. Its red, green and blue given in
// are ignored (taken as 255). Not a render target format.
enum class GpuTextureFormat : uint8_t { RGBA8, BGRA4, R8, RG8, R16F, R32F, RGBA16F, RGBA32F, WhiteA8 };
// Bytes of one texel as passed in and read back.
int32_t GpuTextureFormat_BytesPerPixel(GpuTextureFormat format);

struct GpuTextureDesc {
    int32_t width = 0;
    int32_t height = 0;
    bool renderTarget = false;
    bool depth = false;     // with a 24-bit depth and 8-bit stencil buffer (render targets)
    int32_t mipLevels = 1;  // levels below the first are made empty, for UpdateTexture
    // Render targets: above 1, drawing goes into a multisampled twin that ResolveTexture
    // copies into the texture.
    int32_t samples = 1;
    GpuTextureFormat format = GpuTextureFormat::RGBA8;
    // The frame's own target, shown by PresentTexture: a device may store it the way its
    // window stores pixels, so that showing it at the window's size is a plain copy.
    bool presented = false;
};

// ---- State objects (the Direct3D 11 numbering of factors, comparisons and operations) -----
struct GpuBlendDesc {
    bool enable = false;
    int32_t srcColour = 2, destColour = 1, srcAlpha = 2, destAlpha = 1;  // 1 zero, 2 one, ...
    uint8_t writeMask = 0xF;                                             // bit 0 red .. bit 3 alpha
};
struct GpuDepthStencilDesc {
    bool depthEnable = false;
    bool depthWrite = false;
    int32_t depthFunc = 8;  // 1 never .. 8 always
    bool stencilEnable = false;
    uint8_t readMask = 0xFF, writeMask = 0xFF;
    int32_t stencilFunc = 8;
    int32_t failOp = 1, depthFailOp = 1, passOp = 1;  // 1 keep .. 8 decrement
};
struct GpuRasterizerDesc {
    bool wireframe = false;
    int32_t cull = 1;  // 1 none, 2 front, 3 back
};
struct GpuSamplerDesc {
    bool linearMag = true, linearMin = true, linearMip = false, anisotropic = false;
    bool wrapU = false, wrapV = false;
    float minLod = 0.0f, maxLod = 16.0f, lodBias = 0.0f;
    int32_t maxAnisotropy = 16;
};

// ---- Shaders and input layouts -----------------------------------------------------------
enum class GpuStage : uint8_t { Vertex, Pixel };
// UByte4 reaches the shader as unsigned integers (a `uvec4` input).
enum class GpuElementFormat : uint8_t { Float2, Float3, Float4, UByte4Norm, Float1, UByte4 };
struct GpuInputElement {
    const char* semantic = "";  // POSITION, NORMAL, COLOR, TEXCOORD, ...
    int32_t index = 0;
    GpuElementFormat format = GpuElementFormat::Float3;
    uint32_t offset = 0;
};

// Where a shader's constant blocks and samplers are bound: a block declared `name_vs` (vertex
// stage) or `name_ps` (pixel stage) goes to constant slot `slot` of its stage; a sampler
// uniform `name` reads texture stage `slot`.
struct GpuShaderBinding {
    const char* name = "";
    int32_t slot = 0;
    bool sampler = false;
};

enum class GpuTopology : uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip };

// A pair of stages and the layout that feeds them, as a later Draw will bind them.
struct GpuPreparedDraw {
    GpuHandle vertexShader = 0, pixelShader = 0, layout = 0;
    uint32_t stride = 0;  // bytes a vertex
};

// The device and its immediate context in one.
class GpuDevice {
public:
    virtual ~GpuDevice() = default;

    // A short description for the start-up log ("OpenGL 4.5 (Core Profile) ... llvmpipe").
    virtual std::string Describe() const = 0;

    virtual HResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) = 0;
    // Room to write the whole buffer; with WriteDiscard the old contents are gone.
    virtual HResult Map(GpuHandle buffer, GpuMapMode mode, void** out) = 0;
    virtual void Unmap(GpuHandle buffer) = 0;
    // Replaces size bytes at offset.
    virtual void UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) = 0;

    // A texture of the description's format; pixels, when given, are width x height texels of
    // that format, rows from the top.
    virtual HResult CreateTexture2D(const GpuTextureDesc& desc, const void* pixels, GpuHandle* out) = 0;
    // Copies a rectangle of a texture (0 = the back buffer, 8-bit RGBA) into out, rows from
    // the top, in the texture's format. E_INVALIDARG when the rectangle leaves the texture.
    virtual HResult ReadPixels(GpuHandle texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) = 0;
    // Replaces the rectangle (x, y, w, h) of a mip level of a texture with w x h texels of its
    // format, rows from the top. E_INVALIDARG when the rectangle leaves the level.
    virtual HResult UpdateTexture(GpuHandle texture, int32_t level, int32_t x, int32_t y, int32_t w,
                                  int32_t h, const void* pixels) = 0;
    // Copies a multisampled render target's twin into the texture (nothing for others).
    virtual void ResolveTexture(GpuHandle texture) = 0;
    // Whether textures of the format can be made, sampled, drawn into and blended.
    virtual bool FormatSupported(GpuTextureFormat format) const = 0;
    // The largest side of a texture the device makes.
    virtual int32_t MaxTextureSize() const = 0;

    virtual HResult CreateBlendState(const GpuBlendDesc& desc, GpuHandle* out) = 0;
    virtual HResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuHandle* out) = 0;
    virtual HResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuHandle* out) = 0;
    virtual HResult CreateSamplerState(const GpuSamplerDesc& desc, GpuHandle* out) = 0;

    // A shader from its source text (GLSL 330 core; E_INVALIDARG for text that does not
    // start with "#version" or does not compile).
    virtual HResult CreateShader(GpuStage stage, const char* source, const GpuShaderBinding* bindings,
                                 int32_t bindingCount, GpuHandle* out) = 0;
    virtual HResult CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuHandle vertexShader,
                                      GpuHandle* out) = 0;

    // Releases any object made above (0 and unknown handles are ignored).
    virtual void Release(GpuHandle object) = 0;

    virtual void SetBlendState(GpuHandle state) = 0;
    virtual void SetDepthStencilState(GpuHandle state, uint32_t stencilRef) = 0;
    virtual void SetRasterizerState(GpuHandle state) = 0;
    virtual void SetSampler(int32_t stage, GpuHandle sampler) = 0;
    virtual void SetTexture(int32_t stage, GpuHandle texture) = 0;
    virtual void SetConstantBuffer(GpuStage stage, int32_t slot, GpuHandle buffer) = 0;
    virtual void SetVertexBuffer(GpuHandle buffer, uint32_t stride, uint32_t offset) = 0;
    virtual void SetInputLayout(GpuHandle layout) = 0;
    virtual void SetShaders(GpuHandle vertexShader, GpuHandle pixelShader) = 0;
    virtual void SetTopology(GpuTopology topology) = 0;
    virtual void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    virtual void SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Render target 0 (0 = the back buffer); its depth buffer when it has one.
    virtual void SetRenderTarget(GpuHandle texture) = 0;
    // Up to kGpuMaxRenderTargets colour targets at once (0 leaves a slot empty) with the
    // depth buffer of the render target `depth` (0: none, or one made without a depth
    // buffer); pixel-shader output n is written into target n. Multisampled targets take part
    // through their twins, so they must all have the same sample count. With no colour target
    // and no depth, the back buffer; a set the device cannot draw into binds slot 0 (or the
    // back buffer) alone.
    virtual void SetRenderTargets(const GpuHandle* colours, int32_t count, GpuHandle depth) = 0;

    // Clears the current render target / its depth and stencil.
    virtual void ClearRenderTarget(const float rgba[4]) = 0;
    virtual void ClearDepthStencil(float depth, uint8_t stencil) = 0;
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    // Has the driver do now, in idle time, the work it would otherwise do at the first draw
    // with each set (a software driver builds its code for the pair there), without drawing a
    // pixel or changing what is bound. A device with no such work does nothing.
    virtual void PrepareDraws(const GpuPreparedDraw* /*draws*/, int32_t /*count*/) {}

    // The most samples a multisampled render target can have (1 = none).
    virtual int32_t MaxSamples() const = 0;
    // The back buffer's size and a new one.
    virtual void BackBufferSize(int32_t* w, int32_t* h) const = 0;
    virtual HResult ResizeBuffers(int32_t w, int32_t h) = 0;
    // Shows the back buffer, waiting for interval vertical blanks (0 = none).
    virtual HResult Present(int32_t interval) = 0;
};
