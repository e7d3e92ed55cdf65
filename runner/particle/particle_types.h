// Particle types: how a particle looks and behaves. Types live in one table of owned
// records addressed by index; a new type takes the lowest empty slot (the table grows by
// one slot when none is empty), and a destroyed type's slot is reused by the next one.
// Scripts hold the indices; an index outside the table or naming an empty slot makes
// every operation do nothing (lookups answer null / false).
//
// Main thread only.
#pragma once

#include <cstdint>

struct CParticleType {
    int32_t sprite = -1;  // -1: a built-in shape is drawn
    int32_t frame = 0;
    bool animate = true;
    bool stretch = false;
    bool randomFrame = false;
    int32_t shape = 0;  // 0 to 13
    float sizeMin = 1, sizeMax = 1, sizeIncr = 0, sizeWiggle = 0;
    float xScale = 1, yScale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t colourMode = 0;  // 0 one, 1 two, 2 three over life, 3 rgb, 4 hsv, 5 mix
    int32_t colour1 = 0xFFFFFF, colour2 = 0xFFFFFF, colour3 = 0xFFFFFF;
    int32_t colourRange[3] = {0, 0, 0};  // not reset by ParticleType_Clear
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;  // not reset by ParticleType_Clear
};

// A new type with default fields; its index (never fails).
int32_t ParticleType_Create();
// Fields back to their defaults, keeping colourRange and additive.
void ParticleType_Clear(int32_t type);
// Frees the type and empties its slot; its particles stay and die at the end of their life.
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
// The type's record, or null.
CParticleType* ParticleType_Get(int32_t type);
// Frees every type and the table.
void ParticleTypes_FreeAll();
// Non-empty slots; *highest the highest non-empty index (-1 none), *size the table size.
int32_t ParticleType_CountLive(int32_t* highest, int32_t* size);

// The setters behind the part_type_* built-ins (missing type: nothing).
void ParticleType_SetShape(int32_t type, int32_t shape);
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSize(int32_t type, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int32_t type, float xscale, float yscale);
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType);
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType);
void ParticleType_SetSpeed(int32_t type, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int32_t type, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int32_t type, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t type, float amount, float direction);
// Colour mode and its colours: mode 0 uses c1, 1 c1 and c2, 2 all three, 5 c1 and c2.
void ParticleType_SetColours(int32_t type, int32_t mode, int32_t c1, int32_t c2, int32_t c3);
// Mode 3 (rgb) or 4 (hsv) with six range bounds (min, max per channel).
void ParticleType_SetColourRanges(int32_t type, int32_t mode, const int32_t bounds[6]);
void ParticleType_SetAlphas(int32_t type, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t type, bool additive);
