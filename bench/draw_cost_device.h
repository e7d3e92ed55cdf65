// A graphics device wrapper for finding where a frame's rasteriser time goes: every clear
// and draw is waited for before and after it (a one-pixel read-back of the current target),
// so its wall time is its own, and the times are summed by render-target size, pixel shader,
// blending and a label the caller sets (what is drawing). The waits serialise the device, so
// the sums show the shares, not the frame's real time; a benchmark turns it on only for the
// frames it inspects, and passes every call straight through otherwise.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/gpu.h"
#include "host/gpu_present.h"

namespace bench {

class DrawCostDevice final : public GpuDevice, public GpuTexturePresenter {
public:
    explicit DrawCostDevice(std::unique_ptr<GpuDevice> inner) : inner_(std::move(inner)) {}

    // Sums from now on (draws before are not counted), or no more sums.
    void Start() {
        costs_.clear();
        frames_ = 0;
        on_ = true;
    }
    void Stop() { on_ = false; }
    void FrameDone() { ++frames_; }
    // What the next draws are counted under (a static string; null for none).
    void SetLabel(const char* label) { label_ = label; }

    // The sums per frame, dearest first.
    void Print() const {
        std::vector<std::pair<Key, Cost>> rows(costs_.begin(), costs_.end());
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second.us > b.second.us; });
        const double n = std::max(frames_, 1);
        double total = 0;
        for (const auto& [key, cost] : rows) total += cost.us;
        std::printf("draw costs over %d frames (each draw waited for alone): %.0f us a frame\n", frames_,
                    total / n);
        std::printf("%10s %8s %8s %10s %-6s %-36s %s\n", "us/frame", "calls", "verts", "target", "blend",
                    "drawn by", "pixel shader");
        for (const auto& [key, cost] : rows) {
            const auto& [target, label, blend, shader] = key;
            std::printf("%10.0f %8.1f %8.0f %10s %-6s %-36s %s\n", cost.us / n, cost.calls / n,
                        cost.vertices / n, target.c_str(), blend ? "on" : "off", label.c_str(),
                        shader.c_str());
        }
    }

    std::string Describe() const override { return inner_->Describe(); }
    HResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) override {
        return inner_->CreateBuffer(desc, initial, out);
    }
    HResult Map(GpuHandle buffer, GpuMapMode mode, void** out) override {
        return inner_->Map(buffer, mode, out);
    }
    void Unmap(GpuHandle buffer) override { inner_->Unmap(buffer); }
    void UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) override {
        inner_->UpdateSubresource(buffer, offset, data, size);
    }
    HResult CreateTexture2D(const GpuTextureDesc& desc, const void* pixels, GpuHandle* out) override {
        const HResult hr = inner_->CreateTexture2D(desc, pixels, out);
        if (!HR_Failed(hr)) sizes_[*out] = {desc.width, desc.height};
        return hr;
    }
    HResult ReadPixels(GpuHandle texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) override {
        return inner_->ReadPixels(texture, x, y, w, h, out);
    }
    HResult UpdateTexture(GpuHandle texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                          const void* pixels) override {
        return inner_->UpdateTexture(texture, level, x, y, w, h, pixels);
    }
    void ResolveTexture(GpuHandle texture) override { inner_->ResolveTexture(texture); }
    bool FormatSupported(GpuTextureFormat format) const override { return inner_->FormatSupported(format); }
    int32_t MaxTextureSize() const override { return inner_->MaxTextureSize(); }
    HResult CreateBlendState(const GpuBlendDesc& desc, GpuHandle* out) override {
        const HResult hr = inner_->CreateBlendState(desc, out);
        if (!HR_Failed(hr)) blends_[*out] = desc.enable;
        return hr;
    }
    HResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuHandle* out) override {
        return inner_->CreateDepthStencilState(desc, out);
    }
    HResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuHandle* out) override {
        return inner_->CreateRasterizerState(desc, out);
    }
    HResult CreateSamplerState(const GpuSamplerDesc& desc, GpuHandle* out) override {
        return inner_->CreateSamplerState(desc, out);
    }
    HResult CreateShader(GpuStage stage, const char* source, const GpuShaderBinding* bindings,
                         int32_t bindingCount, GpuHandle* out) override {
        const HResult hr = inner_->CreateShader(stage, source, bindings, bindingCount, out);
        if (!HR_Failed(hr) && stage == GpuStage::Pixel) shaders_[*out] = Label(source);
        return hr;
    }
    HResult CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuHandle vertexShader,
                              GpuHandle* out) override {
        return inner_->CreateInputLayout(elements, count, vertexShader, out);
    }
    void Release(GpuHandle object) override { inner_->Release(object); }
    void SetBlendState(GpuHandle state) override {
        blend_ = state;
        inner_->SetBlendState(state);
    }
    void SetDepthStencilState(GpuHandle state, uint32_t stencilRef) override {
        inner_->SetDepthStencilState(state, stencilRef);
    }
    void SetRasterizerState(GpuHandle state) override { inner_->SetRasterizerState(state); }
    void SetSampler(int32_t stage, GpuHandle sampler) override { inner_->SetSampler(stage, sampler); }
    void SetTexture(int32_t stage, GpuHandle texture) override { inner_->SetTexture(stage, texture); }
    void SetConstantBuffer(GpuStage stage, int32_t slot, GpuHandle buffer) override {
        inner_->SetConstantBuffer(stage, slot, buffer);
    }
    void SetVertexBuffer(GpuHandle buffer, uint32_t stride, uint32_t offset) override {
        inner_->SetVertexBuffer(buffer, stride, offset);
    }
    void SetInputLayout(GpuHandle layout) override { inner_->SetInputLayout(layout); }
    void SetShaders(GpuHandle vertexShader, GpuHandle pixelShader) override {
        pixel_ = pixelShader;
        inner_->SetShaders(vertexShader, pixelShader);
    }
    void SetTopology(GpuTopology topology) override { inner_->SetTopology(topology); }
    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override { inner_->SetViewport(x, y, w, h); }
    void SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        inner_->SetScissor(left, top, right, bottom);
    }
    void SetRenderTarget(GpuHandle texture) override {
        target_ = texture;
        inner_->SetRenderTarget(texture);
    }
    void SetRenderTargets(const GpuHandle* colours, int32_t count, GpuHandle depth) override {
        target_ = count > 0 && colours != nullptr ? colours[0] : 0;
        inner_->SetRenderTargets(colours, count, depth);
    }
    void ClearRenderTarget(const float rgba[4]) override {
        Timed(
            "(clear)", [&] { inner_->ClearRenderTarget(rgba); }, 0);
    }
    void ClearDepthStencil(float depth, uint8_t stencil) override {
        Timed(
            "(clear depth)", [&] { inner_->ClearDepthStencil(depth, stencil); }, 0);
    }
    void Draw(uint32_t vertexCount, uint32_t startVertex) override {
        const auto shader = shaders_.find(pixel_);
        Timed(
            shader != shaders_.end() ? shader->second : "?", [&] { inner_->Draw(vertexCount, startVertex); },
            vertexCount);
    }
    int32_t MaxSamples() const override { return inner_->MaxSamples(); }
    void BackBufferSize(int32_t* w, int32_t* h) const override { inner_->BackBufferSize(w, h); }
    HResult ResizeBuffers(int32_t w, int32_t h) override { return inner_->ResizeBuffers(w, h); }
    HResult Present(int32_t interval) override { return inner_->Present(interval); }
    bool CanPresentTexture(GpuHandle texture) const override {
        const GpuTexturePresenter* p = GpuDevice_Presenter(inner_.get());
        return p != nullptr && p->CanPresentTexture(texture);
    }
    HResult PresentTexture(GpuHandle texture, int32_t interval) override {
        GpuTexturePresenter* p = GpuDevice_Presenter(inner_.get());
        return p != nullptr ? p->PresentTexture(texture, interval) : HR_E_NOTIMPL;
    }

private:
    using Key = std::tuple<std::string, std::string, bool, std::string>;  // target, label, blend, shader
    struct Cost {
        double us = 0;
        int64_t calls = 0, vertices = 0;
    };

    // The first comment line of a shader's text, short; else its first uniform block's name.
    static std::string Label(const char* source) {
        const std::string text(source);
        const size_t comment = text.find("//");
        if (comment != std::string::npos) {
            const size_t end = text.find('\n', comment);
            return text.substr(comment + 3, std::min<size_t>(end - comment - 3, 50));
        }
        const size_t block = text.find("uniform ");
        if (block == std::string::npos) return "(no comment)";
        const size_t end = text.find_first_of(" {\n", block + 8);
        return "(block " + text.substr(block + 8, end - block - 8) + ")";
    }

    void Wait() {
        uint32_t pixel = 0;
        inner_->ReadPixels(target_, 0, 0, 1, 1, &pixel);
    }

    template <class Call>
    void Timed(const std::string& what, Call&& call, uint32_t vertices) {
        if (!on_) {
            call();
            return;
        }
        Wait();
        const auto start = std::chrono::steady_clock::now();
        call();
        Wait();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        const auto size = sizes_.find(target_);
        const std::string target = target_ == 0           ? "window"
                                   : size == sizes_.end() ? "?"
                                                          : std::to_string(size->second.first) + "x" +
                                                                std::to_string(size->second.second);
        const auto blend = blends_.find(blend_);
        Cost& cost = costs_[Key{target, label_ != nullptr ? label_ : "(runner)",
                                blend != blends_.end() && blend->second, what}];
        cost.us += us;
        ++cost.calls;
        cost.vertices += vertices;
    }

    std::unique_ptr<GpuDevice> inner_;
    std::map<GpuHandle, std::pair<int32_t, int32_t>> sizes_;
    std::map<GpuHandle, std::string> shaders_;
    std::map<GpuHandle, bool> blends_;
    std::map<Key, Cost> costs_;
    GpuHandle target_ = 0, pixel_ = 0, blend_ = 0;
    const char* label_ = nullptr;
    int frames_ = 0;
    bool on_ = false;
};

}  // namespace bench
