// Replays the SHDR fuzz target over its seed corpus, and writes the seeds (a test that is
// disabled by default regenerates them from the writer).
#include <filesystem>
#include <fstream>

#include "../fuzz_replay.h"
#include "shader_test_support.h"

#define SHDR_FUZZ_NO_ENTRY
#include "../../fuzz/shdr_fuzz.cpp"

namespace shdr_fuzz_replay_test {
using namespace shdr_fuzz;

namespace {

TEST(ShdrFuzzReplayTest, SeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("shdr", ShdrFuzz_Run, 4,
                     kShdrFuzzLoaded | kShdrFuzzRefused | kShdrFuzzProgram | kShdrFuzzError);
    GR_D3D_Shutdown();
}

// The payloads of a few writer-made chunks, with the file offsets they hold made relative to
// the fuzz image's 16-byte header.
TEST(ShdrFuzzReplayTest, DISABLED_WriteSeeds) {
    datafile::ShaderEntry broken;
    broken.name = "broken";
    broken.vertexError = "syntax error";
    datafile::ShaderEntry oversized = shadertest::InvertEntry("oversized");
    oversized.pixel->uniforms.push_back({"past", 0, 60, 64, datafile::kShaderTypeFloat, 2, 1, 3});
    const struct {
        const char* name;
        datafile::ShaderChunk chunk;
    } seeds[] = {{"invert", {{shadertest::InvertEntry(), std::nullopt}}},
                 {"broken", {{broken}}},
                 {"oversized_uniform", {{oversized}}},
                 {"empty", {}}};
    const auto dir = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "shdr";
    for (const auto& seed : seeds) {
        datafile::ImageBuilder b;
        datafile::Shdr_Encode(b, seed.chunk);  // the first chunk: its payload starts at byte 16
        b.PlaceStrings();
        const ChunkImage image = ChunkImage_Build(b, "SHDR");
        ASSERT_EQ(image.payload, 16u);
        std::ofstream out(dir / seed.name, std::ios::binary);
        // The payload and everything after it (the strings), so every offset still lands.
        out.write(reinterpret_cast<const char*>(image.bytes.data() + 16),
                  static_cast<std::streamsize>(image.bytes.size() - 16));
    }
}

}  // namespace

}  // namespace shdr_fuzz_replay_test
