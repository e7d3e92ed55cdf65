/*
 * Keeps the wanted render state in one description and turns it into device state objects and
 * constant buffers when Apply is called. The setters store raw codes in the description and mark
 * the group they touch in the dirty bits; Apply then handles only the marked groups. State objects
 * are looked up by a description whose codes have been mapped to device values, so different codes
 * with the same meaning share one object. Losing the device drops the handles and marks everything
 * dirty but leaves the description alone, so the next Apply restores the same state.
 */
#include "graphics_api/state_manager.h"

#include <cfloat>
#include <cstring>
#include <initializer_list>
#include <span>

#include "graphics_api/colour.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"

namespace {

// Remembered only; GR_D3D_ResetStates is what puts it into effect.
bool g_interpolation = false;

// Folds codes 3, 4, 9 and 10, which ColourFactor lets through, into 5, 6, 7 and 8 for the alpha
// channel. Codes outside the list become 1, so 9 gives 7 and 12 gives 1.
int32_t AlphaFactor(int32_t code) {
    switch (code) {
        case 2:
            return 2;
        case 3:
        case 5:
            return 5;
        case 4:
        case 6:
            return 6;
        case 7:
        case 9:
            return 7;
        case 8:
        case 10:
            return 8;
        case 11:
        case 14:
        case 15:
            return code;
        default:
            return 1;
    }
}

// Codes 2 to 11, 14 and 15 pass unchanged; others, such as 0 or 12, become 1.
int32_t ColourFactor(int32_t code) {
    return (code >= 2 && code <= 11) || code == 14 || code == 15 ? code : 1;
}

// A constant buffer made on first use, refilled whole unless it holds these bytes already,
// and bound.
void Upload(ConstantBufferImage* buffer, uint32_t size, const void* data, GpuStage stage, int32_t slot) {
    GpuDevice* device = GR_D3D_Device();
    if (buffer->handle == 0) {
        // A new buffer has no known contents. Leftover bytes here could match the data and leave
        // the new buffer unfilled.
        buffer->written.clear();
        GR_CHECK(device->CreateBuffer({GpuBufferKind::Constant, size, false}, nullptr, &buffer->handle),
                 "GR_D3D_Device->CreateBuffer");
        if (buffer->handle == 0) return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The sizes are compared first, so memcmp does not read past the end of written.
    if (buffer->written.size() != size || std::memcmp(buffer->written.data(), bytes, size) != 0) {
        device->UpdateSubresource(buffer->handle, 0, data, size);
        buffer->written.assign(bytes, bytes + size);
    }
    // Bound even when the bytes were unchanged, because a game shader's own buffer may have taken
    // this slot since.
    device->SetConstantBuffer(stage, slot, buffer->handle);
}

// The slots are fixed: vertex 0 matrices, 1 material, 2 lights, and pixel 0. The dirty bits are
// only read here; Apply clears them afterwards.
void ApplyConstants(D3DStateManager& m) {
    const D3DStateDesc& d = m.desc;
    if (m.dirty & D3DSM_MATRICES) {
        // Three 4x4 matrices in a row: world, world-view, and world-view multiplied by projection.
        // The last is computed here, so a change to any of its parts has to mark D3DSM_MATRICES.
        float image[48];
        GR_D3D_GetMatrix(MATRIX_WORLD, image);
        GR_D3D_GetMatrix(MATRIX_WORLD_VIEW, image + 16);
        float projection[16];
        GR_D3D_GetMatrix(MATRIX_PROJECTION, projection);
        Matrix_Multiply(image + 32, image + 16, projection);
        Upload(&m.matricesBuffer, sizeof image, image, GpuStage::Vertex, 0);
    }
    if (m.dirty & D3DSM_VERTEX_MATERIAL) {
        const VertexMaterial material = D3DStateManager_VertexMaterial(d);
        Upload(&m.materialBuffer, sizeof material, &material, GpuStage::Vertex, 1);
    }
    if (m.dirty & D3DSM_LIGHTS) {
        // 4 ambient floats plus two sets of 8 lights with 8 floats each: 4 + 64 + 64 = 132.
        float lights[132];
        D3DStateManager_LightImage(lights);
        Upload(&m.lightsBuffer, sizeof lights, lights, GpuStage::Vertex, 2);
    }
    if (m.dirty & D3DSM_PIXEL_CONSTANTS) {
        const PixelConstants pixel = D3DStateManager_PixelConstants(d);
        Upload(&m.pixelBuffer, sizeof pixel, &pixel, GpuStage::Pixel, 0);
    }
}

// The kept object for desc, made (and kept) when there is none yet. A failed make is
// reported and gives 0; nothing is kept for it, so the next Apply tries again.
template <typename Desc, typename Make>
GpuHandle Obtain(StateObjectSet<Desc>& set, const Desc& desc, Make make, const char* call,
                 std::span<const GpuHandle> inUse) {
    if (GpuHandle kept = set.Find(desc)) return kept;
    GpuDevice* device = GR_D3D_Device();
    GpuHandle made = 0;
    // The create call comes in as a member pointer, so one routine serves blend, depth-stencil,
    // rasterizer and sampler objects.
    GR_CHECK((device->*make)(desc, &made), call);
    if (made != 0) set.Add(device, desc, made, inUse);
    return made;
}

void ApplyBlend(D3DStateManager& m) {
    const D3DStateDesc& d = m.desc;
    const GpuBlendDesc blend{
        d.blendEnable,           ColourFactor(d.srcColour), ColourFactor(d.destColour),
        AlphaFactor(d.srcAlpha), AlphaFactor(d.destAlpha),  static_cast<uint8_t>(d.writeMask & 0xF)};
    // m.blend still names the bound state while the new one is made, so it is passed as in use; it
    // is replaced only when Obtain returns.
    m.blend = Obtain(m.objects.blend, blend, &GpuDevice::CreateBlendState, "GR_D3D_Device->CreateBlendState",
                     {&m.blend, 1});
    GR_D3D_Device()->SetBlendState(m.blend);
}

void ApplyDepthStencil(D3DStateManager& m) {
    const D3DStateDesc& d = m.desc;
    GpuDepthStencilDesc ds;
    ds.depthEnable = d.depthEnable;
    ds.depthWrite = d.depthWrite;
    // Comparison codes outside 1 to 7 become 8, here and for the stencil test below.
    ds.depthFunc = d.depthFunc >= 1 && d.depthFunc <= 7 ? d.depthFunc : 8;
    ds.stencilEnable = d.stencilEnable;
    ds.readMask = static_cast<uint8_t>(d.stencilReadMask);
    ds.writeMask = static_cast<uint8_t>(d.stencilWriteMask);
    ds.stencilFunc = d.stencilFunc >= 1 && d.stencilFunc <= 7 ? d.stencilFunc : 8;
    // Stencil operations outside 2 to 8 become 1.
    auto op = [](int32_t code) { return code >= 2 && code <= 8 ? code : 1; };
    ds.failOp = op(d.stencilFail);
    ds.depthFailOp = op(d.stencilDepthFail);
    ds.passOp = op(d.stencilPass);
    m.depthStencil = Obtain(m.objects.depthStencil, ds, &GpuDevice::CreateDepthStencilState,
                            "GR_D3D_Device->CreateDepthStencilState", {&m.depthStencil, 1});
    // The reference value is given at bind time and is not part of the object, so changing it
    // alone finds the same kept object again.
    GR_D3D_Device()->SetDepthStencilState(m.depthStencil, static_cast<uint32_t>(d.stencilRef));
}

void ApplyRasterizer(D3DStateManager& m) {
    const D3DStateDesc& d = m.desc;
    GpuRasterizerDesc r;
    // Fill 1 and 2 both draw as wireframe; the 3 set by ResetDesc is solid.
    r.wireframe = d.fill == 1 || d.fill == 2;
    // Cull 1 becomes 2 and 2 becomes 3; anything else, including the 0 set by ResetDesc, becomes
    // 1.
    r.cull = d.cull == 1 ? 2 : d.cull == 2 ? 3 : 1;
    m.rasterizer = Obtain(m.objects.rasterizer, r, &GpuDevice::CreateRasterizerState,
                          "GR_D3D_Device->CreateRasterizerState", {&m.rasterizer, 1});
    GR_D3D_Device()->SetRasterizerState(m.rasterizer);
}

void ApplySamplers(D3DStateManager& m) {
    const D3DStateDesc& d = m.desc;
    for (int32_t stage = 0; stage < 8; ++stage) {
        const uint32_t bit = D3DSM_SAMPLER0 << stage;
        if ((m.dirty & bit) == 0) continue;
        GpuSamplerDesc s;
        // The mip filter code decides two things: 2 turns on anisotropic filtering, while 1 asks
        // for linear filtering between mip levels.
        s.anisotropic = d.mipFilter[stage] == 2;
        s.linearMag = d.magFilter[stage] == 1;
        s.linearMin = d.minFilter[stage] == 1;
        s.linearMip = d.mipFilter[stage] == 1;
        s.wrapU = d.addressU[stage] == 0;
        s.wrapV = d.addressV[stage] == 0;
        s.lodBias = d.lodBias[stage];
        s.maxAnisotropy = d.maxAniso[stage];
        s.minLod = d.minLod[stage];
        // With legacyLodLimit the stored upper limit is ignored and the sampler gets practically
        // none.
        s.maxLod = m.legacyLodLimit ? FLT_MAX : d.maxLod[stage];
        // Every stage's sampler stays bound while another stage's is made.
        m.sampler[stage] = Obtain(m.objects.sampler, s, &GpuDevice::CreateSamplerState,
                                  "GR_D3D_Device->CreateSamplerState", m.sampler);
        GR_D3D_Device()->SetSampler(stage, m.sampler[stage]);
        // Each stage clears its own bit, since the mask at the end of a full Apply leaves the
        // sampler bits as they are.
        m.dirty &= ~bit;
    }
}

}  // namespace

D3DStateManager& D3DStateManager_Get() {
    static D3DStateManager manager;
    return manager;
}

// The fog colour is unpacked from the low byte up and scaled to 0..1: 0x336699 gives 0.6, 0.4,
// 0.2.
PixelConstants D3DStateManager_PixelConstants(const D3DStateDesc& d) {
    PixelConstants p{};
    p.fogEnable = d.fogEnable ? 1 : 0;
    for (int i = 0; i < 3; ++i) p.fogColour[i] = static_cast<float>((d.fogColour >> (8 * i)) & 0xFF) / 255.0f;
    p.alphaTestEnable = d.alphaTestEnable ? 1 : 0;
    p.alphaRef = static_cast<float>(d.alphaTestRef) / 255.0f;
    return p;
}

// The last value is the reciprocal of the fog distance: start 100 and end 300 give 1 / 200 =
// 0.005. An empty or reversed range gives 1 instead of dividing by zero or turning negative.
VertexMaterial D3DStateManager_VertexMaterial(const D3DStateDesc& d) {
    const float range = d.fogEnd - d.fogStart;
    return {d.lightingEnable ? 1 : 0, d.fogEnable ? 1 : 0, d.fogStart, range > 0.0f ? 1.0f / range : 1.0f};
}

// out must have room for 132 floats. Light i owns slot i in both the directional set (from float
// 4) and the point set (from float 68), but fills only the one for its kind; the other stays at
// the empty pattern. Light 2 thus goes to floats 20 to 27 when its kind is 0, and to 84 to 91
// otherwise. A disabled light leaves both slots empty, with a zero colour.
void D3DStateManager_LightImage(float* out) {
    static const float kEmpty[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    const LightTable& t = GR_Light_Table();
    std::memcpy(out, t.ambient, 4 * sizeof(float));
    for (int i = 0; i < 8; ++i) {
        float* directional = out + 4 + i * 8;
        float* point = out + 4 + 64 + i * 8;
        std::memcpy(directional, kEmpty, sizeof kEmpty);
        std::memcpy(point, kEmpty, sizeof kEmpty);
        if (!t.enabled[i]) continue;
        float* slot = t.kind[i] == 0 ? directional : point;
        std::memcpy(slot, t.vector[i], 3 * sizeof(float));
        slot[3] = t.range[i];
        std::memcpy(slot + 4, t.colour[i], 4 * sizeof(float));
    }
}

// Without a device the dirty bits stay set, so changes made meanwhile are applied once there is
// one. When full is false only the state objects and samplers are brought up to date.
void D3DStateManager::Apply(D3DStateManager& m, bool full) {
    if (m.dirty == 0 || GR_D3D_Device() == nullptr) return;
    if (full) ApplyConstants(m);
    if (m.dirty & D3DSM_BLEND) ApplyBlend(m);
    if (m.dirty & D3DSM_DEPTH_STENCIL) ApplyDepthStencil(m);
    if (m.dirty & D3DSM_RASTERIZER) ApplyRasterizer(m);
    if (m.dirty & 0xFF0) ApplySamplers(m);
    // A partial pass keeps the constant-buffer bits, because those uploads were skipped and a
    // later full pass must still do them. A full pass keeps only the sampler range, whose bits
    // ApplySamplers has already dealt with.
    m.dirty &= full ? 0xFF0u : D3DSM_CONSTANT_BUFFERS;
}

// Gives the objects and the four buffers back while the device still exists; with no device left,
// only the handles are dropped.
void D3DStateManager::Release(D3DStateManager& m) {
    GpuDevice* device = GR_D3D_Device();
    if (device != nullptr) {
        m.objects.ReleaseAll(device);
        for (const ConstantBufferImage* b : {&m.matricesBuffer, &m.lightsBuffer, &m.pixelBuffer, &m.materialBuffer})
            device->Release(b->handle);
    }
    Forget(m);
}

// Makes no device call, so it also suits a device that is already gone. Resetting the buffer
// images empties their written bytes too, which makes Upload refill the new buffers.
void D3DStateManager::Forget(D3DStateManager& m) {
    m.objects.ReleaseAll(nullptr);
    m.blend = m.rasterizer = m.depthStencil = 0;
    for (GpuHandle& h : m.sampler) h = 0;
    for (ConstantBufferImage* b : {&m.matricesBuffer, &m.lightsBuffer, &m.pixelBuffer, &m.materialBuffer}) *b = {};
    m.dirty = 0xFFFFFFFFu;
}

// Resets only the fields named here; fog, stencil, write mask and sampler settings keep their
// values.
void D3DStateManager::ResetDesc(D3DStateManager& m) {
    D3DStateDesc& d = m.desc;
    d.srcColour = d.srcAlpha = 2;
    d.destColour = d.destAlpha = 1;
    d.blendEnable = false;
    d.depthEnable = true;
    d.lightingEnable = true;
    d.cull = 0;
    d.fill = 3;
    m.dirty |= D3DSM_ALL_BUT_CONSTANTS;
}

// There is a single saved copy, so saves do not nest: a second one overwrites the first.
void D3DStateManager::SaveDesc(D3DStateManager& m) {
    m.saved = m.desc;
}

void D3DStateManager::RestoreDesc(D3DStateManager& m) {
    m.desc = m.saved;
    m.dirty |= D3DSM_ALL_BUT_CONSTANTS;
}

// Each case stores the value and names the group it belongs to, which is marked dirty at the end.
// Codes are stored unchecked, since the Apply functions map out-of-range ones to a default. An
// unknown index changes nothing and marks nothing.
void GR_D3D_ApplyRenderState(int32_t index, int32_t value) {
    D3DStateManager& m = D3DStateManager_Get();
    D3DStateDesc& d = m.desc;
    const bool on = value != 0;
    uint32_t group = 0;
    switch (index) {
        case 1:
            d.depthEnable = on;
            // Unless newerRuntime is set, switching the depth test also switches depth writing and
            // so overrides an earlier state 4. With it set, only state 4 changes depth writing.
            if (!m.newerRuntime) d.depthWrite = on;
            group = D3DSM_DEPTH_STENCIL;
            break;
        case 2:
            d.fill = value, group = D3DSM_RASTERIZER;
            break;
        case 4:
            d.depthWrite = on, group = D3DSM_DEPTH_STENCIL;
            break;
        case 5:
            d.alphaTestEnable = on, group = D3DSM_PIXEL_CONSTANTS;
            break;
        case 6:
            d.srcColour = value, group = D3DSM_BLEND;
            break;
        case 7:
            d.destColour = value, group = D3DSM_BLEND;
            break;
        case 8:
            d.cull = value, group = D3DSM_RASTERIZER;
            break;
        case 9:
            d.depthFunc = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 10:
            d.alphaTestRef = value, group = D3DSM_PIXEL_CONSTANTS;
            break;
        case 12:
            d.blendEnable = on, group = D3DSM_BLEND;
            break;
        case 13:
            // The fog switch is in both the pixel constants and the vertex material, so both must
            // be uploaded again.
            d.fogEnable = on, group = D3DSM_PIXEL_CONSTANTS | D3DSM_VERTEX_MATERIAL;
            break;
        case 15:
            d.fogColour = value, group = D3DSM_PIXEL_CONSTANTS;
            break;
        case 17:
            // The distance arrives in an int, which RenderState_BitsFloat turns into the float;
            // fogEnd and the LOD sampler states do the same.
            d.fogStart = RenderState_BitsFloat(value), group = D3DSM_VERTEX_MATERIAL;
            break;
        case 18:
            d.fogEnd = RenderState_BitsFloat(value), group = D3DSM_VERTEX_MATERIAL;
            break;
        case 21:
            d.lightingEnable = on, group = D3DSM_VERTEX_MATERIAL;
            break;
        case 24:
            d.writeMask = value, group = D3DSM_BLEND;
            break;
        case 25:
            d.stencilEnable = on, group = D3DSM_DEPTH_STENCIL;
            break;
        case 26:
            d.stencilFail = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 27:
            d.stencilDepthFail = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 28:
            d.stencilPass = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 29:
            d.stencilFunc = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 30:
            // Not part of the state object, but the group still has to be marked because the bind
            // call is what carries the reference value.
            d.stencilRef = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 31:
            d.stencilReadMask = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 32:
            d.stencilWriteMask = value, group = D3DSM_DEPTH_STENCIL;
            break;
        case 34:
            d.srcAlpha = value, group = D3DSM_BLEND;
            break;
        case 35:
            d.destAlpha = value, group = D3DSM_BLEND;
            break;
        default:
            return;
    }
    m.dirty |= group;
}

void GR_D3D_ApplySamplerState(int32_t stage, int32_t state, int32_t value) {
    // With state limited to 0..8 here, the default case below can only mean 8.
    if (stage < 0 || stage > 7 || state < 0 || state > 8) return;
    D3DStateManager& m = D3DStateManager_Get();
    D3DStateDesc& d = m.desc;
    switch (state) {
        case 0:
            d.magFilter[stage] = value;
            break;
        case 1:
            d.minFilter[stage] = value;
            break;
        case 2:
            d.addressU[stage] = value;
            break;
        case 3:
            d.addressV[stage] = value;
            break;
        case 4:
            d.mipFilter[stage] = value;
            break;
        case 5:
            d.minLod[stage] = RenderState_BitsFloat(value);
            break;
        case 6:
            d.maxLod[stage] = RenderState_BitsFloat(value);
            break;
        case 7:
            d.lodBias[stage] = RenderState_BitsFloat(value);
            break;
        default:
            d.maxAniso[stage] = value;
            break;
    }
    // For a stage without a texture the value is only stored; D3DStateManager_SetStageTexture
    // marks the stage when a texture arrives.
    if (m.stageHasTexture[stage]) m.dirty |= D3DSM_SAMPLER0 << stage;
}

void D3DStateManager_SetStageTexture(int32_t stage, bool bound) {
    if (stage < 0 || stage > 7) return;
    D3DStateManager& m = D3DStateManager_Get();
    // Only the change from no texture to a texture marks the sampler. Swapping one texture for
    // another keeps the sampler that is already bound.
    if (bound && !m.stageHasTexture[stage]) m.dirty |= D3DSM_SAMPLER0 << stage;
    m.stageHasTexture[stage] = bound;
}

void GR_D3D_SetInterpolationOption(bool on) {
    g_interpolation = on;
}

void GR_D3D_ResetStates() {
    // Without a device nothing is reset, the description included.
    if (GR_D3D_Device() == nullptr) return;
    D3DStateManager::ResetDesc(D3DStateManager_Get());
    // ResetDesc has just turned blending off in the description; it is turned on through the
    // render-state cache, which is committed at the end.
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_blendenable, 1);
    GR_Set_Texture_Interpolation(g_interpolation);
    VertexBuilder_Flush();
    RenderStateCache::Commit(RenderState_Cache());
}
