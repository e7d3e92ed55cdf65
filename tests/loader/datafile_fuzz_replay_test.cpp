// Replays the data-file fuzz target over its seed corpus, and keeps the corpus what the
// writer makes (RUNNER_WRITE_SEEDS=1 rewrites it).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "datafile_seeds.h"
#include "fuzz_replay.h"

#define DATAFILE_FUZZ_NO_ENTRY
#include "../../fuzz/datafile_fuzz.cpp"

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

}  // namespace
