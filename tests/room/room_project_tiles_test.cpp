// Tile sets and tile layers described in a JSON project, built into a data file and read
// back by the runner's readers: the tile set's layout, frame table and drawn art, and the
// tilemap's cells; and the project faults refused by path.
#include "background/background.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "loader/data_file.h"
#include "room_test_support.h"

namespace {

using roomtest::RoomTest;

// These tests follow a project's tile set and tile layer from JSON to the tables the runner's
// readers fill. The parser gets an empty function list because none of the projects here names any
// code. The first test builds the data file, reads header, backgrounds and rooms in that order,
// compares the results with the numbers in kGame, and empties the global background table at the
// end. The second stops at the parser, which must refuse each project with a telling message.
bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, project, error);
}

// The map is 3 x 2, so it needs exactly six cells. Two of them carry a flag above the tile number:
// 268435458 is 2^28 + 2, and 1073741827 is 2^30 + 3.
const char kGame[] = R"({
  "tilesets": [{"name": "ts_a", "tile_width": 8, "tile_height": 4, "border": 1, "columns": 3, "count": 5,
                "colour": "0x0000FF", "colour2": "0x00FF00"}],
  "rooms": [{"name": "rm", "layers": [
    {"name": "Map", "type": "tiles", "depth": 40, "x": 3, "speed_x": 0.5,
     "tilemap": {"tile_set": 0, "width": 3, "height": 2, "cells": [1, 0, 268435458, 4, 1073741827, 0]}}]}]
})";

TEST_F(RoomTest, AProjectTileLayerAndItsTileSetReadBack) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &project, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    const ImageSpan image{bytes.data(), bytes.size()};
    std::vector<ChunkInfo> chunks;
    ASSERT_TRUE(DataFile_ListChunks(image, &chunks, &error)) << error;
    const ChunkInfo* gen8 = DataFile_FindChunk(chunks, Chunk_Id("GEN8"));
    const ChunkInfo* room = DataFile_FindChunk(chunks, Chunk_Id("ROOM"));
    const ChunkInfo* bgnd = DataFile_FindChunk(chunks, Chunk_Id("BGND"));
    // All three chunks are required, because the project describes a tile set and the checks
    // depend on it.
    ASSERT_TRUE(gen8 != nullptr && room != nullptr && bgnd != nullptr);
    ASSERT_TRUE(Header_LoadFirstPass(image, gen8->payloadOffset, gen8->payloadSize, "GEN8", &error)) << error;
    ASSERT_TRUE(GEN8_Load(image, gen8->payloadOffset, gen8->payloadSize, &error)) << error;
    ASSERT_TRUE(Background_Load(image, bgnd->payloadOffset, bgnd->payloadSize, &error)) << error;
    ASSERT_TRUE(RoomTable_Load(image, room->payloadOffset, room->payloadSize, &error)) << error;

    const CBackground* set = Background_Get(0);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(Background_GetName(0), "ts_a");
    EXPECT_EQ(set->tileWidth, 8);
    EXPECT_EQ(set->tileHeight, 4);
    EXPECT_EQ(set->borderX, 1);
    EXPECT_EQ(set->tileColumns, 3);
    EXPECT_EQ(set->tileCount, 5);
    for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(set->TileId(t, 0), t);
    EXPECT_EQ(set->width, 3 * 10);  // three columns of 8 + 2 border
    // Each row is 4 + 2 * 1 = 6 pixels high, and the fourth and fifth images open a second row,
    // giving 12.
    EXPECT_EQ(set->height, 2 * 6);  // two rows of 4 + 2 border
    int32_t w = 0, h = 0;
    const auto art = datafile::ProjectTileSet_Image(project.tileSets[0], &w, &h);
    EXPECT_EQ(art[size_t(1 * w + 1)], 0u) << "image 0 is blank";
    // Row 1 is the first row below the top border. Column 13 lies inside image 1, whose pixels
    // span columns 11 to 18.
    EXPECT_NE(art[size_t(1 * w + 11 + 2)], 0u) << "image 1 is drawn";
    EXPECT_EQ(art[size_t(0 * w + 10)], 0u) << "borders stay clear";

    CRoom* r = Room_Find(0);
    ASSERT_NE(r, nullptr);
    CLayer* layer = Layer_GetFromName(r, "Map");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 40);
    EXPECT_EQ(layer->x, 3.0f);
    EXPECT_EQ(layer->hspeed, 0.5f);
    const CLayerElement* map = layer->elements.first;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->kind, uint32_t{LAYER_ELEMENT_TILEMAP});
    EXPECT_EQ(map->tileSet, 0);
    ASSERT_EQ(map->width, 3);
    ASSERT_EQ(map->height, 2);
    // Bit 28 reads back as the mirror flag and bit 30 as the rotate flag, with tile numbers 2 and
    // 3 left in the low bits.
    const TileData expected[] = {1, 0, 2 | TILE_MIRROR, 4, 3 | TILE_ROTATE, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map->cells[i], expected[i]) << i;
    // The global table is emptied before the image bytes, a local of this test, go away.
    Background_ResetTable();
}

TEST_F(RoomTest, ProjectTileFaultsAreRefusedByPath) {
    // The first map has three cells where 2 x 2 needs four. The zero-width map has a matching
    // count of zero cells, so only a check on the width can refuse it.
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "type": "tiles",
             "tilemap": {"tile_set": 0, "width": 2, "height": 2, "cells": [1, 2, 3]}}]}]})",
         "holds 3 cells, not width x height"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "type": "background",
             "tilemap": {"tile_set": 0, "width": 1, "height": 1, "cells": [1]}}]}]})",
         "only a tile layer has a tilemap"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "type": "tiles",
             "tilemap": {"tile_set": 0, "width": 0, "height": 1, "cells": []}}]}]})",
         "width"},
        {R"({"tilesets": [{"name": "t", "tile_width": 256, "columns": 64}], "rooms": [{"name": "r"}]})",
         "larger than 2048"},
        {R"({"tilesets": [{"name": "t", "shape": 1}], "rooms": [{"name": "r"}]})", "shape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        datafile::Project project;
        std::string error;
        EXPECT_FALSE(Parse(c.json, &project, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
