// Building the data file of a project: each project value lands in the field the chunk tables
// give it, read back here word by word from the file (not through the writer library).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "project_test_image.h"

namespace project_build_test {

namespace {

using projtest::ImageView;

const std::vector<std::string> kFunctions = {
    "qvl_Object_o_a_Create_0", "qvl_Object_o_b_Step_0",  "qvl_Object_o_b_Collision_0", "qvl_Script_s",
    "qvl_GlobalScript_g",      "qvl_RoomCC_r1_0_Create", "qvl_RoomCC_r1_0_PreCreate"};

const char kGame[] = R"({
  "header": {"format_version": 16, "game_id": 42, "game_speed": 50},
  "objects": [
    {"name": "o_a", "solid": true, "persistent": true, "depth": 5,
     "events": [{"type": "Create", "code": "qvl_Object_o_a_Create_0"}]},
    {"name": "o_b", "parent": "o_a", "sprite": 3,
     "events": [{"type": "Step", "subtype": "begin", "code": "qvl_Object_o_b_Step_0"},
                {"type": "Collision", "subtype": "o_a", "code": "qvl_Object_o_b_Collision_0"}]}
  ],
  "rooms": [
    {"name": "r0", "speed": 60},
    {"name": "r1", "width": 320, "height": 240, "views_enabled": true, "views": [{"enabled": true}],
     "layers": [{"name": "Inst", "instances": [
        {"object": "o_b", "x": -8, "y": 9, "id": 100007, "creation_code": "qvl_RoomCC_r1_0_Create",
         "pre_create_code": "qvl_RoomCC_r1_0_PreCreate", "scale_x": 2, "image_index": 3, "colour": "0x7F00FF00"},
        {"object": "o_a"}]}]}
  ],
  "room_order": ["r1", "r0"],
  "scripts": [{"name": "s", "code": "qvl_Script_s", "constructor": true}],
  "global_scripts": ["qvl_GlobalScript_g"],
  "game_end_scripts": ["qvl_Script_s"]
})";

std::vector<uint8_t> Build(const std::string& json) {
    datafile::Project project;
    std::string error;
    EXPECT_TRUE(datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, &project, &error))
        << error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(datafile::Project_BuildImage(project, &image, &error)) << error;
    return image;
}

TEST(ProjectBuild, ContainerAndCodeEntries) {
    const std::vector<uint8_t> bytes = Build(kGame);
    const ImageView image(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM");
    EXPECT_EQ(image.U32(4), bytes.size() - 8);
    const std::vector<std::string> ids = image.ChunkIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "GEN8");  // readers of the other chunks rely on the header coming first
    for (const char* id : {"OPTN", "CODE", "FUNC", "OBJT", "ROOM", "SCPT", "GLOB", "KWEN", "STRG"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // One code entry per listed function, in list order: code index = list position.
    EXPECT_EQ(image.CodeNames(), kFunctions);
    // FUNC: no function names, then one code-locals record per code, named by trace name.
    const uint32_t func = image.Chunk("FUNC");
    EXPECT_EQ(image.U32(func), 0u);
    ASSERT_EQ(image.U32(func + 4), kFunctions.size());
    EXPECT_EQ(image.U32(func + 8), 0u);  // local count of code 0
    EXPECT_EQ(image.Text(image.U32(func + 12)), kFunctions[0]);
}

TEST(ProjectBuild, HeaderAndScriptLists) {
    const std::vector<uint8_t> bytes = Build(kGame);
    const ImageView image(bytes);
    const uint32_t gen8 = image.Chunk("GEN8");
    EXPECT_EQ(bytes[gen8 + 1], 16);            // format version
    EXPECT_EQ(image.U32(gen8 + 12), 100008u);  // last instance id: above the highest placed id
    EXPECT_EQ(image.U32(gen8 + 20), 42u);      // game id
    EXPECT_EQ(image.U32(gen8 + 128), 2u);      // room order count (version 14 and later)
    EXPECT_EQ(image.U32(gen8 + 132), 1u);      // r1 first
    EXPECT_EQ(image.U32(gen8 + 136), 0u);
    EXPECT_FLOAT_EQ(image.F32(gen8 + 140 + 40), 50.0f);  // game speed after five 64-bit values

    const uint32_t scpt = image.Chunk("SCPT");
    ASSERT_EQ(image.U32(scpt), 1u);
    const uint32_t script = image.U32(scpt + 4);
    EXPECT_EQ(image.Text(image.U32(script)), "s");
    EXPECT_EQ(image.U32(script + 4), 0x80000000u | 3u);  // constructor bit and code index
    const uint32_t glob = image.Chunk("GLOB");
    EXPECT_EQ(image.U32(glob), 1u);
    EXPECT_EQ(image.I32(glob + 4), 4);
    const uint32_t kwen = image.Chunk("KWEN");
    EXPECT_EQ(image.U32(kwen), 1u);
    EXPECT_EQ(image.I32(kwen + 4), 3);
}

TEST(ProjectBuild, ObjectsAndTheirEvents) {
    const std::vector<uint8_t> bytes = Build(kGame);
    const ImageView image(bytes);
    const std::vector<uint32_t> objects = image.List(image.Chunk("OBJT"));
    ASSERT_EQ(objects.size(), 2u);
    const uint32_t a = objects[0], b = objects[1];
    EXPECT_EQ(image.Text(image.U32(a)), "o_a");
    EXPECT_EQ(image.U32(a + 16), 1u);  // solid
    EXPECT_EQ(image.I32(a + 20), 5);   // depth
    EXPECT_EQ(image.U32(a + 24), 1u);  // persistent
    EXPECT_EQ(image.I32(b + 4), 3);    // sprite
    EXPECT_EQ(image.I32(b + 28), 0);   // parent o_a
    // Event table of o_b (format 9 and later, no physics points: it starts at +84): the list of
    // event type t holds entries {subtype, action count, first action}; action word +32 = code.
    const std::vector<uint32_t> types = image.List(b + 84);
    ASSERT_GE(types.size(), 5u);
    auto handler = [&](size_t type, size_t n, int32_t* subtype) {
        const std::vector<uint32_t> entries = image.List(types[type]);
        if (n >= entries.size()) return -2;
        *subtype = image.I32(entries[n]);
        return image.I32(image.U32(entries[n] + 8) + 32);
    };
    int32_t subtype = -1;
    EXPECT_EQ(handler(3, 0, &subtype), 1);   // Step
    EXPECT_EQ(subtype, 1);                   // begin step
    EXPECT_EQ(handler(4, 0, &subtype), 2);   // Collision
    EXPECT_EQ(subtype, 0);                   // with o_a
    EXPECT_EQ(handler(0, 0, &subtype), -2);  // o_b has no Create of its own
}

TEST(ProjectBuild, RoomsAndPlacedInstances) {
    const std::vector<uint8_t> bytes = Build(kGame);
    const ImageView image(bytes);
    const std::vector<uint32_t> rooms = image.List(image.Chunk("ROOM"));
    ASSERT_EQ(rooms.size(), 2u);
    const uint32_t r1 = rooms[1];
    EXPECT_EQ(image.Text(image.U32(r1)), "r1");
    EXPECT_EQ(image.I32(r1 + 8), 320);
    EXPECT_EQ(image.I32(r1 + 12), 240);
    EXPECT_EQ(image.U32(r1 + 36) & 0xFFFF, 1u);                    // views enabled
    EXPECT_GE(static_cast<int16_t>(image.U32(r1 + 36) >> 16), 2);  // format level with layers
    EXPECT_EQ(image.List(image.U32(r1 + 44)).size(), 1u);          // one view
    const std::vector<uint32_t> placed = image.List(image.U32(r1 + 48));
    ASSERT_EQ(placed.size(), 2u);
    const uint32_t first = placed[0];
    EXPECT_EQ(image.I32(first + 0), -8);
    EXPECT_EQ(image.I32(first + 4), 9);
    EXPECT_EQ(image.I32(first + 8), 1);  // o_b
    EXPECT_EQ(image.I32(first + 12), 100007);
    EXPECT_EQ(image.I32(first + 16), 5);  // creation code index
    EXPECT_FLOAT_EQ(image.F32(first + 20), 2.0f);
    EXPECT_EQ(image.I32(first + 32), 3);  // image index
    EXPECT_EQ(image.U32(first + 36), 0x7F00FF00u);
    EXPECT_EQ(image.I32(first + 44), 6);           // pre-create code index
    EXPECT_EQ(image.I32(placed[1] + 12), 100000);  // the free id
    EXPECT_EQ(image.I32(placed[1] + 16), -1);      // no creation code
    // The first room has no placed instances and no creation code.
    EXPECT_EQ(image.I32(rooms[0] + 32), -1);
    EXPECT_EQ(image.I32(rooms[0] + 16), 60);
}

TEST(ProjectBuild, OldFormatVersionUsesTheOldCodeLayout) {
    const std::vector<uint8_t> bytes =
        Build(R"({"header": {"format_version": 14}, "rooms": [{"name": "r"}]})");
    const ImageView image(bytes);
    const std::vector<std::string> ids = image.ChunkIds();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "FUNC"), ids.end());  // no code-locals block before 15
    const std::vector<uint32_t> entries = image.List(image.Chunk("CODE"));
    ASSERT_EQ(entries.size(), kFunctions.size());
    EXPECT_EQ(image.Text(image.U32(entries[0])), kFunctions[0]);
    EXPECT_EQ(image.U32(entries[0] + 4), 0u);  // no bytecode
    EXPECT_EQ(entries[1], entries[0] + 8);     // old entries: 8-byte head, bytecode follows
}

TEST(ProjectBuild, WriteFileReplacesWholeOrLeavesTheOldFile) {
    const std::string dir = testing::TempDir() + "project_build_write_" + std::to_string(::getpid()) + "/sub";
    std::filesystem::remove_all(dir);
    std::string error;
    const std::string path = dir + "/data.win";
    ASSERT_TRUE(datafile::Project_WriteFile({1, 2, 3}, path, &error)) << error;  // folder made
    ASSERT_TRUE(datafile::Project_WriteFile({4, 5}, path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), (std::vector<char>{4, 5}));
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    // A folder in the way of the file: refused, and nothing left behind.
    std::filesystem::create_directories(dir + "/blocked.win/inner");
    EXPECT_FALSE(datafile::Project_WriteFile({1}, dir + "/blocked.win", &error));
    EXPECT_NE(error.find("blocked.win"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/blocked.win.partial"));
}

}  // namespace

}  // namespace project_build_test
