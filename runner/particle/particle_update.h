// How particles are born, move, change and die: the per-step update of particle systems,
// creation at a point and over an emitter's region, colour and alpha over life, death and
// step spawning, wiggles and gravity. Every random number comes from the game's single
// generator (support/random.h) in a fixed order of draws, so a seed replays a system.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CParticle;

// Updates every system whose autoUpdate is set, in index order.
void ParticleSystem_UpdateAll();
// One step of one system (missing system: nothing).
void ParticleSystem_Update(int32_t system);
// The two halves of an emitter's step.
void Particles_Age(int32_t system, int32_t emitter);
void Particles_Move(int32_t system, int32_t emitter);
// Sets the particle's colour from its type's colour mode.
void Particle_ComputeColour(CParticle& particle);
// Fills a new particle of type at (x, y); a missing type leaves it dead.
void Particle_Init(float x, float y, int32_t type, CParticle& particle);
// Appends n particles of type at (x, y) to the emitter; with force, in colour.
void Particles_CreateInEmitter(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n,
                               bool force, int32_t colour);
// n particles at a point into emitter 0 (made when the system has none).
void Particles_Create(int32_t system, float x, float y, int32_t type, int32_t n);
void Particles_CreateColour(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t n);
// n particles at random points of the emitter's region (n < 0: one with chance 1 in -n).
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t n);
// A number between min and max: 0 linear, 1 gaussian, 2 inverse gaussian.
float Particle_RandomInRange(float min, float max, int32_t distribution);
// The triangle wave of the wiggles: for u in [0, 4), -1 up to 1 and back.
float Particle_Wave(float u);
// The wiggle phase ((age + k x seed) mod period) / (period / 4).
float Particle_WigglePhase(int32_t age, int32_t seed, int32_t k, int32_t period);
// A wiggle's offset: the wave at that phase times amount (0 without computing for 0).
float Particle_Wiggle(float amount, int32_t age, int32_t seed, int32_t k, int32_t period);
