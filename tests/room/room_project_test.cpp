// Rooms described in a JSON project, built into a data file and read back by the room
// reader: codes named by trace name, views and their flags, background slots, old-style
// tiles, physics settings and format levels, tile sets and tile layers; and the project
// faults refused by path.
#include <algorithm>

#include "background/background.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "loader/data_file.h"
#include "physics/physics_world.h"
#include "room_test_support.h"
#include "timeline/sequence.h"

namespace room_project_test {

namespace {

using roomtest::RoomTest;

// Each test describes a small game as JSON, turns it into a project with Parse, and then either
// checks the refusal or goes on through LoadProject, which builds the bytes of a data file and
// runs the readers over them. The readers fill global tables, so the checks fetch their rooms,
// backgrounds and sequences from there by index or name. Because those tables can point into the
// bytes, each test declares its byte vector before loading and keeps it until its checks are done.
// The position of a name in this list matters too: it is the code index the first test expects.
const std::vector<std::string> kFunctions = {"qvl_RoomCC_rm_main", "qvl_RoomCC_rm_main_0_Create",
                                             "qvl_RoomCC_rm_main_0_PreCreate"};

// The parser receives kFunctions with the text, so a trace name in a room or instance can be
// resolved against that list. It returns false for a faulty project and leaves the reason in
// error.
bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, project, error);
}

// Builds the project into bytes and reads its header, tile sets (when it has any) and rooms
// with the runner's readers (texts of the image are used in place: the caller keeps bytes
// alive).
void LoadProject(const datafile::Project& project, std::vector<uint8_t>& bytes) {
    // The ASSERT macros return from the function they stand in, so a failure here ends this helper
    // but not the calling test. That is why callers check the result of Room_Find for null before
    // using it.
    std::string error;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    // The span is taken only after the build has filled the vector, since growing the vector can
    // move its storage.
    const ImageSpan image{bytes.data(), bytes.size()};
    std::vector<ChunkInfo> chunks;
    ASSERT_TRUE(DataFile_ListChunks(image, &chunks, &error)) << error;
    // A missing chunk comes back as null. These two are required, while BGND below may be absent.
    const ChunkInfo* gen8 = DataFile_FindChunk(chunks, Chunk_Id("GEN8"));
    const ChunkInfo* room = DataFile_FindChunk(chunks, Chunk_Id("ROOM"));
    ASSERT_NE(gen8, nullptr);
    ASSERT_NE(room, nullptr);
    // Both header steps run before the backgrounds and rooms are read. Each reader is given the
    // payload's offset within the whole image, not a pointer to the payload.
    ASSERT_TRUE(Header_LoadFirstPass(image, gen8->payloadOffset, gen8->payloadSize, "GEN8", &error)) << error;
    ASSERT_TRUE(GEN8_Load(image, gen8->payloadOffset, gen8->payloadSize, &error)) << error;
    // kGame describes no tile sets, yet its room refers to backgrounds 1 and 2. The first test
    // expects those numbers to come through as written, with no matching background needed.
    if (const ChunkInfo* bgnd = DataFile_FindChunk(chunks, Chunk_Id("BGND"))) {
        ASSERT_TRUE(Background_Load(image, bgnd->payloadOffset, bgnd->payloadSize, &error)) << error;
    }
    ASSERT_TRUE(RoomTable_Load(image, room->payloadOffset, room->payloadSize, &error)) << error;
}

// rm_main sets many fields to values that can be told from their defaults, such as clear_display
// false, while rm_plain gives only its name and level so that the defaults show.
const char kGame[] = R"({
  "objects": [{"name": "o_thing"}],
  "rooms": [
    {"name": "rm_main", "creation_code": "qvl_RoomCC_rm_main", "views_enabled": true,
     "second_view": true, "clear_display": false, "format_level": 3,
     "views": [{"enabled": true, "view_width": 320, "follow": "o_thing"}],
     "backgrounds": [{"visible": true, "background": 2, "x": 5, "speed_x": -1, "tile_y": false}],
     "tiles": [{"x": 32, "y": 48, "background": 1, "width": 16, "height": 8, "depth": 1000, "id": 10000001,
                "colour": "0x80FFFFFF"}],
     "physics": {"enabled": true, "gravity_x": 0, "gravity_y": 9.8, "pixels_to_metres": 0.03125},
     "layers": [{"name": "Instances", "instances": [
        {"object": "o_thing", "x": 8, "y": 9, "id": 100001, "creation_code": "qvl_RoomCC_rm_main_0_Create",
         "pre_create_code": "qvl_RoomCC_rm_main_0_PreCreate"}]}]},
    {"name": "rm_plain", "format_level": 1}
  ]
})";

TEST_F(RoomTest, AProjectRoomReadsBackThroughTheRoomReader) {
    // Among the tests in this file, only this one has rooms that name code, and only it installs
    // the compiled game first.
    InstallCompiledGame();
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &project, &error)) << error;
    std::vector<uint8_t> image;
    LoadProject(project, image);
    const CRoom* room = Room_Find(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->definition->formatLevel, 3);
    ASSERT_NE(room->creationCode, nullptr);
    // qvl_RoomCC_rm_main stands first in kFunctions, hence index 0. The instance's create and
    // pre-create codes further down are second and third, hence 1 and 2.
    EXPECT_EQ(room->creationCode->index, 0);
    EXPECT_TRUE(room->viewsEnabled);
    EXPECT_TRUE(room->secondViewFlag);
    EXPECT_FALSE(room->clearDisplayBuffer);
    EXPECT_EQ(room->views[0].viewWidth, 320.0f);
    // The view names the object to follow by text. o_thing is the first object of the project, so
    // it reads back as index 0.
    EXPECT_EQ(room->views[0].objectToFollow, 0);
    EXPECT_TRUE(room->backgrounds[0].visible);
    EXPECT_EQ(room->backgrounds[0].index, 2);
    EXPECT_EQ(room->backgrounds[0].x, 5.0f);
    EXPECT_EQ(room->backgrounds[0].hspeed, -1.0f);
    EXPECT_FALSE(room->backgrounds[0].tileVertically);
    ASSERT_EQ(room->tileCount, 1);
    const RoomTileRecord& tile = (*room->storedTiles)[0];
    EXPECT_EQ(tile.x, 32);
    EXPECT_EQ(tile.y, 48);
    EXPECT_EQ(tile.backgroundIndex, 1);
    EXPECT_EQ(tile.width, 16);
    EXPECT_EQ(tile.height, 8);
    EXPECT_EQ(tile.depth, 1000);
    EXPECT_EQ(tile.id, 10000001);
    // An old-style tile keeps the whole 32-bit colour, top byte included. The sprites and legacy
    // tiles on asset layers instead have that byte split off as alpha.
    EXPECT_EQ(tile.colour, 0x80FFFFFFu);
    EXPECT_TRUE(room->physicsEnabled);
    // The project says 9.8 but the room holds 9: the fraction is cut off, as rounding would have
    // given 10.
    EXPECT_EQ(room->gravityY, 9);
    ASSERT_NE(room->physicsWorld, nullptr);
    // 0.03125 is 1/32, which a float holds exactly, so plain equality works here.
    EXPECT_EQ(room->physicsWorld->scale, 0.03125f);
    ASSERT_EQ(room->storedInstances->size(), 1u);
    const RoomInstanceRecord& placed = (*room->storedInstances)[0];
    EXPECT_EQ(placed.id, 100001);
    // A placed instance stores code indices that must be looked up, whereas the room's own
    // creation code is already a pointer.
    EXPECT_EQ(Code_GetByIndex(placed.creationCode)->index, 1);
    EXPECT_EQ(Code_GetByIndex(placed.preCreateCode)->index, 2);
    // The lookup takes a non-const room, so the cast only satisfies its signature; the test
    // changes nothing through it.
    EXPECT_NE(Layer_GetFromName(const_cast<CRoom*>(room), "Instances"), nullptr);

    const CRoom* plain = Room_Find(1);
    EXPECT_EQ(plain->definition->formatLevel, 1);
    // A level 1 room has no layers at all. The parser refuses a project that gives layers to such
    // a room, as the fault cases below show.
    EXPECT_EQ(plain->layers.list.first, nullptr);
    EXPECT_TRUE(plain->clearDisplayBuffer) << "the default clears the display";
}

TEST_F(RoomTest, ProjectRoomFaultsAreRefusedByPath) {
    // Each case breaks one rule: nine backgrounds where eight fit, a level above 3, layers in a
    // level 1 room, and two keys the parser does not know. Physics accepts gravity_x and
    // gravity_y, so a bare "gravity" counts as unknown.
    const struct {
        const char* rooms;
        const char* expected;
    } cases[] = {
        {R"([{"name": "r", "backgrounds": [{}, {}, {}, {}, {}, {}, {}, {}, {}]}])",
         "a room has at most 8 backgrounds"},
        {R"([{"name": "r", "format_level": 4}])", "format_level"},
        {R"([{"name": "r", "format_level": 1, "layers": [{"name": "L"}]}])", "layers need format level 2"},
        {R"([{"name": "r", "tiles": [{"depth": 1, "bogus": 2}]}])", "bogus"},
        {R"([{"name": "r", "physics": {"gravity": 1}}])", "gravity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rooms);
        datafile::Project project;
        std::string error;
        // A case holds only the rooms array, and the text around it makes it a complete project.
        EXPECT_FALSE(Parse(std::string(R"({"rooms": )") + c.rooms + "}", &project, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The faulty room is the first and only one, so the path in the message must contain
        // rooms[0] whatever the fault is.
        EXPECT_NE(error.find("rooms[0]"), std::string::npos) << error;
    }
}

// JSON has no hexadecimal numbers, so flagged cells and colours appear in decimal. 268435458 is
// 0x10000002, 1073741827 is 0x40000003 and the second sprite's colour 2147483903 is 0x800000FF.
const char kTileGame[] = R"({
  "tilesets": [{"name": "ts_a", "tile_width": 8, "tile_height": 4, "border": 1, "columns": 3, "count": 5,
                "colour": "0x0000FF", "colour2": "0x00FF00"}],
  "rooms": [{"name": "rm", "layers": [
    {"name": "Map", "type": "tiles", "depth": 40, "x": 3, "speed_x": 0.5,
     "tilemap": {"tile_set": 0, "width": 3, "height": 2, "cells": [1, 0, 268435458, 4, 1073741827, 0]}},
    {"name": "Decor", "type": "assets", "depth": 20, "sprites": [
      {"name": "a", "sprite": 3, "x": 7, "y": 8, "scale_x": 2, "image_speed": 0.5, "angle": 90},
      {"sprite": 1, "colour": 2147483903}]}]}]
})";

TEST_F(RoomTest, AProjectTileLayerAndItsTileSetReadBack) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kTileGame, &project, &error)) << error;
    std::vector<uint8_t> bytes;
    LoadProject(project, bytes);

    const CBackground* set = Background_Get(0);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(Background_GetName(0), "ts_a");
    EXPECT_EQ(set->tileWidth, 8);
    EXPECT_EQ(set->tileHeight, 4);
    EXPECT_EQ(set->borderX, 1);
    EXPECT_EQ(set->tileColumns, 3);
    EXPECT_EQ(set->tileCount, 5);
    // With 0 as the second argument, each of the five tiles maps to itself.
    for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(set->TileId(t, 0), t);
    EXPECT_EQ(set->width, 3 * 10);  // three columns of 8 + 2 border
    // Five images in three columns need two rows, since one row holds only three; the sixth place
    // stays unused.
    EXPECT_EQ(set->height, 2 * 6);  // two rows of 4 + 2 border
    int32_t w = 0, h = 0;
    // The art is drawn again from the project's description, not taken from the loaded file.
    // Pixels are stored row by row, so the one at x, y is at y * w + x.
    const auto art = datafile::ProjectTileSet_Image(project.tileSets[0], &w, &h);
    EXPECT_EQ(art[size_t(1 * w + 1)], 0u) << "image 0 is blank";
    // With its border each image takes 10 columns, so image 1 starts at column 10 and its own
    // pixels at column 11. Index w + 13 is therefore the third pixel of its top row. Column 10 of
    // row 0, tested next, lies in its border.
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
    // The size is asserted, not just expected, because the loop below reads six cells.
    ASSERT_EQ(map->width, 3);
    ASSERT_EQ(map->height, 2);
    // The high bits of a cell are flags over the tile number: 0x10000002 is tile 2 mirrored, and
    // 0x40000003 is tile 3 rotated. The numbers written in the project pass through unchanged and
    // in the same order.
    const TileData expected[] = {1, 0, 2 | TILE_MIRROR, 4, 3 | TILE_ROTATE, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map->cells[i], expected[i]) << i;

    // The asset layer's sprite elements with their fields (either order in the list).
    CLayer* decor = Layer_GetFromName(r, "Decor");
    ASSERT_NE(decor, nullptr);
    ASSERT_EQ(decor->elements.count, 2);
    const CLayerElement* first = decor->elements.first;
    const CLayerElement* second = first->next;
    // The count of 2 was asserted above, so both pointers are valid. The swap changes only these
    // local pointers, not the layer's list, and puts sprite 3 first.
    if (first->spriteIndex != 3) std::swap(first, second);
    EXPECT_EQ(first->kind, uint32_t{LAYER_ELEMENT_SPRITE});
    EXPECT_EQ(first->spriteIndex, 3);
    EXPECT_EQ(first->x, 7.0f);
    EXPECT_EQ(first->xscale, 2.0f);
    // The project gives scale_x alone, so the vertical scale shows its default of 1.
    EXPECT_EQ(first->yscale, 1.0f);
    EXPECT_EQ(first->imageSpeed, 0.5f);
    EXPECT_EQ(first->angle, 90.0f);
    EXPECT_STREQ(first->name, "a");
    EXPECT_EQ(second->spriteIndex, 1);
    // 0x800000FF is split in two: the low 24 bits, 0x0000FF, become the blend colour, and the top
    // byte 0x80 becomes an alpha of 128 / 255, about 0.5.
    EXPECT_EQ(second->blend, 0x800000FFu & 0xFFFFFF);
    EXPECT_FLOAT_EQ(second->alpha, 128.0f / 255.0f);
    // The background table is global and outlives this test, while the bytes it was read from are
    // freed on return.
    Background_ResetTable();
}

TEST_F(RoomTest, ProjectTileFaultsAreRefusedByPath) {
    // These cases are whole projects. Width 0 comes with an empty cell list, so the cell count
    // agrees (0 x 1 = 0) and the width itself must be refused. The wide tile set needs at least
    // 256 * 64 = 16384 pixels across. A layer without a type does not count as an assets layer. A
    // room without a level accepts layers but not a sequence list, so it defaults to level 2.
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
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "sprites": []}]}]})",
         "only an assets layer has sprites"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "legacy_tiles": []}]}]})",
         "only an assets layer has legacy tiles"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "particle_systems": []}]}]})",
         "only an assets layer places particle systems"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "type": "assets",
             "particle_systems": [{"x": 1}]}]}]})",
         "particle_system"},
        {R"({"rooms": [{"name": "r", "sequences": [0]}]})", "a room sequence list needs format level 3"},
        {R"({"rooms": [{"name": "r", "format_level": 3, "sequences": [-1]}]})", "sequences[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        datafile::Project project;
        std::string error;
        EXPECT_FALSE(Parse(c.json, &project, &error));
        // Only a fragment of the message is compared, so its wording around the fragment may
        // change.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(RoomTest, ProjectLayerEffectsReadBackAsTheLayersEffectDescriptions) {
    datafile::Project project;
    std::string error;
    // The two g_Noise entries share one name on purpose: one value names a sprite and the other a
    // picture file.
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "rm_fx", "format_level": 2, "layers": [
        {"name": "filter_glow", "type": "effect", "depth": -10, "effect": {"type": "_filter_glow",
         "enabled": false, "properties": [
            {"kind": "number", "name": "g_Amount", "value": 0.25},
            {"kind": "colour", "name": "g_Tint", "value": "#FF0000FF"},
            {"kind": "sampler", "name": "g_Noise", "value": "spr_noise"},
            {"kind": "sampler", "name": "g_Noise", "value": "noise.png"}]}},
        {"name": "Instances"}]}]})",
                      &project, &error))
        << error;
    std::vector<uint8_t> image;
    LoadProject(project, image);
    CRoom* room = Room_Find(0);
    ASSERT_NE(room, nullptr);
    CLayer* layer = Layer_GetFromName(room, "filter_glow");
    ASSERT_NE(layer, nullptr);
    // Whether the effect is enabled is kept on the layer itself, apart from the effect's type and
    // parameters.
    EXPECT_FALSE(layer->effectEnabled);
    ASSERT_NE(layer->effectInfo, nullptr);
    EXPECT_EQ(layer->effectInfo->type, "_filter_glow");
    // Four properties were written but three parameters are expected, because the two g_Noise
    // entries leave a single one.
    ASSERT_EQ(layer->effectInfo->params.size(), 3u);
    EXPECT_EQ(layer->effectInfo->params[0].numbers, (std::vector<float>{0.25f}));
    // The eight hex digits of the colour make four channels, so the parameter holds four numbers.
    EXPECT_EQ(layer->effectInfo->params[1].numbers.size(), 4u);
    // The ".png" value is written but not kept by the reader.
    EXPECT_EQ(layer->effectInfo->params[2].samplers, (std::vector<std::string>{"spr_noise"}));
    // A layer described without an effect has a null description, so code using effectInfo must
    // check it first.
    EXPECT_EQ(Layer_GetFromName(room, "Instances")->effectInfo, nullptr);

    // Each pair is an effect object and the path of its fault, relative to the effect: an unknown
    // kind, a number where a sampler needs text, and an empty type.
    const char* faults[][2] = {
        {R"({"type": "x", "properties": [{"kind": "vector", "name": "a", "value": 1}]})", "properties[0].kind"},
        {R"({"type": "x", "properties": [{"kind": "sampler", "name": "a", "value": 1}]})", "properties[0].value"},
        {R"({"type": "", "properties": []})", "type"},
    };
    for (const auto& [effect, where] : faults) {
        datafile::Project bad;
        // The effect is placed in the single layer of a single room; the closing text ends the
        // layer, the room and the project in turn.
        const std::string json = std::string(R"({"rooms": [{"name": "r", "format_level": 2, "layers": [)") +
                                 R"({"name": "l", "effect": )" + effect + "}]}]}";
        EXPECT_FALSE(Parse(json, &bad, &error)) << effect;
        EXPECT_NE(error.find(std::string("effect.") + where), std::string::npos) << error;
    }
}

// An asset layer's legacy tiles and particle systems, and a room's stored sequence list,
// read back through the room reader: the tiles and systems as elements of their kinds in
// data order, the listed sequences on the room's own "Sequence" layer.
TEST_F(RoomTest, AProjectRoomsLegacyListsAndSequenceListReadBack) {
    // The table is emptied first so that the three new sequences get indices 0, 1 and 2, which the
    // room's list relies on.
    Sequence_ResetTable();
    for (int i = 0; i < 3; ++i) {
        auto* s = new CSequence();
        s->length = 10;
        Sequence_AddToTable(s);
    }
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "rm", "format_level": 3, "sequences": [2, 0, 7],
      "layers": [{"name": "Decor", "type": "assets",
        "legacy_tiles": [{"x": 4, "y": 5, "sprite": 1, "source_x": 8, "source_y": 9, "width": 16,
                          "height": 12, "scale_x": 2, "colour": 2147483903},
                         {"x": 40, "sprite": 2}],
        "particle_systems": [{"name": "sparks", "particle_system": 3, "x": 11, "y": 12, "angle": 45}]}]}]})",
                      &project, &error))
        << error;
    std::vector<uint8_t> bytes;
    LoadProject(project, bytes);
    CRoom* r = Room_Find(0);
    ASSERT_NE(r, nullptr);
    CLayer* decor = Layer_GetFromName(r, "Decor");
    ASSERT_NE(decor, nullptr);
    std::vector<const CLayerElement*> tiles, systems;
    // Tiles and particle systems share the layer's one element list, so they are sorted out by
    // kind before being counted.
    for (const CLayerElement* e = decor->elements.first; e != nullptr; e = e->next) {
        if (e->kind == LAYER_ELEMENT_TILE) tiles.push_back(e);
        if (e->kind == LAYER_ELEMENT_PARTICLE_SYSTEM) systems.push_back(e);
    }
    ASSERT_EQ(tiles.size(), 2u);
    // A stored definition holds each run in reverse data order (the room start restores it).
    if (tiles[0]->spriteIndex != 1) std::swap(tiles[0], tiles[1]);
    const CLayerElement* t = tiles[0];
    EXPECT_EQ(t->x, 4.0f);
    EXPECT_EQ(t->y, 5.0f);
    EXPECT_EQ(t->left, 8);
    EXPECT_EQ(t->top, 9);
    EXPECT_EQ(t->width, 16);
    EXPECT_EQ(t->height, 12);
    EXPECT_EQ(t->xscale, 2.0f);
    EXPECT_EQ(t->yscale, 1.0f);
    // The same colour split as for sprites: 2147483903 is 0x800000FF, giving blend 0xFF and alpha
    // 128 / 255.
    EXPECT_EQ(t->blend, 0xFFu);
    EXPECT_FLOAT_EQ(t->alpha, 128.0f / 255.0f);
    // The project says nothing about visibility, so a legacy tile is visible by default.
    EXPECT_TRUE(t->tileVisible);
    EXPECT_EQ(tiles[1]->spriteIndex, 2);
    EXPECT_EQ(tiles[1]->x, 40.0f);
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(systems[0]->particleAsset, 3);
    // Reading the room records which particle asset to use, while the running system stays at -1,
    // meaning none yet.
    EXPECT_EQ(systems[0]->particleSystem, -1);
    EXPECT_EQ(systems[0]->x, 11.0f);
    EXPECT_EQ(systems[0]->angle, 45.0f);
    EXPECT_STREQ(systems[0]->name, "sparks");

    // Index 7 names no sequence and is skipped; the others keep the list's order.
    CLayer* sequences = Layer_GetFromName(r, "Sequence");
    ASSERT_NE(sequences, nullptr);
    std::vector<int32_t> shown;
    for (const CLayerElement* e = sequences->elements.first; e != nullptr; e = e->next)
        if (e->kind == LAYER_ELEMENT_SEQUENCE) shown.push_back(e->sequenceIndex);
    // Sorting makes the check independent of how the elements are linked, so it proves which
    // sequences are present, not their order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 2}));
    Sequence_ResetTable();
}

}  // namespace

}  // namespace room_project_test
