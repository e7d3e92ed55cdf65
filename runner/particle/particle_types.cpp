/*
 * Keeps all particle types in a single table and edits them by index. Each setter looks the record
 * up through ParticleType_Get and writes its fields in place, so whatever reads the type next sees
 * the change. Values are stored as given, with no range checks.
 */
#include "particle/particle_types.h"

#include "particle/particle_table.h"

namespace {

ParticleSlotTable<CParticleType> g_types;

}  // namespace

int32_t ParticleType_Create() {
    return g_types.Create();
}

CParticleType* ParticleType_Get(int32_t type) {
    return g_types.Get(type);
}

bool ParticleType_Exists(int32_t type) {
    return ParticleType_Get(type) != nullptr;
}

void ParticleType_Clear(int32_t type) {
    CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    // A default record is built, given the fields to keep, then copied over the old one. The
    // record keeps its address and index, so pointers from ParticleType_Get stay valid.
    CParticleType fresh;
    for (int i = 0; i < 3; ++i) fresh.colourRange[i] = t->colourRange[i];
    fresh.additive = t->additive;
    *t = fresh;
}

// While the slot is empty, particles left with this index still age and die, but the update
// neither moves nor recolours them and they spawn nothing at death.
void ParticleType_Destroy(int32_t type) {
    g_types.Free(type);
}

void ParticleTypes_FreeAll() {
    g_types.Clear();
}

int32_t ParticleType_CountLive(int32_t* highest, int32_t* size) {
    return g_types.CountLive(highest, size);
}

void ParticleType_SetShape(int32_t type, int32_t shape) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->shape = shape;
        // The built-in shape is drawn only while sprite is -1, so an earlier sprite has to be
        // dropped for the shape to show.
        t->sprite = -1;
    }
}

void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomFrame = random;
    }
}

void ParticleType_SetSize(int32_t type, float min, float max, float incr, float wiggle) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncr = incr;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_SetScale(int32_t type, float xscale, float yscale) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->xScale = xscale;
        t->yScale = yscale;
    }
}

void ParticleType_SetLife(int32_t type, int32_t min, int32_t max) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->stepNumber = number;
        t->stepType = stepType;
    }
}

void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->deathNumber = number;
        t->deathType = deathType;
    }
}

// Particle_Init draws from min and max once, at birth. The step reads incr and wiggle from the
// type, so changing those also affects particles already alive.
void ParticleType_SetSpeed(int32_t type, float min, float max, float incr, float wiggle) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncr = incr;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_SetDirection(int32_t type, float min, float max, float incr, float wiggle) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->dirMin = min;
        t->dirMax = max;
        t->dirIncr = incr;
        t->dirWiggle = wiggle;
    }
}

void ParticleType_SetOrientation(int32_t type, float min, float max, float incr, float wiggle,
                                 bool relative) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->angMin = min;
        t->angMax = max;
        t->angIncr = incr;
        t->angWiggle = wiggle;
        t->angRelative = relative;
    }
}

void ParticleType_SetGravity(int32_t type, float amount, float direction) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->gravAmount = amount;
        t->gravDir = direction;
    }
}

void ParticleType_SetColours(int32_t type, int32_t mode, int32_t c1, int32_t c2, int32_t c3) {
    CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    t->colourMode = mode;
    t->colour1 = c1;
    // Colours the mode does not use keep their earlier values.
    if (mode == 1 || mode == 2 || mode == 5) t->colour2 = c2;
    if (mode == 2) t->colour3 = c3;
}

// The six bounds fill colour1 to colour3 and then colourRange, so the second channel's pair is
// split between the two. With bounds 10, 20, 30, 40, 50, 60 the channels range over 10 to 20, 30
// to 40 (colour3 and colourRange[0]) and 50 to 60. NewbornColour reads them back in this layout.
void ParticleType_SetColourRanges(int32_t type, int32_t mode, const int32_t bounds[6]) {
    CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    t->colourMode = mode;
    t->colour1 = bounds[0];
    t->colour2 = bounds[1];
    t->colour3 = bounds[2];
    for (int i = 0; i < 3; ++i) t->colourRange[i] = bounds[3 + i];
}

void ParticleType_SetAlphas(int32_t type, float a1, float a2, float a3) {
    if (CParticleType* t = ParticleType_Get(type)) {
        t->alpha1 = a1;
        t->alpha2 = a2;
        t->alpha3 = a3;
    }
}

void ParticleType_SetBlend(int32_t type, bool additive) {
    if (CParticleType* t = ParticleType_Get(type)) t->additive = additive;
}
