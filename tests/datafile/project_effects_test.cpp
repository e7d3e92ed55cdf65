// Effect descriptions in a JSON project: built into the effect chunk and read back by the
// runner's reader; a project effect without a name is refused with its JSON path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "graphics/layer_effect_defs.h"
#include "loader/data_file.h"

namespace project_effects_test {

namespace {

// Both tests parse a JSON project held in the source, build it into a data-file image in memory
// and look for the FEDS chunk in the image's chunk list. Where the chunk exists, its payload goes
// to Effects_Load, and the checks then query the definition table by effect name. That table is
// shared state, not an object the tests hold, so the fixture empties it around each test. The
// steps depend on one another, so a failed parse, build or load ends the test with its error text.
const std::vector<std::string> kFunctions = {"qvl_Script_s"};

// The fixed function list stands in for a list file on disk, and a false result leaves the reason
// in error.
bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, project, error);
}

class ProjectEffects : public ::testing::Test {
protected:
    // Clearing here as well as in TearDown keeps definitions left by other code in the same
    // process from satisfying a lookup.
    void SetUp() override { EffectDefinitions_Clear(); }
    void TearDown() override { EffectDefinitions_Clear(); }
};

TEST_F(ProjectEffects, EffectsReadBackThroughTheRunnerReader) {
    const char game[] = R"({
      "rooms": [{"name": "r"}],
      "effects": [
        {"name": "_filter_wave", "type": "filter", "parameters": [
          {"name": "g_Amp", "type": "float", "elements": 2, "defaults": [1, 2]},
          {"name": "g_Tex", "type": "sampler", "elements": 1, "default": "spr_noise", "options": "repeat"}]},
        {"name": "effect_shake", "type": "effect"}
      ]
    })";
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(game, &project, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    // The span is made from the pointer and size of bytes, so bytes must not be resized or
    // destroyed while image is in use.
    const ImageSpan image{bytes.data(), bytes.size()};
    std::vector<ChunkInfo> chunks;
    ASSERT_TRUE(DataFile_ListChunks(image, &chunks, &error)) << error;
    const ChunkInfo* feds = DataFile_FindChunk(chunks, Chunk_Id("FEDS"));
    ASSERT_NE(feds, nullptr);
    ASSERT_TRUE(Effects_Load(image, feds->payloadOffset, feds->payloadSize, &error)) << error;

    const EffectDefinition* wave = EffectDefinitions_Get("_filter_wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->kind, EFFECT_KIND_FILTER);
    ASSERT_EQ(wave->parameters.size(), 2u);
    // g_Amp has two elements and lists both under "defaults"; g_Tex gives one plain string under
    // "default", which reads back as a list of one.
    EXPECT_EQ(wave->parameters[0].defaults.floats, (std::vector<float>{1, 2}));
    EXPECT_EQ(wave->parameters[1].defaults.samplers, (std::vector<std::string>{"spr_noise"}));
    // The options text "repeat" sets that flag alone.
    EXPECT_TRUE(wave->parameters[1].repeat);
    EXPECT_FALSE(wave->parameters[1].filter);
    ASSERT_NE(EffectDefinitions_Get("effect_shake"), nullptr);
    EXPECT_EQ(EffectDefinitions_Get("effect_shake")->kind, EFFECT_KIND_EFFECT);
}

TEST_F(ProjectEffects, OnlyAProjectWithEffectsCarriesTheChunkAndEffectsNeedNames) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r"}]})", &project, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    std::vector<ChunkInfo> chunks;
    ASSERT_TRUE(DataFile_ListChunks(ImageSpan{bytes.data(), bytes.size()}, &chunks, &error)) << error;
    // The build succeeds without effects, and the chunk is left out rather than written empty.
    EXPECT_EQ(DataFile_FindChunk(chunks, Chunk_Id("FEDS")), nullptr);

    datafile::Project unnamed;
    // The only effect has a type but no name, so the refusal comes from parsing, and its index 0
    // appears in the path.
    EXPECT_FALSE(Parse(R"({"rooms": [{"name": "r"}], "effects": [{"type": "filter"}]})", &unnamed, &error));
    EXPECT_NE(error.find("effects[0]"), std::string::npos) << error;
}

}  // namespace

}  // namespace project_effects_test
