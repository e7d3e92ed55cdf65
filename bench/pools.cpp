// What four pools cost to draw: room 4 (rm_sandbox) run as the game runs it, whole frames on
// the real GL device of the headless context at the game's 1920 x 1080 window, with four
// pools in the view, each with its scrolling texture and its reflection on. The pools' Draw
// event (with the user events it calls: the texture surface and the mirrored strip) is timed
// each time it runs, through the compiled-function table; a frame's figure is the sum over
// the four pools. Goal: under 1 ms a frame (llvmpipe with 4 threads: LP_NUM_THREADS=4).
// Beside the wall time, the main thread's CPU time in the same calls: what the draws cost
// this thread, without the time it sat waiting for the rasteriser's threads, which a loaded
// machine stretches.
//
// The reflection samples the application surface, and the software rasteriser, asked to sample
// a texture that queued draws still write, first finishes every draw queued before: the room's
// own drawing, which the first pool would otherwise pay for. So the application surface is
// read back (one pixel) before the frame's first pool, outside the timing, and that wait is
// reported on its own; RUNNER_BENCH_POOLS_IN_FRAME=1 leaves it in the pools' figure instead.
//
// Side by side, round by round (one game frame, then one frame of the floor, so a loaded
// machine slows both alike): the hand-made GL floor of bench/pools_floor.h, which draws the
// same four pools from the same values with nothing of the runner, timed the same way (after
// the scene it draws over is finished, without a wait at the end). Both medians and their
// ratio are printed. Beside each, what finishing its queued work costs right after the last
// pool (a one-pixel read-back), reported on its own. A third frame each round draws the floor
// with its two reads a pool (the strip of the scene, the strip itself) sampling a texture that
// nothing draws into: other pixels, so no floor, but it shows what the waits for the queued
// draws cost.
//
// RUNNER_BENCH_POOLS_FRAMES sets the number of rounds (600), for profiling; under callgrind
// with --instr-atstart=no, instrumentation starts with the first round.
// RUNNER_BENCH_POOLS_CHECK=1 also reads the whole application surface back before the first
// and after the last pool of every round, draws the floor over the same scene and counts the
// pixels where the floor's picture is not ours: the floor draws what the pools draw, and a
// change to our drawing that keeps the count draws the same pixels. (A rare round differs
// where an edge lies on a pixel centre or a texture layer's sample on a texel edge: the floor
// works its positions out in doubles on the CPU, ours are floats through the vertex shader's
// matrix; 2 of 300 rounds when this was written.) The finishing figures then include the
// read-back.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#endif

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "game_assets.h"
#include "game_bench_support.h"
#include "game_frame.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "objects/member_numbers.h"
#include "pools_floor.h"
#include "qvl.h"
#include "room/room.h"
#include "sample_stats.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "thread_cpu.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kFrames = 600;     // rounds, unless RUNNER_BENCH_POOLS_FRAMES says otherwise
constexpr int32_t kPool = game_asset::object_o_Block_Water;

CompiledFunction g_draw = nullptr;
double g_drawSeconds = 0, g_drawCpuSeconds = 0, g_waitSeconds = 0, g_finishSeconds = 0;
int g_drawCalls = 0;
int32_t g_deviceDraws = 0, g_textureBinds = 0;  // issued inside the pools' Draw events
bool g_inFrame = false;                         // the earlier drawing's wait stays in the first pool's figure
bool g_check = false;                           // the floor's pictures compared with ours, round by round
std::vector<uint8_t> g_scene;                   // the application surface before the round's first pool
std::vector<uint8_t> g_lastPicture;             // and after its last

const DeviceTexture* AppSurfaceTexture() {
    return Texture_GetDeviceTexture(GR_Surface_Get_Texture(AppSurface_GetId()));
}

// Everything drawn into the application surface so far, drawn: one pixel read back. The
// seconds it took are added to *seconds.
void FinishDrawing(double* seconds) {
    const auto start = std::chrono::steady_clock::now();
    const DeviceTexture* app = AppSurfaceTexture();
    if (app != nullptr) benchmark::DoNotOptimize(GR_Texture_ReadRect(app, 0, 0, 1, 1));
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The application surface as it is now into *out.
void ReadAppSurface(std::vector<uint8_t>* out) {
    out->clear();
    const DeviceTexture* app = AppSurfaceTexture();
    if (app == nullptr) return;
    const std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(app, 0, 0, app->width, app->height);
    if (pixels != nullptr)
        out->assign(pixels.get(), pixels.get() + static_cast<size_t>(app->width) * app->height * 4);
}

RValue* TimedDraw(QVL_PARAMS) {
    if (g_drawCalls == 0 && !g_inFrame) FinishDrawing(&g_waitSeconds);
    if (g_drawCalls == 0 && g_check) ReadAppSurface(&g_scene);
    VertexBuilder_TakeDrawCalls();
    GR_D3D_TakeTextureBinds();
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RValue* out = g_draw(self, other, result, argc, args);
    g_drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_drawCpuSeconds += bench::ThreadCpuSeconds() - cpu;
    g_deviceDraws += VertexBuilder_TakeDrawCalls();
    g_textureBinds += GR_D3D_TakeTextureBinds();
    if (++g_drawCalls == 4) {
        FinishDrawing(&g_finishSeconds);
        if (g_check) ReadAppSurface(&g_lastPicture);
    }
    return out;
}

int Rounds() {
    const char* text = std::getenv("RUNNER_BENCH_POOLS_FRAMES");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : kFrames;
}

// The pools' Draw event, wherever the runner calls it from, runs through TimedDraw.
void WrapPoolDraw() {
    int32_t count = 0;
    auto* table = const_cast<CompiledFunctionEntry*>(Game_GetFunctionTable(&count));
    const int32_t index = game_asset::code_qvl_Object_o_Block_Water_Draw_0;
    g_draw = table[index].function;
    table[index].function = TimedDraw;
}

double ViewValue(CompiledFunction fn) {
    Local out;
    CompiledFrame f("bench_pools", nullptr, nullptr, &out.v, 0, nullptr, 0);
    Script(f, fn, &out.v);
    return out.Real();
}

std::vector<QBObjectBase*> g_pools;  // the four pools in view

// The room's pool gone, and four new ones side by side across the lower half of the view,
// texture and reflection on; those whose box lies in the view are kept in g_pools. A pool makes
// its two surfaces in its Create at the size it has then: they are freed once it is stretched,
// so that it makes them again at its stretched size (as a pool a room places stretched has
// them), the texture at its next Draw, the mirror strip at the Draw after.
void FourPoolsInView() {
    Local out;
    CompiledFrame f("bench_pools", nullptr, nullptr, &out.v, 0, nullptr, 0);
    Builtin(f, bi::instance_destroy, nullptr, static_cast<double>(kPool));
    const double cx = ViewValue(qvl_Script_camera_get_x), cy = ViewValue(qvl_Script_camera_get_y);
    for (int i = 0; i < 4; ++i) {
        CInstance* pool = Instance_CreateDepth(kPool, static_cast<float>(cx + 40 + i * 84),
                                               static_cast<float>(cy + 144), 0, nullptr, nullptr);
        Local yes(1.0), xs(4.0), ys(3.0);
        Member_Set(pool, mv::image_xscale, xs);
        Member_Set(pool, mv::image_yscale, ys);
        Member_Set(pool, mv::water_texture, yes);
        Member_Set(pool, mv::water_reflex, yes);
        for (const SlotRef* surface : {&mv::water_surf, &mv::water_tex_surf})
            Builtin(f, bi::surface_free, nullptr, MemberReal(pool, *surface));
    }
    Local count;
    Builtin(f, bi::instance_number, &count.v, static_cast<double>(kPool));
    for (int i = 0; i < static_cast<int>(count.Real()); ++i) {
        Local found;
        Builtin(f, bi::instance_find, &found.v, static_cast<double>(kPool), static_cast<double>(i));
        QBObjectBase* pool = Instance_Of(f, found.v);
        if (pool == nullptr) continue;
        const double x = MemberReal(pool, mv::x), y = MemberReal(pool, mv::y);
        if (x >= cx && x + 64 <= cx + 384 && y >= cy && y + 48 <= cy + 216) g_pools.push_back(pool);
    }
}

// ---- The floor's inputs, read from the game outside the timing.

pools_floor::Picture ReadPicture(const DeviceTexture* texture) {
    pools_floor::Picture p;
    if (texture == nullptr) return p;
    p.width = texture->width;
    p.height = texture->height;
    const std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(texture, 0, 0, p.width, p.height);
    if (pixels != nullptr)
        p.pixels.assign(pixels.get(), pixels.get() + static_cast<size_t>(p.width) * p.height * 4);
    return p;
}

const DeviceTexture* SurfaceTexture(double surface) {
    return Texture_GetDeviceTexture(GR_Surface_Get_Texture(static_cast<int32_t>(surface)));
}

// A sprite frame's place on its page, and (when page is given) the page itself.
pools_floor::Frame FrameOf(int32_t spriteIndex, int32_t frame, pools_floor::Picture* page) {
    pools_floor::Frame out;
    const CSprite* sprite = Sprite_Get(spriteIndex);
    const uint8_t* bytes = sprite != nullptr ? sprite->GetPageEntry(frame) : nullptr;
    if (bytes == nullptr) return out;
    TexturePageEntry e;
    std::memcpy(&e, bytes, sizeof e);
    const DeviceTexture* texture = Texture_GetDeviceTexture(e.texturePage);
    if (texture == nullptr) return out;
    if (page != nullptr) *page = ReadPicture(texture);
    const float pw = static_cast<float>(texture->width), ph = static_cast<float>(texture->height);
    out.u0 = e.sourceX / pw;
    out.v0 = e.sourceY / ph;
    out.u1 = (e.sourceX + e.sourceWidth) / pw;
    out.v1 = (e.sourceY + e.sourceHeight) / ph;
    out.left = static_cast<float>(e.targetX - sprite->xOrigin);
    out.top = static_cast<float>(e.targetY - sprite->yOrigin);
    out.width = e.targetWidth;
    out.height = e.targetHeight;
    return out;
}

// What the four pools' drawing reads on the frame just run; with pictures, their texture
// surfaces too.
pools_floor::Frame4 FrameInputs(bool pictures) {
    pools_floor::Frame4 frame;
    frame.cameraX = ViewValue(qvl_Script_camera_get_x);
    frame.cameraY = ViewValue(qvl_Script_camera_get_y);
    for (QBObjectBase* me : g_pools) {
        pools_floor::Pool p;
        p.x = MemberReal(me, mv::x);
        p.y = MemberReal(me, mv::y);
        p.yOff = MemberReal(me, mv::y_off);
        p.yTime = MemberReal(me, mv::y_time);
        p.waveT = MemberReal(me, mv::wave_t);
        p.xscale = MemberReal(me, mv::image_xscale);
        p.yscale = MemberReal(me, mv::image_yscale);
        const double strip = MemberReal(me, mv::water_surf), texture = MemberReal(me, mv::water_tex_surf);
        p.stripW = GR_Surface_Get_Width(static_cast<int32_t>(strip));
        p.stripH = GR_Surface_Get_Height(static_cast<int32_t>(strip));
        Local roomWidth;
        BuiltinGlobal_Get(mv::room_width, roomWidth);
        p.rw = std::min(p.xscale * 16, roomWidth.Real());
        p.rh = std::min(p.yscale * 16, 32.0);
        p.texture.width = GR_Surface_Get_Width(static_cast<int32_t>(texture));
        p.texture.height = GR_Surface_Get_Height(static_cast<int32_t>(texture));
        if (pictures) p.texture = ReadPicture(SurfaceTexture(texture));
        frame.pools.push_back(std::move(p));
    }
    return frame;
}

std::unique_ptr<pools_floor::Floor> MakeFloor() {
    pools_floor::Picture page, overlayPage;
    const int32_t sprite = static_cast<int32_t>(MemberReal(g_pools.front(), mv::sprite_index));
    const pools_floor::Frame body = FrameOf(sprite, 0, &page), row = FrameOf(sprite, 1, nullptr);
    const pools_floor::Frame overlay = FrameOf(game_asset::sprite_spr_water_reflex_overlay, 0, &overlayPage);
    return std::make_unique<pools_floor::Floor>(ReadPicture(AppSurfaceTexture()), page, row, body,
                                                overlayPage, overlay, FrameInputs(true).pools,
                                                GR_Get_Texture_Interpolation());
}

// Pixels (RGBA words) that differ between two pictures; every pixel of a size mismatch.
size_t PixelsDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    size_t differ = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) differ += std::memcmp(&a[i], &b[i], 4) != 0;
    return differ;
}

// One frame of the floor after the game's: its wall and main-thread CPU time, and the time of
// finishing it after.
void FloorRound(pools_floor::Floor& floor, bool reads, double* drawSeconds, double* cpuSeconds,
                double* finishSeconds) {
    if (g_check && reads) floor.SetScene(g_scene);
    floor.Prepare(FrameInputs(false));
    const double cpu = bench::ThreadCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    floor.Draw(reads);
    auto end = std::chrono::steady_clock::now();
    *cpuSeconds = bench::ThreadCpuSeconds() - cpu;
    *drawSeconds = std::chrono::duration<double>(end - start).count();
    floor.Finish();
    *finishSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
    floor.GiveBack();
}

void BM_FourPoolsDraw(benchmark::State& state) {
    FourPoolsInView();
    for (int i = 0; i < 60; ++i) bench::GameFrame();
    const std::unique_ptr<pools_floor::Floor> floor = g_pools.size() == 4 ? MakeFloor() : nullptr;
    size_t floorDiffer = 0, roundsDiffering = 0;  // where the floor's pictures are not ours
    CALLGRIND_START_INSTRUMENTATION;
    std::vector<double> frames, cpuFrames, waits, finishes, floorFrames, floorCpuFrames, floorFinishes,
        noReadFrames;
    for (auto _ : state) {
        g_drawSeconds = g_drawCpuSeconds = g_waitSeconds = g_finishSeconds = 0;
        g_drawCalls = g_deviceDraws = g_textureBinds = 0;
        bench::GameFrame();
        state.SetIterationTime(g_drawSeconds);
        frames.push_back(g_drawSeconds * 1e6);
        cpuFrames.push_back(g_drawCpuSeconds * 1e6);
        waits.push_back(g_waitSeconds * 1e6);
        finishes.push_back(g_finishSeconds * 1e6);
        if (floor == nullptr) continue;
        double floorSeconds = 0, floorCpu = 0, floorFinish = 0;
        FloorRound(*floor, true, &floorSeconds, &floorCpu, &floorFinish);
        floorFrames.push_back(floorSeconds * 1e6);
        floorCpuFrames.push_back(floorCpu * 1e6);
        floorFinishes.push_back(floorFinish * 1e6);
        if (g_check) {
            const size_t differ = PixelsDiffering(floor->ScenePixels(), g_lastPicture);
            floorDiffer += differ;
            roundsDiffering += differ != 0;
        }
        FloorRound(*floor, false, &floorSeconds, &floorCpu, &floorFinish);
        noReadFrames.push_back(floorSeconds * 1e6);
    }
    const double median = bench::Median(frames), cpuMedian = bench::Median(cpuFrames);
    const double waitMedian = bench::Median(waits), finishMedian = bench::Median(finishes);
    const double floorMedian = bench::Median(floorFrames), floorFinishMedian = bench::Median(floorFinishes);
    const double floorCpuMedian = bench::Median(floorCpuFrames);
    state.counters["pools_in_view"] = static_cast<double>(g_pools.size());
    state.counters["draws_a_frame"] = g_drawCalls;
    state.counters["median_us"] = median;
    state.counters["max_us"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["median_cpu_us"] = cpuMedian;
    state.counters["median_earlier_wait_us"] = waitMedian;
    state.counters["median_finish_us"] = finishMedian;
    state.counters["floor_median_us"] = floorMedian;
    state.counters["floor_median_cpu_us"] = floorCpuMedian;
    const double noReadMedian = bench::Median(noReadFrames);
    state.counters["floor_without_reads_median_us"] = noReadMedian;
    state.counters["floor_median_finish_us"] = floorFinishMedian;
    // The last frame's device draw calls and texture binds made inside the pools' Draw events
    // (the same every frame): what the rasteriser validates its state for.
    state.counters["device_draws_a_frame"] = g_deviceDraws;
    state.counters["texture_binds_a_frame"] = g_textureBinds;
    std::printf(
        "the four pools' Draw events, median frame: %.0f us wall, %.0f us main-thread CPU (goal: under 1000 "
        "us)\n",
        median, cpuMedian);
    if (!g_inFrame)
        std::printf("the earlier drawing finished before the first pool, untimed: median %.0f us\n",
                    waitMedian);
    if (floor == nullptr) {
        std::printf("no floor: %zu pools in view, not 4\n", g_pools.size());
        return;
    }
    std::printf(
        "the hand-made GL floor of the same four pools, same rounds: median %.0f us wall, %.0f us "
        "main-thread CPU; "
        "ours / floor = %.2f wall, %.2f CPU\n",
        floorMedian, floorCpuMedian, floorMedian > 0 ? median / floorMedian : 0.0,
        floorCpuMedian > 0 ? cpuMedian / floorCpuMedian : 0.0);
    std::printf(
        "finishing the queued work after the last pool: ours %.0f us, the floor's %.0f us (untimed)\n",
        finishMedian, floorFinishMedian);
    std::printf(
        "not a floor, what its waits cost: the same draws with the strip copy and the mirror sampling a "
        "texture "
        "nothing draws into: median %.0f us\n",
        noReadMedian);
    if (!g_check) return;
    std::printf("the floor's pictures: %zu of %zu pixels, in %zu of %zu rounds, differ from ours\n",
                floorDiffer, frames.size() * g_lastPicture.size() / 4, roundsDiffering, frames.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_pools_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(1920, 1080)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    g_inFrame = std::getenv("RUNNER_BENCH_POOLS_IN_FRAME") != nullptr;
    g_check = std::getenv("RUNNER_BENCH_POOLS_CHECK") != nullptr;
    WrapPoolDraw();
    if (!bench::StartGameInFolder(dir)) return 1;
    bench::InstallGameTick();
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    for (int i = 0; i < 60; ++i) bench::GameFrame();  // the player lands and the view settles
    benchmark::RegisterBenchmark("BM_Room4FourPoolsDraw", BM_FourPoolsDraw)
        ->UseManualTime()
        ->Iterations(Rounds())
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::StopGameInFolder(previous, dir);
    return 0;
}
