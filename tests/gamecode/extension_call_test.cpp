// Extension functions as the game's compiled code reaches them: each QVL_EXTENSION name binds
// by name at load to the data file's extension function (and a data file that lacks one is
// refused, naming it), and Extension(f, xf::name, ...) calls it with the arguments in order,
// answering the real 0 while the library is missing.
#include <filesystem>

#include "../host/scoped_env.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "extension/dll_function.h"
#include "extension/extension_load.h"
#include "fmodkws_handshake.h"
#include "function/function_registry.h"
#include "game_test_support.h"
#include "graphics_api/shader_table.h"
#include "loader/loader_state.h"

namespace extension_call_test {

namespace {

// Every extension record of the game, in list order.
#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name)
#define QVL_MEMBER(name)
#define QVL_BUILTIN(name)
#define QVL_EXTENSION(name) &xf::name,
const SlotRef* const kExtensions[] = {
#include "names.def"
};
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_MEMBER
#undef QVL_BUILTIN
#undef QVL_EXTENSION

// A compiled caller's frame for the helper (no self).
struct Caller {
    Local result;
    CompiledFrame f{"extension_call_test", nullptr, nullptr, &result.v, 0, nullptr, 0};
};

// The game's data file with the library in the game's folder (or a folder without it).
class ExtensionCallTest : public gametest::GameTest {
protected:
    virtual std::filesystem::path Folder() { return std::filesystem::absolute(FMODKWS_LIBRARY_DIR); }
    void SetUp() override {
        DLL_SetGameFolder((Folder().string() + "/").c_str());
        gametest::GameTest::SetUp();
    }
    void TearDown() override {
        gametest::GameTest::TearDown();
        Extension_Unload();
        DLL_SetGameFolder("");
    }
    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(ExtensionCallTest, EveryNameBindsToTheDataFilesExtensionFunction) {
    ASSERT_EQ(std::size(kExtensions), 18u);
    for (const SlotRef* ref : kExtensions) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(ref->name, &id)) << ref->name;
        EXPECT_GE(id, FUNCTION_ID_EXTENSION_BASE) << ref->name;
        EXPECT_EQ(ref->id, id) << ref->name;
    }
}

TEST_F(ExtensionCallTest, TheHelperPassesItsArgumentsInOrderAndGivesTheResult) {
    Caller c;
    Local handshake, channel, volume, pitch, answer;
    Extension(c.f, xf::FMODKWS_Util_Handshake, &handshake.v);
    ASSERT_EQ(Value_Kind(&handshake.v), VALUE_STRING);
    EXPECT_STREQ(handshake.v.str->text, kFmodkwsHandshake);
    Extension(c.f, xf::FMODKWS_Sys_Create, nullptr);
    Extension(c.f, xf::FMODKWS_Sys_Initialize, nullptr, 8.0);
    Extension(c.f, xf::FMODKWS_Chan_CreateChannel, &channel.v);
    ASSERT_NE(channel.Real(), 0);
    // Two channels' volumes and a pitch read back: each value reached the library as the
    // argument it was written as.
    Local other;
    Extension(c.f, xf::FMODKWS_Chan_CreateChannel, &other.v);
    Extension(c.f, xf::FMODKWS_Chan_Set_Volume, &answer.v, channel, 0.25);
    EXPECT_EQ(answer.Real(), 1);
    Extension(c.f, xf::FMODKWS_Chan_Set_Volume, nullptr, other, 0.75);
    Extension(c.f, xf::FMODKWS_Chan_Set_Pitch, nullptr, channel, 1.5);
    EXPECT_EQ(Extension(c.f, xf::FMODKWS_Chan_Get_Volume, &volume.v, channel)->real, 0.25);
    EXPECT_EQ(Extension(c.f, xf::FMODKWS_Chan_Get_Volume, &volume.v, other)->real, 0.75);
    EXPECT_EQ(Extension(c.f, xf::FMODKWS_Chan_Get_Pitch, &pitch.v, channel)->real, 1.5);
    // A text argument: a track beside the library opens, a missing one does not.
    Local track, missing;
    Value_SetString(&track.v, (Folder() / "msc_limbo_intro.ogg").c_str());
    Value_SetString(&missing.v, (Folder() / "no_such_track.ogg").c_str());
    EXPECT_NE(Extension(c.f, xf::FMODKWS_Snd_LoadStream, &answer.v, track)->real, 0);
    EXPECT_EQ(Extension(c.f, xf::FMODKWS_Snd_LoadStream, &answer.v, missing)->real, 0);
    Extension(c.f, xf::FMODKWS_Sys_Close, nullptr);
}

// The same data file in a folder without the library: the names still bind (the data file
// declares the functions), and every call answers the real 0.
class ExtensionCallWithoutLibraryTest : public ExtensionCallTest {
protected:
    std::filesystem::path Folder() override {
        const std::filesystem::path folder = std::filesystem::absolute("extension_call_test_empty");
        std::filesystem::create_directories(folder);
        return folder;
    }
};

TEST_F(ExtensionCallWithoutLibraryTest, EveryCallAnswersZero) {
    Caller c;
    for (const SlotRef* ref : kExtensions) EXPECT_GE(ref->id, FUNCTION_ID_EXTENSION_BASE) << ref->name;
    Local answer;
    Value_SetString(&answer.v, "before");
    Extension(c.f, xf::FMODKWS_Util_Handshake, &answer.v);
    EXPECT_EQ(Value_Kind(&answer.v), VALUE_NUMBER);
    EXPECT_EQ(answer.Real(), 0);
    answer = 7.0;
    Extension(c.f, xf::FMODKWS_Chan_CreateChannel, &answer.v);
    EXPECT_EQ(answer.Real(), 0);
    Extension(c.f, xf::FMODKWS_Chan_Get_Volume, &answer.v, 1.0);
    EXPECT_EQ(answer.Real(), 0);
}

// A data file whose wrapper package lacks a function the game names is refused at load,
// with the function's name in the message.
class ExtensionRefusalTest : public gametest::GameTest {
protected:
    // The game's tables without the data file's load (the test loads its own).
    void SetUp() override {
        loadtest::LoaderTest::SetUp();
        Exception_Reset();
        Game_ResetNameRecords();
        Variable_BuiltIn_Init();
        Camera_Register();
        CompiledCode_SetGame(Game_CompiledCodeInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
    }
};

TEST_F(ExtensionRefusalTest, ADataFileWithoutADeclaredFunctionIsRefused) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(datafile::Project_Load(GAME_PROJECT_FILE, std::nullopt, &project, &error)) << error;
    datafile::ProjectSprites_ResolveGenerated(&project.sprites, GAME_WORLD_ART_DIR);
    datafile::ProjectTileSets_ResolveGenerated(&project.tileSets, GAME_WORLD_ART_DIR);
    // The shader table is left out, as writing it is most of the build's time; the table the
    // last load kept points into that file's freed image, so it is emptied.
    project.shaders.clear();
    Shader_FreeAll();
    ASSERT_EQ(project.extensions.packages.size(), 1u);
    auto& functions = project.extensions.packages[0].files.at(0).functions;
    ASSERT_EQ(functions.back().name, "FMODKWS_Sys_Close");
    functions.pop_back();
    std::vector<uint8_t> image;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &image, &error)) << error;
    EXPECT_FALSE(LoadBoth(std::move(image)));
    EXPECT_NE(Loader_GetError().find("FMODKWS_Sys_Close"), std::string::npos) << Loader_GetError();
}

}  // namespace

}  // namespace extension_call_test
