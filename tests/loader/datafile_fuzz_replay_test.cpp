// Replays the data-file fuzz target over its seed corpus, and keeps the corpus what the
// writer makes (RUNNER_WRITE_SEEDS=1 rewrites it).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "code/object_table.h"
#include "datafile_seeds.h"
#include "fuzz_replay.h"

#define DATAFILE_FUZZ_NO_ENTRY
#include "../../fuzz/datafile_fuzz.cpp"

namespace datafile_fuzz_replay_test {
using namespace datafile_fuzz;

namespace {

const std::filesystem::path kCorpus =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "datafile";

class DatafileFuzzReplay : public loadtest::LoaderTest {};

TEST_F(DatafileFuzzReplay, SeedCorpusIsWhatTheWriterMakes) {
    const bool write = std::getenv("RUNNER_WRITE_SEEDS") != nullptr;
    for (const auto& [name, bytes] : loadseeds::Seeds()) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = kCorpus / name;
        if (write) {
            std::filesystem::create_directories(kCorpus);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(FuzzReplay_ReadFile(path), bytes) << "rewrite the corpus with RUNNER_WRITE_SEEDS=1";
    }
}

TEST_F(DatafileFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("datafile", DatafileFuzz_Run, 10,
                     kDatafileFuzzLoaded | kDatafileFuzzFirstRefused | kDatafileFuzzFullRefused |
                         kDatafileFuzzCodeBound | kDatafileFuzzTexturesMade);
}

// ---- Deterministic mutation sweep ---------------------------------------------------------------
// Every seed with each 4-byte word, at every 2-byte step, set to each hostile value below,
// and cut at every length; every variant goes through both passes and must load or be
// refused with a message (DatafileFuzz_Run aborts otherwise, and ASan stops any read or
// write outside the image). The words a loader trusts most are counts, sizes, offsets and
// chain distances: the table holds their edges (zero, one, all ones, the signed extremes,
// the file's size and its neighbours, a chain distance pointing one word back) and the
// word's own neighbours (an offset or count that is off by a word). A libFuzzer campaign
// did not find the chain that overwrote a code entry's length; this sweep did.

// The hostile values for a word of a file of size bytes whose word holds original.
std::vector<uint32_t> HostileWords(uint32_t original, size_t size) {
    const auto n = static_cast<uint32_t>(size);
    return {0,     1, 0xFFFFFFFFu, 0x7FFFFFFFu,  0x80000000u, 0xFFFFFFF8u,
            n - 1, n, n + 1,       original + 4, original - 4};
}

class DatafileMutationSweep : public loadtest::LoaderTest,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(DatafileMutationSweep, EveryVariantLoadsOrIsRefused) {
    const std::vector<uint8_t> seed = FuzzReplay_ReadFile(kCorpus / GetParam());
    ASSERT_GE(seed.size(), 8u);
    std::vector<uint8_t> variant = seed;
    size_t unfinished = 0;  // runs that neither loaded nor were refused
    for (size_t at = 0; at + 4 <= seed.size(); at += 2) {
        uint32_t original = 0;
        std::memcpy(&original, seed.data() + at, 4);
        for (const uint32_t value : HostileWords(original, seed.size())) {
            std::memcpy(variant.data() + at, &value, 4);
            if (DatafileFuzz_Run(variant.data(), variant.size()) == 0) ++unfinished;
        }
        std::memcpy(variant.data() + at, &original, 4);
    }
    for (size_t size = 0; size < seed.size(); ++size) {
        if (DatafileFuzz_Run(seed.data(), size) == 0) ++unfinished;
    }
    EXPECT_EQ(unfinished, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DatafileMutationSweep, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const auto& [name, bytes] : loadseeds::Seeds()) names.push_back(name);
                             return names;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A run leaves nothing alive and no thread running: a campaign of millions of runs keeps
// a flat heap (each load's global struct used to stay a root, two objects a run) and can
// exit (the collector thread the load starts used to outlive the run).
TEST_F(DatafileFuzzReplay, RunsLeaveNoObjectsAndNoThreadBehind) {
    const std::vector<uint8_t> seed = FuzzReplay_ReadFile(kCorpus / "full_new_layout");
    ASSERT_EQ(DatafileFuzz_Run(seed.data(), seed.size()) & kDatafileFuzzLoaded, kDatafileFuzzLoaded);
    EXPECT_FALSE(GC_IsThreadRunning());
    const int32_t live = GCObjectTable_LiveCount();
    for (int i = 0; i < 20; ++i) DatafileFuzz_Run(seed.data(), seed.size());
    EXPECT_EQ(GCObjectTable_LiveCount(), live);
    EXPECT_FALSE(GC_IsThreadRunning());
}

}  // namespace

}  // namespace datafile_fuzz_replay_test
