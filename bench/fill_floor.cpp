// The least a frame can cost on this machine's GL device: one to five full-target passes of a
// textured, tinted, alpha-blended quad (a 384 x 216 picture scaled over the target, the shape
// of every full-window pass the game draws: backdrops, blurs, the application surface's copy),
// drawn with hand-made GL and waited for with a one-pixel read-back. It runs at the game's
// 1920 x 1080 window and at its 384 x 216 picture, so the goals of the game's drawing
// benchmarks can be read against what the device needs for the passes they draw, whatever
// code issues them. On a software rasteriser (llvmpipe; set LP_NUM_THREADS) the wall time is
// the fill; on a GPU it is close to nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "headless_device.h"
#include "raw_gl_target.h"

namespace {

constexpr int kPictureW = 384, kPictureH = 216;
constexpr int kWindowW = 1920, kWindowH = 1080;

// A picture of varied, partly see-through pixels, so blending has work in every channel.
std::vector<uint32_t> Picture() {
    std::vector<uint32_t> page(static_cast<size_t>(kPictureW) * kPictureH);
    for (size_t i = 0; i < page.size(); ++i) page[i] = 0x80402010u * static_cast<uint32_t>(i + 1) | 0x40000000u;
    return page;
}

// range(0): the target's width (its height follows the 16:9 picture); range(1): passes a frame.
void BM_FullTargetPasses(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = w == kWindowW ? kWindowH : kPictureH;
    const int passes = static_cast<int>(state.range(1));
    RawTexturedGL raw(Picture(), kPictureW, kPictureH, w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const uint32_t tint = 0xC0FFFFFFu;  // three-quarters opaque white
    const RawTexturedVertex quad[6] = {{0, 0, 0, 0, tint},   {fw, 0, 1, 0, tint}, {fw, fh, 1, 1, tint},
                                       {0, 0, 0, 0, tint},   {fw, fh, 1, 1, tint}, {0, fh, 0, 1, tint}};
    raw.Bind();
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);  // the driver compiles its pipeline for this state here
    RawGLTarget::Sync();
    for (auto _ : state) {
        for (int i = 0; i < passes; ++i) glDrawArrays(GL_TRIANGLES, 0, 6);
        RawGLTarget::Sync();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::StartHeadlessDevice(kWindowW, kWindowH)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    for (int w : {kWindowW, kPictureW})
        for (int passes : {1, 5})
            benchmark::RegisterBenchmark("BM_FullTargetPasses", BM_FullTargetPasses)
                ->Args({w, passes})
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("args: target width (1920: 1920 x 1080, 384: 384 x 216), passes a frame\n");
    return 0;
}
