// Replays the EXTN/SCPT fuzz target over its seed corpus, so the target builds and its
// seeds run clean in every test run (the libFuzzer build itself is made by hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define EXTN_FUZZ_NO_ENTRY
#include "../../fuzz/extn_fuzz.cpp"

namespace {

TEST(ExtnFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    const std::filesystem::path corpus =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "extn";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    unsigned reached = 0;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const uint8_t empty = 0;
        reached |= ExtnFuzz_Run(bytes.empty() ? &empty : reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 5);
    EXPECT_EQ(reached, unsigned{kExtnFuzzAccepted | kExtnFuzzRefused | kExtnFuzzFunctionRead |
                                kExtnFuzzOptionRead | kExtnFuzzScriptRead});
}

}  // namespace
