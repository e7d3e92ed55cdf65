#include "support/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

namespace random_test {

namespace {

// WELL512a written from the generator's original description (Panneton, L'Ecuyer and
// Matsumoto): the recurrence in its matrix form, separate from the runner's code.
class ReferenceWell512a {
public:
    explicit ReferenceWell512a(uint32_t seed) {
        uint32_t x = seed;
        for (uint32_t& v : v_) {
            x = static_cast<uint32_t>((static_cast<uint64_t>(x) * 214013u + 2531011u) % 4294967296ull) >> 16;
            v = x;
        }
    }
    uint32_t Next() {
        const uint32_t z0 = V(15);
        const uint32_t z1 = Mat0Neg(16, V(0)) ^ Mat0Neg(15, V(13));
        const uint32_t z2 = Mat0Pos(11, V(9));
        const uint32_t newV1 = z1 ^ z2;
        v_[i_] = newV1;
        const uint32_t newV0 = Mat0Neg(2, z0) ^ Mat0Neg(18, z1) ^ (z2 << 28) ^ Mat4Neg(5, 0xDA442D24u, newV1);
        v_[(i_ + 15) & 15] = newV0;
        i_ = (i_ + 15) & 15;
        return v_[i_];
    }

private:
    uint32_t V(unsigned offset) const { return v_[(i_ + offset) & 15]; }
    static uint32_t Mat0Pos(int t, uint32_t v) { return v ^ (v >> t); }
    static uint32_t Mat0Neg(int t, uint32_t v) { return v ^ (v << t); }
    static uint32_t Mat4Neg(int t, uint32_t b, uint32_t v) { return v ^ ((v << t) & b); }
    uint32_t v_[16];
    unsigned i_ = 0;
};

// A generator that was never seeded draws the sequence of seed 0 while its stored seed
// reads 0. Checked in a fresh process (the death-test re-run), since other tests reseed.
TEST(RandomDeathTest, UnseededGeneratorDrawsTheSequenceOfSeedZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ReferenceWell512a reference(0);
            bool same = Random_GetSeed() == 0;
            for (int i = 0; i < 100; ++i) same = same && Random_Next() == reference.Next();
            std::_Exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Random, SeedExpansionFollowsTheLinearCongruentialChain) {
    RandomState s;
    EXPECT_EQ(Random_SetSeed(0), 0u);
    Random_SaveState(&s);
    // By hand: (0 x 214013 + 2531011) >> 16 = 38; (38 x 214013 + 2531011) >> 16 = 162.
    EXPECT_EQ(s.state[0], 38u);
    EXPECT_EQ(s.state[1], 162u);
    EXPECT_EQ(s.index, 0u);
    EXPECT_EQ(s.seed, 0u);
    EXPECT_EQ(Random_SetSeed(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(Random_GetSeed(), 0xFFFFFFFFu);
}

TEST(Random, FixedSeedsGiveTheReferenceSequence) {
    for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
        Random_SetSeed(seed);
        ReferenceWell512a reference(seed);
        // A determinism hash over many draws, so a slip anywhere in the recurrence shows.
        uint64_t hash = 1469598103934665603ull, expected = hash;
        for (int i = 0; i < 5000; ++i) {
            hash = (hash ^ Random_Next()) * 1099511628211ull;
            expected = (expected ^ reference.Next()) * 1099511628211ull;
        }
        EXPECT_EQ(hash, expected) << "seed " << seed;
    }
}

// The first draws after a few seeds, worked out step by step from the generator's
// definition (seed expansion, then the eight steps of one draw) outside this program.
TEST(Random, KnownSeedsGiveTheseFirstValues) {
    struct Case {
        uint32_t seed;
        uint32_t firstWords[3];  // state[0..2] after seeding
        uint32_t draws[5];
    };
    const Case cases[] = {
        {0u, {38u, 162u, 567u}, {3473694700u, 3873705934u, 1301109006u, 3997463045u, 2359719656u}},
        {1u, {41u, 172u, 600u}, {2919988226u, 2546849733u, 2232964317u, 3524868171u, 3653090644u}},
        {12345u, {40352u, 739u, 2451u}, {2670599112u, 3933051648u, 907064960u, 1467223935u, 2237601355u}},
        {0xFFFFFFFFu, {35u, 152u, 534u}, {19489714u, 3579840736u, 2750223300u, 3331136406u, 234409894u}},
    };
    for (const Case& c : cases) {
        Random_SetSeed(c.seed);
        RandomState s;
        Random_SaveState(&s);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s.state[k], c.firstWords[k]) << "seed " << c.seed << " word " << k;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(Random_Next(), c.draws[k]) << "seed " << c.seed << " draw " << k;
    }
}

TEST(Random, SaveAndRestoreReplayTheSameValues) {
    Random_SetSeed(777);
    for (int i = 0; i < 7; ++i) Random_Next();  // an index away from 0
    RandomState saved;
    Random_SaveState(&saved);
    uint32_t first[10], second[10];
    for (uint32_t& v : first) v = Random_Next();
    Random_RestoreState(&saved);
    for (uint32_t& v : second) v = Random_Next();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(first[i], second[i]) << i;
    EXPECT_EQ(Random_GetSeed(), 777u);

    // A corrupt saved index never reads outside the state.
    saved.index = 1000;
    Random_RestoreState(&saved);
    RandomState now;
    Random_SaveState(&now);
    EXPECT_LT(now.index, 16u);
    Random_Next();
}

TEST(Random, IntAndRealScaleTheNextValue) {
    Random_SetSeed(42);
    ReferenceWell512a reference(42);
    const int32_t ranges[] = {6, -6, 1, 1000, INT32_MIN, INT32_MAX};
    for (int32_t n : ranges) {
        const uint64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
        EXPECT_EQ(Random_Int(n), reference.Next() % magnitude) << n;
    }
    EXPECT_EQ(Random_Real(1), reference.Next() * 2.3283064365386963e-10);
    EXPECT_EQ(Random_Real(10), reference.Next() * 2.3283064365386963e-10 * 10);
    // A range of 0 draws nothing and gives 0.
    EXPECT_EQ(Random_Int(0), 0u);
    EXPECT_EQ(Random_Next(), reference.Next());
}

TEST(Random, RangesStayInsideTheirBounds) {
    Random_SetSeed(9);
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t v = Random_Int(-6);
        ASSERT_LT(v, 6u);
        seen.insert(v);
        const double r = Random_Real(1);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    EXPECT_EQ(seen.size(), 6u);
}

}  // namespace

}  // namespace random_test
