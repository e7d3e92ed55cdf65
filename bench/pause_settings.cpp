// What the pause menu's settings page costs to draw: the menu opened over room 4 with the
// player standing (start pressed as the game opens it is not needed: the menu is made as the
// player's Step makes it), faded in, turned to the settings page with switch_r as a player
// turns it, then its Draw GUI timed frame by frame on the real GL device of the headless
// context at the game's 1920 x 1080 window: the darkened backdrop, the bands, the pattern,
// the page's titles and description, and the cached foreground surface. The argument 0
// browses the sections; 1 has confirm pressed, which opens the first section's rows (the
// sliders and their values drawn too). Goal: under 1 ms a frame (llvmpipe with 4 threads:
// LP_NUM_THREADS=4).
//
// With --frames it times nothing and prints a hash of the whole read-back frame in a row of
// menu states instead: the same hashes before and after a change show it kept the pixels.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area); the shared loader keeps the per-user data folder a temporary
// one of its own, so the settings written at the game's end never reach the user's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_bench_support.h"
#include "graphics/app_surface.h"
#include "graphics/draw_gui.h"
#include "graphics/draw_pass.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "io/input_state.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/step_events.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr double kPlayer = game_asset::object_o_Player_Rora;
constexpr double kMenu = game_asset::object_o_GUI_menu_pause;
constexpr int kWindowW = 1920, kWindowH = 1080;
// Keys of the default layout: switch_r, confirm, cancel and the arrows.
constexpr int kSwitchRightKey = 68, kConfirmKey = 90, kCancelKey = 88;
constexpr int kUpKey = 38, kDownKey = 40, kRightKey = 39;
constexpr double kSettingsPage = 5, kBrowsing = 3, kEditing = 29;
constexpr int kWarmUpFrames = 3;

CInstance* g_menu = nullptr;

double Member(QBObjectBase* o, const char* name) {
    Local v;
    Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    return Value_AsReal(&v.v);
}

// The menu's Step, with key pressed (0: none) during it.
void StepMenu(int key = 0) {
    if (key != 0) {
        IO_State().keys.pressed[key] = 1;
        IO_State().keys.held[key] = 1;
    }
    Instance_PerformEvent(g_menu, g_menu, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
    IO_Clear();
}

// One frame of the timed work: the menu's Draw GUI, its batch sent and finished.
void DrawFrame() {
    Instance_PerformEvent(g_menu, g_menu, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    VertexBuilder_Flush();
    bench::SyncScreen();
    VertexBuilder_EndFrame();
}

// The timed frame, a function of its own so that a profiler can collect the timed frames
// alone (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedFrame*').
[[gnu::noinline]] void TimedFrame() { DrawFrame(); }

void BM_SettingsPageDrawGui(benchmark::State& state) {
    const double wanted = state.range(0) == 0 ? kBrowsing : kEditing;
    if (Member(g_menu, "MENU_STATE") != wanted) {
        StepMenu(kConfirmKey);
        for (int i = 0; i < 30; ++i) StepMenu();
    }
    if (Member(g_menu, "MENU_LABEL") != kSettingsPage || Member(g_menu, "MENU_STATE") != wanted)
        return state.SkipWithError("the menu is not on the settings page in the state wanted");
    Start_Frame();
    // The GUI's view of the window, as the runner sets it before the GUI events: the menu's
    // 384 x 216 units over the whole 1920 x 1080 screen.
    GUI_ResetView(kWindowW, kWindowH);
    // Untimed frames first: the first draws of a state make the GL driver build its shader
    // variants, a one-off that is not what a frame costs.
    for (int i = 0; i < kWarmUpFrames; ++i) DrawFrame();
    for (auto _ : state) TimedFrame();
    GR_D3D_EndFrame();
}

// FNV-1a over the whole 1920 x 1080 read-back of the screen after one frame.
uint64_t FrameHash() {
    Start_Frame();
    GUI_ResetView(kWindowW, kWindowH);
    DrawFrame();
    std::vector<uint32_t> pixels(size_t{kWindowW} * kWindowH);
    GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, kWindowW, kWindowH, pixels.data());
    GR_D3D_EndFrame();
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    return h;
}

void PrintHash(const char* what) {
    std::printf("frame %-34s %016llx\n", what, static_cast<unsigned long long>(FrameHash()));
}

// --frames: instead of timing, a hash of the read-back frame in a row of menu states (the
// titles, the rows of the first section with a slider moved, the colour editor, the
// accessibility page), so that a change to the drawing can show that the pixels stay.
void HashFrames() {
    char what[64];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(what, sizeof what, "settings browsing title %d", i);
        PrintHash(what);
        StepMenu(kDownKey);
    }
    for (int i = 0; i < 6; ++i) StepMenu(kUpKey);
    StepMenu(kConfirmKey);
    for (int i = 0; i < 6; ++i) {
        std::snprintf(what, sizeof what, "settings editing row %d", i);
        PrintHash(what);
        StepMenu(kRightKey);
        PrintHash("  after right");
        StepMenu(kDownKey);
    }
    Local yes(true);
    Member_Set(g_menu, mv::MENU_LOCK, yes);
    PrintHash("settings colour editor");
    StepMenu(kDownKey);
    StepMenu(kRightKey);
    PrintHash("settings colour editor green");
    Local no(false);
    Member_Set(g_menu, mv::MENU_LOCK, no);
    StepMenu(kCancelKey);
    StepMenu(kSwitchRightKey);
    for (int j = 0; j < 30; ++j) StepMenu();
    std::snprintf(what, sizeof what, "page %g state %g", Member(g_menu, "MENU_LABEL"), Member(g_menu, "MENU_STATE"));
    PrintHash(what);
    StepMenu(kConfirmKey);
    for (int i = 0; i < 4; ++i) {
        std::snprintf(what, sizeof what, "accessibility editing row %d", i);
        PrintHash(what);
        StepMenu(kDownKey);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_pause_settings_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(kWindowW, kWindowH)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    AppSurface_Prepare(kWindowW, kWindowH);  // the last frame the menu darkens behind it
    QBObjectBase* player = bench::CreateInstance(96, 384, kPlayer);
    Local mask(93.0);  // spr_player_mask
    Member_Set(player, mv::mask_index, mask);
    g_menu = static_cast<CInstance*>(bench::CreateInstance(0, 0, kMenu));
    if (g_menu == nullptr) {
        std::fprintf(stderr, "no pause menu\n");
        return 1;
    }
    for (int i = 0; i < 30; ++i) StepMenu();  // faded in
    for (int i = 0; i < 6 && Member(g_menu, "MENU_LABEL") != kSettingsPage; ++i) {
        StepMenu(kSwitchRightKey);
        for (int j = 0; j < 30; ++j) StepMenu();  // the page's fade
    }
    std::printf("menu page %g, state %g\n", Member(g_menu, "MENU_LABEL"), Member(g_menu, "MENU_STATE"));
    if (argc > 1 && std::string(argv[1]) == "--frames") {
        HashFrames();
        bench::StopGameInFolder(previous, dir);
        return 0;
    }
    benchmark::RegisterBenchmark("BM_SettingsPageDrawGui/browsing", BM_SettingsPageDrawGui)
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_SettingsPageDrawGui/editing", BM_SettingsPageDrawGui)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goal: the settings page's Draw GUI under 1 ms (1000 us) a frame\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
