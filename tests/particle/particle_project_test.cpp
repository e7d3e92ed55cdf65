// A project's "particles" section: mkdatafile writes PSEM and PSYS, and the runner's readers
// get back the emitters, their types and the systems by emitter name.
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "particle_test_support.h"

namespace particle_project_test {

namespace {

using parttest::ParticleTest;

// A JSON project with one room, two emitters and one system. The system names pe_pop before
// pe_spray, the reverse of the emitters' own order, so a reader that ignored the names would give
// the wrong indices.
const char kParticleGame[] = R"({
  "rooms": [{"name": "r0"}],
  "particles": {
    "emitters": [
      {"name": "pe_spray", "mode": "stream", "number": -3, "region": 1, "x": 100, "y": 50, "width": 20,
       "height": 10, "shape": 4, "colours": ["0xFF0000FF", "0x80FFFFFF", "0x00FF0000"], "additive": true,
       "life": [20, 40], "speed": [2, 3, 0, 0.5], "gravity": [0.2, 270], "step": [1, -2]},
      {"name": "pe_pop", "mode": "burst", "number": 12}
    ],
    "systems": [{"name": "ps_fountain", "emitters": ["pe_pop", "pe_spray"]}]
  }
})";

// Parses the JSON, then builds the image from the project. The && stops at the first failure, so a
// parse error is what reaches error and no image is built from a half-read project.
bool Build(const std::string& json, std::vector<uint8_t>* image, std::string* error) {
    datafile::Project project;
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, &project, error) &&
           datafile::Project_BuildImage(project, image, error);
}

// The payload offset and size of the chunk id of a built image (0, 0 when absent).
std::pair<size_t, size_t> FindChunk(const std::vector<uint8_t>& image, const char* id) {
    // Chunks start after an 8-byte outer header, and each has a 4-byte id, a 4-byte size and its
    // payload. The bound keeps both header fields inside the image before they are read.
    for (size_t at = 8; at + 8 <= image.size();) {
        uint32_t size = 0;
        // Copied byte by byte because the offset need not be aligned for a 32-bit read.
        std::memcpy(&size, image.data() + at + 4, 4);
        if (std::memcmp(image.data() + at, id, 4) == 0) return {at + 8, size};
        at += 8 + size;
    }
    // A real payload starts at 16 or later, so offset 0 can only mean absent.
    return {0, 0};
}

TEST_F(ParticleTest, AProjectsParticlesReachTheReaders) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Build(kParticleGame, &image, &error)) << error;
    const ImageSpan span{image.data(), image.size()};
    const auto [psem, psemSize] = FindChunk(image, "PSEM");
    const auto [psys, psysSize] = FindChunk(image, "PSYS");
    ASSERT_NE(psem, 0u);
    ASSERT_NE(psys, 0u);
    ASSERT_TRUE(ParticleEmitter_Load(span, psem, psemSize, &error)) << error;
    ASSERT_TRUE(ParticleSystem_Load(span, psys, psysSize, &error)) << error;

    const CParticleEmitter* spray = ParticleEmitterTemplate_Get(0);
    ASSERT_NE(spray, nullptr);
    EXPECT_EQ(spray->number, -3);
    EXPECT_EQ(spray->regionShape, 1);
    // x and y are the centre of the region: 100 - 20 / 2 = 90 on the left, 50 + 10 / 2 = 55 at the
    // bottom.
    EXPECT_FLOAT_EQ(spray->xMin, 90);
    EXPECT_FLOAT_EQ(spray->yMax, 55);
    const CParticleType* t = ParticleType_Get(0);
    EXPECT_EQ(t->shape, 4);
    EXPECT_EQ(static_cast<uint32_t>(t->colour1), 0xFF0000FFu);
    // The top byte of each colour string becomes that stage's alpha: 0x80 gives 128 / 255 and 0x00
    // gives 0.
    EXPECT_FLOAT_EQ(t->alpha2, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(t->alpha3, 0.0f);
    EXPECT_TRUE(t->additive);
    EXPECT_EQ(t->lifeMax, 40);
    EXPECT_FLOAT_EQ(t->speedWiggle, 0.5f);
    EXPECT_FLOAT_EQ(t->gravAmount, 0.2f);
    EXPECT_EQ(t->stepType, 1);
    EXPECT_EQ(t->stepNumber, -2);
    EXPECT_EQ(ParticleEmitterTemplate_Get(1)->mode, 1);
    EXPECT_EQ(ParticleSystemAsset_Find("ps_fountain"), 0);
    // Indices follow the system's own list: pe_pop is emitter 1 and pe_spray is emitter 0.
    EXPECT_EQ(ParticleSystemAsset_Get(0)->emitterIndices, (std::vector<int32_t>{1, 0}));
}

TEST_F(ParticleTest, AProjectNamingAMissingEmitterIsRefused) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(Build(R"({"rooms": [{"name": "r0"}],
        "particles": {"systems": [{"name": "ps", "emitters": ["pe_none"]}]}})",
                       &image, &error));
    EXPECT_NE(error.find("no emitter named \"pe_none\""), std::string::npos) << error;
}

}  // namespace

}  // namespace particle_project_test
