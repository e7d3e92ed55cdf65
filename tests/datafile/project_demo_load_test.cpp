// The demo's data file through the runner's loader, with the demo's compiled half installed:
// both passes accept it, its names bind, and a file whose code entries are in another order
// than the compiled table is refused.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../loader/loader_test_support.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "demo_game.h"
#include "room/room_table.h"

namespace {

std::vector<uint8_t> ReadDemoFile() {
    std::ifstream in(DEMO_DATA_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ProjectDemoLoad : public loadtest::LoaderTest {
protected:
    void SetUp() override {
        loadtest::LoaderTest::SetUp();
        g_demoGlobal_frame_count.id = -1;
        CompiledCode_SetGame(Demo_CompiledCodeInit);
        // RunnerLoadGame's step: the descriptor the two passes check and bind against.
        ASSERT_NE(CompiledCode_Load(), nullptr);
    }
};

TEST_F(ProjectDemoLoad, BothPassesAcceptTheDemo) {
    std::vector<uint8_t> bytes = ReadDemoFile();
    ASSERT_FALSE(bytes.empty()) << DEMO_DATA_FILE;
    ASSERT_TRUE(LoadBoth(std::move(bytes))) << Loader_GetError();
    EXPECT_EQ(Room_GetCount(), 1);
    EXPECT_STREQ(Room_GetName(0), "rm_main");
    EXPECT_EQ(RoomOrder_Get(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Header_Get().gameName, "counter_demo");
    EXPECT_EQ(Header_Get().displayName, "Frame counter demo");
    EXPECT_EQ(Header_Get().windowWidth, 640);
    EXPECT_GE(g_demoGlobal_frame_count.id, 0);  // the compiled code's global is bound
}

TEST_F(ProjectDemoLoad, CodeEntriesOutOfTableOrderAreRefused) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(datafile::Project_Load(DEMO_SOURCE_DIR "/project.json", std::nullopt, &project, &error))
        << error;
    // The same game built from a list in another order than the one the C++ table was made from.
    std::swap(project.functions[0], project.functions[1]);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    EXPECT_FALSE(LoadBoth(std::move(bytes)));
    EXPECT_NE(Loader_GetError().find("qvl_Object_o_counter_Step_0"), std::string::npos) << Loader_GetError();
}

}  // namespace
