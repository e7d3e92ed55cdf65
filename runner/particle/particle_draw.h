// Drawing particle systems: emitter by emitter, oldest or newest particle first; each
// particle as its type's sprite, as a shape image of the data file ("pt_shape_*" embedded
// images) or as one of the runner's 14 built-in shape textures, sized, turned and tinted
// over its life, with additive blending switched per particle type.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CLayerElement;
struct CParticle;
struct CParticleType;
struct TexturePageEntry;

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// The embedded-image name of shape i ("pt_shape_pixel" ... "pt_shape_snow"), null outside.
const char* ParticleShape_Name(int32_t shape);

// The sprite frame of a particle (before the sprite wraps it over its frames): the start
// frame, the frames spread over its life when stretched, else the start frame plus its age.
int32_t Particle_SpriteFrame(const CParticle& p, const CParticleType& t, int32_t frames);

// Draws every emitter of the system tinted by blend (0xBBGGRR) at alpha.
void ParticleSystem_Draw(int32_t system, uint32_t blend, float alpha);
// Draws one emitter's particles from first, stepping by step, until end.
void ParticleEmitter_Draw(int32_t system, int32_t emitter, int32_t first, int32_t end, int32_t step,
                          uint32_t blend, float alpha);
// The layer draw pass's part: a particle-system element whose system draws automatically,
// through the element's position, scale and angle, in its blend colour and alpha.
void ParticleSystem_DrawElement(const CLayerElement* element);

// Makes the 15 built-in textures (shapes 0..13 and a plain white one) and the texture of
// the runner's image 16.
void ParticleTextures_Create();
// Releases them (shutdown).
void ParticleTextures_Free();
// The texture id of built-in entry i (0..14), -1 before ParticleTextures_Create.
int32_t ParticleTexture_Builtin(int32_t i);
// Fills the shape table from the data file's embedded images (after the EMBI chunk).
void ParticleShapes_Init();
// The data file's image for shape i, or null.
TexturePageEntry* ParticleShape_DataImage(int32_t shape);
