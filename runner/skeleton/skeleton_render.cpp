// A posed skeleton into the vertex batch: one triangle list per region or mesh attachment
// on its atlas page's texture, coloured by skeleton, slot, attachment and tint, with the
// slot's blend mode when the switch is on and the dark colour uploaded to a user shader
// that asks for it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/white_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "skeleton/sk_bounds.h"
#include "skeleton/sk_skeleton.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/texture_table.h"

namespace {

constexpr int32_t kSrcBlend = 6, kDestBlend = 7, kSrcBlendAlpha = 34, kDestBlendAlpha = 35;
// Two triangles over the four corners of a region, sharing the diagonal from corner 0 to corner 2.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

bool g_blendModes = false;

// The tint-black state: the user shader last seen, its uniform, the last upload.
struct TintBlack {
    const CShader* shader = nullptr;
    // -1 while the shader has no such uniform or no user shader is set; nothing is uploaded then.
    int32_t handle = -1;
    // Makes the next upload go through even if the values equal the last ones, because a newly
    // seen shader has not received them.
    bool force = false;
    float last[4] = {};
    int32_t uploads = 0;
};
TintBlack g_tint;

// World vertices of the attachment being drawn, reused across slots and skeletons.
std::vector<float> g_scratch;

// The buffer grows to a power of two of at least 8 floats and does not shrink: a request for 20 on
// an empty buffer gives 32. The pointer holds only until the next call, which may reallocate, and
// whose user overwrites the contents.
float* Scratch(size_t floats) {
    if (g_scratch.size() < floats) g_scratch.resize(std::max<size_t>(std::bit_ceil(floats), 8));
    return g_scratch.data();
}

uint32_t Byte(float v) {
    // Written as a negated range test so that NaN also gives 0; converting NaN or an out-of-range
    // float to int32_t would be undefined.
    if (!(v > -2.0e9f && v < 2.0e9f)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

// Source and destination factors of a slot blend mode.
void BlendFactors(int32_t mode, int32_t* src, int32_t* dest) {
    switch (mode) {
        case SK_BLEND_ADDITIVE:
            *src = 5, *dest = 2;
            break;
        case SK_BLEND_MULTIPLY:
            *src = 9, *dest = 6;
            break;
        case SK_BLEND_SCREEN:
            *src = 2, *dest = 4;
            break;
        // Any mode not named above gets this pair too.
        default:
            *src = 5, *dest = 6;
            break;
    }
}

// Page texture coordinates of an atlas page: where the page lies on its texture.
struct UvMap {
    float u0 = 0, v0 = 0, su = 1, sv = 1;
};

// Finds the texture behind the attachment's atlas page and fills map with the page's place on it.
// Null means the attachment cannot be drawn, and map is then left as it was. The region's page
// index must be valid for its atlas, since it is not checked here.
const DeviceTexture* PageTexture(const SkAttachment& a, UvMap* map) {
    if (a.atlas == nullptr || a.region == nullptr) return nullptr;
    const SkAtlasPage& page = a.atlas->pages[static_cast<size_t>(a.region->page)];
    const auto* hook = static_cast<const SkeletonPageHook*>(page.rendererObject);
    const int32_t id = SkeletonPage_TextureId(page);
    if (id < 0) return nullptr;
    const TextureEntry* t = Texture_Get(id, false, false, false, true);
    if (t == nullptr || t->deviceTexture == nullptr) return nullptr;
    // A page packed into a larger texture covers only its source rectangle. With 1024 texels
    // across, sourceX 256 and sourceWidth 512 give u0 0.25 and su 0.5, so a page coordinate of 0.5
    // lands at 0.5 on the texture.
    if (hook != nullptr && hook->entry != nullptr) {
        const TexturePageEntry& e = *hook->entry;
        *map = UvMap{e.sourceX * t->texelWidth, e.sourceY * t->texelHeight, e.sourceWidth * t->texelWidth,
                     e.sourceHeight * t->texelHeight};
    } else {
        *map = UvMap{0, 0, t->width * t->texelWidth, t->height * t->texelHeight};
    }
    return t->deviceTexture;
}

void UploadTintBlack(const SkSlot& slot, const float* tint, float alpha) {
    // A slot without a dark colour sends black, which also replaces the value left by an earlier
    // slot.
    const SkColor dark = slot.hasDark ? slot.dark : SkColor{0, 0, 0, 1};
    const float values[4] = {dark.r * tint[0], dark.g * tint[1], dark.b * tint[2], alpha};
    if (!g_tint.force && std::memcmp(values, g_tint.last, sizeof values) == 0) return;
    // Vertices already batched belong to the previous dark colour, so they must be drawn before
    // the uniform changes. The comparison above spares this flush while neighbouring slots share
    // the same values.
    VertexBuilder_Flush();
    std::memcpy(g_tint.last, values, sizeof values);
    Shader_SetUniformArray(g_tint.handle, 4, values);
    ++g_tint.uploads;
    g_tint.force = false;
}

// One vertex per index (indices null: per vertex in order).
void Emit(const DeviceTexture* texture, const UvMap& map, const float* positions, const float* uvs,
          const uint16_t* indices, size_t count, uint32_t colour) {
    // The builder takes a signed 32-bit count, so a larger one is dropped along with an empty one.
    if (count == 0 || count > 0x7FFFFFFF) return;
    auto* v = static_cast<VertexTextured*>(VertexBuilder_Alloc(
        PRIMITIVE_TRIANGLE_LIST, texture, VERTEX_FORMAT_TEXTURED, static_cast<int32_t>(count)));
    if (v == nullptr) return;
    const float depth = Draw_State().depth;
    for (size_t i = 0; i < count; ++i) {
        // Indexed input is expanded to plain vertices here, because the batch is a triangle list
        // without indices.
        const size_t k = indices != nullptr ? indices[i] : i;
        v[i] = VertexTextured{map.u0 + uvs[2 * k] * map.su,
                              map.v0 + uvs[2 * k + 1] * map.sv,
                              colour,
                              positions[2 * k],
                              positions[2 * k + 1],
                              depth};
    }
}

}  // namespace

void Skeleton_SetBlendModes(bool on) {
    g_blendModes = on;
}

bool Skeleton_GetBlendModes() {
    return g_blendModes;
}

int32_t Skeleton_TintBlackUploads() {
    return g_tint.uploads;
}

// Walks the slots in draw order, so later slots land over earlier ones. For each it sets the blend
// factors, uploads the dark colour, then either opens a clip or draws the attachment. The blend
// states found on entry are put back at the end.
void CSkeletonSprite::RenderSkeleton(const SkSkeleton& skeleton, uint32_t colour, float alpha) const {
    RenderStateCache& cache = RenderState_Cache();
    int32_t saved[4] = {};
    const int32_t states[4] = {kSrcBlend, kDestBlend, kSrcBlendAlpha, kDestBlendAlpha};
    if (g_blendModes)
        for (int i = 0; i < 4; ++i) saved[i] = RenderStateCache::GetRenderState(cache, states[i]);
    // The colour holds red in its low byte, then green, then blue; each is scaled to 0..1.
    const float tint[3] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                           ((colour >> 16) & 0xFF) / 255.0f};
    const CShader* shader = Shader_Requested();
    // The uniform is looked up only when the requested shader changes, and the result is kept
    // across skeletons.
    if (shader != g_tint.shader) {
        g_tint.shader = shader;
        g_tint.handle = shader != nullptr ? Shader_GetUniform(shader, "kw_SpineTintBlackColour") : -1;
        g_tint.force = true;
    }
    for (const SkSlot* slot : skeleton.drawOrder) {
        const SkAttachment* a = slot->attachment;
        if (a == nullptr) continue;
        if (g_blendModes) {
            int32_t src = 0, dest = 0;
            BlendFactors(slot->data->blendMode, &src, &dest);
            RenderStateCache::SetRenderState(cache, kSrcBlend, src);
            RenderStateCache::SetRenderState(cache, kSrcBlendAlpha, src);
            RenderStateCache::SetRenderState(cache, kDestBlend, dest);
            RenderStateCache::SetRenderState(cache, kDestBlendAlpha, dest);
        }
        const bool coloured = a->type == SK_ATTACHMENT_REGION || a->type == SK_ATTACHMENT_MESH;
        const SkColor ac = coloured ? a->color : SkColor{};
        const SkColor& sc = slot->color;
        const SkColor& kc = skeleton.color;
        // Skeleton, slot, attachment and tint multiply per channel, then pack with red lowest and
        // alpha highest. A slot red of 0.5 with the others at 1 gives 127.5, which is cut to 127.
        const uint32_t packed =
            Byte(kc.r * sc.r * ac.r * tint[0] * 255) | Byte(kc.g * sc.g * ac.g * tint[1] * 255) << 8 |
            Byte(kc.b * sc.b * ac.b * tint[2] * 255) << 16 | Byte(kc.a * sc.a * ac.a * alpha * 255) << 24;
        if (g_tint.handle != -1) UploadTintBlack(*slot, tint, alpha);
        if (a->type == SK_ATTACHMENT_CLIPPING) {
            if (clipper == nullptr) clipper = std::make_unique<SkClipper>();
            clipper->ClipStart(skeleton, *slot, *a);
            // A clipping attachment draws nothing itself. Skipping the ClipEnd below keeps its
            // clip open for the slots that follow.
            continue;
        }
        if (coloured) DrawAttachment(skeleton, *slot, *a, packed);
        if (clipper != nullptr) clipper->ClipEnd(*slot);
    }
    // Closes a clip still open after the last slot; the clipper is kept for later calls, so the
    // clip would otherwise carry over into the next skeleton.
    if (clipper != nullptr) clipper->ClipEnd();
    if (g_blendModes)
        for (int i = 0; i < 4; ++i) RenderStateCache::SetRenderState(cache, states[i], saved[i]);
}

void CSkeletonSprite::DrawAttachment(const SkSkeleton& skeleton, const SkSlot& slot, const SkAttachment& a,
                                     uint32_t colour) const {
    UvMap map;
    const DeviceTexture* texture = PageTexture(a, &map);
    // Checked before any vertex work, so an attachment without a texture costs no transform.
    if (texture == nullptr) return;
    const float* positions;
    const float* uvs;
    const uint16_t* indices;
    size_t count;
    if (a.type == SK_ATTACHMENT_REGION) {
        // Four corners of x and y make 8 floats, which the six quad indices turn into two
        // triangles.
        float* p = Scratch(8);
        SkRegion_ComputeWorldVertices(a, skeleton.bones[static_cast<size_t>(slot.data->bone)], p);
        positions = p, uvs = a.uvs, indices = kQuadIndices, count = 6;
    } else {
        // The length is used directly as a count of floats, two per vertex, not as a count of
        // vertices.
        float* p = Scratch(static_cast<size_t>(a.worldVerticesLength));
        SkVertices_ComputeWorldVertices(a, skeleton, slot, p);
        positions = p, uvs = a.meshUVs.data(), indices = a.triangles.data(), count = a.triangles.size();
    }
    if (clipper != nullptr && clipper->IsClipping()) {
        clipper->ClipTriangles(positions, uvs, indices, count);
        // The clipper's output is drawn in order without indices, and its size is halved because
        // each vertex takes two floats. The texture map still applies, as the clipped coordinates
        // remain relative to the page.
        Emit(texture, map, clipper->clippedPositions.data(), clipper->clippedUVs.data(), nullptr,
             clipper->clippedPositions.size() / 2, colour);
        return;
    }
    Emit(texture, map, positions, uvs, indices, count, colour);
}

// Outlines the bounding box first, then each box polygon, in the current draw colour.
void CSkeletonSprite::DrawBounds(const SkBounds& bounds) {
    const bool shaded = Shader_Requested() != nullptr;
    const auto line = [shaded](float x1, float y1, float x2, float y2) {
        if (!shaded) {
            GR_Draw_Line(x1, y1, x2, y2);
            return;
        }
        // Under a user shader the line goes into the batch as textured vertices on the white
        // texture, which gives the shader the same vertex format as the skeleton itself.
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_LINE_LIST, GR_WhiteTexture(), VERTEX_FORMAT_TEXTURED, 2));
        if (v == nullptr) return;
        const uint32_t c = Draw_PackedColour();
        const float z = Draw_State().depth;
        v[0] = VertexTextured{0, 0, c, x1, y1, z};
        v[1] = VertexTextured{0, 0, c, x2, y2, z};
    };
    line(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
    line(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
    line(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
    line(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
    for (const auto& p : bounds.polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            // The last point joins back to the first: with four points, i = 3 gives j = 0. An
            // empty polygon never enters the loop, so the modulo by zero is not reached.
            const size_t j = (i + 1) % n;
            line(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
        }
    }
}
