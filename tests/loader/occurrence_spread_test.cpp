// Chains walked together when they start far apart (each round asks for every chain's next
// word first): every word is still patched once, the last word's distance is never
// followed, and the first chain in order that leaves the area is the one reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader/occurrence_chain.h"

namespace occurrence_spread_test {

namespace {

constexpr size_t kChains = 16;
constexpr size_t kApart = 8192;  // bytes between the chains' first words
constexpr size_t kAreaEnd = kChains * kApart;
constexpr uint32_t kSteps = 40;

// An image whose area is all of it; chain j starts at j * kApart and steps 64 bytes at a
// time, its last word pointing past the area's end.
struct SpreadChains {
    std::vector<uint8_t> image = std::vector<uint8_t>(kAreaEnd, 0);
    std::vector<OccurrenceArea::Chain> chains;

    SpreadChains() {
        for (size_t j = 0; j < kChains; ++j) {
            for (uint32_t i = 0; i < kSteps; ++i) {
                const size_t place = j * kApart + i * 64;
                const int32_t distance = i + 1 < kSteps ? 64 : static_cast<int32_t>(kAreaEnd);
                std::memcpy(image.data() + place, &distance, 4);
            }
            chains.push_back({static_cast<uint32_t>(j * kApart), kSteps, static_cast<int32_t>(100 + j)});
        }
    }
    int32_t WordAt(size_t place) const {
        int32_t word = 0;
        std::memcpy(&word, image.data() + place, 4);
        return word;
    }
};

TEST(OccurrenceSpreadTest, EveryWordOfFarApartChainsIsPatched) {
    SpreadChains s;
    OccurrenceArea area(s.image.data(), 0, kAreaEnd);
    std::string error;
    EXPECT_EQ(area.PatchTogether(ChainKind::FunctionNew, s.chains.data(), kChains, &error), kChains) << error;
    EXPECT_EQ(error, "");
    for (size_t j = 0; j < kChains; ++j) {
        for (uint32_t i = 0; i < kSteps; ++i)
            ASSERT_EQ(s.WordAt(j * kApart + i * 64), static_cast<int32_t>(100 + j)) << j << " " << i;
        EXPECT_EQ(s.WordAt(j * kApart + kSteps * 64), 0) << "nothing past chain " << j;
    }
}

TEST(OccurrenceSpreadTest, TheFirstChainToLeaveTheAreaIsReported) {
    // Chains 5 and 9 each ask for one word more than they have: 9, starting 20 words into
    // its run, leaves the area first in time, but 5 comes first in order.
    SpreadChains s;
    s.chains[5].count = kSteps + 1;
    s.chains[9].count = kSteps - 20 + 1;
    s.chains[9].first += 64 * 20;
    OccurrenceArea area(s.image.data(), 0, kAreaEnd);
    std::string error;
    EXPECT_EQ(area.PatchTogether(ChainKind::FunctionNew, s.chains.data(), kChains, &error), 5u);
    const std::string place = std::to_string(5 * kApart + (kSteps - 1) * 64 + kAreaEnd);
    EXPECT_EQ(error, "occurrence 40 at offset " + place + " lies outside the code chunk (offsets 0 to " +
                         std::to_string(kAreaEnd) + ")");
    for (uint32_t i = 0; i < kSteps; ++i)
        EXPECT_EQ(s.WordAt(5 * kApart + i * 64), 105) << "chain 5 was walked up to its fault, " << i;
    for (uint32_t i = 0; i < kSteps; ++i)
        EXPECT_EQ(s.WordAt(4 * kApart + i * 64), 104) << "chain 4, before it, was walked whole, " << i;
}

}  // namespace

}  // namespace occurrence_spread_test
