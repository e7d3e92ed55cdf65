// Surfaces and vertex buffers on the headless GL context at 1280 x 720: a frozen vertex
// buffer submitted whole against the same vertices in a static buffer drawn with hand-written
// GL; surface set/reset pairs with one quad drawn inside each; and a full-screen pass (the
// scene cleared into a 1280 x 720 surface that is then drawn stretched over the screen)
// against a raw GL framebuffer blit. Every iteration ends with a one-pixel read-back, so the
// GPU work is inside the time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "graphics/surface_draw.h"
#include "graphics/surface_stack.h"
#include "graphics/vertex_buffer.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/vertex_format.h"
#include "host/gpu_gl.h"
#include "headless_device.h"
#include "raw_gl_target.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kGrid = 32;

bool StartDevice() {
    return bench::StartHeadlessDevice(kWidth, kHeight);
}

// 2-D position and colour, as a script's vertex_format_add_position and _colour make it.
struct Vertex2D {
    float x, y;
    uint32_t colour;
};

std::vector<Vertex2D> GridQuads() {
    std::vector<Vertex2D> v;
    for (int i = 0; i < kGrid * kGrid; ++i) {
        const float x = static_cast<float>(i % kGrid) * 38.0f, y = static_cast<float>(i / kGrid) * 21.0f,
                    s = 30.0f;
        const uint32_t c = 0xFF00FF00u;
        for (auto [px, py] :
             {std::pair{x, y}, {x + s, y}, {x, y + s}, {x + s, y}, {x + s, y + s}, {x, y + s}})
            v.push_back({px, py, c});
    }
    return v;
}

// A frozen buffer of the grid in a run-time format; its index.
int32_t FrozenGrid() {
    VertexFormat_Begin();
    VertexFormat_AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
    VertexFormat_AddElement(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR);
    const int32_t format = VertexFormat_End();
    const std::vector<Vertex2D> quads = GridQuads();
    const int32_t index = VertexBuffer_Create(static_cast<uint32_t>(quads.size() * sizeof(Vertex2D)));
    VertexBuffer* vb = VertexBuffer_Get(index);
    VertexBuffer_Begin(vb, VertexFormat_Find(format));
    std::memcpy(vb->data.get(), quads.data(), quads.size() * sizeof(Vertex2D));
    vb->length = static_cast<uint32_t>(quads.size() * sizeof(Vertex2D));
    vb->vertexCount = static_cast<int32_t>(quads.size());
    vb->formatSubmit = format;
    vb->formatWriting = -1;
    VertexBuffer_Freeze(vb);
    return index;
}

void BM_FrozenBufferSubmit(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    const int32_t index = FrozenGrid();
    Start_Frame();
    for (auto _ : state) {
        VertexBuffer_Submit(VertexBuffer_Get(index), PRIMITIVE_TRIANGLE_LIST, nullptr);
        bench::SyncScreen();
    }
    GR_D3D_EndFrame();
    VertexBuffer_Delete(index);
    state.counters["quads_per_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kGrid * kGrid / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrozenBufferSubmit)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct RawGL : RawGLTarget {
    RawGL()
        : RawGLTarget(
              "#version 330 core\nin vec2 p; in vec4 c; out vec4 vc;\n"
              "void main() { gl_Position = vec4(p.x / 640.0 - 1.0, 1.0 - p.y / 360.0, 0.5, 1.0); vc = c; }\n",
              "#version 330 core\nin vec4 vc; out vec4 o; void main() { o = vc; }\n", {"p", "c"}, kWidth,
              kHeight) {}
    void Bind() const {
        BindTarget();
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D),
                              reinterpret_cast<const void*>(8));
    }
};

// The reference: the grid uploaded once into a static buffer, one draw per iteration.
void BM_RawGLStaticBuffer(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    RawGL raw;
    const std::vector<Vertex2D> quads = GridQuads();
    raw.Bind();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(Vertex2D)), quads.data(),
                 GL_STATIC_DRAW);
    for (auto _ : state) {
        raw.Bind();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
        raw.Sync();
    }
    state.counters["quads_per_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kGrid * kGrid / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawGLStaticBuffer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// state.range(0) set/reset pairs, each around one quad drawn into a 256 x 256 surface.
void BM_SurfaceSetResetPairs(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    const int32_t surface = GR_Surface_Create(256, 256, -1, SURFACE_RGBA8UNORM);
    Start_Frame();
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            GR_Surface_Set_Target_Main(surface);
            auto* v = static_cast<VertexColoured*>(
                VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 3));
            v[0] = {0, 0, 0, 0xFFFFFFFFu}, v[1] = {16, 0, 0, 0xFFFFFFFFu}, v[2] = {0, 16, 0, 0xFFFFFFFFu};
            GR_Surface_Reset_Target();
        }
        VertexBuilder_Flush();
        bench::SyncScreen();
        VertexBuilder_EndFrame();
    }
    GR_D3D_EndFrame();
    GR_Surface_Free(surface, true);
    state.counters["pairs_per_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SurfaceSetResetPairs)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The application-surface shape of a frame: the scene (a clear) into a full-size surface,
// then that surface stretched over the screen.
void BM_FullScreenSurfacePass(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    const int32_t surface = GR_Surface_Create(kWidth, kHeight, -1, SURFACE_RGBA8UNORM);
    Start_Frame();
    for (auto _ : state) {
        GR_Surface_Set_Target_Main(surface);
        GR_D3D_Clear(0xFF336699u, 1.0f, 7);
        GR_Surface_Reset_Target();
        GR_Draw_Surface_Stretched(surface, 0, 0, kWidth, kHeight, 0xFFFFFF, 1.0f);
        VertexBuilder_Flush();
        bench::SyncScreen();
        VertexBuilder_EndFrame();
    }
    GR_D3D_EndFrame();
    GR_Surface_Free(surface, true);
}
BENCHMARK(BM_FullScreenSurfacePass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: a clear of one framebuffer and its blit into a second.
void BM_RawGLFullScreenBlit(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    RawGL scene, screen;
    for (auto _ : state) RawGL_ClearAndBlit(scene, screen, 0.5f);
}
BENCHMARK(BM_RawGLFullScreenBlit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
