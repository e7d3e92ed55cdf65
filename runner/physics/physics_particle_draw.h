// What liquid particles give to scripts beyond numbers: their data written into a buffer,
// and each particle drawn as a sprite frame.
//
// Main thread only.
#pragma once

#include <cstdint>

class CPhysicsWorld;
class IBuffer;

// Fields of the data read-outs, in the order each particle's are written.
constexpr int32_t PARTICLE_DATA_FLAGS = 1;     // uint32
constexpr int32_t PARTICLE_DATA_POSITION = 2;  // two float32, pixels
constexpr int32_t PARTICLE_DATA_VELOCITY = 4;  // two float32, pixels per second
constexpr int32_t PARTICLE_DATA_COLOUR = 8;    // uint32: alpha, red, green, blue from the top byte
constexpr int32_t PARTICLE_DATA_CATEGORY = 16;  // int32

// Writes the selected fields of particles [first, end) with the buffer's own aligned writes,
// then puts the buffer's position back where it was. Nothing for a range that is not
// within the particles.
void PhysicsParticle_WriteData(const CPhysicsWorld& world, IBuffer* buffer, int32_t fields, int32_t first,
                               int32_t end);

// Draws every particle whose flags are 0 or share a bit with typeMask, and whose category is
// category (0: any), as the sprite's frame at its place, in its own colour.
void PhysicsParticle_Draw(const CPhysicsWorld& world, uint32_t typeMask, int64_t category, int32_t sprite,
                          int32_t subimage);

struct PhysicsParticleDrawExt {
    float xScale;
    float yScale;
    float angle;  // degrees
    uint32_t colour;
    double alpha;
};
// The same, scaled and turned, every particle in one colour.
void PhysicsParticle_DrawExt(const CPhysicsWorld& world, uint32_t typeMask, int64_t category, int32_t sprite,
                             int32_t subimage, const PhysicsParticleDrawExt& ext);
