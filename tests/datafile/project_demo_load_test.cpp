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
#include "datafile/project_json_sprite.h"
#include "demo_game.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "code/code.h"
#include "code/global_struct.h"
#include "code/global_variables.h"
#include "demo_assets.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"

namespace project_demo_load_test {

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
    // The sprites, with frames on the page the writer drew: each frame's entry names that
    // page's texture and its mask holds the frame's alpha.
    const CSprite* ball = Sprite_Get(Sprite_Find("spr_ball"));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->frameCount, 8);
    EXPECT_EQ(ball->xOrigin, 16);
    datafile::ProjectSprite art;
    art.width = art.height = 32, art.frames = 8, art.pattern = "ball";
    for (int32_t f = 0; f < 8; ++f) {
        PageEntryFields e;
        ASSERT_TRUE(PageEntry_Read(ball->GetPageEntry(f), &e));
        EXPECT_NE(PageEntry_Texture(e), nullptr) << f;
        EXPECT_EQ(e.frameWidth, 32);
        const std::vector<uint32_t> pixels = datafile::ProjectSprite_Frame(art, f);
        for (int32_t y = 0; y < 32; y += 3)
            for (int32_t x = 0; x < 32; x += 3)
                EXPECT_EQ(ball->MaskPixel(x, y, ball->GetMask(f)), (pixels[y * 32 + x] >> 24) != 0)
                    << x << "," << y;
    }
    EXPECT_NE(Sprite_Find("spr_ground"), -1);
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

// The player's Step changes the room's layers at run time: from frame 30 a door opens in the
// Ground tilemap's right wall one cell per frame, and the Decor sprites fade out.
TEST_F(ProjectDemoLoad, PlayerStepOpensTheDoorAndFadesTheDecor) {
    std::vector<uint8_t> bytes = ReadDemoFile();
    ASSERT_TRUE(LoadBoth(std::move(bytes))) << Loader_GetError();
    CRoom* room = Room_Find(0);
    ASSERT_NE(room, nullptr);
    g_CurrentRoom = room;
    GlobalStruct_Create(1, 1);
    CLayer* ground = Layer_GetFromName(room, "Ground");
    CLayer* decor = Layer_GetFromName(room, "Decor");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(decor, nullptr);
    const CLayerElement* tilemap = ground->elements.first;
    ASSERT_NE(tilemap, nullptr);
    ASSERT_EQ(tilemap->kind, uint32_t{LAYER_ELEMENT_TILEMAP});
    const auto wall = [&](int32_t row) { return tilemap->cells[row * tilemap->width + 19]; };
    EXPECT_NE(wall(4), 0u);
    auto* player = new CInstance(0, 0, 100100, -1, false);
    Instance_Register(player);
    CCode step(demo_asset::code_qvl_Object_o_player_Step_0, 0);
    for (double frame : {29.0, 30.0, 31.0, 75.0}) {
        RValue count{};
        Value_InitReal(&count, frame);
        Variable_SetGlobalValue(g_demoGlobal_frame_count.id, &count);
        ASSERT_TRUE(Code_ExecuteChecked(player, player, &step, nullptr, 0));
        if (frame == 29.0) {
            EXPECT_NE(wall(4), 0u);
        }
    }
    EXPECT_EQ(wall(4), 0u);
    EXPECT_EQ(wall(5), 0u);
    EXPECT_NE(wall(6), 0u);  // only the frames that ran opened cells
    for (const CLayerElement* e = decor->elements.first; e != nullptr; e = e->next)
        EXPECT_FLOAT_EQ(e->alpha, 0.5f) << e->name;
    g_CurrentRoom = nullptr;
    Instance_DeleteAll();
    GlobalStruct_Clear();
}

}  // namespace project_demo_load_test
