/*
 * Decides when two device state descriptions count as the same, which lets StateObjectSet::Find
 * hand back a kept object instead of reporting a miss. A field left out of a comparison would make
 * a different description match and bind the wrong object.
 */
#include "graphics_api/state_object_cache.h"

#include <bit>
#include <cstdint>

namespace {

// A field added to a description must join its comparison below.
static_assert(sizeof(GpuBlendDesc) == 24);
static_assert(sizeof(GpuDepthStencilDesc) == 28);
static_assert(sizeof(GpuRasterizerDesc) == 8);
static_assert(sizeof(GpuSamplerDesc) == 24);

// Stricter than == for zeros: 0.0f and -0.0f have different bits, so they count as different and
// merely cost a second object.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

bool StateDesc_Equal(const GpuBlendDesc& a, const GpuBlendDesc& b) {
    // The factors count even with enable false, so two disabled descriptions with different
    // srcColour get separate objects.
    return a.enable == b.enable && a.srcColour == b.srcColour && a.destColour == b.destColour &&
           a.srcAlpha == b.srcAlpha && a.destAlpha == b.destAlpha && a.writeMask == b.writeMask;
}

bool StateDesc_Equal(const GpuDepthStencilDesc& a, const GpuDepthStencilDesc& b) {
    return a.depthEnable == b.depthEnable && a.depthWrite == b.depthWrite && a.depthFunc == b.depthFunc &&
           a.stencilEnable == b.stencilEnable && a.readMask == b.readMask && a.writeMask == b.writeMask &&
           a.stencilFunc == b.stencilFunc && a.failOp == b.failOp && a.depthFailOp == b.depthFailOp &&
           a.passOp == b.passOp;
}

bool StateDesc_Equal(const GpuRasterizerDesc& a, const GpuRasterizerDesc& b) {
    return a.wireframe == b.wireframe && a.cull == b.cull;
}

bool StateDesc_Equal(const GpuSamplerDesc& a, const GpuSamplerDesc& b) {
    // Likewise, maxAnisotropy is compared even when anisotropic is off.
    return a.linearMag == b.linearMag && a.linearMin == b.linearMin && a.linearMip == b.linearMip &&
           a.anisotropic == b.anisotropic && a.wrapU == b.wrapU && a.wrapV == b.wrapV &&
           SameBits(a.minLod, b.minLod) && SameBits(a.maxLod, b.maxLod) && SameBits(a.lodBias, b.lodBias) &&
           a.maxAnisotropy == b.maxAnisotropy;
}
