#include "platform/block_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace block_registry_test {

namespace {

// A registry that gives its storage back when the test ends.
struct ScopedRegistry : BlockRegistry {
    ~ScopedRegistry() { Release(); }
};

const void* Address(uintptr_t value) {
    return reinterpret_cast<const void*>(value);
}

void ExpectSameRecord(const BlockRecord& got, const BlockRecord& want) {
    EXPECT_EQ(got.base, want.base);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.holdsAligned, want.holdsAligned);
}

// Every record the model holds is found with its fields, and the counts agree.
void ExpectMatchesModel(const BlockRegistry& registry, const std::map<uintptr_t, BlockRecord>& model) {
    ASSERT_EQ(registry.Count(), model.size());
    for (const auto& [key, want] : model) {
        BlockRecord got;
        ASSERT_TRUE(registry.Find(Address(key), &got)) << std::hex << key;
        ExpectSameRecord(got, want);
    }
}

TEST(BlockRegistryTest, RecordsKeepEveryFieldAndKind) {
    ScopedRegistry registry;
    int base = 0;
    const BlockRecord tracked{nullptr, 513, BlockKind::Tracked, false};
    const BlockRecord big{nullptr, (uint64_t{1} << 62) + 5, BlockKind::Tracked, true};
    const BlockRecord aligned{&base, 100, BlockKind::Aligned, false};
    ASSERT_TRUE(registry.Insert(Address(0x1000), tracked));
    ASSERT_TRUE(registry.Insert(Address(0x2000), big));
    ASSERT_TRUE(registry.Insert(Address(0x3040), aligned));
    EXPECT_EQ(registry.Count(), 3u);

    BlockRecord got;
    ASSERT_TRUE(registry.Find(Address(0x1000), &got));
    ExpectSameRecord(got, tracked);
    ASSERT_TRUE(registry.Find(Address(0x2000), &got));
    ExpectSameRecord(got, big);
    ASSERT_TRUE(registry.Find(Address(0x3040), &got));
    ExpectSameRecord(got, aligned);
    // Neighbours of a record, null and an address never added are not blocks.
    for (uintptr_t other : {uintptr_t{0}, uintptr_t{0x1010}, uintptr_t{0xFF0}, uintptr_t{0x3000}})
        EXPECT_FALSE(registry.Find(Address(other), &got)) << std::hex << other;

    // The flag toggles on tracked records only.
    EXPECT_TRUE(registry.SetHoldsAligned(Address(0x1000), true));
    ASSERT_TRUE(registry.Find(Address(0x1000), &got));
    EXPECT_TRUE(got.holdsAligned);
    EXPECT_EQ(got.size, 513u);
    EXPECT_TRUE(registry.SetHoldsAligned(Address(0x2000), false));
    ASSERT_TRUE(registry.Find(Address(0x2000), &got));
    EXPECT_FALSE(got.holdsAligned);
    EXPECT_EQ(got.size, (uint64_t{1} << 62) + 5);
    EXPECT_FALSE(registry.SetHoldsAligned(Address(0x3040), true));
    EXPECT_FALSE(registry.SetHoldsAligned(Address(0x5000), true));

    // Take hands the record back and removes it; a second take finds nothing.
    ASSERT_TRUE(registry.Take(Address(0x3040), &got));
    ExpectSameRecord(got, aligned);
    EXPECT_FALSE(registry.Take(Address(0x3040), &got));
    EXPECT_FALSE(registry.Remove(Address(0x3040)));
    EXPECT_TRUE(registry.Remove(Address(0x1000)));
    EXPECT_EQ(registry.Count(), 1u);
}

TEST(BlockRegistryTest, InsertReplacesAcrossKindsAndRefusesWhatItCannotHold) {
    ScopedRegistry registry;
    int base = 0;
    ASSERT_TRUE(registry.Insert(Address(0x4000), BlockRecord{nullptr, 10, BlockKind::Tracked, false}));
    ASSERT_TRUE(registry.Insert(Address(0x4000), BlockRecord{nullptr, 20, BlockKind::Tracked, true}));
    EXPECT_EQ(registry.Count(), 1u);
    // The same address as an aligned record replaces the tracked one, and back again.
    ASSERT_TRUE(registry.Insert(Address(0x4000), BlockRecord{&base, 30, BlockKind::Aligned, false}));
    EXPECT_EQ(registry.Count(), 1u);
    BlockRecord got;
    ASSERT_TRUE(registry.Find(Address(0x4000), &got));
    ExpectSameRecord(got, BlockRecord{&base, 30, BlockKind::Aligned, false});
    ASSERT_TRUE(registry.Insert(Address(0x4000), BlockRecord{nullptr, 40, BlockKind::Tracked, false}));
    EXPECT_EQ(registry.Count(), 1u);
    ASSERT_TRUE(registry.Find(Address(0x4000), &got));
    ExpectSameRecord(got, BlockRecord{nullptr, 40, BlockKind::Tracked, false});

    // Null is never a block; a size that would collide with the flag bit is refused
    // rather than recorded wrong.
    EXPECT_FALSE(registry.Insert(nullptr, BlockRecord{nullptr, 1, BlockKind::Tracked, false}));
    EXPECT_FALSE(registry.Insert(Address(0x8000), BlockRecord{nullptr, SIZE_MAX, BlockKind::Tracked, false}));
    EXPECT_FALSE(registry.Find(Address(0x8000), &got));
    EXPECT_EQ(registry.Count(), 1u);
}

// Random inserts, replacements, finds, takes and flag changes against a std::map, on
// address patterns that stress the probing: dense runs of neighbouring blocks, blocks a
// page apart (the low bits all alike) and scattered ones. The table grows through several
// sizes and deletions shift long probe runs.
TEST(BlockRegistryTest, AgreesWithAMapOverRandomOperations) {
    struct Pattern {
        const char* name;
        uintptr_t start;
        uintptr_t stride;
    };
    const Pattern patterns[] = {
        {"dense 48-byte blocks", 0x10000, 48},
        {"page-aligned blocks", 0x7F0000000010, 4096},
        {"scattered", 0, 0},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        std::mt19937_64 random(17);
        std::vector<uintptr_t> keys(6000);
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = pattern.stride != 0 ? pattern.start + i * pattern.stride
                                          : ((random() & 0x7FFFFFFFFFF0ull) | 0x10);
        ScopedRegistry registry;
        std::map<uintptr_t, BlockRecord> model;
        int bases[4] = {};
        for (int step = 0; step < 60000; ++step) {
            const uintptr_t key = keys[random() % keys.size()];
            const auto action = random() % 8;
            BlockRecord got;
            const bool known = model.count(key) != 0;
            if (action < 4 || step < 4000) {
                const bool aligned = random() % 16 == 0;
                const BlockRecord record =
                    aligned ? BlockRecord{&bases[random() % 4], random() % 100000, BlockKind::Aligned, false}
                            : BlockRecord{nullptr, random() % 100000, BlockKind::Tracked, random() % 2 == 0};
                ASSERT_TRUE(registry.Insert(Address(key), record));
                model[key] = record;
            } else if (action < 6) {
                ASSERT_EQ(registry.Take(Address(key), &got), known) << step;
                if (known) ExpectSameRecord(got, model[key]);
                model.erase(key);
            } else if (action == 6) {
                const bool holds = random() % 2 == 0;
                const bool tracked = known && model[key].kind == BlockKind::Tracked;
                ASSERT_EQ(registry.SetHoldsAligned(Address(key), holds), tracked) << step;
                if (tracked) model[key].holdsAligned = holds;
            } else {
                ASSERT_EQ(registry.Find(Address(key), &got), known) << step;
                if (known) ExpectSameRecord(got, model[key]);
            }
            if (step % 10000 == 0) ExpectMatchesModel(registry, model);
        }
        ExpectMatchesModel(registry, model);
        // Emptied completely, then every key is gone.
        for (const auto& entry : model) ASSERT_TRUE(registry.Remove(Address(entry.first)));
        EXPECT_EQ(registry.Count(), 0u);
        for (uintptr_t key : keys) {
            BlockRecord got;
            ASSERT_FALSE(registry.Find(Address(key), &got));
        }
    }
}

}  // namespace

}  // namespace block_registry_test
