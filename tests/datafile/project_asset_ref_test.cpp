// A tilemap names its tile set, and an object its sprite and mask, by index or by the asset's
// name, so rooms and objects kept in files of their own need not know the order of the asset
// tables; a name that no asset bears is refused with the JSON path of the reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/project_json.h"

namespace project_asset_ref_test {

namespace {

using datafile::Project;

// tileSet is pasted in as raw JSON, so a name must bring its own quotes while a bare number
// becomes an index.
std::string Game(const std::string& tileSet) {
    return R"({
  "tilesets": [{"name": "ts_first"}, {"name": "ts_second"}, {"name": "ts_third"}],
  "rooms": [{"name": "rm", "layers": [
    {"name": "TILES", "type": "tiles",
     "tilemap": {"tile_set": )" +
           tileSet + R"(, "width": 2, "height": 1, "cells": [1, 0]}}]}]
})";
}

// The empty function list is enough because the projects made here name no code.
bool Parse(const std::string& json, Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, project, error);
}

TEST(ProjectTilemap, TileSetByNameOrIndex) {
    struct Case {
        const char* tileSet;
        // Position in the tilesets array counted from 0, so "ts_third" gives 2.
        int32_t index;
    } cases[] = {{R"("ts_first")", 0}, {R"("ts_third")", 2}, {"1", 1}};
    for (const Case& c : cases) {
        Project project;
        std::string error;
        // A failed parse ends the test here, since the lines below index into rooms and layers.
        ASSERT_TRUE(Parse(Game(c.tileSet), &project, &error)) << c.tileSet << ": " << error;
        ASSERT_EQ(project.rooms.size(), 1u);
        ASSERT_EQ(project.rooms[0].layers.size(), 1u);
        EXPECT_EQ(project.rooms[0].layers[0].tiles.tileSet, c.index) << c.tileSet;
    }
}

// Names match by exact case, so TS_FIRST does not find ts_first. The index -1 is refused here,
// although an object's sprite or mask accepts it.
TEST(ProjectTilemap, RefusesATileSetThatIsNotThere) {
    struct Case {
        const char* tileSet;
        // Has to be only a part of the error. The -1 case checks just the JSON path and leaves the
        // wording free.
        const char* message;
    } cases[] = {
        {R"("ts_missing")", "rooms[0].layers[0].tilemap.tile_set: no tile set named \"ts_missing\""},
        {R"("TS_FIRST")", "no tile set named \"TS_FIRST\""},
        {"-1", "rooms[0].layers[0].tilemap.tile_set"},
    };
    for (const Case& c : cases) {
        Project project;
        std::string error;
        EXPECT_FALSE(Parse(Game(c.tileSet), &project, &error)) << c.tileSet;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.tileSet << " gave: " << error;
    }
}

// Both arguments are raw JSON, like tileSet above, and both refer to the one sprites array, as a
// mask is itself a sprite.
std::string Objects(const std::string& sprite, const std::string& mask) {
    return R"({"sprites": [{"name": "s_one"}, {"name": "s_two"}],
  "objects": [{"name": "o_a", "sprite": )" +
           sprite + R"(, "mask": )" + mask + R"(}], "rooms": [{"name": "rm"}]})";
}

TEST(ProjectAssetRef, ObjectSpriteAndMaskByNameOrIndex) {
    struct Case {
        const char* sprite;
        const char* mask;
        // The two indices differ in every case, so mixing up sprite and mask would fail. A
        // reference of -1 is accepted and kept as -1.
        int32_t spriteIndex, maskIndex;
    } cases[] = {{R"("s_two")", R"("s_one")", 1, 0}, {"0", "-1", 0, -1}, {"-1", R"("s_two")", -1, 1}};
    for (const Case& c : cases) {
        Project project;
        std::string error;
        ASSERT_TRUE(Parse(Objects(c.sprite, c.mask), &project, &error)) << c.sprite << ": " << error;
        ASSERT_EQ(project.objects.size(), 1u);
        EXPECT_EQ(project.objects[0].sprite, c.spriteIndex) << c.sprite;
        EXPECT_EQ(project.objects[0].maskIndex, c.maskIndex) << c.mask;
    }
    Project project;
    std::string error;
    EXPECT_FALSE(Parse(Objects(R"("s_three")", "-1"), &project, &error));
    EXPECT_NE(error.find("objects[0].sprite: no sprite named \"s_three\""), std::string::npos) << error;
    // The sprite is valid here, so the mask alone causes the refusal; it differs from s_one only
    // in case.
    EXPECT_FALSE(Parse(Objects("0", R"("S_ONE")"), &project, &error));
    EXPECT_NE(error.find("objects[0].mask: no sprite named \"S_ONE\""), std::string::npos) << error;
}

}  // namespace

}  // namespace project_asset_ref_test
