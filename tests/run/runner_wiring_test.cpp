// The runner wired by its own start-up. A game is started through the entry the runner's
// main() calls (headless, offscreen video), and while it runs every service table is
// checked field by field and every installer declared under runner/ must have run: a service
// that only a test sets, or a new installer nothing calls, fails here. The image animation
// is then driven through what the start-up installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "../host/scoped_env.h"
#include "runner_entry_support.h"
#include "runner_pass_reset.h"
#include "code/code.h"
#include "code/console.h"
#include "code/error_report.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "function/function_gui_size.h"
#include "function/function_shader_query.h"
#include "graphics/draw_layer.h"
#include "graphics/surface_stack.h"
#include "object/instance.h"
#include "object/instance_animation.h"
#include "object/instance_commands.h"
#include "object/skeleton_collision_hooks.h"
#include "option/header.h"
#include "option/options.h"
#include "option/options_ini.h"
#include "platform/installed_services.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "run/crash_report.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"
#include "run/startup.h"
#include "run/tick.h"
#include "run/window_proc.h"
#include "script/script_execute.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/load_save.h"
#include "video/video_surface.h"

namespace runner_wiring_test {

namespace {

namespace fs = std::filesystem;

// Installers that the start-up is right not to call, each with the reason. Every other
// installer declared in a header under runner/ must have run by the time the game starts.
const std::set<std::string> kNotStartupInstallers = {
    // Only when the command line asks for crash reports ("-minidump", "-headless"), through
    // CrashReport_InstallFromCommandLine, which always runs.
    "CrashReport_Install",
    // The remote debugger's, set while a debugger is connected.
    "Console_SetCaptureHook",
    "Debug_InstallInterpreterHooks",
    "VM_SetBreakHook",
    "VM_SetStepHook",
    // A script's exception_unhandled_handler.
    "Exception_SetUnhandledHandler",
    // Gives one managed object its ordinary member hooks; not a service of the runner.
    "JS_SetOrdinaryHooks",
    // The replacement tick of a rollback session, set when a session starts.
    "Run_SetTickHook",
    // qvl_release_mode's switch between checked and unchecked ds_grid accessors (the
    // registered ones check).
    "DsGrid_InstallAccessors",
};

// The null slots of a table made only of function pointers (its fields in declaration order).
template <class Table>
std::vector<size_t> NullSlots(const Table& table) {
    static_assert(std::is_trivially_copyable_v<Table> && sizeof(Table) % sizeof(void*) == 0,
                  "a service table holds function pointers only");
    std::array<uintptr_t, sizeof(Table) / sizeof(void*)> slots{};
    std::memcpy(slots.data(), &table, sizeof(Table));
    std::vector<size_t> empty;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == 0) empty.push_back(i);
    return empty;
}

// Installer names declared in the headers under root: the same pattern that names them in
// the code (Area_Set...Hook(s)/Query/Drawer/Handler/Services/Ops, Area_Install...).
std::set<std::string> DeclaredInstallers(const fs::path& root) {
    static const std::regex declaration(
        R"(^[A-Za-z].*\b([A-Z][A-Za-z0-9]*_(Set[A-Za-z0-9]*(Hook|Hooks|Query|Drawer|Handler|Services|Ops)|Install[A-Za-z0-9]*))\()");
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, declaration)) names.insert(match[1].str());
        }
    }
    return names;
}

// What the pass hook found while the game ran.
struct Seen {
    bool ran = false;
    std::vector<std::string> installers;
    std::vector<std::string> emptyFields;  // "Table slot n"
    float fifteenFpsStep = -1.0f;          // image_index after one step of a 15-fps sprite
    float gameSpeedStep = -1.0f;           // the same sprite counted in game frames
    bool newerRuntime = false;
};
Seen g_seen;

template <class Table>
void NoteEmpty(const char* name, const Table& table, std::initializer_list<size_t> seams = {}) {
    for (size_t slot : NullSlots(table)) {
        if (std::find(seams.begin(), seams.end(), slot) != seams.end()) continue;
        g_seen.emptyFields.push_back(std::string(name) + " slot " + std::to_string(slot));
    }
}

constexpr size_t SlotOf(size_t offset) {
    return offset / sizeof(void*);
}

// image_index after one animation step of a new 4-frame sprite shown by a new instance of
// the game's object, with the sprite's speed in frames per second or per game frame.
float OneStep(int32_t speedType, float playbackSpeed) {
    CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
    sprite->frameCount = 4;
    sprite->playbackSpeedType = speedType;
    sprite->playbackSpeed = playbackSpeed;
    CInstance* instance = Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
    if (instance == nullptr) return -1.0f;
    instance->SetSprite(sprite->index);
    instance->imageIndex = 0.0f;
    instance->imageSpeed = 1.0f;
    instance->UpdateImageIndex();
    return instance->imageIndex;
}

void LookAtTheRunningGame(int32_t) {
    g_seen.ran = true;
    g_seen.installers = InstalledServices_List();
    NoteEmpty("FrameServices", Frame_GetServices());
    // windowActive is the test's stand-in for the window's focus (the tick reads the
    // window's own state without it).
    NoteEmpty("TickServices", Run_GetTickServices(), {SlotOf(offsetof(TickServices, windowActive))});
    NoteEmpty("StepServices", Run_GetStepServices());
    NoteEmpty("InstanceEngineHooks", Instance_GetEngineHooks());
    NoteEmpty("SequenceAnimationHooks", Instance_GetSequenceAnimationHooks());
    // exitProcess lets a test throw where the process would end (null ends it).
    NoteEmpty("ErrorReportServices", ErrorReport_Services(),
              {SlotOf(offsetof(ErrorReportServices, exitProcess))});
    NoteEmpty("SplashHooks", Splash_GetHooks());
    NoteEmpty("WindowProcHooks", WindowProc_GetHooks());
    NoteEmpty("WindowIconHooks", Window_GetIconHooks());
    // clientSize stands in for the window's own size in tests.
    NoteEmpty("GuiSizeHooks", GuiSize_GetHooks(), {SlotOf(offsetof(GuiSizeHooks, clientSize))});
    NoteEmpty("SurfaceGuiHooks", SurfaceStack_GetGuiHooks());
    NoteEmpty("TextureLoadHooks", Texture_GetLoadHooks());
    NoteEmpty("ShaderTableQuery", ShaderQuery_Get());
    NoteEmpty("SkeletonCollisionHooks", Collision_GetSkeletonHooks());
    NoteEmpty("VideoSurfaceOps", VideoSurface_Ops());
    struct Single {
        void* particleDraw;
        void* sequenceDraw;
        void* particleMove;
        void* audioWork;
    };
    NoteEmpty("LayerAndPendingListHandlers",
              Single{reinterpret_cast<void*>(Layer_GetParticleSystemDrawHook()),
                     reinterpret_cast<void*>(Layer_GetSequenceDrawHook()),
                     reinterpret_cast<void*>(Run_GetParticleSystemMoveHandler()),
                     reinterpret_cast<void*>(Run_GetAudioQueuedWorkHandler())});

    g_seen.newerRuntime = Header_IsNewerRuntime();
    g_seen.fifteenFpsStep = OneStep(0, 15.0f);
    g_seen.gameSpeedStep = OneStep(1, 0.5f);
}

class RunnerWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        sourceRunner_ = fs::absolute(fs::path(__FILE__).parent_path() / ".." / ".." / "runner").lexically_normal();
        dir_ = fs::temp_directory_path() /
               ("wiring_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedCwd_ = fs::current_path();
        // The entry moves the working directory's '@' files: let it work in a scratch folder.
        fs::current_path(dir_);
        g_seen = Seen{};
        Console_SetNewerRuntime(true);
        Window_ResetState();
        Runner_SetPassHookForTest(LookAtTheRunningGame);
        // As the runner's main() does: a compiled game (this one has no functions).
        CompiledCode_SetGame([](CompiledCodeInfo*) {});
    }
    void TearDown() override {
        CompiledCode_SetGame(nullptr);
        RunnerPass_ResetProcessState();
        fs::current_path(savedCwd_);
        fs::remove_all(dir_);
    }

    // Starts a one-object, two-room game headless through the runner's entry.
    int StartGame() {
        return RunnerEntry_Run(dir_ / "wiring.win", RunnerEntry_Game("runner_wiring_test"), {"-headless"}, &printed_);
    }

    ScopedEnv video_{"SDL_VIDEODRIVER", "offscreen"};
    fs::path sourceRunner_;
    fs::path dir_;
    fs::path savedCwd_;
    std::string printed_;
};

TEST_F(RunnerWiringTest, TheStartUpFillsEveryServiceTableAndRunsEveryInstaller) {
    ASSERT_TRUE(fs::is_directory(sourceRunner_)) << sourceRunner_;
    const std::set<std::string> declared = DeclaredInstallers(sourceRunner_);
    ASSERT_GT(declared.size(), 20u) << "the header scan found the installers";
    ASSERT_EQ(StartGame(), 0) << printed_;
    ASSERT_TRUE(g_seen.ran) << printed_;

    std::ostringstream empty;
    for (const std::string& field : g_seen.emptyFields) empty << field << "\n";
    EXPECT_TRUE(g_seen.emptyFields.empty()) << "service table fields the start-up left empty:\n" << empty.str();

    const std::set<std::string> ran(g_seen.installers.begin(), g_seen.installers.end());
    std::ostringstream missing;
    for (const std::string& name : declared)
        if (ran.count(name) == 0 && kNotStartupInstallers.count(name) == 0) missing << name << "\n";
    EXPECT_EQ(missing.str(), "") << "installers the start-up did not run (call each from the start-up, or "
                                    "list it above with the reason it is not a start-up service)";
    // Every installer that ran is one the scan knows: an installer that does not note itself
    // would pass unseen.
    for (const std::string& name : g_seen.installers) EXPECT_EQ(declared.count(name), 1u) << name;
    for (const std::string& name : kNotStartupInstallers) EXPECT_EQ(declared.count(name), 1u) << name;
}

TEST_F(RunnerWiringTest, SpritesAnimateByTheRunningGamesTimingModel) {
    ASSERT_EQ(StartGame(), 0) << printed_;
    ASSERT_TRUE(g_seen.ran) << printed_;
    ASSERT_TRUE(g_seen.newerRuntime) << "the game file selects the newer runtime";
    // Game speed 60: a sprite of 15 frames a second moves a quarter image a step, and one of
    // half an image per game frame moves half an image.
    EXPECT_FLOAT_EQ(g_seen.fifteenFpsStep, 0.25f);
    EXPECT_FLOAT_EQ(g_seen.gameSpeedStep, 0.5f);
}

}  // namespace

}  // namespace runner_wiring_test
