// What a change of texture between draws costs the drawing thread: a repaint of 84 small
// quads into an 88 x 72 surface (the size of a corruption patch's picture) on the headless GL
// context, drawn with one texture, with three textures taken in turn, and as the patches draw
// them: rectangles (the white texture) between quads of one page. Each change of texture ends
// the batch, so every quad is a draw call of its own; the figure that matters is the main
// thread's CPU time a draw (counter cpu_us_a_draw), which the software rasteriser spends
// mostly re-validating its state for the new texture. Every iteration ends with a one-pixel
// read-back of the screen, so the rasteriser's work is inside the wall time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "sprite/texture_draw.h"
#include "thread_cpu.h"

namespace {

constexpr int kQuads = 84, kSide = 64;

double ThreadCpuMicroseconds() {
    return bench::ThreadCpuSeconds() * 1e6;
}

const DeviceTexture* MakeTexture(uint32_t colour) {
    std::vector<uint32_t> pixels(kSide * kSide, colour);
    TextureInfo info;
    return GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4, kSide,
                                       kSide, &info);
}

void Quad(const DeviceTexture* texture, float x, float y) {
    const float corners[8] = {x, y, x + 12, y, x + 12, y + 12, x, y + 12};
    const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Texture_WriteQuad(texture, corners, 0.0f, 0.0f, 0.25f, 0.25f, colours);
}

enum Pattern { kOneTexture, kThreeTextures, kRectanglesBetween };

// One repaint: a quad (or, every other piece in the last pattern, a rectangle) per piece.
// Kept out of line so that a profiler can count its instructions alone
// (valgrind --tool=callgrind --toggle-collect='*Repaint*').
[[gnu::noinline]] void Repaint(Pattern pattern, const DeviceTexture* const (&textures)[3]) {
    for (int i = 0; i < kQuads; ++i) {
        const float x = static_cast<float>((i * 7) % 76), y = static_cast<float>((i * 5) % 60);
        if (pattern == kRectanglesBetween && i % 2 == 1) {
            GR_Draw_Rectangle(x, y, x + 12, y + 12, false);
        } else {
            Quad(textures[pattern == kThreeTextures ? i % 3 : 0], x, y);
        }
    }
    VertexBuilder_Flush();
}

void BM_SmallDraws(benchmark::State& state) {
    if (!bench::StartHeadlessDevice(384, 216)) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto pattern = static_cast<Pattern>(state.range(0));
    // Made once for the process, as the device is.
    static const DeviceTexture* const textures[3] = {MakeTexture(0xFF2040C0u), MakeTexture(0xFF40C020u),
                                                     MakeTexture(0xFFC02040u)};
    const int32_t surface = GR_Surface_Create(88, 72, -1, SURFACE_RGBA8UNORM);
    Start_Frame();
    // One repaint first, untimed: the rasteriser compiles its shader variants for it.
    GR_Surface_Set_Target_Main(surface);
    for (int i = 0; i < kQuads; ++i) Quad(textures[i % 3], 0, 0);
    GR_Draw_Rectangle(0, 0, 4, 4, false);
    GR_Surface_Reset_Target();
    VertexBuilder_Flush();
    double cpu = 0;
    int32_t draws = 0;
    VertexBuilder_TakeDrawCalls();
    for (auto _ : state) {
        const double start = ThreadCpuMicroseconds();
        GR_Surface_Set_Target_Main(surface);
        Repaint(pattern, textures);
        GR_Surface_Reset_Target();
        cpu += ThreadCpuMicroseconds() - start;
        draws += VertexBuilder_TakeDrawCalls();
        bench::SyncScreen();
    }
    GR_D3D_EndFrame();
    GR_Surface_Free(surface, true);
    state.counters["draws_a_repaint"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
    state.counters["cpu_us_a_draw"] = draws > 0 ? cpu / draws : 0;
}

BENCHMARK(BM_SmallDraws)
    ->ArgName("pattern")
    ->Arg(kOneTexture)
    ->Arg(kThreeTextures)
    ->Arg(kRectanglesBetween)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
