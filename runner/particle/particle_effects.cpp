/*
 * Spawns ready-made visual effects by writing settings into particle types reserved for them and
 * then emitting into one of two shared systems, one below and one above the room's content.
 * Effect_Create first runs Effect_Init, which supplies the systems and types, then packs its
 * arguments and the current speed factor into an Effect and hands it to the builder for the kind.
 * Each builder sets up its type before emitting, so a type's settings are those of the last effect
 * that used it. System ids and first type indices persist between calls until Effect_Reset.
 */
#include "particle/particle_effects.h"

#include <cmath>

#include "option/header.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "platform/time_source.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "support/random.h"

namespace {

// The values are the kind argument of Effect_Create and also index kTypesPerKind and g_firstType,
// so reordering one means reordering the table with it.
enum EffectKind : int32_t {
    kExplosion,
    kRing,
    kEllipse,
    kFirework,
    kSmoke,
    kSmokeUp,
    kStar,
    kSpark,
    kFlare,
    kCloud,
    kRain,
    kSnow,
    kKindCount
};

// Types per kind in creation order: the explosion has two per size (A then B), rain and
// snow one each, every other kind one per size.
constexpr int32_t kTypesPerKind[kKindCount] = {6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1};

int32_t g_below = -1;
int32_t g_above = -1;
bool g_typesMade = false;
int32_t g_firstType[kKindCount] = {};  // the kind's first type index

// An effect's settings: the size index (0 small, 1 medium, 2 large), the speed factor,
// where and in which colour.
struct Effect {
    int32_t system;
    int32_t size;
    // From Effect_SpeedFactor, above 0 and at most 1. Builders multiply speeds and growth by it
    // and divide lifetimes by it, so an effect covers about the same distance in more, smaller
    // steps.
    float f;
    float x, y;
    int32_t colour;
};

// Rain and snow own a single type each, so adding the size would run into the next kind's types:
// rain's first type plus 1 is snow's. The explosion has two types per size and works out its
// indices itself.
int32_t TypeOf(int32_t kind, int32_t size) {
    if (kind == kRain || kind == kSnow || kind == kFirework) return g_firstType[kind];
    return g_firstType[kind] + size;
}

// v to the nearest integer, halves to even.
int32_t R(float v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

float Pick(int32_t size, float small, float medium, float large) {
    return size == 0 ? small : (size == 1 ? medium : large);
}

void Emit(const Effect& e, int32_t type, int32_t n) {
    Particles_CreateColour(e.system, e.x, e.y, type, e.colour, n);
}

void Spin(int32_t t) {
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
}

// Type A is a burst of 20 coloured particles flying in all directions; type B is one black puff at
// the centre that grows twice as fast and lives for A's longest lifetime. Medium size uses the
// kind's third and fourth types (2 * 1 = 2, then 3).
void Explosion(const Effect& e) {
    const int32_t a = g_firstType[kExplosion] + 2 * e.size, b = a + 1;
    const float f = e.f, s = Pick(e.size, 0.1f, 0.3f, 0.4f);
    // Shape numbers index the shape names in particle_draw.cpp: 10 is pt_shape_explosion, which
    // smoke and clouds use as well.
    ParticleType_SetShape(a, 10);
    ParticleType_SetSize(a, s, s, Pick(e.size, 0.05f, 0.1f, 0.2f) * f, 0);
    Spin(a);
    ParticleType_SetDirection(a, 0, 360, 0, 0);
    const float v = Pick(e.size, 2, 4, 7) * f;
    ParticleType_SetSpeed(a, v, v, Pick(e.size, -0.1f, -0.18f, -0.2f) * f, 0);
    ParticleType_SetAlphas(a, 0.6f, 0.3f, 0);
    const float lifeMin = Pick(e.size, 10, 12, 15), lifeMax = Pick(e.size, 15, 17, 20);
    ParticleType_SetLife(a, R(lifeMin / f), R(lifeMax / f));
    ParticleType_SetShape(b, 10);
    ParticleType_SetSize(b, s, s, Pick(e.size, 0.1f, 0.2f, 0.4f) * f, 0);
    Spin(b);
    ParticleType_SetAlphas(b, 0.8f, 0.4f, 0);
    ParticleType_SetLife(b, R(lifeMax / f), R(lifeMax / f));
    Emit(e, a, 20);
    Particles_CreateColour(e.system, e.x, e.y, b, 0, 1);
}

// Starts at size 0 and grows until it dies. A small ring at factor 1 grows 0.15 a step for up to
// 12 steps, to about 1.8; at factor 0.5 it grows 0.075 for up to 24 steps and ends equally large.
void RingOrEllipse(const Effect& e, bool ellipse) {
    const int32_t t = TypeOf(ellipse ? kEllipse : kRing, e.size);
    const float incr = ellipse ? Pick(e.size, 0.2f, 0.35f, 0.6f) : Pick(e.size, 0.15f, 0.25f, 0.4f);
    ParticleType_SetShape(t, 6);
    ParticleType_SetAlphas(t, 1, 0.5f, 0);
    ParticleType_SetSize(t, 0, 0, incr * e.f, 0);
    ParticleType_SetLife(t, R(Pick(e.size, 10, 13, 18) / e.f), R(Pick(e.size, 12, 15, 20) / e.f));
    if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
    Emit(e, t, 1);
}

void Firework(const Effect& e) {
    const int32_t t = TypeOf(kFirework, e.size);
    const float f = e.f;
    ParticleType_SetShape(t, 8);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(t, 0.5f * f, Pick(e.size, 3, 6, 8) * f, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetAlphas(t, 1, 0.7f, 0.4f);
    ParticleType_SetLife(t, R(Pick(e.size, 15, 20, 30) / f), R(Pick(e.size, 25, 30, 40) / f));
    ParticleType_SetGravity(t, Pick(e.size, 0.1f, 0.15f, 0.17f) * f, 270);
    Emit(e, t, static_cast<int32_t>(Pick(e.size, 75, 150, 250)));
}

void Smoke(const Effect& e, bool up) {
    const int32_t t = TypeOf(up ? kSmokeUp : kSmoke, e.size);
    const float f = e.f;
    ParticleType_SetShape(t, 10);
    ParticleType_SetSize(t, Pick(e.size, 0.2f, 0.4f, 0.4f), Pick(e.size, 0.4f, 0.7f, 1), -0.01f * f, 0);
    ParticleType_SetAlphas(t, 0.4f, 0.2f, 0);
    const int32_t life = R(Pick(e.size, 25, 30, 50) / f);
    ParticleType_SetLife(t, life, life);
    if (up) {
        ParticleType_SetSpeed(t, Pick(e.size, 3, 5, 6) * f, Pick(e.size, 4, 6, 7) * f, 0, 0);
        ParticleType_SetDirection(t, 90, 90, 0, 0);
    }
    const auto h = static_cast<int32_t>(Pick(e.size, 5, 15, 30));
    const auto n = static_cast<int32_t>(Pick(e.size, 6, 11, 16));
    // Particles are created one by one so that each gets its own place in a square reaching h to
    // either side of the centre. Swapping the two draws would change the positions a given random
    // sequence produces.
    for (int32_t i = 0; i < n; ++i) {
        const auto dy = static_cast<float>(Random_Int(2 * h));
        const auto dx = static_cast<float>(Random_Int(2 * h));
        Particles_CreateColour(e.system, e.x - h + dx, e.y - h + dy, t, e.colour, 1);
    }
}

void Glint(const Effect& e, int32_t kind, int32_t shape) {
    const int32_t t = TypeOf(kind, e.size);
    ParticleType_SetShape(t, shape);
    ParticleType_SetSize(t, Pick(e.size, 0.4f, 0.75f, 1.2f), Pick(e.size, 0.3f, 0.75f, 1.2f),
                         Pick(e.size, -0.02f, -0.03f, -0.04f) * e.f, 0);
    Spin(t);
    const int32_t life = R(Pick(e.size, 20, 25, 30) / e.f);
    ParticleType_SetLife(t, life, life);
    Emit(e, t, 1);
}

void Cloud(const Effect& e) {
    const int32_t t = TypeOf(kCloud, e.size);
    const float s = Pick(e.size, 2, 4, 8);
    ParticleType_SetShape(t, 10);
    ParticleType_SetSize(t, s, s, 0, 0);
    ParticleType_SetScale(t, 1, 0.5f);
    // Fades in from nothing to 0.3 and out again, so the cloud neither pops up nor vanishes
    // abruptly.
    ParticleType_SetAlphas(t, 0, 0.3f, 0);
    ParticleType_SetLife(t, R(100 / e.f), R(100 / e.f));
    Emit(e, t, 1);
}

// Ignores the effect's x and y and scatters over the room's width, just above its top edge.
// Lifetime follows room height so that particles can cross it: rain moves 7 * f for 0.2 * h / f
// steps, 1.4 room heights whatever the factor. Without a current room nothing is emitted.
void Weather(const Effect& e, bool snow) {
    const CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    const int32_t t = TypeOf(snow ? kSnow : kRain, e.size);
    const float f = e.f, w = static_cast<float>(room->width), h = static_cast<float>(room->height);
    if (snow) {
        ParticleType_SetShape(t, 13);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlphas(t, 0.6f, 0.6f, 0.6f);
        Spin(t);
        ParticleType_SetSpeed(t, 2.5f * f, 3 * f, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        ParticleType_SetLife(t, R(h * 0.5f / f), R(h * 0.5f / f));
    } else {
        ParticleType_SetShape(t, 3);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        // The relative flag adds each particle's direction to its angle, which keeps the line
        // pointing along its fall.
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * f, 7 * f, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlphas(t, 0.4f, 0.4f, 0.4f);
        ParticleType_SetLife(t, R(h * 0.2f / f), R(h * 0.2f / f));
    }
    const auto n = static_cast<int32_t>(snow ? Pick(e.size, 1, 3, 7) : Pick(e.size, 2, 5, 9));
    for (int32_t i = 0; i < n; ++i) {
        const float x = snow ? w * static_cast<float>(Random_Real(1)) * 1.2f - 60
                             : w * (static_cast<float>(Random_Real(1)) * 1.2f);
        const float y = static_cast<float>(Random_Real(20)) - 30;
        Particles_CreateColour(e.system, x, y, t, e.colour, 1);
    }
}

// A persistent effect system at depth (the layer runtime's depth, else the older one).
int32_t MakeSystem(float newerDepth, float olderDepth) {
    const bool newer = Header_IsNewerRuntime();
    // Without the layer runtime there is no layer to place it on; it is made bare.
    const int32_t s = newer ? ParticleSystem_CreateEmpty(-1, true) : ParticleSystem_New(-1, true, nullptr);
    ParticleSystem_SetDepth(s, newer ? newerDepth : olderDepth);
    return s;
}

}  // namespace

// Stays 1 unless both the game speed and the measured g_FPS exceed 30. When the game speed is less
// than 1.2 times the measured rate the speed decides, otherwise the measured rate does: 60 and 60
// give 30 / 60 = 0.5, while 60 and 40 (ratio 1.5) give 30 / 40 = 0.75.
float Effect_SpeedFactor() {
    int32_t g = 0;
    if (Header_IsNewerRuntime()) {
        g = static_cast<int32_t>(TimeSource_GetFPS(&GameTimeSource));
    } else {
        if (g_CurrentRoom == nullptr) return 1;
        g = g_CurrentRoom->speed;
    }
    const int32_t m = g_FPS;
    if (g <= 30 || m <= 30) return 1;
    const float ratio = static_cast<float>(g) / static_cast<float>(m);
    return ratio < 1.2f ? 30.0f / static_cast<float>(g) : 30.0f / static_cast<float>(m);
}

void Effect_Init() {
    // The systems are looked up on every call and remade if they no longer exist, whereas the
    // types are made once.
    if (!ParticleSystem_Exists(g_below)) g_below = MakeSystem(50, 100000);
    if (!ParticleSystem_Exists(g_above)) g_above = MakeSystem(-15000, -100000);
    if (g_typesMade) return;
    g_typesMade = true;
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        // Just the first index is stored, so the indices of one kind must come out consecutive;
        // nothing else may create types in between.
        g_firstType[kind] = ParticleType_Create();
        for (int32_t i = 1; i < kTypesPerKind[kind]; ++i) ParticleType_Create();
    }
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    Effect_Init();
    if (kind < 0 || kind >= kKindCount) return;
    // Any size other than 0 or 2 becomes 1, which keeps the type index within the kind's block.
    const Effect e{
        below ? g_below : g_above, size == 0 ? 0 : (size == 2 ? 2 : 1), Effect_SpeedFactor(), x, y, colour};
    switch (kind) {
        case kExplosion:
            return Explosion(e);
        case kRing:
        case kEllipse:
            return RingOrEllipse(e, kind == kEllipse);
        case kFirework:
            return Firework(e);
        case kSmoke:
        case kSmokeUp:
            return Smoke(e, kind == kSmokeUp);
        case kStar:
            return Glint(e, kind, 4);
        case kSpark:
            return Glint(e, kind, 9);
        case kFlare:
            return Glint(e, kind, 8);
        case kCloud:
            return Cloud(e);
        // The range check above leaves just rain and snow here.
        default:
            return Weather(e, kind == kSnow);
    }
}

void Effect_Clear() {
    Particles_Clear(g_below);
    Particles_Clear(g_above);
}

int32_t Effect_BelowSystem() {
    return g_below;
}

int32_t Effect_AboveSystem() {
    return g_above;
}

// Forgets the ids without destroying anything; the next Effect_Init makes new systems and a new
// set of types.
void Effect_Reset() {
    g_below = g_above = -1;
    g_typesMade = false;
}
