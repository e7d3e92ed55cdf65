// The occurrence walk: every word is checked against the area and its excluded ranges,
// whether the chain stays inside one stretch of bytecode, steps over a record to the next
// stretch, or comes back to an earlier one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "loader/occurrence_chain.h"

namespace occurrence_area_test {

namespace {

constexpr size_t kBegin = 16;
constexpr size_t kEnd = 128;
constexpr uint8_t kFill = 0xEE;
constexpr int32_t kId = 7;

// An image of 160 bytes whose area runs from 16 to 128, with records at [48, 56) and
// [80, 81); each chain word at place holds the distance to the next place.
struct Chain {
    std::vector<uint8_t> image = std::vector<uint8_t>(160, kFill);
    OccurrenceArea area{image.data(), kBegin, kEnd};

    Chain() {
        area.Exclude(48, 56);
        area.Exclude(80, 81);
    }
    // Threads the chain through places (the last word keeps the fill).
    void Thread(const std::vector<int32_t>& places) {
        for (size_t i = 0; i + 1 < places.size(); ++i) {
            const int32_t distance = places[i + 1] - places[i];
            std::memcpy(image.data() + places[i], &distance, 4);
        }
    }
    int32_t WordAt(size_t place) const {
        int32_t word = 0;
        std::memcpy(&word, image.data() + place, 4);
        return word;
    }
};

struct WalkCase {
    const char* name;
    std::vector<int32_t> places;  // the chain's occurrences, in order
    const char* error;            // empty: every occurrence is patched
};

const WalkCase kWalks[] = {
    {"ForwardOverARecordAndBack", {16, 60, 20, 84, 124}, ""},
    {"WordsTouchingTheRecordsAndTheEnds", {44, 56, 76, 81, 16, 124}, ""},
    {"WordOverlappingARecordStart", {40, 46}, "occurrence 1 at offset 46 lies on a code entry's record"},
    {"WordOverlappingAOneByteRecord", {72, 77}, "occurrence 1 at offset 77 lies on a code entry's record"},
    {"WordStartingInsideARecord", {60, 20, 52}, "occurrence 2 at offset 52 lies on a code entry's record"},
    {"WordPastTheEnd", {120, 125}, "occurrence 1 at offset 125 lies outside the code chunk (offsets 16 to 128)"},
    {"WordBeforeTheStart", {20, 12}, "occurrence 1 at offset 12 lies outside the code chunk"},
};

class OccurrenceWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(OccurrenceWalkTest, ChecksEveryWord) {
    const WalkCase& c = GetParam();
    Chain chain;
    chain.Thread(c.places);
    const std::vector<uint8_t> before = chain.image;
    std::string error;
    const bool patched = chain.area.Patch(ChainKind::FunctionNew, static_cast<uint32_t>(c.places[0]),
                                          static_cast<uint32_t>(c.places.size()), kId, &error);
    EXPECT_EQ(patched, std::string(c.error).empty()) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Words before the refused one are patched; nothing else changes.
    const size_t good = patched ? c.places.size() : c.places.size() - 1;
    std::vector<uint8_t> expected = before;
    for (size_t i = 0; i < good; ++i) std::memcpy(expected.data() + c.places[i], &kId, 4);
    EXPECT_EQ(chain.image, expected);
}

INSTANTIATE_TEST_SUITE_P(Loader, OccurrenceWalkTest, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// A later chain of the same area starts right after the stretch the last one ended in.
TEST(OccurrenceAreaTest, LaterChainsAreCheckedAfresh) {
    Chain chain;
    chain.Thread({60, 76});
    std::string error;
    ASSERT_TRUE(chain.area.Patch(ChainKind::FunctionNew, 60, 2, kId, &error)) << error;
    const std::vector<uint8_t> before = chain.image;
    EXPECT_FALSE(chain.area.Patch(ChainKind::FunctionNew, 78, 1, kId, &error));
    EXPECT_NE(error.find("occurrence 0 at offset 78 lies on a code entry's record"), std::string::npos) << error;
    EXPECT_EQ(chain.image, before) << "the refused word stays";
    // A range excluded after a walk holds for the next walk, even inside the stretch the
    // last walk ended in.
    ASSERT_TRUE(chain.area.Patch(ChainKind::FunctionNew, 84, 1, kId, &error)) << error;
    chain.area.Exclude(100, 104);
    EXPECT_FALSE(chain.area.Patch(ChainKind::FunctionNew, 100, 1, kId, &error));
    EXPECT_NE(error.find("occurrence 0 at offset 100 lies on a code entry's record"), std::string::npos) << error;
}

// A chain that loops is stopped once it has taken as many words as the area holds.
TEST(OccurrenceAreaTest, LoopingChainSpendsTheBudget) {
    Chain chain;
    chain.Thread({20, 20});  // distance 0, then the patched id 0 keeps it there
    std::string error;
    EXPECT_FALSE(chain.area.Patch(ChainKind::FunctionNew, 20, 1000, 0, &error));
    EXPECT_NE(error.find("occurrence 28 is one more than the code chunk has words"), std::string::npos) << error;
}

// The variable kinds keep the word's top five bits and step by a signed field.
TEST(OccurrenceAreaTest, VariableWordsKeepTheirTopBits) {
    Chain chain;
    const uint32_t first = 0xA0000000u | (0x0FFFFFFFu & static_cast<uint32_t>(-40));  // 28-bit -40
    std::memcpy(chain.image.data() + 64 + 4, &first, 4);
    std::string error;
    ASSERT_TRUE(chain.area.Patch(ChainKind::VariableNew, 64, 2, 0x5, &error)) << error;
    // Bit 27 is both the distance's sign and one of the five bits kept.
    EXPECT_EQ(static_cast<uint32_t>(chain.WordAt(68)), 0xA8000005u);
    EXPECT_EQ(static_cast<uint32_t>(chain.WordAt(28)), (0xEEEEEEEEu & 0xF8000000u) | 5u);
}

// ---- Binding many names: chains walked in groups -------------------------------------------

namespace binder {

constexpr int kNames = 40;
constexpr int kSteps = 10;
constexpr uint32_t kStride = 4 * kNames;  // the names' words interleave
constexpr size_t kNameTexts = 9000;

// Name k's occurrences lie at 60 + 4k + 160m (its words 4 bytes on), m < kSteps.
uint32_t Occurrence(int k, int m) { return 60 + 4 * static_cast<uint32_t>(k) + kStride * static_cast<uint32_t>(m); }

struct Image {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16384, 0);

    Image() {
        for (int k = 0; k < kNames; ++k) {
            const std::string name = "v" + std::to_string(k);
            std::memcpy(bytes.data() + kNameTexts + 8 * k, name.c_str(), name.size() + 1);
            for (int m = 0; m + 1 < kSteps; ++m) Put(Occurrence(k, m) + 4, kStride);
        }
    }
    void Put(size_t at, uint32_t word) { std::memcpy(bytes.data() + at, &word, 4); }
    uint32_t At(size_t at) const {
        uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, 4);
        return word;
    }
};

int32_t FindName(const char* name, int32_t) {
    return name != nullptr && name[0] == 'v' ? std::atoi(name + 1) : -1;
}

// Binds every name in order; "nope" names an entry whose name is unknown.
bool BindAll(Image& image, int unknownEntry, std::string* error) {
    const ImageSpan span{image.bytes.data(), image.bytes.size()};
    ImageReader reader(span, 8192, 8192, "VARI");
    OccurrenceArea area(image.bytes.data(), 64, 8192);
    std::memcpy(image.bytes.data() + 12000, "nope", 5);
    ReferenceBinder bind(reader, area, ChainKind::VariableNew, "VARI", "variable");
    for (int k = 0; k < kNames; ++k) {
        const uint32_t name = k == unknownEntry ? 12000 : static_cast<uint32_t>(kNameTexts + 8 * k);
        const ReferenceEntry entry{static_cast<uint32_t>(k), name, kSteps, Occurrence(k, 0)};
        if (!bind.Bind(entry, FindName, 0, error)) return false;
    }
    return bind.Finish(error);
}

TEST(ReferenceBinderTest, EveryNameIsPatchedAcrossGroups) {
    Image image;
    std::string error;
    ASSERT_TRUE(BindAll(image, -1, &error)) << error;
    for (int k = 0; k < kNames; ++k)
        for (int m = 0; m < kSteps; ++m)
            ASSERT_EQ(image.At(Occurrence(k, m) + 4), static_cast<uint32_t>(k)) << "name " << k << " step " << m;
}

struct FirstFault {
    const char* name;
    std::vector<std::pair<int, int>> brokenChains;  // {name, step}: that step points outside the area
    int unknownEntry;
    const char* error;
};

const FirstFault kFaults[] = {
    // Name 5's chain fails first in time, but name 3 comes first in order.
    {"TwoBrokenChainsInOneGroup", {{5, 1}, {3, 3}}, -1,
     "damaged data file: VARI: entry 3 (\"v3\"): occurrence 4 at offset"},
    {"BrokenChainBeforeAnUnknownName", {{20, 3}}, 25, "damaged data file: VARI: entry 20 (\"v20\"): occurrence 4"},
    {"UnknownNameBeforeABrokenChain", {{5, 3}}, 2, "Error on load\nUnable to find variable nope\n"},
    {"BrokenChainInTheLastGroup", {{39, 3}}, -1, "damaged data file: VARI: entry 39 (\"v39\"): occurrence 4 at offset"},
};

class ReferenceBinderFaultTest : public ::testing::TestWithParam<FirstFault> {};

TEST_P(ReferenceBinderFaultTest, TheFirstFaultInOrderIsGiven) {
    Image image;
    for (const auto& [k, step] : GetParam().brokenChains) image.Put(Occurrence(k, step) + 4, 0x07FFFFF0u);
    std::string error;
    EXPECT_FALSE(BindAll(image, GetParam().unknownEntry, &error));
    EXPECT_EQ(error.find(GetParam().error), 0u) << error;
    // Nothing outside the area changed.
    for (size_t at = 8192; at < kNameTexts; ++at) ASSERT_EQ(image.bytes[at], 0) << at;
}

INSTANTIATE_TEST_SUITE_P(Loader, ReferenceBinderFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FirstFault>& info) { return info.param.name; });

}  // namespace binder

}  // namespace

}  // namespace occurrence_area_test
