/*
 * Copies particle data into a script buffer and draws particles as textured quads. Both draw calls
 * resolve the sprite frame first and give up if it has no texture. DrawParticles then picks the
 * particles, reserves vertices and asks the caller's place function for four corners and a colour,
 * which WriteQuad turns into two triangles. Positions are held in metres and divided by the
 * world's scale to give pixels.
 */
#include "physics/physics_particle_draw.h"

#include <algorithm>
#include <cmath>

#include "buffer/buffer.h"
#include "code/value.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_colours.h"
#include "graphics_api/vertex_builder.h"
#include "physics/physics_world.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace {

constexpr float kDrawPi = 3.14159265358979f;
// The most vertices one reservation of the batch takes, in whole quads.
constexpr int32_t kQuadBatch = 16384 / 6 * 6;

void WriteItem(IBuffer* buffer, int32_t type, double value) {
    RValue v;
    Value_InitReal(&v, value);
    buffer->Write(type, &v);
}

// A sprite frame ready to draw: its page entry and texture.
struct Frame {
    const TexturePageEntry* entry = nullptr;
    const TextureEntry* texture = nullptr;
    float xOrigin = 0.0f, yOrigin = 0.0f;
};

bool FrameOf(int32_t spriteIndex, int32_t subimage, Frame* out) {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr || sprite->frameCount <= 0) return false;
    // Wraps any subimage into the frame range, negative ones too: with 4 frames, 6 gives 2, and -1
    // gives -1 + 4 = 3.
    const int32_t frame = ((subimage % sprite->frameCount) + sprite->frameCount) % sprite->frameCount;
    // The const is cast away because an empty crop size is changed in the shared page entry below.
    auto* entry = reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(sprite->GetPageEntry(frame)));
    if (entry == nullptr) return false;
    const TextureEntry* texture = Texture_Get(entry->texturePage, false, false, false, true);
    if (texture == nullptr || texture->deviceTexture == nullptr) return false;
    // An empty crop is drawn as one pixel, and stays so.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
    *out = Frame{entry, texture, static_cast<float>(sprite->xOrigin), static_cast<float>(sprite->yOrigin)};
    return true;
}

// A particle with flags 6 passes mask 4 but not mask 1; one with flags 0 passes any mask.
// Categories are compared by their low 32 bits.
bool Selected(const CParticleSystem& p, int32_t i, uint32_t typeMask, int64_t category) {
    const uint32_t flags = p.Flags(i);
    if (flags != 0 && (flags & typeMask) == 0) return false;
    return category == 0 || static_cast<int32_t>(p.UserData(i)) == static_cast<int32_t>(category);
}

// Two triangles (tl, tr, br) and (br, bl, tl).
void WriteQuad(VertexTextured* v, const float* corners, const Frame& f, uint32_t colour, float z) {
    const TexturePageEntry& e = *f.entry;
    // Texture coordinates are the source rectangle in page pixels times the size of one texel:
    // with a texelWidth of 1/256, sourceX 64 gives u0 = 0.25.
    const float u0 = e.sourceX * f.texture->texelWidth, v0 = e.sourceY * f.texture->texelHeight;
    const float u1 = (e.sourceX + e.sourceWidth) * f.texture->texelWidth;
    const float v1 = (e.sourceY + e.sourceHeight) * f.texture->texelHeight;
    const VertexTextured tl{u0, v0, colour, corners[0], corners[1], z};
    const VertexTextured tr{u1, v0, colour, corners[2], corners[3], z};
    const VertexTextured br{u1, v1, colour, corners[4], corners[5], z};
    const VertexTextured bl{u0, v1, colour, corners[6], corners[7], z};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
}

// The quads of the selected particles, reserved in batches of at most `batch` vertices.
template <typename Place>
void DrawParticles(const CPhysicsWorld& world, uint32_t typeMask, int64_t category, const Frame& frame,
                   int32_t batch, Place place) {
    const CParticleSystem& p = world.particles;
    // The matches are listed before anything is reserved, because a reservation must state its
    // exact vertex count.
    std::vector<int32_t> drawn;
    for (int32_t i = 0; i < p.Count(); ++i)
        if (Selected(p, i, typeMask, category)) drawn.push_back(i);
    const float z = Draw_State().depth;
    for (size_t start = 0; start < drawn.size();) {
        // Batch must be at least 6, or quads would be 0 and start would not advance. With
        // kQuadBatch at 16380 vertices, 6000 particles go out as 2730, 2730 and 540 quads.
        const int32_t quads = static_cast<int32_t>(std::min<size_t>(drawn.size() - start, size_t(batch / 6)));
        auto* v = static_cast<VertexTextured*>(VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST,
                                                                   frame.texture->deviceTexture,
                                                                   VERTEX_FORMAT_TEXTURED, quads * 6));
        // Batches already written stay; the remaining particles are not drawn.
        if (v == nullptr) return;
        for (int32_t q = 0; q < quads; ++q) {
            const int32_t i = drawn[start + q];
            const b2Vec2 at = (1.0f / world.scale) * p.Position(i);
            float corners[8];
            uint32_t colour = 0;
            place(i, at, corners, &colour);
            WriteQuad(v + 6 * q, corners, frame, colour, z);
        }
        start += static_cast<size_t>(quads);
    }
}

}  // namespace

void PhysicsParticle_WriteData(const CPhysicsWorld& world, IBuffer* buffer, int32_t fields, int32_t first,
                               int32_t end) {
    const CParticleSystem& p = world.particles;
    // Because first must name an existing particle, nothing is written for a world without
    // particles, nor for first and end both equal to the count.
    if (first < 0 || first >= p.Count() || end < first || end > p.Count()) return;
    // Seeking by 0 from the present position only reads it, so that it can be restored at the end.
    const int32_t start = buffer->Seek(1, 0);
    const double toPixels = 1.0 / world.scale;
    for (int32_t i = first; i < end; ++i) {
        if ((fields & PARTICLE_DATA_FLAGS) != 0) WriteItem(buffer, BUFFER_U32, p.Flags(i));
        if ((fields & PARTICLE_DATA_POSITION) != 0) {
            WriteItem(buffer, BUFFER_F32, p.Position(i).x * toPixels);
            WriteItem(buffer, BUFFER_F32, p.Position(i).y * toPixels);
        }
        if ((fields & PARTICLE_DATA_VELOCITY) != 0) {
            WriteItem(buffer, BUFFER_F32, p.Velocity(i).x * toPixels);
            WriteItem(buffer, BUFFER_F32, p.Velocity(i).y * toPixels);
        }
        if ((fields & PARTICLE_DATA_COLOUR) != 0) {
            const ParticleColour c = p.Colour(i);
            // Red is above blue here, the reverse of the vertex colour in PhysicsParticle_Draw: a
            // 255, r 1, g 2, b 3 is written as 0xFF010203 but drawn as 0xFF030201.
            WriteItem(buffer, BUFFER_U32, double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
        }
        if ((fields & PARTICLE_DATA_CATEGORY) != 0)
            WriteItem(buffer, BUFFER_S32, static_cast<int32_t>(p.UserData(i)));
    }
    buffer->Seek(0, start);
}

void PhysicsParticle_Draw(const CPhysicsWorld& world, uint32_t typeMask, int64_t category, int32_t sprite,
                          int32_t subimage) {
    Frame frame;
    if (!FrameOf(sprite, subimage, &frame)) return;
    const TexturePageEntry& e = *frame.entry;
    // Offset from the particle to the crop's top left corner. With targetX 2 and origin 16 it is
    // -14, so a particle at 100 with a crop 20 wide spans 86 to 106.
    const float dl = e.targetX - frame.xOrigin, dt = e.targetY - frame.yOrigin;
    const CParticleSystem& p = world.particles;
    DrawParticles(world, typeMask, category, frame, kQuadBatch,
                  [&](int32_t i, b2Vec2 at, float* c, uint32_t* colour) {
                      const float l = at.x + dl, t = at.y + dt, r = l + e.targetWidth, b = t + e.targetHeight;
                      const float corners[8] = {l, t, r, t, r, b, l, b};
                      std::copy(corners, corners + 8, c);
                      const ParticleColour pc = p.Colour(i);
                      *colour = uint32_t(pc.a) << 24 | uint32_t(pc.b) << 16 | uint32_t(pc.g) << 8 | pc.r;
                  });
}

void PhysicsParticle_DrawExt(const CPhysicsWorld& world, uint32_t typeMask, int64_t category, int32_t sprite,
                             int32_t subimage, const PhysicsParticleDrawExt& ext) {
    Frame frame;
    if (!FrameOf(sprite, subimage, &frame)) return;
    const TexturePageEntry& e = *frame.entry;
    // Scaling is about the sprite origin: offset -14 and width 20 at scale 2 give -28 and 12.
    const float dl = (e.targetX - frame.xOrigin) * ext.xScale, dr = dl + e.targetWidth * ext.xScale;
    const float dt = (e.targetY - frame.yOrigin) * ext.yScale, db = dt + e.targetHeight * ext.yScale;
    const float theta = ext.angle * kDrawPi / 180.0f;
    // Angles under 0.001 radians, about 0.06 degrees, count as unturned, and the corners are then
    // plain sums.
    const bool turned = std::fabs(theta) >= 0.001f;
    const float cs = std::cos(theta), sn = std::sin(theta);
    const uint32_t colour = Colour_AlphaTruncated(static_cast<float>(ext.alpha)) << 24 | (ext.colour & 0xFFFFFFu);
    // Corners run top left, top right, bottom right, bottom left, the order WriteQuad expects.
    const float dx[4] = {dl, dr, dr, dl}, dy[4] = {dt, dt, db, db};
    // All quads go in one reservation.
    const int32_t everything = std::max(6, world.particles.Count() * 6);
    DrawParticles(world, typeMask, category, frame, everything, [&](int32_t, b2Vec2 at, float* c, uint32_t* out) {
        for (int k = 0; k < 4; ++k) {
            // On a y-down screen positive angles turn counterclockwise: at 90 degrees the offset
            // (10, 0) becomes (0, -10), straight up.
            c[2 * k] = turned ? at.x + cs * dx[k] + sn * dy[k] : at.x + dx[k];
            c[2 * k + 1] = turned ? at.y - sn * dx[k] + cs * dy[k] : at.y + dy[k];
        }
        *out = colour;
    });
}
