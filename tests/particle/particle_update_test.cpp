// The particle simulation with a fixed seed: gravity from rest, colour and alpha over life,
// region shapes and distributions, death and step spawning (chances, same-type refusal,
// endless chains bounded), and the per-call and per-system bounds.
#include <cmath>

#include "../script_error_support.h"
#include "particle_test_support.h"

namespace particle_update_test {

namespace {

using parttest::ParticleTest;

TEST_F(ParticleTest, GravityFromRestPointsDownAndAddsItsAmountEachStep) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetGravity(t, 0.5f, 270);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 10, 20, t, 1);
    for (int32_t step = 1; step <= 4; ++step) {
        ParticleSystem_Update(s);
        // Fetched again after each update rather than held across it, since an update may change
        // the particle storage.
        const CParticle& p = ParticleEmitter_Get(s, 0)->particles[0];
        EXPECT_FLOAT_EQ(p.direction, 270.0f);
        EXPECT_NEAR(p.speed, 0.5f * step, 1e-5f);
        // The horizontal part of direction 270 need not come out as exactly 0 in floating point,
        // hence a tolerance.
        EXPECT_NEAR(p.x, 10.0f, 1e-4f);
        EXPECT_GT(p.y, p.yPrev);  // screen y grows downwards
        EXPECT_NEAR(p.y - p.yPrev, 0.5f * step, 1e-4f);
    }
}

TEST_F(ParticleTest, ColourAndAlphaFollowTheParticlesLife) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 10, 10);
    ParticleType_SetColours(t, 2, 0x0000FF, 0x00FF00, 0xFF0000);
    const float a1 = 1, a2 = 0;
    // With the middle alpha halfway between the ends, the two halves join into one straight fade:
    // alpha is 1 - age / 10.
    ParticleType_SetAlphas(t, a1, (a1 + a2) * 0.5f, a2);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 0, 0, t, 1);
    // Looks the particle up at each call, so no reference outlives an update.
    const auto particle = [&]() -> const CParticle& { return ParticleEmitter_Get(s, 0)->particles[0]; };
    EXPECT_EQ(particle().colour, 0x0000FF);
    EXPECT_FLOAT_EQ(particle().alpha, 1.0f);
    struct Expect {
        int32_t age;
        int32_t colour;
        float alpha;
    };
    // Colour mode 2 merges 1 -> 2 over the first half, 2 -> 3 over the second.
    const Expect table[] = {{5, 0x00FF00, 0.5f}, {9, 0xCC3300, 0.1f}};
    // Carried over between rows, so the second row needs only four more updates.
    int32_t age = 0;
    for (const Expect& e : table) {
        while (age < e.age) {
            ParticleSystem_Update(s);
            ++age;
        }
        SCOPED_TRACE(age);
        EXPECT_EQ(particle().age, e.age);
        EXPECT_EQ(particle().colour, e.colour);
        EXPECT_NEAR(particle().alpha, e.alpha, 1e-6f);
    }
    // The end of life gives colour 3 and alpha 3 (computed for the dying particle).
    CParticle dying = particle();
    dying.age = 10;
    Particle_ComputeColour(dying);
    EXPECT_EQ(dying.colour, 0xFF0000);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

// Mode 3 draws each of red, green and blue between its own pair of bounds, mode 4 does the same
// for hue, saturation and value, and mode 5 mixes two colours.
TEST_F(ParticleTest, RandomColourModesDrawWithinTheirRanges) {
    const int32_t rgb = ParticleType_Create(), hsv = ParticleType_Create(), mix = ParticleType_Create();
    // Pairs of low and high bound. Green has equal bounds and must give exactly 100, which the
    // strict upper limit used for red and blue could not allow.
    const int32_t rgbBounds[6] = {10, 20, 100, 100, 200, 255};
    const int32_t grey[6] = {0, 255, 0, 0, 128, 128};  // no saturation: grey of value 128
    ParticleType_SetColourRanges(rgb, 3, rgbBounds);
    ParticleType_SetColourRanges(hsv, 4, grey);
    // Black to pure red (red is the low byte), so whatever the mix, green and blue stay 0.
    ParticleType_SetColours(mix, 5, 0x000000, 0x0000FF, 0);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    // All three types land in the same emitter, so the loop below tells them apart by type.
    for (int32_t t : {rgb, hsv, mix}) Particles_Create(s, 0, 0, t, 50);
    for (const CParticle& p : ParticleEmitter_Get(s, 0)->particles) {
        const int32_t r = p.colour & 0xFF, g = (p.colour >> 8) & 0xFF, b = (p.colour >> 16) & 0xFF;
        if (p.type == rgb) {
            EXPECT_TRUE(r >= 10 && r < 20 && g == 100 && b >= 200 && b < 255) << std::hex << p.colour;
        } else if (p.type == hsv) {
            EXPECT_EQ(p.colour, 0x808080);
        } else {
            EXPECT_TRUE(g == 0 && b == 0) << std::hex << p.colour;
        }
    }
}

// Bursts 1000 particles for each case and checks their positions scaled to a unit square, so that
// one set of limits serves a region of 100 by 50. Shapes are checked by exact geometry,
// distributions by how many particles fall near the middle and the edge.
TEST_F(ParticleTest, RegionShapesAndDistributionsPlaceBurstsWhereTheyShould) {
    const int32_t t = ParticleType_Create();
    struct Case {
        const char* what;
        int32_t shape;
        int32_t distribution;
    };
    const Case cases[] = {{"line", 3, 0},    {"line inverse", 3, 2}, {"ellipse", 1, 0},
                          {"diamond", 2, 1}, {"gaussian", 0, 1},     {"inverse", 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t s = SystemWithEmitter(0, 100, 0, 50, c.shape, c.distribution);
        ParticleEmitter_Burst(s, 0, t, 1000);
        const CParticleEmitter* e = ParticleEmitter_Get(s, 0);
        ASSERT_EQ(e->count, 1000);
        int32_t middle = 0, edge = 0;
        for (const CParticle& p : e->particles) {
            const float a = p.x / 100, b = p.y / 50;
            ASSERT_TRUE(a >= 0 && a <= 1 && b >= 0 && b <= 1) << p.x << "," << p.y;
            if (c.shape == 3) {
                // The line runs from the top left corner to the bottom right one, so y is 50 / 100
                // of x.
                EXPECT_NEAR(p.y, p.x * 0.5f, 1e-3f);
            }
            if (c.shape == 1) {
                // Scaled to the unit square the ellipse is a circle of radius 0.5, so the squared
                // distance is at most 0.25, plus a little for rounding.
                EXPECT_LE((a - 0.5f) * (a - 0.5f) + (b - 0.5f) * (b - 0.5f), 0.2501f);
            }
            if (c.shape == 2) {
                // The diamond touches the middle of each side, so the two distances from the
                // centre add up to at most 0.5.
                EXPECT_LE(std::fabs(a - 0.5f) + std::fabs(b - 0.5f), 0.5001f);
            }
            if (std::fabs(a - 0.5f) < 0.25f && std::fabs(b - 0.5f) < 0.25f) ++middle;
            if (std::fabs(a - 0.5f) > 0.4f || std::fabs(b - 0.5f) > 0.4f) ++edge;
        }
        // A uniform square puts a quarter in its middle half-square and 36% near its edges.
        if (std::string(c.what) == "gaussian") {
            // An even spread would put about 250 of the 1000 here; the limits below are likewise
            // well away from the even 250 and 360, so chance alone should not cross them.
            EXPECT_GT(middle, 700);
        }
        if (std::string(c.what) == "inverse") {
            EXPECT_LT(middle, 150);
            EXPECT_GT(edge, 450);
        }
        ParticleSystem_Destroy(s);
    }
}

// Creation doesn't check the life, so both sparks exist until the first update. That update kills
// them and leaves 2 * 3 = 6 embers at the place where the sparks died.
TEST_F(ParticleTest, LifeZeroDiesAtTheFirstUpdateAndSpawnsItsDeathParticles) {
    const int32_t spark = ParticleType_Create(), ember = ParticleType_Create();
    ParticleType_SetLife(spark, 0, 0);
    ParticleType_SetDeath(spark, 3, ember);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 7, 8, spark, 2);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
    ParticleSystem_Update(s);
    const CParticleEmitter* e = ParticleEmitter_Get(s, 0);
    ASSERT_EQ(e->count, 6);
    for (const CParticle& p : e->particles) {
        EXPECT_EQ(p.type, ember);
        EXPECT_EQ(p.age, 1);  // spawned into the emitter being aged: aged in the same walk
        EXPECT_FLOAT_EQ(p.x, 7.0f);
    }
}

// A negative number -n means one particle with chance 1 / n, for death and step spawning alike.
TEST_F(ParticleTest, NegativeSpawnNumbersSpawnWithChanceOneInN) {
    const int32_t dying = ParticleType_Create(), stepping = ParticleType_Create(),
                  child = ParticleType_Create();
    ParticleType_SetLife(dying, 1, 1);
    ParticleType_SetDeath(dying, -4, child);
    ParticleType_SetStep(stepping, -4, child);
    // Long enough that no child dies before it is counted.
    ParticleType_SetLife(child, 1000, 1000);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 0, 0, dying, 4000);
    ParticleSystem_Update(s);
    const int32_t born = ParticleSystem_ParticleCount(s);
    // 4000 deaths at 1 / 4 give 1000 on average with a standard deviation of about 27, so the
    // tolerance of 120 is more than four deviations wide.
    EXPECT_NEAR(born, 1000, 120);
    Particles_Clear(s);
    Particles_Create(s, 0, 0, stepping, 1000);
    for (int32_t i = 0; i < 4; ++i) ParticleSystem_Update(s);
    // The 1000 parents outlive the four updates and are subtracted. 1000 * 4 chances at 1 / 4
    // again give about 1000 children.
    EXPECT_NEAR(ParticleSystem_ParticleCount(s) - 1000, 1000, 120);
}

// Only step spawning refuses the particle's own type. Spawning it at death is allowed and is
// limited by a bound instead, as the chain in the next test shows.
TEST_F(ParticleTest, ATypeSpawningItselfEachStepRaisesAnErrorAndSpawnsNothing) {
    const int32_t t = ParticleType_Create();
    ParticleType_SetStep(t, 1, t);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 0, 0, t, 1);
    EXPECT_EQ(errortest::ErrorOf([&] { ParticleSystem_Update(s); }),
              "Error: a particle cannot spawn another of the same type");
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1);
}

TEST_F(ParticleTest, CountsAreBoundedPerCallPerSystemAndPerStep) {
    const int32_t t = ParticleType_Create();
    const int32_t s = SystemWithEmitter(0, 1, 0, 1);
    // The count is cut down to the limit for one call before anything is made, not refused.
    ParticleEmitter_Burst(s, 0, t, 2000000000);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), PARTICLE_MAX_PER_CALL);
    // Together with the burst this asks for seven full calls, which has to reach the system's
    // limit for the check below to hold.
    for (int32_t i = 0; i < 6; ++i) Particles_Create(s, 0, 0, t, PARTICLE_MAX_PER_CALL);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), PARTICLE_MAX_PER_SYSTEM);
    ParticleSystem_Destroy(s);

    // A type that dies at once and spawns two of itself would double forever within one
    // step; the walk's spawns are bounded, so the step ends.
    const int32_t chain = ParticleType_Create();
    ParticleType_SetLife(chain, 0, 0);
    ParticleType_SetDeath(chain, 2, chain);
    const int32_t c = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(c, 0, 0, chain, 1);
    ParticleSystem_Update(c);
    // Only an upper limit is checked, because how many are left depends on where in the chain the
    // spawning stopped.
    EXPECT_LE(ParticleSystem_ParticleCount(c), PARTICLE_MAX_PER_CALL);
}

TEST_F(ParticleTest, CreatingAtAPointChecksSystemAndTypeAndMakesEmitterZero) {
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    // A count of 0 makes no particles but still creates emitter 0, which point creation uses for
    // its particles.
    Particles_Create(s, 0, 0, t, 0);
    EXPECT_EQ(ParticleSystem_Get(s)->EmitterCount(), 1);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    // The given colour applies to each particle of the call, so the second one is checked too.
    Particles_CreateColour(s, 1, 2, t, 0x123456, 2);
    EXPECT_EQ(ParticleEmitter_Get(s, 0)->particles[1].colour, 0x123456);
    EXPECT_EQ(Printed(), "");
    // One past the only system, then one past the only type: each is reported and makes nothing.
    Particles_Create(s + 1, 0, 0, t, 1);
    Particles_CreateColour(s, 0, 0, t + 1, 0, 1);
    EXPECT_EQ(Printed(),
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle type does not exist!\n");
    // A destroyed type's particles stay still and die at the end of their life.
    ParticleType_SetLife(t, 2, 2);
    Particles_Create(s, 0, 0, t, 1);
    ParticleType_Destroy(t);
    ParticleSystem_Update(s);
    // Index 2 is the particle created last, after the two coloured ones.
    EXPECT_FLOAT_EQ(ParticleEmitter_Get(s, 0)->particles[2].x, 0.0f);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);  // the life-100 ones remain
}

// Random speed, direction, life and placement all draw from the one generator, so the same seed
// and the same order of calls must repeat each value. An extra or reordered draw in the simulation
// changes what games see for a seed.
TEST_F(ParticleTest, TheSameSeedReplaysASystemExactly) {
    const auto run = [] {
        Random_SetSeed(99);
        // The tables are emptied as well as reseeding, so both runs get the same indices and start
        // with no particles.
        ResetTables();
        const int32_t t = ParticleType_Create();
        ParticleType_SetSpeed(t, 1, 3, -0.01f, 0.5f);
        ParticleType_SetDirection(t, 45, 135, 1, 10);
        ParticleType_SetGravity(t, 0.1f, 270);
        ParticleType_SetLife(t, 10, 30);
        const int32_t s = SystemWithEmitter(0, 100, 0, 100, 1, 1);
        ParticleEmitter_SetStream(s, 0, t, 3);
        // Longer than the longest life of 30, so the replay covers deaths as well as births.
        for (int32_t i = 0; i < 40; ++i) ParticleSystem_Update(s);
        double sum = 0;
        // Different weights for x and y keep a swap of the two from cancelling out in the sum.
        for (const CParticle& p : ParticleEmitter_Get(s, 0)->particles) sum += p.x * 3 + p.y * 7 + p.seed;
        return sum;
    };
    const double first = run();
    // Compared without a tolerance: the same operations in the same order give the same bits.
    EXPECT_EQ(run(), first);
    // Guards against an empty emitter, for which both sums would be 0 and match without proving
    // anything.
    EXPECT_NE(first, 0.0);
}

}  // namespace

}  // namespace particle_update_test
