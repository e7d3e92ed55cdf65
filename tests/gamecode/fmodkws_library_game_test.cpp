// The music wrapper library as the game reaches it: the extension record of the game's data
// file binds every declared function to the library beside the data file, the handshake
// gives the text the game compares with, and the start-up's calls work. Without the library
// every call answers the real 0 and the handshake never matches.
#include <filesystem>
#include <string>
#include <vector>

#include "../host/scoped_env.h"
#include "extension/dll_function.h"
#include "extension/extension_call.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "fmodkws_handshake.h"
#include "game_test_support.h"

namespace fmodkws_library_game_test {

namespace {

namespace fs = std::filesystem;

// An argument of a wrapper call: a number or a text.
struct Arg {
    Arg(double n) : number(n) {}
    Arg(const char* t) : text(t) {}
    double number = 0;
    const char* text = nullptr;
};

class FmodkwsGame : public gametest::GameTest {
protected:
    // The folder the runner loads the game's libraries from.
    virtual fs::path Folder() { return fs::absolute(FMODKWS_LIBRARY_DIR); }
    void SetUp() override {
        DLL_SetGameFolder((Folder().string() + "/").c_str());
        gametest::GameTest::SetUp();
    }
    void TearDown() override {
        Extension_Unload();
        DLL_SetGameFolder("");
        gametest::GameTest::TearDown();
    }

    // Calls the wrapper's function name through its extension id, as the game does.
    static void Wrapper(Local& out, const char* name, std::vector<Arg> args = {}) {
        const CExtensionPackage* package = Extension_GetPackage(Extension_FindByName("FMODKWS"));
        EXPECT_NE(package, nullptr);
        const CExtensionFunction* function = package != nullptr ? package->FindFunction(name) : nullptr;
        EXPECT_NE(function, nullptr) << name;
        if (function == nullptr) return;
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            values[i].flags = 0;
            Value_InitReal(&values[i], args[i].number);
            if (args[i].text != nullptr) Value_SetString(&values[i], args[i].text);
        }
        EXPECT_TRUE(Extension_Call(nullptr, nullptr, function->id, static_cast<int32_t>(values.size()),
                                   values.data(), &out.v))
            << name;
        for (RValue& value : values) Value_Free(&value);
    }
    // The real a wrapper call answers.
    static double Real(const char* name, std::vector<Arg> args = {}) {
        Local out;
        Wrapper(out, name, std::move(args));
        return out.Real();
    }

    // The names of the package's functions.
    static std::vector<std::string> FunctionNames() {
        std::vector<std::string> names;
        const CExtensionPackage* package = Extension_GetPackage(Extension_FindByName("FMODKWS"));
        for (int32_t f = 0; package != nullptr && f < package->GetFileCount(); ++f)
            for (const auto& function : package->GetFile(f)->functions)
                names.push_back(function->externalName);
        return names;
    }

    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(FmodkwsGame, EveryDeclaredFunctionBindsAndTheStartUpsCallsWork) {
    const std::vector<std::string> names = FunctionNames();
    ASSERT_EQ(names.size(), 18u);
    const CExtensionPackage* package = Extension_GetPackage(Extension_FindByName("FMODKWS"));
    for (const std::string& name : names)
        EXPECT_GE(Extension_GetDefinedIndex(package->FindFunction(name.c_str())->id), 0) << name;

    Local handshake;
    Wrapper(handshake, "FMODKWS_Util_Handshake");
    ASSERT_EQ(Value_Kind(&handshake.v), VALUE_STRING);
    EXPECT_STREQ(handshake.v.str->text, kFmodkwsHandshake);

    // The start-up's sequence, then a track as the game starts one, then the game's end.
    EXPECT_EQ(Real("FMODKWS_Sys_Create"), 1);
    EXPECT_EQ(Real("FMODKWS_Sys_Initialize", {8.0}), 1);
    const double channel = Real("FMODKWS_Chan_CreateChannel");
    ASSERT_NE(channel, 0);
    EXPECT_EQ(Real("FMODKWS_Chan_Set_Volume", {channel, 0.0}), 1);
    // A track the world's build writes beside the data file.
    const std::string track = (Folder() / "msc_limbo_intro.ogg").string();
    const double sound = Real("FMODKWS_Snd_LoadStream", {track.c_str()});
    ASSERT_NE(sound, 0) << track;
    EXPECT_EQ(Real("FMODKWS_Snd_PlaySound", {sound, channel}), 1);
    EXPECT_EQ(Real("FMODKWS_Snd_Set_LoopMode", {sound, 1.0, -1.0}), 1);
    EXPECT_EQ(Real("FMODKWS_Chan_Set_Volume", {channel, 0.75}), 1);
    EXPECT_EQ(Real("FMODKWS_Chan_Get_Volume", {channel}), 0.75);
    EXPECT_EQ(Real("FMODKWS_Chan_Set_Pitch", {channel, 1.25}), 1);
    EXPECT_EQ(Real("FMODKWS_Chan_Get_Pitch", {channel}), 1.25);
    const double effect = Real("FMODKWS_Effect_Create", {3.0});
    EXPECT_EQ(Real("FMODKWS_Chan_Add_Effect", {channel, effect, 0.0}), 1);
    EXPECT_EQ(Real("FMODKWS_Chan_Remove_Effect", {channel, effect}), 1);
    EXPECT_EQ(Real("FMODKWS_Chan_StopChannel", {channel}), 1);
    EXPECT_EQ(Real("FMODKWS_Chan_RemoveChannel", {channel}), 1);
    EXPECT_EQ(Real("FMODKWS_Snd_Unload", {sound}), 1);
    EXPECT_EQ(Real("FMODKWS_Sys_Close"), 1);
}

// A game folder without the library: nothing binds, the handshake gives no text, every call
// answers 0, so the game logs its error line and goes on silently.
class FmodkwsGameWithoutLibrary : public FmodkwsGame {
protected:
    fs::path Folder() override {
        // In the build folder, which is this checkout's own.
        const fs::path folder = fs::absolute("fmodkws_library_game_test_empty");
        fs::create_directories(folder);
        return folder;
    }
};

TEST_F(FmodkwsGameWithoutLibrary, EveryCallAnswersZero) {
    const std::string track = (fs::absolute(FMODKWS_LIBRARY_DIR) / "msc_limbo_intro.ogg").string();
    const struct {
        const char* name;
        std::vector<Arg> args;
    } kCalls[] = {
        {"FMODKWS_Util_Handshake", {}},
        {"FMODKWS_Sys_Create", {}},
        {"FMODKWS_Sys_Initialize", {8.0}},
        {"FMODKWS_Chan_CreateChannel", {}},
        {"FMODKWS_Chan_Set_Volume", {1.0, 0.5}},
        {"FMODKWS_Chan_Get_Volume", {1.0}},
        {"FMODKWS_Snd_LoadStream", {track.c_str()}},
        {"FMODKWS_Snd_PlaySound", {1.0, 1.0}},
        {"FMODKWS_Snd_Set_LoopMode", {1.0, 1.0, -1.0}},
        {"FMODKWS_Chan_Add_Effect", {1.0, 1.0, 0.0}},
        {"FMODKWS_Sys_Close", {}},
    };
    for (const auto& call : kCalls) {
        Local out;
        Wrapper(out, call.name, call.args);
        EXPECT_EQ(Value_Kind(&out.v), VALUE_NUMBER) << call.name;
        EXPECT_EQ(out.Real(), 0) << call.name;
    }
    fs::remove_all(Folder());
}

}  // namespace

}  // namespace fmodkws_library_game_test
