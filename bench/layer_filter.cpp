// Layer filters at 1280 x 720: a full-target filter (the target drawn through the filter's
// shader into a pooled surface, then copied back) and a single-layer filter (the layer drawn
// into a pooled surface, then composited through the shader) on a layer filling the target,
// each through the layer path with its per-frame pool sweep; against one full-screen textured
// pass drawn with hand-written GL, and the full-target filter's three draws (fill, pass,
// copy back) drawn by hand.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/graphics/filter_shader_fixture.h"
#include "code/object_container.h"
#include "datafile/chunk_shader.h"
#include "datafile/image_builder.h"
#include "datafile/project_json_shader.h"
#include "graphics/draw_layer.h"
#include "graphics/effect_instance.h"
#include "graphics/layer_effect_defs.h"
#include "graphics/layer_effect_pool.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "headless_device.h"
#include "raw_gl_target.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The shader's data-file image (its texts are used in place) and the scene: a room whose one
// layer fills the target with a half-transparent colour and carries the filter.
struct Scene {
    std::vector<uint8_t> image;
    CRoom room;
    CLayer* layer = nullptr;
    EffectInstance* fx = nullptr;
    int32_t target = -1;
};

Scene* Start() {
    static Scene* made = []() -> Scene* {
        setenv("LP_NUM_THREADS", "2", 0);
        // The tool compiles in a context of its own: before the device's is made.
        datafile::ShaderEntry entry;
        std::string error;
        if (!datafile::ShaderEntry_FromSources("_filter_bench_shader", 2, filtertest::kVertex,
                                               filtertest::kPixel, &entry, &error) ||
            !entry.vertex || !entry.pixel)
            return nullptr;
        if (!bench::StartHeadlessDevice(kWidth, kHeight)) return nullptr;
        auto* s = new Scene();
        datafile::ImageBuilder builder;
        datafile::Shdr_Encode(builder, datafile::ShaderChunk{{entry}});
        s->image = builder.Build();
        const auto* place = builder.Layout().Find("SHDR");
        if (place == nullptr || !Shader_Load(ImageSpan{s->image.data(), s->image.size()},
                                             place->payloadOffset, place->payloadSize, &error))
            return nullptr;
        auto def = std::make_unique<EffectDefinition>();
        EffectDefinition_FromJSON(def.get(), R"({"name":"_filter_bench","type":"filter","parameters":[
            {"name":"g_Tint","type":"float","elements":4,"defaults":[0.5,1,1,1]}]})");
        EffectDefinitions_Insert("_filter_bench", std::move(def));
        s->fx = EffectInstance_Create("_filter_bench");
        if (s->fx == nullptr) return nullptr;
        GCContainer_KeepForRun(s->fx);
        g_CurrentRoom = &s->room;
        s->layer = Layer_Create(&s->room, 0, nullptr);
        CLayerElement* fill = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
        fill->background->blend = 0x3080C0;
        fill->background->alpha = 0.5f;
        Layer_AddElement(&s->room, s->layer, fill, false);
        RValue value{};
        value.obj = s->fx;
        value.kind = VALUE_OBJECT;
        Layer_SetEffect(s->layer, &value);
        s->target = GR_Surface_Create(kWidth, kHeight, -1, SURFACE_RGBA8UNORM);
        return s->target >= 0 ? s : nullptr;
    }();
    return made;
}

void RunFilter(benchmark::State& state, bool singleLayer) {
    Scene* s = Start();
    if (s == nullptr) return state.SkipWithError("no GL context or filter shader");
    g_CurrentRoom = &s->room;
    EffectInstance_SetSingleLayer(s->fx, singleLayer);
    for (auto _ : state) {
        GR_Surface_Set_Target(0, s->target);
        Layer_DrawAll(GR_Get_View_Rect());
        GR_Surface_Reset_Target();
        bench::SyncScreen();
        EffectSurfacePool_Step();  // the frame's sweep: the pooled surface is kept
    }
    state.counters["pooled_surfaces"] = EffectSurfacePool_Count();
    state.counters["pixels_per_us"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_LayerFilter_FullTarget(benchmark::State& state) {
    RunFilter(state, false);
}
BENCHMARK(BM_LayerFilter_FullTarget)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LayerFilter_SingleLayer(benchmark::State& state) {
    RunFilter(state, true);
}
BENCHMARK(BM_LayerFilter_SingleLayer)->Unit(benchmark::kMicrosecond)->UseRealTime();

const float kW = kWidth, kH = kHeight;

// A quad over the whole w x h target in one colour.
void Quad(uint32_t c) {
    const RawTexturedVertex quad[6] = {{0, 0, 0, 0, c},  {kW, 0, 1, 0, c}, {0, kH, 0, 1, c},
                                       {0, kH, 0, 1, c}, {kW, 0, 1, 0, c}, {kW, kH, 1, 1, c}};
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// One full-screen textured quad through a hand-made program into a framebuffer: the plain
// full-screen shader pass.
void BM_LayerFilter_RawGLPass(benchmark::State& state) {
    if (Start() == nullptr) return state.SkipWithError("no GL context or filter shader");
    const std::vector<uint32_t> page(size_t(kWidth) * kHeight, 0x803080C0u);
    RawTexturedGL pass(page, kWidth, kHeight, kWidth, kHeight);
    for (auto _ : state) {
        pass.Bind();
        Quad(0xFF80FFFFu);
        RawGLTarget::Sync();
    }
    state.counters["pixels_per_us"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayerFilter_RawGLPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The full-target filter's work by hand: the layer's fill into the target, the target
// through the pass program into a second framebuffer, and that copied back unblended.
void BM_LayerFilter_RawGLSameWork(benchmark::State& state) {
    if (Start() == nullptr) return state.SkipWithError("no GL context or filter shader");
    const std::vector<uint32_t> white(1, 0xFFFFFFFFu);
    RawTexturedGL target(white, 1, 1, kWidth, kHeight);
    RawTexturedGL scratch(white, 1, 1, kWidth, kHeight);
    for (auto _ : state) {
        target.Bind();
        Quad(0x80C08030u);  // the half-transparent fill
        scratch.Bind();
        glBindTexture(GL_TEXTURE_2D, target.colour);
        glDisable(GL_BLEND);
        Quad(0xFF80FFFFu);
        target.Bind();
        glBindTexture(GL_TEXTURE_2D, scratch.colour);
        glDisable(GL_BLEND);
        Quad(0xFFFFFFFFu);
        RawGLTarget::Sync();
    }
    state.counters["pixels_per_us"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayerFilter_RawGLSameWork)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
