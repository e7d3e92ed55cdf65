// The probe against the game's own data file: names bound to the loaded game (and refused
// when the game lacks them), dumps read from a room the test builds, and pixels read back from
// a written PNG.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "gamecode/probe/probe_bind.h"
#include "gamecode/probe/probe_dump.h"
#include "gamecode/probe/probe_script.h"
#include "gamecode/probe/probe_shot.h"
#include "object/object_table.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "support/png_write.h"

namespace probe_game_test {

namespace {

using gametest::GameTest;

// EXPECT_TRUE only records the failure, since gtest's ASSERT macros need a void function. After a
// parse error the script is still returned and the calling test goes on.
ProbeScript Parse(const std::string& text) {
    ProbeScript script;
    std::string error;
    EXPECT_TRUE(ProbeScript_Parse(text, &script, &error)) << error;
    return script;
}

TEST_F(GameTest, ProbeNamesBindToTheLoadedGame) {
    ProbeScript script = Parse(
        "1 room r_Intro_00\n"
        "1 room 0\n"
        "1 create o_Controller_main 0 0 0 {\"players_list\":1,\"x\":4}\n"
        "1 call qvl_Script_size [1]\n"
        "1 set TIME_PLAYED 5\n"
        "1 dump room o_Controller_main.players_list count:o_Block TIME_PLAYED tilemap:ANY\n"
        "1 end 0\n");
    std::string error;
    ASSERT_TRUE(ProbeScript_Bind(&script, &error)) << error;
    const std::vector<ProbeAction>& a = script.actions;
    // Both spellings of a room end up in target: r_Intro_00 is looked up and gives 1, while the
    // number 0 stands for itself.
    EXPECT_EQ(a[0].target, 1);
    EXPECT_EQ(a[1].target, 0);
    EXPECT_EQ(a[2].target, Object_FindByName("o_Controller_main"));
    // The line above compares two lookups, which would also agree if both failed alike. The
    // literal 34 pins the index itself.
    EXPECT_EQ(a[2].target, 34);
    EXPECT_EQ(a[3].function, &qvl_Script_size);
    // For a set action, target holds the global's slot id, the same field that carries a room or
    // object index for other actions.
    EXPECT_EQ(a[4].target, gv::TIME_PLAYED.id);
    const std::vector<ProbeDumpItem>& d = a[5].dumps;
    // A member item needs two lookups, the object's index and the member's slot id, so both fields
    // are checked.
    EXPECT_EQ(d[1].objectIndex, 34);
    EXPECT_EQ(d[1].id, mv::players_list.id);
    EXPECT_EQ(d[2].objectIndex, Object_FindByName("o_Block"));
    EXPECT_EQ(d[3].id, gv::TIME_PLAYED.id);
}

TEST_F(GameTest, ProbeNamesTheGameLacksAreRefusedNamingTheLine) {
    struct Case {
        const char* action;
        const char* error;
    };
    // Each text has valid syntax, so Parse accepts it and the refusal comes from ProbeScript_Bind.
    // Errors are matched as substrings, so an entry may leave out the line prefix, as the one for
    // the Create event does.
    const Case cases[] = {
        {"room r_Nowhere", "line 2: unknown room \"r_Nowhere\""},
        {"room 9999", "line 2: unknown room \"9999\""},
        {"create o_Nothing 0 0 0", "line 2: unknown object \"o_Nothing\""},
        {"create o_Block 0 0 0 {\"no_such_member_here\":1}",
         "line 2: unknown member \"no_such_member_here\""},
        {"call qvl_Script_no_such_script", "line 2: unknown trace name \"qvl_Script_no_such_script\""},
        {"call qvl_Object_o_Controller_main_Create_0",
         "\"qvl_Object_o_Controller_main_Create_0\" is not a script"},
        {"set NO_SUCH_GLOBAL 1", "line 2: unknown global \"NO_SUCH_GLOBAL\""},
        // A member name is not a global.
        {"set players_list 1", "line 2: unknown global \"players_list\""},
        {"dump room NO_SUCH_GLOBAL", "line 2: unknown global \"NO_SUCH_GLOBAL\""},
        {"dump o_Nothing.x", "line 2: unknown object \"o_Nothing\""},
        {"dump o_Block.no_such_member_here", "line 2: unknown member \"no_such_member_here\""},
        {"dump count:o_Nothing", "line 2: unknown object \"o_Nothing\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ProbeScript script = Parse(std::string("1 dump room\n1 ") + c.action + "\n1 end 0\n");
        std::string error;
        EXPECT_FALSE(ProbeScript_Bind(&script, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The dumps read the running room: its index, globals by slot id, and a layer's tilemap
// cell by cell, row after row.
TEST_F(GameTest, ProbeDumpsReadTheRunningRoom) {
    // The unique_ptr owns the room and g_CurrentRoom merely points at it, so the global is set
    // back to null further down, before the room is destroyed.
    auto room = std::make_unique<CRoom>();
    g_CurrentRoom = room.get();
    g_CurrentRoomIndex = 3;
    CLayer* tiles = Layer_Create(room.get(), 100, "TILES_BG");
    // This layer exists but gets no tilemap, which separates the "has no tilemap" error from the
    // "no layer" one.
    Layer_Create(room.get(), 0, "Instances");
    CLayerElement* map = LayerElement_New(LAYER_ELEMENT_TILEMAP);
    ASSERT_NE(Layer_AddElement(room.get(), tiles, map, false), -1);
    // The map needs its 3 columns and 2 rows before the cell writes below. Cells not written are
    // expected to read as 0.
    ASSERT_TRUE(Tilemap_Resize(map, 3, 2));
    *Tilemap_CellForWrite(map, 1, 0) = 5;
    *Tilemap_CellForWrite(map, 0, 1) = 7 | TILE_MIRROR;
    *Tilemap_CellForWrite(map, 2, 1) = 42;
    Local played(12.5);
    Variable_SetGlobalValue(gv::TIME_PLAYED.id, &played.v);

    // Binding succeeds even though two of these items cannot be dumped: layer names are not
    // checked until ProbeDump_Value looks into the running room.
    ProbeScript script = Parse(
        "1 dump room TIME_PLAYED tilemap:TILES_BG tilemap:tiles_bg tilemap:Instances tilemap:Nowhere\n1 end "
        "0\n");
    std::string error;
    ASSERT_TRUE(ProbeScript_Bind(&script, &error)) << error;
    const std::vector<ProbeDumpItem>& d = script.actions[0].dumps;
    std::string json;
    ASSERT_TRUE(ProbeDump_Value(d[0], &json, &error));
    EXPECT_EQ(json, "3");
    ASSERT_TRUE(ProbeDump_Value(d[1], &json, &error));
    EXPECT_EQ(json, "12.5");
    ASSERT_TRUE(ProbeDump_Value(d[2], &json, &error)) << error;
    // A cell's place in the list is y * 3 + x: (1, 0) lands at 1, (0, 1) at 3 and (2, 1) at 5. The
    // fourth value is the raw cell with its flag bit kept, 7 + 268435456 = 268435463.
    EXPECT_EQ(json, "{\"width\":3,\"height\":2,\"cells\":[0,5,0,268435463,0,42]}");
    // Layer names compare without regard to case, as the runtime looks them up.
    ASSERT_TRUE(ProbeDump_Value(d[3], &json, &error)) << error;
    EXPECT_FALSE(ProbeDump_Value(d[4], &json, &error));
    EXPECT_EQ(error, "layer \"Instances\" has no tilemap");
    EXPECT_FALSE(ProbeDump_Value(d[5], &json, &error));
    EXPECT_EQ(error, "the room has no layer \"Nowhere\"");

    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    // Without a current room the tilemap item, which worked above, must fail instead of following
    // the null pointer. The room item still succeeds, because it reports g_CurrentRoomIndex, now
    // -1.
    EXPECT_FALSE(ProbeDump_Value(d[2], &json, &error));
    ASSERT_TRUE(ProbeDump_Value(d[0], &json, &error));
    EXPECT_EQ(json, "-1");
}

TEST(ProbeShot, PixelsOfAWrittenPngReadBackAsRgba) {
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("probe_shot_" + std::to_string(::getpid()) + ".png");
    // 2 x 2: red, green / blue, half-transparent white.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    const std::vector<uint8_t> png = Png_EncodeRGBA(pixels, 2, 2);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    struct Case {
        int32_t x, y;
        uint32_t rgba;
    };
    // Rows run from the top and the bytes pack as R, G, B, A from the highest down. Pixel (0, 1)
    // starts at byte (1 * 2 + 0) * 4 = 8, giving 0x0000ffff; the alpha of 128 in (1, 1) must come
    // back as 0x80 with the white left undimmed.
    for (const Case& c : {Case{0, 0, 0xff0000ffu}, Case{1, 0, 0x00ff00ffu}, Case{0, 1, 0x0000ffffu},
                          Case{1, 1, 0xffffff80u}}) {
        uint32_t rgba = 0;
        std::string error;
        ASSERT_TRUE(ProbeShot_ReadPixel(path.string(), c.x, c.y, &rgba, &error)) << error;
        EXPECT_EQ(rgba, c.rgba) << c.x << ", " << c.y;
    }
    uint32_t rgba = 0;
    std::string error;
    // Column 2 is the first one past a width of 2, so this catches a bound that is off by one.
    EXPECT_FALSE(ProbeShot_ReadPixel(path.string(), 2, 0, &rgba, &error));
    EXPECT_EQ(error, "pixel (2, 0) lies outside the 2 x 2 image");
    EXPECT_FALSE(ProbeShot_ReadPixel(path.string(), 0, -1, &rgba, &error));
    // A damaged file: the first half of the PNG only.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size() / 2));
    // The cut file can still be opened, so the error must blame its content; once it is removed,
    // the error must say it could not be read.
    EXPECT_FALSE(ProbeShot_ReadPixel(path.string(), 0, 0, &rgba, &error));
    EXPECT_NE(error.find("is not a PNG image"), std::string::npos) << error;
    std::filesystem::remove(path);
    EXPECT_FALSE(ProbeShot_ReadPixel(path.string(), 0, 0, &rgba, &error));
    EXPECT_NE(error.find("could not read"), std::string::npos) << error;
}

TEST(ProbeShot, PixelsOfAColourAroundTheCentreAreCounted) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("probe_near_" + std::to_string(::getpid()) + ".png");
    // 6 x 4 (centre (3, 2)), black but for red at the centre, at (2, 1) and in the corner (0, 0).
    std::vector<uint8_t> pixels(6 * 4 * 4, 0);
    // Byte 3 of each pixel is its alpha. Setting it to 255 makes the background opaque black,
    // 0x000000ff, the colour counted below.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    // Only the red byte needs writing, as alpha is already 255: (3, 2) starts at byte (2 * 6 + 3)
    // * 4 = 60.
    for (const auto& [x, y] : {std::pair{3, 2}, std::pair{2, 1}, std::pair{0, 0}})
        pixels[(y * 6 + x) * 4] = 255;
    const std::vector<uint8_t> png = Png_EncodeRGBA(pixels.data(), 6, 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());

    // Radius 1 covers x 2 to 4 and y 1 to 3, nine pixels with two red. Radius 3 would cover x 0 to
    // 6 and y -1 to 5; cut to the image that is all 24 pixels, three of them red. Radius 50 must
    // give the same.
    const struct {
        int32_t radius;
        int64_t red, black;
    } kCases[] = {{0, 1, 0}, {1, 2, 7}, {3, 3, 21}, {50, 3, 21}};
    for (const auto& c : kCases) {
        // Starting from -1, which no case expects, shows up a call that succeeds without setting
        // the count.
        int64_t count = -1;
        std::string error;
        ASSERT_TRUE(ProbeShot_CountNearCentre(path.string(), c.radius, 0xff0000ffu, &count, &error)) << error;
        EXPECT_EQ(count, c.red) << c.radius;
        ASSERT_TRUE(ProbeShot_CountNearCentre(path.string(), c.radius, 0x000000ffu, &count, &error)) << error;
        EXPECT_EQ(count, c.black) << c.radius;
    }
    int64_t count = 0;
    std::string error;
    // The file still exists here, so the refusal can come only from the radius.
    EXPECT_FALSE(ProbeShot_CountNearCentre(path.string(), -1, 0xff0000ffu, &count, &error));
    EXPECT_EQ(error, "the radius -1 is negative");
    std::filesystem::remove(path);
    EXPECT_FALSE(ProbeShot_CountNearCentre(path.string(), 1, 0xff0000ffu, &count, &error));
    EXPECT_NE(error.find("could not read"), std::string::npos) << error;
}

}  // namespace

}  // namespace probe_game_test
