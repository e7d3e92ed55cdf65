// A graphics device wrapper that leaves out a frame whose picture would come out exactly as
// the one already on screen: its draws, clears and present never reach the device, so a
// game that shows a still picture costs neither the rasteriser nor the present's copy.
//
// How it decides: between presents, the calls that only set state, write buffers, clear or
// draw are held back. Every clear and draw gets a key made of everything it depends on (the
// bound state objects, shaders and layout by identity, viewport, scissor, topology, targets,
// stencil reference, the bytes of the vertices it draws, the contents of the bound constant
// buffers and a content label of each bound texture). A frame is left out only when:
//   - its keys equal the previous frame's, one for one,
//   - no call that needs the device's real results or changes a resource's contents came
//     (read-backs, texture uploads, resolves, resizes),
//   - every target drawn was cleared in the frame before it was drawn, or every draw into
//     it before its clear leaves the destination unread (no blending, no depth or stencil
//     test on an uncleared depth buffer, not sampling itself), so drawing the frame again
//     over the last one gives the same pixels,
//   - no target was sampled in the frame before its clear,
//   - the window did not ask for its picture again (GpuFrameSkip_PictureLost).
// As soon as any of these fails, what was held back is replayed in order and the rest of
// the frame goes straight through. Any doubt means drawing.
//
// State objects (blend, depth-stencil, rasterizer, sampler) are known by their description,
// so a state object remade each frame with the same description keys the same. Objects
// released while calls are held back are released in the device once those calls have been
// replayed or dropped.
//
// Content labels: a texture made or uploaded gets a fresh label; a render target's label is
// a hash of its last clear and the keys of the draws into it since, so a surface drawn the
// same way each frame keeps its label, and one that accumulates changes it.
//
// Buffers are shadowed on the CPU: Map hands out the shadow, and the bytes a draw reads are
// copied into the real buffer when the draw reaches the device. A held-back draw keeps a copy
// of its vertex bytes, and a held-back frame a copy of each constant buffer it uses, so a
// replay sees what the frame wrote at the time even when the game has written over it since.
//
// Frames that keep changing stop being recorded for a while (after 30 changed frames in a
// row, for 120 frames), then the comparison starts again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu.h"
#include "host/gpu_present.h"

struct GpuFrameSkipStats {
    int64_t presented = 0;  // presents that reached the device
    int64_t skipped = 0;    // frames left out
    int64_t replays = 0;    // held-back frames replayed into the device
};

class GpuFrameSkipDevice final : public GpuDevice, public GpuTexturePresenter {
public:
    // changedBeforePause: changed frames in a row after which recording pauses (0: never).
    explicit GpuFrameSkipDevice(std::unique_ptr<GpuDevice> inner, int32_t changedBeforePause = 30);
    ~GpuFrameSkipDevice() override;
    GpuFrameSkipDevice(const GpuFrameSkipDevice&) = delete;
    GpuFrameSkipDevice& operator=(const GpuFrameSkipDevice&) = delete;

    const GpuFrameSkipStats& Stats() const;

    std::string Describe() const override;
    HResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) override;
    HResult Map(GpuHandle buffer, GpuMapMode mode, void** out) override;
    void Unmap(GpuHandle buffer) override;
    void UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) override;
    HResult CreateTexture2D(const GpuTextureDesc& desc, const void* pixels, GpuHandle* out) override;
    HResult ReadPixels(GpuHandle texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) override;
    HResult UpdateTexture(GpuHandle texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                          const void* pixels) override;
    void ResolveTexture(GpuHandle texture) override;
    bool FormatSupported(GpuTextureFormat format) const override;
    int32_t MaxTextureSize() const override;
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
    void PrepareDraws(const GpuPreparedDraw* draws, int32_t count) override;
    int32_t MaxSamples() const override;
    void BackBufferSize(int32_t* w, int32_t* h) const override;
    HResult ResizeBuffers(int32_t w, int32_t h) override;
    HResult Present(int32_t interval) override;
    bool CanPresentTexture(GpuHandle texture) const override;
    HResult PresentTexture(GpuHandle texture, int32_t interval) override;

    struct State;

private:
    std::unique_ptr<State> s_;
};

// Wraps a device (null stays null).
std::unique_ptr<GpuDevice> GpuFrameSkip_Wrap(std::unique_ptr<GpuDevice> inner);

// The window's picture was lost or may be stale (exposed, resized, restored, focused): the
// next present of every wrapping device reaches the device.
void GpuFrameSkip_PictureLost();
