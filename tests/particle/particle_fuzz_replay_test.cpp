// Replays the PSEM/PSYS fuzz target over its seed corpus, and checks what chosen seeds reach.
#include <filesystem>

#include "../fuzz_replay.h"

#define PARTICLE_CHUNK_FUZZ_NO_ENTRY
#include "../../fuzz/particle_chunk_fuzz.cpp"

namespace particle_fuzz_replay_test {
using namespace particle_chunk_fuzz;

namespace {

// The path bits one seed of the corpus reaches.
unsigned SeedReaches(const char* seed) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" /
                      "particle_chunk" / seed;
    const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(path);
    const uint8_t empty = 0;
    return ParticleChunkFuzz_Run(bytes.empty() ? &empty : bytes.data(), bytes.size());
}

TEST(ParticleChunkFuzzReplayTest, SeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("particle_chunk", ParticleChunkFuzz_Run, 6,
                     kParticleFuzzEmittersRead | kParticleFuzzEmittersRefused | kParticleFuzzSystemsRead |
                         kParticleFuzzSystemsRefused | kParticleFuzzParticles);
    EXPECT_EQ(SeedReaches("burst_system"),
              unsigned{kParticleFuzzEmittersRead | kParticleFuzzSystemsRead | kParticleFuzzParticles});
    EXPECT_EQ(SeedReaches("refused_count"),
              unsigned{kParticleFuzzEmittersRefused | kParticleFuzzSystemsRefused});
    EXPECT_EQ(SeedReaches("empty"), unsigned{kParticleFuzzEmittersRead | kParticleFuzzSystemsRead});
}

}  // namespace

}  // namespace particle_fuzz_replay_test
