/*
 * Stands in for a graphics device in plain memory: objects are byte vectors found by handle, and
 * requests are logged instead of drawn. Create calls go through Made, which asks Fails first, so a
 * chosen failure leaves the out handle at 0. Some setters remember the parts of the bound state
 * that Draw later copies into a record, together with the vertex bytes as they stand at that
 * moment. Set failCall and failCode before the call that is to fail, since a match uses the name
 * up.
 */
#include "host/gpu_fake.h"

#include <algorithm>
#include <cstring>

// Logs the name before comparing, so a call made to fail still appears in the log. An empty
// failCall matches no name. The code is written only on a match, so callers start it at HR_S_OK.
bool GpuFakeDevice::Fails(const char* call, HResult* code) {
    calls.emplace_back(call);
    if (failCall != call) return false;
    failCall.clear();
    *code = failCode;
    return true;
}

// Handles count up from 1 and a released number is not given out again, so a stale handle stays
// unknown instead of naming a newer object. A failing call uses up no number.
HResult GpuFakeDevice::Made(const char* call, GpuHandle* out, std::vector<uint8_t> bytes) {
    *out = 0;
    HResult code = HR_S_OK;
    if (Fails(call, &code)) return code;
    *out = next_++;
    objects_.emplace(*out, std::move(bytes));
    return HR_S_OK;
}

// Objects other than buffers are stored without bytes, so they give 0 just as an unknown handle
// does.
uint32_t GpuFakeDevice::BufferSize(GpuHandle buffer) const {
    auto it = objects_.find(buffer);
    return it != objects_.end() ? static_cast<uint32_t>(it->second.size()) : 0;
}

HResult GpuFakeDevice::CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) {
    // The vector starts zero filled, so a buffer made without initial bytes reads as zeros.
    std::vector<uint8_t> bytes(desc.size);
    if (initial != nullptr && desc.size > 0) std::memcpy(bytes.data(), initial, desc.size);
    return Made("CreateBuffer", out, std::move(bytes));
}

// Hands out the stored vector's own memory, so writes count at once without waiting for Unmap, and
// the pointer holds until the buffer is released. The mode is recorded but changes nothing: a
// discarding map still shows the old bytes.
HResult GpuFakeDevice::Map(GpuHandle buffer, GpuMapMode mode, void** out) {
    *out = nullptr;
    HResult code = HR_S_OK;
    if (Fails("Map", &code)) return code;
    auto it = objects_.find(buffer);
    // This refuses textures and state objects too, since they hold no bytes. A refused map is
    // logged by name but gets no MapRecord.
    if (it == objects_.end() || it->second.empty()) return HR_E_INVALIDARG;
    maps.push_back({buffer, mode});
    *out = it->second.data();
    return HR_S_OK;
}

void GpuFakeDevice::Unmap(GpuHandle) {
    calls.emplace_back("Unmap");
}

void GpuFakeDevice::UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) {
    calls.emplace_back("UpdateSubresource");
    auto it = objects_.find(buffer);
    // The offset is tested first so that the subtraction cannot wrap. In a 16-byte buffer with
    // offset 12, four bytes are left, so a size of 8 is dropped without copying.
    if (it == objects_.end() || offset > it->second.size() || size > it->second.size() - offset) return;
    std::memcpy(it->second.data() + offset, data, size);
}

HResult GpuFakeDevice::CreateTexture2D(const GpuTextureDesc& desc, const void*, GpuHandle* out) {
    const HResult hr = Made("CreateTexture2D", out);
    if (*out != 0) texelBytes_[*out] = GpuTextureFormat_BytesPerPixel(desc.format);
    return hr;
}

HResult GpuFakeDevice::ReadPixels(GpuHandle texture, int32_t, int32_t, int32_t w, int32_t h, void* out) {
    HResult code = HR_S_OK;
    if (Fails("ReadPixels", &code)) return code;
    auto it = texelBytes_.find(texture);
    // A handle without a recorded texel size counts as 4 bytes a pixel, so a 2 by 3 read zeroes 24
    // bytes of out.
    const size_t bpp = it != texelBytes_.end() ? size_t(it->second) : 4u;
    std::memset(out, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * bpp);
    return HR_S_OK;
}

HResult GpuFakeDevice::UpdateTexture(GpuHandle, int32_t, int32_t, int32_t, int32_t, int32_t, const void*) {
    HResult code = HR_S_OK;
    if (Fails("UpdateTexture", &code)) return code;
    calls.emplace_back("UpdateTexture");
    return HR_S_OK;
}

void GpuFakeDevice::ResolveTexture(GpuHandle) {
    calls.emplace_back("ResolveTexture");
}

HResult GpuFakeDevice::CreateBlendState(const GpuBlendDesc&, GpuHandle* out) {
    return Made("CreateBlendState", out);
}
HResult GpuFakeDevice::CreateDepthStencilState(const GpuDepthStencilDesc&, GpuHandle* out) {
    return Made("CreateDepthStencilState", out);
}
HResult GpuFakeDevice::CreateRasterizerState(const GpuRasterizerDesc&, GpuHandle* out) {
    return Made("CreateRasterizerState", out);
}
HResult GpuFakeDevice::CreateSamplerState(const GpuSamplerDesc&, GpuHandle* out) {
    return Made("CreateSamplerState", out);
}
HResult GpuFakeDevice::CreateShader(GpuStage, const char* source, const GpuShaderBinding*, int32_t,
                                    GpuHandle* out) {
    // A refusal logs its own name because Made is not reached, and it leaves a pending failCall
    // for CreateShader unused.
    if (source == nullptr || std::strncmp(source, "#version", 8) != 0) {
        *out = 0;
        calls.emplace_back("CreateShader");
        return HR_E_INVALIDARG;
    }
    return Made("CreateShader", out);
}
HResult GpuFakeDevice::CreateInputLayout(const GpuInputElement*, int32_t, GpuHandle, GpuHandle* out) {
    return Made("CreateInputLayout", out);
}

void GpuFakeDevice::Release(GpuHandle object) {
    calls.emplace_back("Release");
    objects_.erase(object);
}

void GpuFakeDevice::SetBlendState(GpuHandle) {
    calls.emplace_back("SetBlendState");
}
void GpuFakeDevice::SetDepthStencilState(GpuHandle, uint32_t) {
    calls.emplace_back("SetDepthStencilState");
}
void GpuFakeDevice::SetRasterizerState(GpuHandle) {
    calls.emplace_back("SetRasterizerState");
}
void GpuFakeDevice::SetSampler(int32_t, GpuHandle) {
    calls.emplace_back("SetSampler");
}
void GpuFakeDevice::SetTexture(int32_t stage, GpuHandle texture) {
    calls.emplace_back("SetTexture");
    // DrawRecord has room for one texture, so the other stages are logged but not kept.
    if (stage == 0) texture0_ = texture;
}
void GpuFakeDevice::SetConstantBuffer(GpuStage, int32_t, GpuHandle) {
    calls.emplace_back("SetConstantBuffer");
}
void GpuFakeDevice::SetVertexBuffer(GpuHandle buffer, uint32_t stride, uint32_t offset) {
    calls.emplace_back("SetVertexBuffer");
    vertexBuffer_ = buffer;
    stride_ = stride;
    offset_ = offset;
}
void GpuFakeDevice::SetInputLayout(GpuHandle layout) {
    calls.emplace_back("SetInputLayout");
    layout_ = layout;
}
void GpuFakeDevice::SetShaders(GpuHandle vs, GpuHandle ps) {
    calls.emplace_back("SetShaders");
    vs_ = vs;
    ps_ = ps;
}
void GpuFakeDevice::SetTopology(GpuTopology topology) {
    calls.emplace_back("SetTopology");
    topology_ = topology;
}
void GpuFakeDevice::SetViewport(int32_t, int32_t, int32_t, int32_t) {
    calls.emplace_back("SetViewport");
}
void GpuFakeDevice::SetScissor(int32_t, int32_t, int32_t, int32_t) {
    calls.emplace_back("SetScissor");
}
void GpuFakeDevice::SetRenderTarget(GpuHandle texture) {
    calls.emplace_back("SetRenderTarget");
    targets = {texture};
    depthTarget = texture;
}
void GpuFakeDevice::SetRenderTargets(const GpuHandle* colours, int32_t count, GpuHandle depth) {
    calls.emplace_back("SetRenderTargets");
    // The clamp turns a negative count into an empty list.
    targets.assign(colours, colours + std::clamp(count, 0, kGpuMaxRenderTargets));
    depthTarget = depth;
}
void GpuFakeDevice::ClearRenderTarget(const float*) {
    calls.emplace_back("ClearRenderTarget");
}
void GpuFakeDevice::ClearDepthStencil(float, uint8_t) {
    calls.emplace_back("ClearDepthStencil");
}

void GpuFakeDevice::Draw(uint32_t count, uint32_t start) {
    calls.emplace_back("Draw");
    DrawRecord d{topology_, count, vertexBuffer_, layout_, vs_, ps_, texture0_, stride_, offset_, {}};
    auto it = objects_.find(vertexBuffer_);
    if (it != objects_.end()) {
        // With offset 8, stride 16, start 2 and count 4 this gives from = 40 and want = 64. An
        // 80-byte buffer then yields the 40 bytes that exist, and a start past the end yields
        // none.
        const size_t from = static_cast<size_t>(offset_) + static_cast<size_t>(start) * stride_;
        const size_t want = static_cast<size_t>(count) * stride_;
        if (from < it->second.size()) {
            const size_t n = std::min(want, it->second.size() - from);
            d.bytes.assign(it->second.begin() + static_cast<ptrdiff_t>(from),
                           it->second.begin() + static_cast<ptrdiff_t>(from + n));
        }
    }
    draws.push_back(std::move(d));
}

void GpuFakeDevice::BackBufferSize(int32_t* w, int32_t* h) const {
    *w = width_;
    *h = height_;
}

HResult GpuFakeDevice::ResizeBuffers(int32_t w, int32_t h) {
    HResult code = HR_S_OK;
    if (Fails("ResizeBuffers", &code)) return code;
    width_ = w;
    height_ = h;
    return HR_S_OK;
}

HResult GpuFakeDevice::Present(int32_t interval) {
    HResult code = HR_S_OK;
    if (Fails("Present", &code)) return code;
    presents.push_back(interval);
    // Each successful present of either kind adds to both lists, so they match index by index.
    presentedTextures.push_back(0);
    return HR_S_OK;
}

bool GpuFakeDevice::CanPresentTexture(GpuHandle texture) const {
    return presentsTextures && texture != 0;
}

HResult GpuFakeDevice::PresentTexture(GpuHandle texture, int32_t interval) {
    HResult code = HR_S_OK;
    if (Fails("PresentTexture", &code)) return code;
    presents.push_back(interval);
    presentedTextures.push_back(texture);
    return HR_S_OK;
}
