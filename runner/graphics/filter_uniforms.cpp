/*
 * Feeds a filter's shader just before its pass. FilterUniforms_Set writes the engine's values
 * first, then SetParameters walks the host's definition and turns the script member named after
 * each parameter into a uniform or a bound texture. The kind of value the member holds at that
 * moment is looked at before the declared type, so an array takes the array path even for a
 * parameter declared as a single value. The host's handle lists share their index with the
 * definition's parameters.
 */
#include "graphics/filter_uniforms.h"

#include <vector>

#include "code/array.h"
#include "code/member_read.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "graphics/effect_instance.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_table.h"

namespace {

// Sizes below 1 give 0, which avoids a division by zero; a size of 256 gives 0.00390625.
double Reciprocal(double size) {
    return size < 1 ? 0.0 : 1.0 / size;
}

// An array member: floats for float parameters, 32-bit integers for int and bool ones.
void SetArray(const EffectParameter& p, int32_t handle, const RValue& member) {
    RefDynamicArrayOfRValue* array = member.arr;
    const int32_t n = array != nullptr ? Array_GetLength(array) : 0;
    // A null or empty array leaves the uniform as it was. Samplers take a single sprite, not an
    // array.
    if (n <= 0 || p.type == EFFECT_PARAM_SAMPLER) return;
    if (p.type == EFFECT_PARAM_FLOAT) {
        std::vector<float> values(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            values[i] = static_cast<float>(Value_GetReal(Array_GetElementPtr(array, i)));
        Shader_SetUniformArray(handle, n, values.data());
    } else if (p.type == EFFECT_PARAM_INT || p.type == EFFECT_PARAM_BOOL) {
        std::vector<int32_t> values(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) values[i] = Value_GetInt32(Array_GetElementPtr(array, i));
        Shader_SetUniformArray(handle, n, values.data());
    }
}

// A sampler parameter: frame 0 of the sprite its member names, bound to the parameter's
// stage with the parameter's wrapping and filtering, and the sprite's size uniforms.
void SetSampler(const EffectParameter& p, int32_t stage, int32_t dimensions, int32_t texel, int32_t sprite) {
    const CSprite* s = Sprite_Get(sprite);
    // A sprite that is missing, has no page entries or is of the vector or skeleton kind is passed
    // over, and the stage and size uniforms keep what they had.
    if (s == nullptr || s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_SKELETON ||
        s->pageEntries.empty())
        return;
    PageEntryFields entry;
    if (!PageEntry_Read(s->pageEntries[0], &entry)) return;
    // Pending vertices go out before the stage's texture changes, since they were queued for the
    // old one.
    VertexBuilder_Flush();
    GR_D3D_SetTexture(stage, Texture_GetDeviceTexture(entry.texture));
    Shader_SetUniformF(dimensions, 2, s->width, s->height, 0, 0);
    Shader_SetUniformF(texel, 2, Reciprocal(s->width), Reciprocal(s->height), 0, 0);
    RenderStateCache& c = RenderState_Cache();
    const int32_t address = p.repeat ? 0 : 1;
    const int32_t filter = p.filter ? 1 : 0;
    RenderStateCache::SetSamplerState(c, stage, SS_addressu, address);
    RenderStateCache::SetSamplerState(c, stage, SS_addressv, address);
    RenderStateCache::SetSamplerState(c, stage, SS_magfilter, filter);
    RenderStateCache::SetSamplerState(c, stage, SS_minfilter, filter);
}

void SetParameters(FilterHost* host) {
    if (host->definition == nullptr) return;
    const auto& params = host->definition->parameters;
    // The handles are looked up by parameter index below, so a list of another length cannot be
    // matched to this definition. The engine uniforms are already written by then.
    if (host->paramHandles.size() != params.size()) return;
    for (size_t i = 0; i < params.size(); ++i) {
        const EffectParameter& p = params[i];
        const int32_t handle = host->paramHandles[i];
        LocalValue member;
        // A member the host lacks skips only this parameter; the rest are still set.
        if (!Object_ReadMember(host, p.name.c_str(), &member.value)) continue;
        if (Value_Kind(&member.value) == VALUE_ARRAY) {
            SetArray(p, handle, member.value);
            continue;
        }
        switch (p.type) {
            case EFFECT_PARAM_FLOAT:
                Shader_SetUniformF(handle, 1, Value_GetReal(&member.value), 0, 0, 0);
                break;
            case EFFECT_PARAM_INT:
            case EFFECT_PARAM_BOOL:
                Shader_SetUniformI(handle, 1, Value_GetInt32(&member.value), 0, 0, 0);
                break;
            case EFFECT_PARAM_SAMPLER:
                // For a sampler the handle is used as the texture stage, so a negative one means
                // there is nothing to bind to.
                if (handle >= 0)
                    SetSampler(p, handle, host->dimensionHandles[i], host->texelHandles[i],
                               Value_GetInt32(&member.value));
                break;
            default:
                break;
        }
    }
}

}  // namespace

void FilterUniforms_Set(FilterHost* host, int32_t w, int32_t h, float camX, float camY, bool premultiplied) {
    // The host's elapsed time is in microseconds: 2500000 becomes 2.5 seconds.
    const double seconds = static_cast<double>(host->elapsed) / 1000000.0;
    Shader_SetUniformF(host->uTime, 1, seconds, 0, 0, 0);
    Shader_SetUniformF(host->uPTime, 1, seconds, 0, 0, 0);
    Shader_SetUniformF(host->uSurfaceDimensions, 2, w, h, 0, 0);
    Shader_SetUniformF(host->uSurfaceTexelSize, 2, Reciprocal(w), Reciprocal(h), 0, 0);
    Shader_SetUniformF(host->uCamOffset, 2, camX, camY, 0, 0);
    Shader_SetUniformF(host->uPreMultiplyAlpha, 1, premultiplied ? 1.0 : 0.0, 0, 0, 0);
    SetParameters(host);
}
