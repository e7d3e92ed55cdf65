// A graphics device that draws nothing and records what it was asked: every call by name,
// and every draw with the vertex bytes it would have read. Buffers keep their bytes, so a
// test sees exactly what reached the device. A call can be made to fail with a chosen code.
//
// Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/gpu.h"
#include "host/gpu_present.h"

class GpuFakeDevice : public GpuDevice, public GpuTexturePresenter {
public:
    struct DrawRecord {
        GpuTopology topology = GpuTopology::PointList;
        uint32_t count = 0;
        GpuHandle buffer = 0, layout = 0, vertexShader = 0, pixelShader = 0, texture = 0;
        uint32_t stride = 0, offset = 0;
        std::vector<uint8_t> bytes;  // count x stride bytes from the offset (what exists of them)
    };
    struct MapRecord {
        GpuHandle buffer = 0;
        GpuMapMode mode = GpuMapMode::WriteDiscard;
    };

    GpuFakeDevice(int32_t width = 64, int32_t height = 64) : width_(width), height_(height) {}

    std::vector<std::string> calls;  // one name per call, in order
    std::vector<DrawRecord> draws;
    std::vector<MapRecord> maps;
    std::vector<int32_t> presents;             // intervals
    std::vector<GpuHandle> presentedTextures;  // PresentTexture's textures (0 for Present)
    bool presentsTextures = true;              // what CanPresentTexture answers
    // The next call whose name is failCall answers failCode (once).
    std::string failCall;
    HResult failCode = HR_E_FAIL;
    int32_t maxSamples = 4;
    int32_t maxTextureSize = 16384;
    // The last binding of render targets: the colour slots (SetRenderTarget gives one) and the
    // depth buffer's owner.
    std::vector<GpuHandle> targets;
    GpuHandle depthTarget = 0;

    // The size of a buffer made here (0 when unknown).
    uint32_t BufferSize(GpuHandle buffer) const;
    // How many objects exist (made and not released).
    size_t LiveObjects() const { return objects_.size(); }
    // Whether an object was made here and not released since.
    bool IsLive(GpuHandle object) const { return objects_.count(object) != 0; }

    std::string Describe() const override { return "fake device"; }
    HResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) override;
    HResult Map(GpuHandle buffer, GpuMapMode mode, void** out) override;
    void Unmap(GpuHandle buffer) override;
    void UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) override;
    HResult CreateTexture2D(const GpuTextureDesc& desc, const void* pixels, GpuHandle* out) override;
    HResult ReadPixels(GpuHandle texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) override;
    HResult UpdateTexture(GpuHandle texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                          const void* pixels) override;
    int32_t MaxTextureSize() const override { return maxTextureSize; }
    void ResolveTexture(GpuHandle texture) override;
    bool FormatSupported(GpuTextureFormat format) const override { return format == GpuTextureFormat::RGBA8; }
    HResult CreateBlendState(const GpuBlendDesc& desc, GpuHandle* out) override;
    HResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuHandle* out) override;
    HResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuHandle* out) override;
    HResult CreateSamplerState(const GpuSamplerDesc& desc, GpuHandle* out) override;
    HResult CreateShader(GpuStage stage, const char* source, const GpuShaderBinding* bindings, int32_t count,
                         GpuHandle* out) override;
    HResult CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuHandle vs,
                              GpuHandle* out) override;
    void Release(GpuHandle object) override;
    void SetBlendState(GpuHandle state) override;
    void SetDepthStencilState(GpuHandle state, uint32_t ref) override;
    void SetRasterizerState(GpuHandle state) override;
    void SetSampler(int32_t stage, GpuHandle sampler) override;
    void SetTexture(int32_t stage, GpuHandle texture) override;
    void SetConstantBuffer(GpuStage stage, int32_t slot, GpuHandle buffer) override;
    void SetVertexBuffer(GpuHandle buffer, uint32_t stride, uint32_t offset) override;
    void SetInputLayout(GpuHandle layout) override;
    void SetShaders(GpuHandle vs, GpuHandle ps) override;
    void SetTopology(GpuTopology topology) override;
    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetRenderTarget(GpuHandle texture) override;
    void SetRenderTargets(const GpuHandle* colours, int32_t count, GpuHandle depth) override;
    void ClearRenderTarget(const float rgba[4]) override;
    void ClearDepthStencil(float depth, uint8_t stencil) override;
    void Draw(uint32_t count, uint32_t start) override;
    int32_t MaxSamples() const override { return maxSamples; }
    void BackBufferSize(int32_t* w, int32_t* h) const override;
    HResult ResizeBuffers(int32_t w, int32_t h) override;
    HResult Present(int32_t interval) override;
    bool CanPresentTexture(GpuHandle texture) const override;
    HResult PresentTexture(GpuHandle texture, int32_t interval) override;

private:
    HResult Made(const char* call, GpuHandle* out, std::vector<uint8_t> bytes = {});
    bool Fails(const char* call, HResult* code);

    std::unordered_map<GpuHandle, std::vector<uint8_t>> objects_;  // buffer bytes (empty for others)
    GpuHandle next_ = 1;
    std::unordered_map<GpuHandle, int32_t> texelBytes_;  // bytes per texel of each texture made
    int32_t width_, height_;
    GpuHandle vertexBuffer_ = 0, layout_ = 0, vs_ = 0, ps_ = 0, texture0_ = 0;
    uint32_t stride_ = 0, offset_ = 0;
    GpuTopology topology_ = GpuTopology::PointList;
};
