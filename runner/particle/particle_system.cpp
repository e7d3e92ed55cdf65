/*
 * Holds the table of particle systems and the emitters and particles they own, without touching
 * room layers. Callers pass indices, which are looked up again on each call, and a missing system
 * or emitter ends the operation early. Destroying an emitter just marks its record, so its
 * particles and the positions of the others stay valid until the position is reused or the
 * system's emitters are freed. g_liveEmitters follows the exists flags across all systems, so code
 * that changes a flag or drops a record must keep the two in step.
 */
#include "particle/particle_system.h"

#include <algorithm>

#include "code/console.h"
#include "particle/particle_table.h"

namespace {

ParticleSlotTable<CParticleSystem> g_systems;
int32_t g_liveEmitters = 0;

// Settings only: the exists flag, the particles and their counts are left as they are.
void ResetEmitter(CParticleEmitter& e) {
    e.number = 0;
    e.streamType = 0;
    e.xMin = e.xMax = e.yMin = e.yMax = 0;
    e.regionShape = 0;
    e.distribution = 0;
    e.mode = -1;
}

// Includes particles of destroyed emitters, which therefore still count towards the system's
// limit.
int32_t ParticlesIn(const CParticleSystem& s) {
    int32_t total = 0;
    for (const auto& e : s.emitters) total += e->count;
    return total;
}

}  // namespace

CParticleSystem* ParticleSystem_Get(int32_t system) {
    return g_systems.Get(system);
}

bool ParticleSystem_Exists(int32_t system) {
    return ParticleSystem_Get(system) != nullptr;
}

int32_t ParticleSystem_NewRecord() {
    return g_systems.Create();
}

// elementId and destroyAtRoomEnd are not reset, because the element may still sit on a layer; the
// layer code deals with both.
void ParticleSystem_ResetFields(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    Particles_Clear(system);
    ParticleSystem_FreeEmitters(system);
    s->oldToNew = true;
    s->depth = 0;
    s->xDraw = s->yDraw = 0;
    s->autoUpdate = s->autoDraw = true;
}

void ParticleSystem_FreeRecord(int32_t system) {
    if (ParticleSystem_Get(system) == nullptr) return;
    // Goes through ParticleEmitter_DestroyAll so that the live emitter count drops before the
    // record disappears.
    ParticleEmitter_DestroyAll(system);
    g_systems.Free(system);
}

void ParticleSystem_FreeTable() {
    for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) ParticleSystem_FreeRecord(i);
    g_systems.Clear();
}

int32_t ParticleSystem_TableSize() {
    return g_systems.Size();
}

int32_t ParticleSystem_CountLive(int32_t* highest, int32_t* size) {
    return g_systems.CountLive(highest, size);
}

void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetAutoUpdate(int32_t system, bool on) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t system, bool on) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->autoDraw = on;
}

void ParticleSystem_SetPosition(int32_t system, float x, float y) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) {
        s->xDraw = x;
        s->yDraw = y;
    }
}

int32_t ParticleSystem_ParticleCount(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    return s == nullptr ? 0 : ParticlesIn(*s);
}

// ---- Emitters ----------------------------------------------------------------------------------

CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || emitter < 0 || emitter >= s->EmitterCount()) return nullptr;
    return s->emitters[static_cast<size_t>(emitter)].get();
}

int32_t ParticleEmitter_Create(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return -1;
    // With emitters 0, 1 and 2 and 1 destroyed, the new one takes position 1; with none destroyed
    // it becomes 3. Reuse replaces the record, so a pointer obtained earlier for that position is
    // no longer valid.
    size_t slot = 0;
    while (slot < s->emitters.size() && s->emitters[slot]->exists == 1) ++slot;
    if (slot == s->emitters.size()) s->emitters.emplace_back();
    // A reused position gets a fresh record: the destroyed emitter's particles go with it.
    s->emitters[slot] = std::make_unique<CParticleEmitter>();
    CParticleEmitter& e = *s->emitters[slot];
    e.exists = 1;
    ResetEmitter(e);
    ++g_liveEmitters;
    return static_cast<int32_t>(slot);
}

// Puts the settings back to their defaults while the emitter goes on existing with its particles.
void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e != nullptr && e->exists == 1) ResetEmitter(*e);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    // A second destroy stops here, so the emitter is subtracted from the live count once.
    if (e == nullptr || e->exists != 1) return;
    e->exists = 0;
    --g_liveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    // Emitters destroyed earlier were already subtracted and are passed over.
    for (const auto& e : s->emitters)
        if (e->exists == 1) --g_liveEmitters;
    s->emitters.clear();
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
    const CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    return e != nullptr && e->exists == 1;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr || e->exists != 1) return;
    e->xMin = xmin;
    e->xMax = xmax;
    e->yMin = ymin;
    e->yMax = ymax;
    e->regionShape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    if (!ParticleSystem_Exists(system)) {
        OutputConsole_Printf("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    // The exists flag is not checked, unlike in ParticleEmitter_SetRegion.
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) {
        OutputConsole_Printf("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    e->streamType = type;
    e->number = number;
}

int32_t ParticleEmitter_LiveCount() {
    return g_liveEmitters;
}

// The emitters and their settings remain. capacity has to return to 0 together with the storage,
// as ParticleEmitter_Reserve grows from it.
void Particles_Clear(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    for (const auto& e : s->emitters) {
        e->particles.clear();
        e->particles.shrink_to_fit();
        e->capacity = 0;
        e->count = 0;
    }
}

void ParticleSystem_FreeEmitters(int32_t system) {
    ParticleEmitter_DestroyAll(system);
}

// Makes room but adds nothing: count stays the same, and the caller must append no more than the
// returned number.
int32_t ParticleEmitter_Reserve(int32_t system, CParticleEmitter* emitter, int32_t n, bool exact) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr || emitter == nullptr || n <= 0) return 0;
    // Cuts n to the per-call limit and to what the system can still hold: with 499,950 particles
    // present, a request for 100 yields 50. A full system gives 0.
    n = std::min({n, PARTICLE_MAX_PER_CALL, PARTICLE_MAX_PER_SYSTEM - ParticlesIn(*s)});
    if (n <= 0) return 0;
    // A burst sizes the list to exactly what it needs; single appends grow it by 100.
    if (exact && emitter->capacity <= emitter->count + n) {
        emitter->capacity = emitter->count + n;
    } else {
        while (emitter->capacity < emitter->count + n) emitter->capacity += 100;
    }
    // The list's storage at least doubles when it grows: reserving exactly the counted capacity
    // would copy the whole list every hundred appends, quadratic in a spawn chain's length.
    const auto wanted = static_cast<size_t>(emitter->capacity);
    // Capacity counted in hundreds and real storage differ: going from 200 to 300 reserves 400, so
    // the step to 400 needs no copy and the step to 500 reserves 800.
    if (emitter->particles.capacity() < wanted)
        emitter->particles.reserve(std::max(wanted, emitter->particles.capacity() * 2));
    return n;
}
