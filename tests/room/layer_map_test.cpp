#include "room/layer_map.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace layer_map_test {

namespace {

// The id whose (id x 0x1E3779B1 + 1) is 0 in 32 bits: minus the multiplier's inverse.
int32_t IdWithZeroSum() {
    const uint32_t c = 0x1E3779B1u;
    uint32_t inverse = c;
    for (int i = 0; i < 5; ++i) inverse *= 2u - c * inverse;  // Newton: doubles the good bits
    return static_cast<int32_t>(0u - inverse);
}

TEST(LayerMapTest, HashFollowsTheFormulaAndNeverGivesTheEmptyMark) {
    EXPECT_EQ(RoomLayerMap_HashOf(0), 1u);
    EXPECT_EQ(RoomLayerMap_HashOf(1), (0x1E3779B1u + 1u) & 0x7FFFFFFFu);
    EXPECT_EQ(RoomLayerMap_HashOf(-1), (0u - 0x1E3779B1u + 1u) & 0x7FFFFFFFu);
    const int32_t zero = IdWithZeroSum();
    ASSERT_EQ((static_cast<uint32_t>(zero) * 0x1E3779B1u + 1u) & 0x7FFFFFFFu, 0u);
    EXPECT_NE(RoomLayerMap_HashOf(zero), 0u);
}

// Ids that share a stored hash (2^31 apart, and the id whose sum is 0 with its partner)
// are still told apart by the id itself.
TEST(LayerMapTest, IdsSharingAHashAreDistinctEntries) {
    int values[6] = {};
    RoomLayerMap<int> map;
    const int32_t zero = IdWithZeroSum();
    const int32_t ids[6] = {5,    static_cast<int32_t>(5u + 0x80000000u),
                            zero, static_cast<int32_t>(static_cast<uint32_t>(zero) + 0x80000000u),
                            0,    INT32_MIN};
    ASSERT_EQ(RoomLayerMap_HashOf(ids[0]), RoomLayerMap_HashOf(ids[1]));
    ASSERT_EQ(RoomLayerMap_HashOf(ids[2]), RoomLayerMap_HashOf(ids[3]));
    for (int i = 0; i < 6; ++i) map.Insert(ids[i], &values[i]);
    EXPECT_EQ(map.Count(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map.Find(ids[i]), &values[i]) << ids[i];
    EXPECT_TRUE(map.Remove(ids[1]));
    EXPECT_EQ(map.Find(ids[1]), nullptr);
    EXPECT_EQ(map.Find(ids[0]), &values[0]);
    EXPECT_FALSE(map.Remove(ids[1]));
}

// Random inserts, replacements and removals agree with std::unordered_map while the map
// grows from its 128 entries and shrinks back; the two ids whose hash sum is 0 (and two
// more sharing hashes) are mixed into the keys.
TEST(LayerMapTest, AgreesWithAnUnorderedMapOverRandomOperations) {
    RoomLayerMap<int> map;
    EXPECT_EQ(map.Capacity(), 128u);
    std::unordered_map<int32_t, int*> reference;
    static int values[64];
    const int32_t zero = IdWithZeroSum();
    const int32_t special[] = {zero, static_cast<int32_t>(static_cast<uint32_t>(zero) + 0x80000000u), 0,
                               INT32_MIN};
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> key(-300, 700), op(0, 9), value(0, 63), pick(0, 39);
    const auto probeAll = [&] {
        for (int32_t probe = -300; probe <= 700; ++probe) {
            auto it = reference.find(probe);
            ASSERT_EQ(map.Find(probe), it == reference.end() ? nullptr : it->second) << probe;
        }
        for (int32_t probe : special) {
            auto it = reference.find(probe);
            ASSERT_EQ(map.Find(probe), it == reference.end() ? nullptr : it->second) << probe;
        }
    };
    for (int step = 0; step < 20000; ++step) {
        const int32_t p = pick(random);
        const int32_t k = p < 4 ? special[p] : key(random);
        if (op(random) < 6) {
            int* v = &values[value(random)];
            map.Insert(k, v);
            reference[k] = v;
        } else {
            EXPECT_EQ(map.Remove(k), reference.erase(k) == 1);
        }
        if (step % 97 == 0) probeAll();
    }
    probeAll();
    EXPECT_EQ(map.Count(), reference.size());
    EXPECT_GT(map.Capacity(), 128u);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Find(reference.begin()->first), nullptr);
}

}  // namespace

}  // namespace layer_map_test
