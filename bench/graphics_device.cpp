// The graphics device on the headless GL context: 32 x 32 quads through the vertex batch
// against the same quads drawn with hand-written GL in one buffer upload and one draw; and
// an empty 800 x 450 frame (frame start, end and present) against a raw GL clear and copy.
// Every iteration ends with a one-pixel read-back, so the GPU work is inside the time.
#include <benchmark/benchmark.h>

#include "headless_device.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "host/gpu_gl.h"
#include "raw_gl_target.h"

namespace {

constexpr int kWidth = 800, kHeight = 450, kGrid = 32;

bool StartDevice() {
    return bench::StartHeadlessDevice(kWidth, kHeight);
}

void WriteQuad(VertexColoured* v, float x, float y, uint32_t colour) {
    const float s = 20.0f;
    v[0] = {x, y, 0, colour}, v[1] = {x + s, y, 0, colour}, v[2] = {x, y + s, 0, colour};
    v[3] = {x + s, y, 0, colour}, v[4] = {x + s, y + s, 0, colour}, v[5] = {x, y + s, 0, colour};
}

void BM_VertexBuilderQuads(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    Start_Frame();
    for (auto _ : state) {
        for (int i = 0; i < kGrid * kGrid; ++i) {
            auto* v = static_cast<VertexColoured*>(
                VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 6));
            WriteQuad(v, static_cast<float>(i % kGrid) * 24.0f, static_cast<float>(i / kGrid) * 14.0f,
                      0xFF00FF00u);
        }
        VertexBuilder_Flush();
        bench::SyncScreen();
        VertexBuilder_EndFrame();  // ring buffers come free as they would frame by frame
    }
    GR_D3D_EndFrame();
    state.counters["quads_per_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kGrid * kGrid / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VertexBuilderQuads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same quads with one hand-made GL program, buffer and draw, into a framebuffer of the
// same size, with the same ortho mapping done on the CPU side as a uniform scale.
struct RawGL : RawGLTarget {
    RawGL()
        : RawGLTarget(
              "#version 330 core\nin vec3 p; in vec4 c; out vec4 vc;\n"
              "void main() { gl_Position = vec4(p.x / 400.0 - 1.0, 1.0 - p.y / 225.0, 0.5, 1.0); vc = c; }\n",
              "#version 330 core\nin vec4 vc; out vec4 o; void main() { o = vc; }\n", {"p", "c"}, kWidth,
              kHeight) {}
    void Bind() const {
        BindTarget();
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, reinterpret_cast<const void*>(12));
    }
};

void BM_RawGLQuads(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    RawGL raw;
    std::vector<VertexColoured> vertices(static_cast<size_t>(kGrid * kGrid * 6));
    for (auto _ : state) {
        raw.Bind();
        for (int i = 0; i < kGrid * kGrid; ++i) {
            WriteQuad(&vertices[static_cast<size_t>(i) * 6], static_cast<float>(i % kGrid) * 24.0f,
                      static_cast<float>(i / kGrid) * 14.0f, 0xFF00FF00u);
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(VertexColoured)),
                     vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        raw.Sync();
    }
    state.counters["quads_per_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kGrid * kGrid / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawGLQuads)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EmptyFrame(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 7);
        End_Frame(true);
        uint32_t pixel = 0;
        GR_D3D_Device()->ReadPixels(0, 0, 0, 1, 1, &pixel);
        benchmark::DoNotOptimize(pixel);
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A clear of a framebuffer and its copy into a second one: what a present costs at least.
void BM_RawGLClearPresent(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    RawGL screen, back;
    for (auto _ : state) RawGL_ClearAndBlit(screen, back, 0.125f);
}
BENCHMARK(BM_RawGLClearPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
