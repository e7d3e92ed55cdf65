// The generated header names sprites and tile sets by their indices, so that game code reaches
// the ones whose index the game does not fix through a constant instead of a literal.
#include <gtest/gtest.h>

#include <string>

#include "datafile/project_header.h"
#include "datafile/project_json.h"

namespace project_header_assets_test {
namespace {

TEST(ProjectHeaderAssets, SpritesAndTileSetsGetConstantsInTableOrder) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(datafile::Project_ParseJsonWithFunctions(
        R"({"rooms": [{"name": "r0"}],
            "sprites": [{"name": "spr_a"}, {"name": "s_vfx_attack_dealer_sword_00"}],
            "tilesets": [{"name": "ts_main"}, {"name": "ts_spikes"}, {"name": "ts_mushrooms"}]})",
        "game.json", {}, &project, &error))
        << error;
    const std::string text = datafile::Project_GenerateHeader(project, "game_asset", "game.json");
    for (const char* line :
         {"inline constexpr int32_t sprite_spr_a = 0;",
          "inline constexpr int32_t sprite_s_vfx_attack_dealer_sword_00 = 1;",
          "inline constexpr int32_t kSpriteCount = 2;", "inline constexpr int32_t tileset_ts_main = 0;",
          "inline constexpr int32_t tileset_ts_mushrooms = 2;",
          "inline constexpr int32_t kTileSetCount = 3;"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
}  // namespace project_header_assets_test
