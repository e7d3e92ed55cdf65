#include "particle/particle_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "image/builtin_images.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "room/layer.h"
#include "sprite/embedded_images.h"
#include "sprite/sprite.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kBuiltinCount = PARTICLE_SHAPE_COUNT + 1;
constexpr int32_t kShapeSize = 64;

const char* const kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

int32_t g_builtin[kBuiltinCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t g_extraTexture = -1;  // the runner's image 16, kept for other users
TexturePageEntry* g_shapeTable[PARTICLE_SHAPE_COUNT] = {};

enum class Outcome { Drawn, Skipped, Stop };

// How p is drawn: a sprite, a data-file shape image or a built-in shape texture.
struct Look {
    const CSprite* sprite = nullptr;
    TexturePageEntry* image = nullptr;
    const DeviceTexture* builtin = nullptr;
};

// Room in the vertex batch for the quads of consecutive built-in shape particles, taken a
// run at a time: one reservation for many quads instead of one per particle. Whatever is not
// filled is given back before anything else draws or changes the render state.
class QuadRun {
public:
    // Six vertices for one quad of texture; null when the batch refuses. most: how many
    // particles at most remain to be drawn, this one included.
    VertexTextured* Next(const DeviceTexture* texture, int32_t most) {
        if (left_ == 0 || texture != texture_) {
            Release();
            int32_t groups = 0;
            const int32_t wanted = most < kMostQuads ? (most > 1 ? most : 1) : kMostQuads;
            at_ = static_cast<VertexTextured*>(VertexBuilder_AllocGroups(
                PRIMITIVE_TRIANGLE_LIST, texture, VERTEX_FORMAT_TEXTURED, 6, wanted, &groups));
            if (at_ == nullptr) return nullptr;
            texture_ = texture;
            left_ = groups;
        }
        VertexTextured* quad = at_;
        at_ += 6;
        --left_;
        return quad;
    }
    // The quads reserved and not yet filled, whether there are some for texture, and where
    // the next one goes; Take(n) marks n of them filled.
    int32_t Left() const { return left_; }
    bool Holds(const DeviceTexture* texture) const { return left_ > 0 && texture == texture_; }
    VertexTextured* At() const { return at_; }
    void Take(int32_t n) {
        at_ += static_cast<ptrdiff_t>(n) * 6;
        left_ -= n;
    }
    // Gives back the quads reserved and not filled.
    void Release() {
        if (left_ > 0) VertexBuilder_Unreserve(left_ * 6);
        left_ = 0;
        texture_ = nullptr;
    }

private:
    static constexpr int32_t kMostQuads = 16384 / 6;  // the most a caller may reserve at once
    VertexTextured* at_ = nullptr;
    const DeviceTexture* texture_ = nullptr;
    int32_t left_ = 0;
};

// The drawing state of one emitter call, with the type and look of the last type drawn
// (particles of one type usually follow each other, so the lookups are made once per run of
// a type).
struct EmitterDraw {
    const CParticleSystem* system;
    uint32_t blend;
    float alpha;
    float depth = Draw_State().depth;  // nothing that draws particles changes it
    bool additive = false;
    int32_t lastType = -1;
    const CParticleType* lastTypeRecord = nullptr;
    Outcome lastOutcome = Outcome::Skipped;
    Look lastLook;
    QuadRun quads;
};

const DeviceTexture* BuiltinDeviceTexture(int32_t shape) {
    const int32_t id = g_builtin[shape];
    if (id < 0 || !Texture_EnsureLoaded(id, false, false, false, true)) return nullptr;
    const TextureEntry* t = Texture_GetRecord(id);
    return t != nullptr ? t->deviceTexture : nullptr;
}

Outcome ChooseLook(const CParticleType& t, Look* look) {
    if (Sprite_Exists(t.sprite)) {
        look->sprite = Sprite_Get(t.sprite);
        return look->sprite->frameCount > 0 ? Outcome::Drawn : Outcome::Stop;
    }
    if (t.shape < 0 || t.shape >= PARTICLE_SHAPE_COUNT) return Outcome::Stop;
    look->image = g_shapeTable[t.shape];
    if (look->image == nullptr) look->builtin = BuiltinDeviceTexture(t.shape);
    return look->image != nullptr || look->builtin != nullptr ? Outcome::Drawn : Outcome::Skipped;
}

// Each channel of colour times the blend's over 255, truncated. Integer division gives the
// same result as the float quotient here (a product over 255 is never within a float's
// rounding of the next whole number), and white leaves the colour as it is.
uint32_t Tint(int32_t colour, uint32_t blend) {
    const auto c = static_cast<uint32_t>(colour) & 0xFFFFFF;
    if ((blend & 0xFFFFFF) == 0xFFFFFF) return c;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (((c >> shift) & 0xFF) * ((blend >> shift) & 0xFF) / 255) << shift;
    return out;
}

// One quad of a built-in shape into v, centred on the whole pixel of (x, y): two triangles,
// top-left, top-right, bottom-right and bottom-right, bottom-left, top-left.
[[gnu::always_inline]] inline void WriteShapeQuad(VertexTextured* v, float x, float y, float sx, float sy,
                                                  float angle, uint32_t colour, float alpha, float z) {
    const float cx = std::trunc(x), cy = std::trunc(y);
    const float hw = 32 * sx, hh = 32 * sy;
    // The corners' offsets from the centre: (-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh), turned
    // by the angle when there is one.
    float ax = -hw, ay = -hh, bx = hw, by = -hh;  // top-left and top-right
    if (std::fabs(angle) >= 0.0001f) {
        const float r = angle * kDegToRad, c = std::cos(r), s = std::sin(r);
        ax = -c * hw - s * hh, ay = s * hw - c * hh;
        bx = c * hw - s * hh, by = -s * hw - c * hh;
    }
    // The alpha in 0..255, truncated (a NaN reads as 0): two selects the compiler makes
    // branch-free.
    float a = alpha * 255.0f;
    a = a > 0 ? a : 0;
    a = a < 255 ? a : 255;
    const uint32_t packed = static_cast<uint32_t>(a) << 24 | (colour & 0xFFFFFF);
    // The bottom corners mirror the top ones through the centre.
    const VertexTextured tl{0, 0, packed, cx + ax, cy + ay, z}, tr{1, 0, packed, cx + bx, cy + by, z};
    const VertexTextured br{1, 1, packed, cx - ax, cy - ay, z}, bl{0, 1, packed, cx - bx, cy - by, z};
    v[0] = tl, v[1] = tr, v[2] = br, v[3] = br, v[4] = bl, v[5] = tl;
}

// A wiggle's offset, without the call when the type has none (the same 0 either way).
float WiggleOf(float amount, const CParticle& p, int32_t k, int32_t period) {
    return amount == 0 ? 0.0f : Particle_Wiggle(amount, p.age, p.seed, k, period);
}

// What drawing a particle takes from its type and from the draw call, copied out of both so
// that a run of built-in quads keeps them in registers: the vertex stores could otherwise
// alias the records and make every particle read them again.
struct QuadStyle {
    float xDraw, yDraw, alpha, depth;
    uint32_t blend;
    bool angRelative;
    float angWiggle, sizeWiggle, xScale, yScale;
};

QuadStyle StyleOf(const EmitterDraw& d, const CParticleType& t) {
    return {d.system->xDraw, d.system->yDraw, d.alpha,      d.depth,  d.blend,
            t.angRelative,   t.angWiggle,     t.sizeWiggle, t.xScale, t.yScale};
}

// Where and how p is drawn: its place, scale, angle (in degrees), tint and opacity.
struct ParticlePose {
    float x, y, sx, sy, angle;
    uint32_t colour;
    float alpha;
};

// The pose of p drawn in style q. kWiggles false: the type has neither wiggle, so both
// offsets are 0 without a test for each particle.
template <bool kWiggles = true>
[[gnu::always_inline]] inline ParticlePose PoseOf(const CParticle& p, const QuadStyle& q) {
    const float angleWiggle = kWiggles ? WiggleOf(q.angWiggle, p, 2, 16) : 0.0f;
    const float sizeWiggle = kWiggles ? WiggleOf(q.sizeWiggle, p, 1, 16) : 0.0f;
    const float size = p.size + sizeWiggle;
    return {q.xDraw + p.x,
            q.yDraw + p.y,
            size * q.xScale,
            size * q.yScale,
            p.angle + (q.angRelative ? p.direction : 0.0f) + angleWiggle,
            Tint(p.colour, q.blend),
            q.alpha * p.alpha};
}

// The quad of p, a particle drawn as a built-in shape, into v.
template <bool kWiggles = true>
[[gnu::always_inline]] inline void WriteParticleQuad(VertexTextured* v, const CParticle& p,
                                                     const QuadStyle& q) {
    const ParticlePose o = PoseOf<kWiggles>(p, q);
    WriteShapeQuad(v, o.x, o.y, o.sx, o.sy, o.angle, o.colour, o.alpha, q.depth);
}

// Writes the quads of the particles at first, first + step, ... (at most n of them) into v
// while they are alive and of type; returns how many it wrote.
template <bool kWiggles>
int32_t FillQuads(VertexTextured* v, const CParticle* particles, int64_t first, int32_t step, int32_t n,
                  int32_t type, const QuadStyle& style) {
    int64_t i = first;
    int32_t k = 0;
    for (; k < n; ++k, i += step) {
        const CParticle& p = particles[i];
        if (p.life <= 0 || p.type != type) break;
        WriteParticleQuad<kWiggles>(v, p, style);
        v += 6;
    }
    return k;
}

// Fills the quads already reserved with the particles at first, first + step, ... (at most
// most of them, all within the list) while they are alive and of the type drawn last, a
// built-in shape whose blending is already set and whose texture the reservation is for;
// returns how many it drew. The particle before them took the reservation, so the batch
// needs no check per particle.
int32_t DrawQuadRun(EmitterDraw& d, const CParticle* particles, int64_t first, int32_t step, int32_t most) {
    const int32_t n = std::min(most, d.quads.Left());
    const QuadStyle style = StyleOf(d, *d.lastTypeRecord);
    const bool wiggles = style.angWiggle != 0 || style.sizeWiggle != 0;
    const int32_t k = wiggles ? FillQuads<true>(d.quads.At(), particles, first, step, n, d.lastType, style)
                              : FillQuads<false>(d.quads.At(), particles, first, step, n, d.lastType, style);
    d.quads.Take(k);
    return k;
}

// Makes type the one drawn next, its record and look looked up once for its run; false,
// with nothing changed, when there is no such type.
[[gnu::noinline]] bool ChangeType(EmitterDraw& d, int32_t type) {
    const CParticleType* record = ParticleType_Get(type);
    if (record == nullptr) return false;
    d.lastType = type;
    d.lastTypeRecord = record;
    d.lastLook = Look{};
    d.lastOutcome = ChooseLook(*record, &d.lastLook);
    return true;
}

// Draws p; most: how many particles at most remain in the walk, p included. Kept in the
// walk's loop: the call and its register saves were 14 of the 200 instructions of a quad.
[[gnu::always_inline]] inline Outcome DrawOne(EmitterDraw& d, const CParticle& p, int32_t most) {
    if (p.life <= 0) return Outcome::Stop;
    if (p.type != d.lastType && !ChangeType(d, p.type)) return Outcome::Skipped;
    if (d.lastOutcome != Outcome::Drawn) return d.lastOutcome;
    const CParticleType* t = d.lastTypeRecord;
    const Look& look = d.lastLook;

    if (t->additive != d.additive) {
        d.quads.Release();
        d.additive = t->additive;
        GR_D3D_SetBlendMode(d.additive ? 1 : 0);
    }
    if (look.builtin != nullptr) {
        if (VertexTextured* v = d.quads.Next(look.builtin, most)) WriteParticleQuad(v, p, StyleOf(d, *t));
        return Outcome::Drawn;
    }
    d.quads.Release();
    const ParticlePose o = PoseOf(p, StyleOf(d, *t));
    if (look.sprite != nullptr) {
        const int32_t frame = Particle_SpriteFrame(p, *t, look.sprite->frameCount);
        look.sprite->Draw(static_cast<float>(frame), o.x, o.y, o.sx, o.sy, o.angle, o.colour, o.alpha);
    } else {
        TPE_Draw(look.image, 32, 32, o.x, o.y, o.sx, o.sy, o.angle * kDegToRad, o.colour, o.alpha);
    }
    return Outcome::Drawn;
}

// World matrix of an element: scale, then rotation, then translation.
void ElementMatrix(const CLayerElement& e, float* out) {
    float scale[16], rotation[16];
    Matrix_Identity(scale);
    scale[0] = e.xscale;
    scale[5] = e.yscale;
    Matrix_BuildRotationZ(rotation, e.angle);
    Matrix_Multiply(out, scale, rotation);
    out[12] = e.x;
    out[13] = e.y;
}

}  // namespace

int32_t Particle_SpriteFrame(const CParticle& p, const CParticleType& t, int32_t frames) {
    if (!t.animate) return p.frameStart;
    if (t.stretch && p.life > 0) return static_cast<int32_t>(int64_t{frames} * p.age / p.life) + p.frameStart;
    return p.frameStart + p.age;
}

const char* ParticleShape_Name(int32_t shape) {
    return shape >= 0 && shape < PARTICLE_SHAPE_COUNT ? kShapeNames[shape] : nullptr;
}

void ParticleEmitter_Draw(int32_t system, int32_t emitter, int32_t first, int32_t end, int32_t step,
                          uint32_t blend, float alpha) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    const CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (s == nullptr || e == nullptr || step == 0) return;
    EmitterDraw d{s, blend, alpha};
    // The particles the walk can reach, up to end and within the list, counted down as it goes.
    const int64_t span =
        step > 0 ? std::min<int64_t>(end, e->count) - first : first - std::max<int64_t>(end, -1);
    const int64_t step64 = step > 0 ? step : -static_cast<int64_t>(step);
    int64_t most = span > 0 ? (span + step64 - 1) / step64 : 0;
    for (int32_t i = first; step > 0 ? i < end : i > end; i += step, --most) {
        if (i < 0 || i >= e->count) break;
        const auto left = static_cast<int32_t>(std::min<int64_t>(most, INT32_MAX));
        if (DrawOne(d, e->particles[static_cast<size_t>(i)], left) == Outcome::Stop) break;
        // The particles after a built-in quad fill what is left of its reservation in one run;
        // the walk goes on from the first one the run did not draw.
        if (left <= 1 || d.lastOutcome != Outcome::Drawn || !d.quads.Holds(d.lastLook.builtin)) continue;
        const int64_t inList = step > 0 ? (e->count - 1 - i) / step : i / -static_cast<int64_t>(step);
        const auto runMost = static_cast<int32_t>(std::min<int64_t>(left - 1, inList));
        const int32_t drawn = DrawQuadRun(d, e->particles.data(), int64_t{i} + step, step, runMost);
        i += drawn * step;
        most -= drawn;
    }
    d.quads.Release();
    GR_D3D_SetBlendMode(0);
}

void ParticleSystem_Draw(int32_t system, uint32_t blend, float alpha) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    for (int32_t i = 0; i < s->EmitterCount(); ++i) {
        const int32_t n = ParticleEmitter_Get(system, i)->count;
        if (s->oldToNew)
            ParticleEmitter_Draw(system, i, 0, n, 1, blend, alpha);
        else
            ParticleEmitter_Draw(system, i, n - 1, -1, -1, blend, alpha);
    }
}

void ParticleSystem_DrawElement(const CLayerElement* element) {
    if (element == nullptr || element->kind != LAYER_ELEMENT_PARTICLE_SYSTEM) return;
    const CParticleSystem* s = ParticleSystem_Get(element->particleSystem);
    if (s == nullptr || !s->autoDraw) return;
    const bool placed = element->x != 0 || element->y != 0 || element->xscale != 1 || element->yscale != 1 ||
                        element->angle != 0;
    float saved[16], world[16];
    if (placed) {
        GR_D3D_GetMatrix(MATRIX_WORLD, saved);
        ElementMatrix(*element, world);
        GR_D3D_SetMatrix(MATRIX_WORLD, world);
    }
    ParticleSystem_Draw(element->particleSystem, element->blend & 0xFFFFFF, element->alpha);
    if (placed) GR_D3D_SetMatrix(MATRIX_WORLD, saved);
}

void ParticleTextures_Create() {
    ParticleTextures_Free();
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i) {
        DeviceTexture* texture = EmbeddedImage_CreateDecoder(i + 1);
        if (texture != nullptr) g_builtin[i] = Texture_CreateFromDevice(texture, kShapeSize, kShapeSize);
    }
    const std::vector<uint8_t> white(size_t{kShapeSize} * kShapeSize * 4, 0xFF);
    g_builtin[PARTICLE_SHAPE_COUNT] =
        Texture_CreateFromPixels(kShapeSize, kShapeSize, white.data(), white.size());
    if (DeviceTexture* texture = EmbeddedImage_CreateDecoder(16))
        g_extraTexture = Texture_CreateFromDevice(texture, kShapeSize, kShapeSize);
}

void ParticleTextures_Free() {
    for (int32_t& id : g_builtin) {
        if (id >= 0) Texture_Free(id);
        id = -1;
    }
    if (g_extraTexture >= 0) Texture_Free(g_extraTexture);
    g_extraTexture = -1;
}

int32_t ParticleTexture_Builtin(int32_t i) {
    return i >= 0 && i < kBuiltinCount ? g_builtin[i] : -1;
}

void ParticleShapes_Init() {
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i) {
        const EmbeddedImage* image = EmbeddedImages_Find(kShapeNames[i], true);
        g_shapeTable[i] = image != nullptr ? image->entry : nullptr;
    }
}

TexturePageEntry* ParticleShape_DataImage(int32_t shape) {
    return shape >= 0 && shape < PARTICLE_SHAPE_COUNT ? g_shapeTable[shape] : nullptr;
}
