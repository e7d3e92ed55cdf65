// Time from a texture's first bind to its first drawn pixel on the headless GL context: a
// pending 2048 x 2048 page ("RAW ", PNG, "fioq", "2zoq") is drawn as one quad, so the bind
// decodes the page and makes the device texture; a one-pixel read-back ends each iteration
// so the GPU work is inside the time. The "RAW " page shows the cost of the upload alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_page.h"
#include "datafile/page_encoder.h"
#include "datafile/page_png.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_gl.h"

namespace {

constexpr int kSide = kBenchPageSide;

bool StartDevice() {
    static const bool ready = [] {
        std::string where, error;
        auto device = GpuDevice_CreateGL(false, 256, 256, &where, &error);
        if (device == nullptr) return false;
        GR_D3D_Init(std::move(device), 256, 256, 0);
        return true;
    }();
    return ready;
}

const std::vector<uint32_t>& Page() {
    return BenchPage();
}

void FirstDraw(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    Start_Frame();
    for (auto _ : state) {
        TextureInfo info;
        DeviceTexture* t = TexturePage_CreateDecoder(bytes.data(), bytes.size(), &info, false);
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, t, VERTEX_FORMAT_TEXTURED, 6));
        const uint32_t white = 0xFFFFFFFFu;
        v[0] = {0, 0, white, 0, 0, 0}, v[1] = {1, 0, white, 64, 0, 0}, v[2] = {1, 1, white, 64, 64, 0};
        v[3] = v[2], v[4] = {0, 1, white, 0, 64, 0}, v[5] = v[0];
        VertexBuilder_Flush();
        uint32_t pixel = 0;
        GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, 1, 1, &pixel);
        benchmark::DoNotOptimize(pixel);
        state.PauseTiming();
        GR_Texture_Delete(t);
        VertexBuilder_EndFrame();
        state.ResumeTiming();
    }
    GR_D3D_EndFrame();
}

using Encoder = std::vector<uint8_t> (*)(const uint32_t*, uint16_t, uint16_t);
std::vector<uint8_t> Raw(const uint32_t* px, uint16_t w, uint16_t h) {
    return PageEncoder_Raw32(px, w, h);
}
std::vector<uint8_t> Png(const uint32_t* px, uint16_t w, uint16_t h) {
    return PageEncoder_Png(px, w, h);
}

void BM_FirstDraw(benchmark::State& state, Encoder encode) {
    const std::vector<uint8_t> page = encode(Page().data(), kSide, kSide);
    FirstDraw(state, page);
}
BENCHMARK_CAPTURE(BM_FirstDraw, raw, Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstDraw, png, Png)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstDraw, fioq, PageEncoder_Qoif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstDraw, 2zoq, PageEncoder_PackedQoif)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
