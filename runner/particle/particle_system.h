// Particle systems, their emitters and the particles the emitters own. Systems live in
// one table addressed by index (the lowest empty slot is reused, else the table grows by
// one); a system's emitters are addressed by their position in its list (a destroyed
// emitter's position is reused by the next creation, which drops its particles).
//
// Counts are bounded so that no script call can exhaust memory: one creation or burst
// makes at most PARTICLE_MAX_PER_CALL particles, and a system holds at most
// PARTICLE_MAX_PER_SYSTEM (creation stops there). Bad indices never raise script errors:
// operations on a missing system or emitter do nothing, lookups answer null / false / 0.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t PARTICLE_MAX_PER_CALL = 100000;
constexpr int32_t PARTICLE_MAX_PER_SYSTEM = 500000;

struct CParticle {
    uint8_t alive = 0;
    int32_t type = 0;
    int32_t age = 0;
    int32_t life = 0;
    float x = 0, y = 0;
    float xPrev = 0, yPrev = 0;
    float speed = 0;
    float direction = 0;
    float angle = 0;
    int32_t colour = 0;  // 0xBBGGRR
    float alpha = 0;
    float size = 0;
    int32_t frameStart = 0;
    int32_t seed = 0;  // 0 to 99,999: phases the wiggles
};

struct CParticleEmitter {
    int32_t capacity = 0;              // allocated length of the particle list
    std::vector<CParticle> particles;  // oldest first; size() == count
    int32_t count = 0;
    uint8_t exists = 0;
    int32_t mode = 0;  // 1 burst only; anything else streams
    int32_t number = 0;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int32_t distribution = 0;  // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t regionShape = 0;   // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t streamType = 0;
};

struct CParticleSystem {
    std::vector<std::unique_ptr<CParticleEmitter>> emitters;  // index = position
    bool oldToNew = true;
    float depth = 0;
    float xDraw = 0, yDraw = 0;
    bool autoUpdate = true;
    bool autoDraw = true;
    int32_t elementId = -1;  // its particle-system layer element, -1 none
    bool destroyAtRoomEnd = false;

    int32_t EmitterCount() const { return static_cast<int32_t>(emitters.size()); }
};

// ---- Systems -------------------------------------------------------------------------------

// The system's record, or null.
CParticleSystem* ParticleSystem_Get(int32_t system);
bool ParticleSystem_Exists(int32_t system);
// A new reset system in the lowest empty slot (no layer work); its index.
int32_t ParticleSystem_NewRecord();
// Particles and emitters freed, fields to defaults (no layer work).
void ParticleSystem_ResetFields(int32_t system);
// Frees the record and empties the slot (no layer work).
void ParticleSystem_FreeRecord(int32_t system);
// Frees the (emptied) table: the next system gets index 0.
void ParticleSystem_FreeTable();
// Slots in the system table.
int32_t ParticleSystem_TableSize();
// Non-empty slots; *highest the highest non-empty index (-1 none), *size the table size.
int32_t ParticleSystem_CountLive(int32_t* highest, int32_t* size);
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_SetAutoUpdate(int32_t system, bool on);
void ParticleSystem_SetAutoDraw(int32_t system, bool on);
void ParticleSystem_SetPosition(int32_t system, float x, float y);
// Sum of the emitters' particle counts (0 for a missing system).
int32_t ParticleSystem_ParticleCount(int32_t system);

// ---- Emitters ------------------------------------------------------------------------------

// The emitter at that position (whether or not it exists), or null.
CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter);
// A new emitter (the first position whose emitter does not exist, else a new one); -1 for
// a missing system.
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
// Marks the emitter destroyed; its particles live on, its stream stops.
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
// Frees every emitter with its particles.
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution);
// Stores type and number even for a destroyed emitter; reports a missing system or emitter.
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
// Emitters that exist, over all systems.
int32_t ParticleEmitter_LiveCount();
// Frees every particle of every emitter of the system.
void Particles_Clear(int32_t system);
// Deletes the emitter records (after Particles_Clear).
void ParticleSystem_FreeEmitters(int32_t system);

// Room for n more particles at the end of the emitter's list, within the system's bound:
// the number that may be appended (0 to n).
int32_t ParticleEmitter_Reserve(int32_t system, CParticleEmitter* emitter, int32_t n, bool exact);
