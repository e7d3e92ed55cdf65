// What the post-process chain costs a frame: the overlay's passes in its order (brightness
// and saturation, chromatic aberration, bloom, field of view, lookup grading, radial blur)
// with every shader switch on, over a 384 x 216 picture, then the result drawn to the screen,
// on the real GL device of the headless context with the game's own shaders. The goal: under
// 2 ms a frame (llvmpipe with 4 threads: LP_NUM_THREADS=4). The argument -1 runs the whole
// chain; 0-5 one pass alone over the same frame, to show which pass costs what.
//
// BM_ChainAgainstFloor runs the same frames side by side with the hand-made GL floor of
// post_chain_floor.h, round by round (so load on the machine hits both alike), and prints
// both medians, their ratio and both pictures' hashes.
//
// RUNNER_BENCH_ITERATIONS=N runs each case exactly N frames (an instruction count under
// callgrind then compares two builds without the noise of a loaded machine), and after the
// frames each case prints a hash of the picture it left, so a change that should keep the
// pixels can be checked to keep them (RUNNER_BENCH_NOISE=1 hashes a noise picture instead).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code/compiled_call.h"
#include "code/struct.h"
#include "game.h"
#include "game_bench_support.h"
#include "graphics/surface.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "post_chain_floor.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sample_stats.h"
#include "sprite/texture_table.h"
#include "thread_cpu.h"
#include "variable/builtin_variable.h"

namespace {

constexpr double kWidth = 384, kHeight = 216;

template <typename... A>
void CallBuiltin(const SlotRef& fn, Local& out, A&&... a) {
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), fn.id, pack.Pointers());
}
template <typename... A>
void Run(CompiledFunction fn, A&&... a) {
    Local out;
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    fn(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
}
void SetGlobal(const char* name, const RValue& value) {
    Variable_SetGlobalValue(Variable_FindSlotId(name), &value);
}

// Settings with every shader switch on at window scale 1, and a room's look.
void Settings() {
    Local settings, visual, shaders, on, scale(1.0);
    Struct_Create(&settings.v);
    Struct_Create(&visual.v);
    Struct_Create(&shaders.v);
    Value_SetBool(&on.v, true);
    for (const char* name : {"bloom", "recolor", "chroma", "fov"})
        Object_SetVar(shaders.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &on.v);
    Object_SetVar(visual.v.obj, Variable_FindSlotId("SHADERS"), ARRAY_NO_INDEX, &shaders.v);
    Object_SetVar(visual.v.obj, Variable_FindSlotId("screen_size"), ARRAY_NO_INDEX, &scale.v);
    Object_SetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
    SetGlobal("Settings", settings.v);
    SetGlobal("ROOM_DARK", Local(0.5).v);
    SetGlobal("ROOM_DARK_ITERS", Local(1.0).v);
    SetGlobal("ROOM_BLOOM", Local(0.6).v);
}

// Seeded noise over the whole surface, alpha included (RUNNER_BENCH_NOISE=1): every pass
// then has neighbours that differ and translucent pixels to blend, for the picture hash.
void PaintNoise(const Local& surface) {
    const int32_t id = static_cast<int32_t>(surface.v.real);
    const int32_t w = GR_Surface_Get_Width(id), h = GR_Surface_Get_Height(id);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    uint32_t state = 2463534242u;
    for (uint32_t& p : pixels) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        p = state;
    }
    GR_Texture_WriteRect(reinterpret_cast<const uint8_t*>(pixels.data()),
                         Texture_GetDeviceTexture(GR_Surface_Get_Texture(id)), 0, 0, w, h);
}

// A picture with bright and dark parts.
void Paint(const Local& surface) {
    if (std::getenv("RUNNER_BENCH_NOISE") != nullptr) return PaintNoise(surface);
    Local out;
    CallBuiltin(bi::surface_set_target, out, surface);
    CallBuiltin(bi::draw_clear, out, 0x302010);
    for (int i = 0; i < 12; ++i) {
        CallBuiltin(bi::draw_set_colour, out, i % 2 == 0 ? 16777215.0 : 0x4080C0);
        CallBuiltin(bi::draw_rectangle, out, 20.0 + 30 * i, 40.0 + 8 * i, 34.0 + 30 * i, 60.0 + 8 * i, false);
    }
    CallBuiltin(bi::surface_reset_target, out);
}

// The passes in the overlay's order; a benchmark argument of -1 runs them all, another number
// only that pass (to see which one costs the frame).
enum Pass { kBrightSat, kChroma, kBloom, kFov, kLut, kRadial, kPassCount };

void RunPass(int pass, const Local& a, const Local& b, const Local& fov, const Local& centre) {
    switch (pass) {
        case kBrightSat:
            return Run(qvl_Script_draw_surface_bright_sat, a, b, 0.0, 1.1);
        case kChroma:
            return Run(qvl_Script_draw_surface_chroma_aberration, a, b, 2.0);
        case kBloom:
            return Run(qvl_Script_draw_surface_bloom, a, b);
        case kFov:
            return Run(qvl_Script_draw_surface_fov, a, b, fov);
        case kLut:
            return Run(qvl_Script_draw_surface_recolorize_LUT, a, b, 0.5, -1.0);
        case kRadial:
            return Run(qvl_Script_draw_surface_radial_blur, a, b, centre, 0.1, 1.0);
    }
}

// FNV-1a of count bytes.
uint64_t Hash(const uint8_t* bytes, size_t count) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; bytes != nullptr && i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The surface's pixels read back, row 0 first.
std::unique_ptr<uint8_t[]> Pixels(const Local& surface) {
    const int32_t id = static_cast<int32_t>(surface.v.real);
    return GR_Texture_ReadRect(Texture_GetDeviceTexture(GR_Surface_Get_Texture(id)), 0, 0,
                               GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}

uint64_t PictureHash(const Local& surface) {
    const int32_t id = static_cast<int32_t>(surface.v.real);
    return Hash(Pixels(surface).get(),
                size_t(GR_Surface_Get_Width(id)) * size_t(GR_Surface_Get_Height(id)) * 4);
}

// The chain's surfaces: the painted scene, the overlay's surfA, surfB and surfFOV, and the
// radial blur's centre.
struct ChainScene {
    Local scene, a, b, fov, centre;
    std::unique_ptr<CRoom> room = std::make_unique<CRoom>();

    ChainScene() {
        g_CurrentRoom = room.get();
        Settings();
        for (Local* s : {std::addressof(scene), std::addressof(a), std::addressof(b), std::addressof(fov)})
            CallBuiltin(bi::surface_create, *s, kWidth, kHeight);
        Paint(scene);
        Local out;
        CompiledFrame f("bench_post_passes", nullptr, nullptr, &out.v, 0, nullptr, 0);
        NewArray(f, &centre.v, 192.0, 108.0);
    }
    ~ChainScene() {
        Local out;
        for (const RValue* surface : {&scene, &a, &b, &fov}) CallBuiltin(bi::surface_free, out, *surface);
        g_CurrentRoom = nullptr;
    }
    // One frame of the overlay: the scene copied into surfA, the passes (only the one
    // numbered `only` when it is 0 to 5), surfA drawn to the screen, the read-back.
    void Frame(int only) {
        Local out;
        CallBuiltin(bi::draw_set_alpha, out, 1.0);
        CallBuiltin(bi::surface_copy, out, a, 0.0, 0.0, scene);
        for (int pass = 0; pass < kPassCount; ++pass)
            if (only < 0 || only == pass) RunPass(pass, a, b, fov, centre);
        CallBuiltin(bi::draw_surface, out, a, 0.0, 0.0);
        VertexBuilder_Flush();
        bench::SyncScreen();
        VertexBuilder_EndFrame();
    }
};

bool Start(benchmark::State& state) {
    if (!bench::StartHeadlessDevice(static_cast<int>(kWidth), static_cast<int>(kHeight))) {
        state.SkipWithError("no GL context");
        return false;
    }
    // Loaded once for every case, so a fixed-count run times frames, not loads.
    static const bool loaded = bench::LoadGame();
    if (!loaded) state.SkipWithError("no game data file");
    return loaded;
}

void BM_PostPassChain(benchmark::State& state) {
    if (!Start(state)) return;
    ChainScene chain;
    const int only = static_cast<int>(state.range(0));
    Start_Frame();
    for (auto _ : state) chain.Frame(only);
    GR_D3D_EndFrame();
    std::printf("pass %d: picture %016llx\n", only, static_cast<unsigned long long>(PictureHash(chain.a)));
}

// The calling thread's processor time in milliseconds (on llvmpipe the calling thread
// validates, sets up and bins; its worker threads rasterise and shade).
double ThreadMs() {
    return bench::ThreadCpuSeconds() * 1e3;
}

// Wall and calling-thread times of one side's frames.
struct Side {
    std::vector<double> wall, thread;
    template <typename Frame>
    void Time(Frame frame) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadMs();
        frame();
        thread.push_back(ThreadMs() - cpu);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
};

// Our frame and the floor's, alternately (which goes first alternates too), each timed to
// the end of its read-back.
void BM_ChainAgainstFloor(benchmark::State& state) {
    if (!Start(state)) return;
    ChainScene chain;
    const std::unique_ptr<uint8_t[]> scene = Pixels(chain.scene);
    PostChainFloor floor(static_cast<int>(kWidth), static_cast<int>(kHeight),
                         reinterpret_cast<const uint32_t*>(scene.get()));
    const int only = static_cast<int>(state.range(0));
    Side ours, floors;
    Start_Frame();
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst)
                ours.Time([&] { chain.Frame(only); });
            else
                floors.Time([&] { floor.Frame(only); });
        }
        oursFirst = !oursFirst;
    }
    GR_D3D_EndFrame();
    const double a = bench::Median(ours.wall), f = bench::Median(floors.wall);
    state.counters["ours_ms"] = a;
    state.counters["floor_ms"] = f;
    state.counters["ratio"] = f > 0 ? a / f : 0;
    const size_t pixels = size_t(kWidth) * size_t(kHeight);
    const std::unique_ptr<uint8_t[]> mine = Pixels(chain.a);
    const std::vector<uint8_t> theirs = floor.Picture();
    size_t differ = 0;
    for (size_t i = 0; mine != nullptr && i < pixels; ++i)
        differ += std::memcmp(&mine[i * 4], &theirs[i * 4], 4) != 0;
    std::printf(
        "pass %d: ours %.3f ms (thread %.3f), floor %.3f ms (thread %.3f), ratio %.2f; pictures %016llx and "
        "%016llx, %zu of %zu pixels differ\n",
        only, a, bench::Median(ours.thread), f, bench::Median(floors.thread), f > 0 ? a / f : 0,
        static_cast<unsigned long long>(Hash(mine.get(), pixels * 4)),
        static_cast<unsigned long long>(Hash(theirs.data(), pixels * 4)), differ, pixels);
}

void Cases(benchmark::internal::Benchmark* b) {
    b->DenseRange(-1, kPassCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (const char* n = std::getenv("RUNNER_BENCH_ITERATIONS")) b->Iterations(std::atoi(n));
}
BENCHMARK(BM_PostPassChain)->Apply(Cases);
BENCHMARK(BM_ChainAgainstFloor)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
