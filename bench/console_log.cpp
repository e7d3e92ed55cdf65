// What the developer console costs with a chatty game: the console open over room 4 (its
// command file and "default-dark" skin beside the data file, so the start-up makes it), the
// game's own log lines forwarded to it through log_write, on the real GL device of the
// headless context at the game's 1920 x 1080 window (the shipped skin's panel: the full
// width, half the height, blurred backdrop and screen fill).
//
//  - BM_ForwardLines: a burst of 5,000 log lines, then the open console's frame (its Step and
//    Draw GUI End) that shows them; goal: under 50 ms in all.
//  - BM_OpenConsoleFrame: a frame of the open console over a full log (1,000 entries) with
//    nothing new; goal: under 1 ms.
//  - BM_OpenConsoleFrameWithLine: the same frame with one line logged before it, so the log
//    surface is drawn again (what a game that logs every frame costs each frame).
//  - then the open console's frame side by side with its floor (console_frame_floor.h: the
//    same passes in hand-made GL), taking turns round by round so that the machine's load
//    hits both alike; the medians and their ratio are printed.
//
// The debug output each line also goes to is captured in memory instead of written to the
// terminal, so the figure is the runner's and the game's work, not the terminal's.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/console.h"
#include "console_frame_floor.h"
#include "game_bench_support.h"
#include "graphics/app_surface.h"
#include "graphics/draw_pass.h"
#include "graphics/surface.h"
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
#include "sample_stats.h"
#include "sprite/texture_table.h"

namespace {

constexpr int32_t kSandbox = 4;      // rm_sandbox
constexpr double kConsole = 137;     // __EzConsole__
constexpr int kWindowW = 1920, kWindowH = 1080;
constexpr int kBurst = 5000;
constexpr int kF1 = 112;

CInstance* g_console = nullptr;
int g_lineNumber = 0;

// One game log line, as a busy room writes them (each one different).
void LogLine() {
    Local text, out;
    const int n = g_lineNumber++;
    Value_SetString(&text.v, ("enemy " + std::to_string(n % 60) + " hit for " + std::to_string(n % 97) + " at (" +
                              std::to_string(n % 1152) + ", " + std::to_string(n % 432) + ")")
                                 .c_str());
    RValue* argv[1] = {&text.v};
    qvl_Script_log_write(nullptr, nullptr, &out.v, 1, argv);
}

// The console's frame: its Step, then its Draw GUI End onto the screen, waited for.
void ConsoleFrame() {
    Instance_PerformEvent(g_console, g_console, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
    Instance_PerformEvent(g_console, g_console, EVENT_TYPE_DRAW, DRAW_EVENT_GUI_END);
    VertexBuilder_Flush();
    bench::SyncScreen();
    VertexBuilder_EndFrame();
}

void BM_ForwardLines(benchmark::State& state) {
    Start_Frame();
    for (auto _ : state) {
        Console_BeginCapture();
        for (int i = 0; i < kBurst; ++i) LogLine();
        ConsoleFrame();
        state.PauseTiming();
        Console_EndCapture();
        state.ResumeTiming();
    }
    GR_D3D_EndFrame();
    state.counters["lines"] = kBurst;
}

void BM_OpenConsoleFrame(benchmark::State& state) {
    const bool withLine = state.range(0) != 0;
    Start_Frame();
    Console_BeginCapture();
    for (auto _ : state) {
        if (withLine) LogLine();
        ConsoleFrame();
    }
    Console_EndCapture();
    GR_D3D_EndFrame();
}

double ConsoleNumber(const SlotRef& var);

// "--hash": the log surface after a full log of fixed lines (information lines show no time
// stamp, so the pixels are the same in every run), hashed with the log's measured height, for
// comparing the pixels of two builds. FNV-1a over the read-back pixels; 0 when unreadable.
uint64_t LogSurfaceHash() {
    Console_BeginCapture();
    Local text, type, out;
    Value_SetInt64(&type.v, 3);
    for (int i = 0; i < 1000; ++i) {
        // Short lines, lines that wrap once or more, a word too long for the panel.
        std::string line = "entry " + std::to_string(i);
        for (int k = 0; k < i % 40; ++k) line += " word" + std::to_string(k * i % 13);
        if (i % 97 == 0) line += " " + std::string(400, 'x');
        Value_SetString(&text.v, line.c_str());
        RValue* argv[2] = {&text.v, &type.v};
        qvl_Script_console_write_log(nullptr, nullptr, &out.v, 2, argv);
    }
    Start_Frame();
    ConsoleFrame();
    GR_D3D_EndFrame();
    Console_EndCapture();
    uint64_t hash = 1469598103934665603ull;
    const int32_t id = static_cast<int32_t>(ConsoleNumber(mv::console_surf));
    const int32_t w = static_cast<int32_t>(ConsoleNumber(mv::console_width) - 2 * ConsoleNumber(mv::console_log_xpad));
    const int32_t h = static_cast<int32_t>(ConsoleNumber(mv::console_height) - ConsoleNumber(mv::console_bar_height) -
                                           2 * ConsoleNumber(mv::console_log_ypad));
    const DeviceTexture* texture = Texture_GetDeviceTexture(GR_Surface_Get_Texture(id));
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (texture == nullptr || HR_Failed(GR_D3D_Device()->ReadPixels(texture->handle, 0, 0, w, h, pixels.data())))
        return 0;
    for (uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
    const double total = ConsoleNumber(mv::console_log_total_h);
    uint64_t bits = 0;
    std::memcpy(&bits, &total, sizeof bits);
    return (hash ^ bits) * 1099511628211ull;
}

double ConsoleNumber(const SlotRef& var) {
    Local value;
    Member_Get(g_console, var, value);
    return value.Real();
}

// The window's scale factor as the console's backdrop reads it (1 when the settings give none).
double SettingsScale() {
    Local settings, visual, size;
    Global_Get(gv::Settings, settings);
    if (Value_Kind(&settings.v) != VALUE_OBJECT ||
        !Object_GetVar(settings.v.obj, mv::VISUAL.id, ARRAY_NO_INDEX, &visual.v) ||
        Value_Kind(&visual.v) != VALUE_OBJECT || !Object_GetVar(visual.v.obj, mv::screen_size.id, ARRAY_NO_INDEX, &size.v))
        return 1;
    const uint32_t kind = Value_Kind(&size.v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 ? size.Real() : 1;
}

// What the open console's frame draws, from its variables: the panel, the log area, the
// backdrop's scale and blur, the prompt's two glyphs ("> " shows one, the caret another).
bench::ConsoleFrameShape FrameShape() {
    bench::ConsoleFrameShape s;
    s.screenW = kWindowW;
    s.screenH = kWindowH;
    s.panelX = static_cast<float>(ConsoleNumber(mv::console_x));
    s.panelY = static_cast<float>(ConsoleNumber(mv::console_y));
    s.panelW = static_cast<float>(ConsoleNumber(mv::console_width));
    s.panelH = static_cast<float>(ConsoleNumber(mv::console_height));
    s.barH = static_cast<float>(ConsoleNumber(mv::console_bar_height));
    const float xpad = static_cast<float>(ConsoleNumber(mv::console_log_xpad));
    const float ypad = static_cast<float>(ConsoleNumber(mv::console_log_ypad));
    s.logX = s.panelX + xpad;
    s.logY = s.panelY + ypad;
    s.logW = s.panelW - 2 * xpad;
    s.logH = s.panelH - s.barH - 2 * ypad;
    s.pictureScale = static_cast<float>(SettingsScale());
    s.blurStrength = static_cast<float>(25 * ConsoleNumber(mv::console_blur_amount));
    s.glyphs = 2;
    s.glyphW = 10;
    s.glyphH = 16;
    s.textX = s.logX;
    s.textY = s.panelY + s.panelH - s.barH / 2 - s.glyphH / 2;
    s.scrollBar = ConsoleNumber(mv::console_log_total_h) > 0;
    return s;
}

// The open console's frame and its floor, one after the other for each round.
void CompareWithFloor() {
    const std::string blur = bench::ReadTextFile(CONSOLE_BLUR_SHADER);
    if (blur.empty()) {
        std::printf("floor: the blur shader's source %s cannot be read\n", CONSOLE_BLUR_SHADER);
        return;
    }
    if (ConsoleNumber(mv::console_fps_show) > 0.5)
        std::printf("floor: the console shows its FPS overlay, which the floor does not draw\n");
    bench::ConsoleFrameFloor floor(FrameShape(), blur, kWindowW, kWindowH);
    if (!floor.Ready()) {
        std::printf("floor: a program of the floor did not link\n");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> ours, least;
    Start_Frame();
    Console_BeginCapture();
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = Clock::now();
        ConsoleFrame();
        const auto t1 = Clock::now();
        floor.Frame();
        const auto t2 = Clock::now();
        floor.GiveBack();
        ours.push_back(ms(t1 - t0));
        least.push_back(ms(t2 - t1));
    }
    Console_EndCapture();
    GR_D3D_EndFrame();
    const double a = bench::Median(ours), b = bench::Median(least);
    std::printf("open console frame, %d interleaved rounds, medians: ours %.2f ms, floor %.2f ms (hand-made GL of "
                "the same passes), ratio %.2f; goal 1 ms\n",
                kRounds, a, b, b > 0 ? a / b : 0.0);
}

// The shipped skin sizes the panel by shares of the window (the full width, half the height);
// the headless run has no window to take shares of, so the skin is given the pixels those
// shares make of the game's 1920 x 1080 window, every other value kept. False when the skin
// does not read as expected.
bool SizeSkinInPixels(const std::filesystem::path& skin) {
    std::ifstream in(skin);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string shares[2] = {"\"width\": 1,", "\"height\": 0.5,"};
    const std::string pixels[2] = {"\"width\": " + std::to_string(kWindowW) + ",",
                                   "\"height\": " + std::to_string(kWindowH / 2) + ","};
    for (int i = 0; i < 2; ++i) {
        const size_t at = text.find(shares[i]);
        if (at == std::string::npos) return false;
        text.replace(at, shares[i].size(), pixels[i]);
    }
    std::ofstream(skin) << text;
    return true;
}

// True when the console exists and the F1 press of its Step opened it.
bool OpenConsole() {
    g_console = static_cast<CInstance*>(Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kConsole)));
    if (g_console == nullptr) return false;
    IO_State().keys.pressed[kF1] = 1;
    IO_State().keys.held[kF1] = 1;
    Instance_PerformEvent(g_console, g_console, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
    IO_Clear();
    Local visible;
    Member_Get(g_console, mv::visible, visible);
    return visible.Truthy();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_console_log_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::copy(EZCONSOLE_FILES_DIR, dir / "KW-EzConsole", std::filesystem::copy_options::recursive, ec);
    if (ec || !SizeSkinInPixels(dir / "KW-EzConsole" / "default-dark.skin")) {
        std::fprintf(stderr, "cannot copy the console's files or size its skin\n");
        return 1;
    }
    if (!bench::StartHeadlessDevice(kWindowW, kWindowH)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    AppSurface_Prepare(kWindowW, kWindowH);  // the picture the console's backdrop blurs
    if (!OpenConsole()) {
        std::fprintf(stderr, "the start-up made no console, or F1 did not open it\n");
        return 1;
    }
    // A full log before the frame benchmarks.
    Console_BeginCapture();
    for (int i = 0; i < 1000; ++i) LogLine();
    Console_EndCapture();
    if (argc > 1 && std::string(argv[argc - 1]) == "--hash") {
        std::printf("log surface hash %016llx\n", static_cast<unsigned long long>(LogSurfaceHash()));
        bench::StopGameInFolder(previous, dir);
        return 0;
    }
    benchmark::RegisterBenchmark("BM_ForwardLines/5000", BM_ForwardLines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_OpenConsoleFrame", BM_OpenConsoleFrame)
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_OpenConsoleFrameWithLine", BM_OpenConsoleFrame)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    // "--no_floor" (last) leaves the side-by-side comparison out, for profiling the benchmarks.
    const bool floor = !(argc > 1 && std::string(argv[argc - 1]) == "--no_floor");
    if (!floor) --argc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goals: BM_ForwardLines/5000 under 50 ms in all; an open-console frame under 1 ms (1000 us)\n");
    if (floor) CompareWithFloor();
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
