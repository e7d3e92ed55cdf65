// The bundled demo: its data file (written by the build beside the runner), its generated
// asset header and its compiled half all come from one project and one list of trace names,
// and must agree; its compiled Step handler counts frames.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/global_struct.h"
#include "code/global_variables.h"
#include "code/value.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "demo_assets.h"
#include "demo_game.h"
#include "project_test_image.h"

namespace project_demo_test {

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The demo's compiled-function table, as the runtime sees it.
std::vector<std::string> CompiledNames(const CompiledCodeInfo& info) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < info.codeCount; ++i) names.emplace_back(info.functions[i].name);
    return names;
}

TEST(ProjectDemo, DataFileCodeEntriesMatchTheCompiledTable) {
    CompiledCodeInfo info{};
    Demo_CompiledCodeInit(&info);
    const std::vector<uint8_t> bytes = ReadFile(DEMO_DATA_FILE);
    ASSERT_FALSE(bytes.empty()) << DEMO_DATA_FILE;
    const projtest::ImageView image(bytes);
    EXPECT_EQ(image.CodeNames(), CompiledNames(info));
    EXPECT_EQ(info.codeCount, demo_asset::kCodeCount);
    // The file the build wrote is the file the project makes now.
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(datafile::Project_Load(DEMO_SOURCE_DIR "/project.json", std::nullopt, &project, &error))
        << error;
    std::vector<uint8_t> fresh;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &fresh, &error)) << error;
    EXPECT_EQ(fresh, bytes);
}

TEST(ProjectDemo, GeneratedIndicesMatchTheDataFile) {
    const std::vector<uint8_t> bytes = ReadFile(DEMO_DATA_FILE);
    const projtest::ImageView image(bytes);
    const std::vector<uint32_t> objects = image.List(image.Chunk("OBJT"));
    ASSERT_EQ(static_cast<int32_t>(objects.size()), demo_asset::kObjectCount);
    EXPECT_EQ(image.Text(image.U32(objects[demo_asset::object_o_counter])), "o_counter");
    const std::vector<uint32_t> rooms = image.List(image.Chunk("ROOM"));
    ASSERT_EQ(static_cast<int32_t>(rooms.size()), demo_asset::kRoomCount);
    EXPECT_EQ(image.Text(image.U32(rooms[demo_asset::room_rm_main])), "rm_main");
    // The room order starts with the demo's room; it places an o_counter, five o_orbs, the
    // o_crates that builds the physics scene, the o_sparks of the particle effects, the
    // o_player the view follows and the skeleton o_hero.
    const uint32_t gen8 = image.Chunk("GEN8");
    ASSERT_GE(image.U32(gen8 + 128), 1u);
    EXPECT_EQ(image.I32(gen8 + 132), demo_asset::room_rm_main);
    const std::vector<uint32_t> placed = image.List(image.U32(rooms[demo_asset::room_rm_main] + 48));
    ASSERT_EQ(placed.size(), 10u);
    EXPECT_EQ(image.I32(placed[0] + 8), demo_asset::object_o_counter);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(image.I32(placed[i] + 8), demo_asset::object_o_orb);
    EXPECT_EQ(image.I32(placed[6] + 8), demo_asset::object_o_crates);
    EXPECT_EQ(image.I32(placed[7] + 8), demo_asset::object_o_sparks);
    EXPECT_EQ(image.I32(placed[8] + 8), demo_asset::object_o_player);
    EXPECT_EQ(image.I32(placed[9] + 8), demo_asset::object_o_hero);
    // The compiled half names the physics objects by the indices the data file gives them.
    EXPECT_EQ(DEMO_OBJECT_CRATE, demo_asset::object_o_crate);
    EXPECT_EQ(DEMO_OBJECT_GROUND, demo_asset::object_o_ground);
    EXPECT_EQ(DEMO_OBJECT_BALL, demo_asset::object_o_ball);
    // The object's Create and Step handlers are the listed code indices.
    const std::vector<uint32_t> types = image.List(objects[demo_asset::object_o_counter] + 84);
    auto code = [&](size_t type) { return image.I32(image.U32(image.List(types[type]).at(0) + 8) + 32); };
    EXPECT_EQ(code(0), demo_asset::code_qvl_Object_o_counter_Create_0);
    EXPECT_EQ(code(3), demo_asset::code_qvl_Object_o_counter_Step_0);
}

class ProjectDemoRun : public testing::Test {
protected:
    void TearDown() override {
        GlobalStruct_Clear();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
    }
    static double FrameCount() {
        RValue out{};
        Value_InitUnset(&out);
        Variable_GetGlobalValue(g_demoGlobal_frame_count.id, &out);
        const double d = Value_Kind(&out) == VALUE_NUMBER ? out.real : -1.0;
        Value_Destroy(&out);
        return d;
    }
};

TEST_F(ProjectDemoRun, StepHandlerCountsFrames) {
    g_demoGlobal_frame_count.id = -1;
    CompiledCode_SetGame(Demo_CompiledCodeInit);
    ASSERT_NE(CompiledCode_Load(), nullptr);
    ASSERT_TRUE(CompiledCode_BindGlobals());
    ASSERT_GE(g_demoGlobal_frame_count.id, 0);
    GlobalStruct_Create(1, 1);
    // Run the handlers through their code records, as the object's events do.
    CCode create(demo_asset::code_qvl_Object_o_counter_Create_0, 0);
    CCode step(demo_asset::code_qvl_Object_o_counter_Step_0, 0);
    ASSERT_EQ(step.name, std::string("qvl_Object_o_counter_Step_0"));
    ASSERT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &create, nullptr, 0));
    EXPECT_EQ(FrameCount(), 0.0);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &step, nullptr, 0));
    EXPECT_EQ(FrameCount(), 3.0);
}

}  // namespace

}  // namespace project_demo_test
