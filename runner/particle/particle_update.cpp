/*
 * Steps particle systems one emitter at a time: particles age and the dead are removed, the
 * survivors move and are recoloured, and a streaming emitter then adds new ones. Creation at a
 * point and bursts over a region both reserve room first and fill each new particle through
 * Particle_Init. Particles name their type by index and the record is looked up again at each
 * stage, so a missing type is skipped. Deaths and steps can spawn more particles during the age
 * walk, limited by a budget that Particles_Age resets. Random draws happen in a fixed order, so
 * moving or adding one changes every later result.
 */
#include "particle/particle_update.h"

#include <cmath>

#include "code/console.h"
#include "code/script_error.h"
#include "debug/profiler.h"
#include "graphics_api/colour.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "support/random.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;
// A burst region test rejects points outside an ellipse or diamond; after this many
// rejections in a row the region's centre is used, so a region that can never accept a
// point (a distribution crowding the corners) cannot hang the step.
constexpr int32_t kMaxRejections = 1000;

// Spawns left for the age walk in progress: death and step spawns of one walk are bounded,
// so a type whose particles die at once and spawn their own kind cannot run without end.
int32_t g_spawnBudget = 0;

float RandomReal1() {
    return static_cast<float>(Random_Real(1.0));
}

// a + random x (b - a) when b > a, else a without a draw.
float RandomBetween(float a, float b) {
    // Equal or reversed bounds leave the generator untouched, so whether a type's range is empty
    // affects the draws that follow.
    return b - a > 0 ? a + RandomReal1() * (b - a) : a;
}

// A float truncated to an int32, saturating (NaN gives 0).
int32_t Truncate(float v) {
    if (!(v == v)) return 0;
    // The limit rounds to 2147483648 as a float, so this catches every value too large for the
    // cast, which would be undefined.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Whether a spawn of n is due (n < 0: one with chance 1 in |n|), and how many.
int32_t SpawnCount(int32_t n) {
    if (n == 0) return 0;
    if (n > 0) return n;
    // For n = -4 the draw is scaled to a range of 4 and truncates to 0 when it falls below 1, a
    // chance of one in four. Widening to double before fabs avoids negating INT32_MIN as an
    // integer. Counts of zero or more make no draw.
    const double draw = Random_Real(1.0) * std::fabs(static_cast<double>(n));
    return static_cast<int32_t>(draw) == 0 ? 1 : 0;
}

// Grants as much of n as the budget still holds: with 3 left, a request for 5 gets 3 and later
// ones get 0. Callers pass n of zero or more, so the budget cannot grow here.
int32_t TakeBudget(int32_t n) {
    const int32_t granted = n < g_spawnBudget ? n : g_spawnBudget;
    g_spawnBudget -= granted;
    return granted;
}

// Takes an index rather than a reference because spawning can append to the very list being
// walked. Death only clears alive; Compact removes the entry after the walk, so indices stay
// steady meanwhile.
void AgeOne(int32_t system, int32_t emitter, size_t i) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    CParticle& p = e->particles[i];
    p.age += 1;
    const CParticleType* type = ParticleType_Get(p.type);
    if (p.age >= p.life) {
        p.alive = 0;
        if (type == nullptr) return;
        const int32_t n = TakeBudget(SpawnCount(type->deathNumber));
        // Copied before the spawn, since p refers into a list that may be reallocated while
        // Particles_Create runs.
        const float x = p.x, y = p.y;
        const int32_t deathType = type->deathType;
        if (n > 0) Particles_Create(system, x, y, deathType, n);  // may move the list
        return;
    }
    if (type == nullptr || type->stepNumber == 0) return;
    const int32_t n = SpawnCount(type->stepNumber);
    if (n == 0) return;
    // Tested only once a spawn is due, so a type with a negative stepNumber reports the error just
    // on the steps where its chance comes up. Death spawns have no such test and rely on the
    // budget.
    if (type->stepType == p.type) {
        Runtime_Error("Error: a particle cannot spawn another of the same type");
        return;
    }
    const float x = p.x, y = p.y;
    const int32_t stepType = type->stepType;
    const int32_t granted = TakeBudget(n);
    if (granted > 0) Particles_Create(system, x, y, stepType, granted);
}

// Moves live particles down over dead ones in a single pass, keeping their order. kept never
// passes i, so no unread entry is overwritten, and count is brought back in line with the list
// size.
void Compact(CParticleEmitter& e) {
    size_t kept = 0;
    for (size_t i = 0; i < e.particles.size(); ++i)
        if (e.particles[i].alive != 0) e.particles[kept++] = e.particles[i];
    e.particles.resize(kept);
    e.count = static_cast<int32_t>(kept);
}

void MoveOne(CParticle& p, const CParticleType& t) {
    p.xPrev = p.x;
    p.yPrev = p.y;
    p.speed += t.speedIncr;
    if (p.speed < 0) p.speed = 0;
    p.direction += t.dirIncr;
    p.angle += t.angIncr;
    // Gravity is added as a vector, then speed and direction are rebuilt from the sum. Angles are
    // in degrees with 90 pointing up, while y grows downwards, hence the minus signs on the sines.
    if (t.gravAmount != 0) {
        const float d = p.direction * kDegToRad, g = t.gravDir * kDegToRad;
        const float vx = std::cos(d) * p.speed + std::cos(g) * t.gravAmount;
        const float vy = -std::sin(d) * p.speed - std::sin(g) * t.gravAmount;
        if (vx != 0) {
            const float a = std::atan2(vy, vx) / kDegToRad;
            // atan2 measures with y downwards, so the sign is flipped back: vx = 1, vy = 1 gives a
            // = 45 and a direction of 315.
            p.direction = a <= 0 ? -a : 360 - a;
        } else if (vy > 0) {
            p.direction = 270;
        } else if (vy < 0) {
            p.direction = 90;
        }  // a velocity of exactly zero keeps the direction
        // Wraps into one turn, for example 360 to 0.
        p.direction -= std::floor(p.direction / 360) * 360;
        p.speed = std::sqrt(vx * vx + vy * vy);
    }
    // The wiggles shift only this step's movement and are not stored in direction or speed, so
    // they do not build up. A speed wiggle larger than the speed moves the particle backwards.
    const float dw = (p.direction + Particle_Wiggle(t.dirWiggle, p.age, p.seed, 3, 24)) * kDegToRad;
    const float sw = p.speed + Particle_Wiggle(t.speedWiggle, p.age, p.seed, 4, 20);
    p.x += std::cos(dw) * sw;
    p.y -= std::sin(dw) * sw;
}

// c runs from 0 at birth to 2 at the end of life, with alpha2 reached halfway. For a life of 100,
// age 25 gives c = 0.5, midway between alpha1 and alpha2, and age 75 gives c = 1.5, midway between
// alpha2 and alpha3. A life of zero or less gives alpha2.
float AlphaOverLife(const CParticle& p, const CParticleType& t) {
    const float c = p.life > 0 ? 2.0f * static_cast<float>(p.age) / static_cast<float>(p.life) : 1.0f;
    if (c < 1) return (1 - c) * t.alpha1 + c * t.alpha2;
    return (c - 1) * t.alpha3 + (2 - c) * t.alpha2;
}

// Runs after the age walk, when survivors have an age of at least 1, so Particle_ComputeColour
// does not redraw a newborn colour. A particle whose type is missing keeps its last size, colour
// and alpha.
void Recolour(CParticleEmitter& e) {
    for (CParticle& p : e.particles) {
        const CParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr) continue;
        p.size += t->sizeIncr;
        if (p.size < 0) p.size = 0;
        Particle_ComputeColour(p);
        p.alpha = AlphaOverLife(p, *t);
    }
}

// The fraction is dropped: between 10 and 20, a draw of 0.55 gives 15.5 and so 15. When max is not
// above min the result is min, without a draw.
int32_t RandomChannel(int32_t min, int32_t max) {
    return Truncate(Particle_RandomInRange(static_cast<float>(min), static_cast<float>(max), 0));
}

int32_t Clamp255(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

void NewbornColour(CParticle& p, const CParticleType& t) {
    switch (t.colourMode) {
        case 0:
        case 1:
        case 2:
            p.colour = t.colour1;
            return;
        case 3: {
            // Masking wraps a bound outside 0 to 255, so 256 becomes 0, whereas the hsv case below
            // clamps it to 255.
            const int32_t r = RandomChannel(t.colour1, t.colour2) & 0xFF;
            const int32_t g = RandomChannel(t.colour3, t.colourRange[0]) & 0xFF;
            const int32_t b = RandomChannel(t.colourRange[1], t.colourRange[2]) & 0xFF;
            // Red sits in the low byte: r = 255, g = 128, b = 0 packs to 255 + 32768 = 33023.
            p.colour = r + g * 256 + b * 65536;
            return;
        }
        case 4: {
            const int32_t h = Clamp255(RandomChannel(t.colour1, t.colour2));
            const int32_t s = Clamp255(RandomChannel(t.colour3, t.colourRange[0]));
            const int32_t v = Clamp255(RandomChannel(t.colourRange[1], t.colourRange[2]));
            ColourHSV hsv;
            hsv.hue = static_cast<float>(h);
            hsv.saturation = static_cast<float>(s);
            hsv.value = static_cast<float>(v);
            p.colour = static_cast<int32_t>(Colour_HSVToRGB(hsv) & 0xFFFFFF);
            return;
        }
        case 5:
            // The mix is drawn once, at birth; Particle_ComputeColour leaves it alone afterwards.
            p.colour = static_cast<int32_t>(Colour_Merge(static_cast<uint32_t>(t.colour1),
                                                         static_cast<uint32_t>(t.colour2), RandomReal1()));
            return;
        default:
            return;
    }
}

// Emitter 0 of the system, made when it has none; null for a missing system.
CParticleEmitter* FirstEmitter(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return nullptr;
    if (s->EmitterCount() == 0) ParticleEmitter_Create(system);
    return ParticleEmitter_Get(system, 0);
}

bool CreateChecks(int32_t system, int32_t type) {
    if (!ParticleSystem_Exists(system)) {
        OutputConsole_Printf("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Exists(type)) {
        OutputConsole_Printf("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    return true;
}

// A point of the unit square for the emitter's region shape and distribution.
void RegionPoint(const CParticleEmitter& e, float* a, float* b) {
    for (int32_t tries = 0; tries < kMaxRejections; ++tries) {
        *a = Particle_RandomInRange(0, 1, e.distribution);
        *b = Particle_RandomInRange(0, 1, e.distribution);
        // Distribution 2 favours both ends of each axis, which would gather points in the corners.
        // Replacing one coordinate, picked at random, with an even draw spreads them along the
        // edges. Shape 3 is left out because a burst places its points from a alone.
        if (e.distribution == 2 && e.regionShape != 3) {
            if (RandomReal1() < 0.5f)
                *a = RandomReal1();
            else
                *b = RandomReal1();
        }
        // Both tests measure from the centre of the unit square. The point (0.8, 0.8) has da = db
        // = 0.3: the ellipse accepts it, as 0.18 is within 0.25, but the diamond rejects it, as
        // 0.6 exceeds 0.5. Each rejected try still uses up random draws.
        const float da = *a - 0.5f, db = *b - 0.5f;
        if (e.regionShape == 1 && da * da + db * db > 0.25f) continue;
        if (e.regionShape == 2 && std::fabs(da) + std::fabs(db) > 0.5f) continue;
        return;
    }
    *a = *b = 0.5f;
}

}  // namespace

float Particle_Wave(float u) {
    // The values 0, 1, 2 and 3 give -1, 0, 1 and 0.
    return (u > 2 ? 4 - u : u) - 1;
}

float Particle_WigglePhase(int32_t age, int32_t seed, int32_t k, int32_t period) {
    // Ages and seeds are never negative; unsigned arithmetic keeps a huge age defined.
    const uint32_t v = (static_cast<uint32_t>(age) + static_cast<uint32_t>(k) * static_cast<uint32_t>(seed)) %
                       static_cast<uint32_t>(period);
    // The integer division needs a period of at least 4, and a multiple of 4 keeps the phase below
    // 4. With period 24, k 3, seed 5 and age 10, v is 25 mod 24 = 1 and the phase is 1/6.
    return static_cast<float>(v) / static_cast<float>(period / 4);
}

float Particle_Wiggle(float amount, int32_t age, int32_t seed, int32_t k, int32_t period) {
    return amount == 0 ? 0.0f : Particle_Wave(Particle_WigglePhase(age, seed, k, period)) * amount;
}

float Particle_RandomInRange(float min, float max, int32_t distribution) {
    const float range = max - min;
    // Written as a negated test so that a NaN range also returns min.
    if (!(range > 0)) return min;
    if (distribution != 1 && distribution != 2) return min + RandomReal1() * range;
    float x = 0;
    // Rejection sampling of a bell curve cut off at -3 and 3: x is drawn evenly and kept with
    // probability exp(-x * x / 2). The number of draws therefore varies from call to call.
    for (;;) {
        x = (RandomReal1() - 0.5f) * 6.0f;
        const float y = std::exp(-x * x * 0.5f);
        if (y > RandomReal1()) break;
    }
    // Both branches map x onto 0 to 6. Distribution 1 puts the peak in the middle, while 2 moves
    // the negative half to the top so the peak splits between the two ends. For a range of 0 to
    // 60, x = -1 gives 20 with distribution 1 and 50 with 2.
    if (distribution == 1)
        x += 3;
    else if (x < 0)
        x += 6;
    return x * (1.0f / 6.0f) * range + min;
}

void Particle_ComputeColour(CParticle& p) {
    const CParticleType* t = ParticleType_Get(p.type);
    if (t == nullptr) return;
    // A newborn, or a particle without a positive life, takes its starting colour, which may use
    // random draws. Later calls change the colour only in modes 1 and 2.
    if (p.age <= 0 || p.life <= 0) {
        NewbornColour(p, *t);
        return;
    }
    const float ratio = static_cast<float>(p.age) / static_cast<float>(p.life);
    const auto c1 = static_cast<uint32_t>(t->colour1), c2 = static_cast<uint32_t>(t->colour2),
               c3 = static_cast<uint32_t>(t->colour3);
    if (t->colourMode == 1) {
        p.colour = static_cast<int32_t>(Colour_Merge(c1, c2, ratio < 1 ? ratio : 1));
    } else if (t->colourMode == 2) {
        // v covers two blends, each one unit long: at age 75 of 100 it is 1.5, halfway from
        // colour2 to colour3.
        const float v = 2 * ratio < 2 ? 2 * ratio : 2;
        p.colour = static_cast<int32_t>(v < 1 ? Colour_Merge(c1, c2, v) : Colour_Merge(c2, c3, v - 1));
    }
}

void Particle_Init(float x, float y, int32_t type, CParticle& p) {
    p = CParticle{};
    const CParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    p.x = p.xPrev = x;
    p.y = p.yPrev = y;
    p.alive = 1;
    p.type = type;
    p.speed = RandomBetween(t->speedMin, t->speedMax);
    p.direction = RandomBetween(t->dirMin, t->dirMax);
    p.angle = RandomBetween(t->angMin, t->angMax);
    p.life = Truncate(RandomBetween(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax)));
    p.age = 0;
    // Type, life and age must be set by now, because they choose the branch taken. The colour's
    // draws also fall between those for life and size, an order that replays depend on.
    Particle_ComputeColour(p);
    p.alpha = t->alpha1;
    p.size = RandomBetween(t->sizeMin, t->sizeMax);
    p.frameStart = t->randomFrame ? static_cast<int32_t>(Random_Int(10000)) : t->frame;
    p.seed = static_cast<int32_t>(Random_Int(100000));
}

void Particles_CreateInEmitter(int32_t system, int32_t emitter, float x, float y, int32_t type, int32_t n,
                               bool force, int32_t colour) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    // The loop below runs on the returned count, not on the one requested.
    n = ParticleEmitter_Reserve(system, e, n, false);
    for (int32_t i = 0; i < n; ++i) {
        CParticle& p = e->particles.emplace_back();
        Particle_Init(x, y, type, p);
        // Applied after Particle_Init, so a forced colour uses the same random draws as an
        // ordinary creation.
        if (force) p.colour = colour;
        e->count = static_cast<int32_t>(e->particles.size());
    }
}

void Particles_Create(int32_t system, float x, float y, int32_t type, int32_t n) {
    if (!CreateChecks(system, type)) return;
    if (FirstEmitter(system) != nullptr) Particles_CreateInEmitter(system, 0, x, y, type, n, false, 0);
}

void Particles_CreateColour(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t n) {
    if (!CreateChecks(system, type)) return;
    if (FirstEmitter(system) != nullptr) Particles_CreateInEmitter(system, 0, x, y, type, n, true, colour);
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t n) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr || e->exists != 1) return;
    if (n < 0) {
        // INT32_MIN has no positive counterpart, so INT32_MAX stands in for it.
        if (Random_Int(n == INT32_MIN ? INT32_MAX : -n) != 0) return;
        n = 1;
    }
    n = ParticleEmitter_Reserve(system, e, n, true);
    for (int32_t i = 0; i < n; ++i) {
        float a = 0, b = 0;
        RegionPoint(*e, &a, &b);
        const float x = e->xMin + (e->xMax - e->xMin) * a;
        // Shape 3 uses a for both axes, which puts points on the line from (xMin, yMin) to (xMax,
        // yMax). With a = 0.25 and a region of 100 by 40 starting at zero, the point is (25, 10).
        const float y = e->yMin + (e->yMax - e->yMin) * (e->regionShape == 3 ? a : b);
        Particle_Init(x, y, type, e->particles.emplace_back());
        e->count = static_cast<int32_t>(e->particles.size());
    }
}

void Particles_Age(int32_t system, int32_t emitter) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) return;
    // Refilled for each emitter's walk, so one emitter's spawns do not reduce the share of the
    // next.
    g_spawnBudget = PARTICLE_MAX_PER_CALL;
    // The count is re-read every pass: particles spawned into this emitter are aged too.
    for (size_t i = 0; i < ParticleEmitter_Get(system, emitter)->particles.size(); ++i)
        AgeOne(system, emitter, i);
    // Fetched again because spawning during the walk may have changed what the earlier pointer
    // refers to.
    e = ParticleEmitter_Get(system, emitter);
    if (e != nullptr) Compact(*e);
}

void Particles_Move(int32_t system, int32_t emitter) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (e == nullptr) return;
    for (CParticle& p : e->particles)
        if (const CParticleType* t = ParticleType_Get(p.type)) MoveOne(p, *t);
}

void ParticleSystem_Update(int32_t system) {
    for (int32_t i = 0;; ++i) {
        // The system and its emitter count are read again on each pass, so nothing is held across
        // the spawning done below.
        const CParticleSystem* s = ParticleSystem_Get(system);
        if (s == nullptr || i >= s->EmitterCount()) return;
        Particles_Age(system, i);
        Particles_Move(system, i);
        CParticleEmitter* e = ParticleEmitter_Get(system, i);
        if (e == nullptr) return;
        Recolour(*e);
        // Streaming comes last, so new particles keep their birth position, age 0 and starting
        // colour until the next step. A negative number passes this test and becomes a chance
        // inside the burst.
        if (e->exists == 1 && e->mode != 1 && e->number != 0)
            ParticleEmitter_Burst(system, i, e->streamType, e->number);
    }
}

void ParticleSystem_UpdateAll() {
    if (g_ProfilerActive) Profiler::Push(PROFILER_KIND_REGION, PROFILE_ParticleSystem_UpdateAll);
    for (int32_t i = 0; i < ParticleSystem_TableSize(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        // Empty slots stay in the table as null and are skipped, as are systems that are updated
        // by hand.
        if (s != nullptr && s->autoUpdate) ParticleSystem_Update(i);
    }
    if (g_ProfilerActive) Profiler::Pop();
}
