// Tile layers: a 1280 x 720 view over four layers of 16 px tiles (80 x 45 visible cells
// each) drawn through the layer path (Layer_DrawAll: culling, the frame table, six vertices
// per cell into the vertex batch, the device draw) against the same quads drawn with
// hand-written GL (one buffer upload and one draw per frame); the CPU vertex building alone
// on the recording device; and creating and destroying elements in a steady state, counting
// heap allocations.
//
// The benchmarks run in any order (random interleaving included): each one makes the device
// it draws on and its scene on that device, and takes both down again before it returns, so
// none draws on a device or a texture that another has shut down.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "background/background.h"
#include "graphics/draw_layer.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "host/gpu_fake.h"
#include "host/gpu_gl.h"
#include "headless_device.h"
#include "raw_gl_target.h"
#include "room/layer.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/texture_table.h"

// Heap allocations made by the process (counted only for the steady-state benchmark). The
// replaced operators pair malloc with free, which GCC cannot see through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<int64_t> g_allocations{0};
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kWidth = 1280, kHeight = 720, kTile = 16, kLayers = 4;
constexpr int kMapW = 120, kMapH = 80;       // bigger than the view: culling has work
constexpr int kPageSide = 64, kColumns = 4;  // a 4 x 4 tile set, image 0 blank
constexpr int kCols = kWidth / kTile + 1, kRows = kHeight / kTile + 1;  // with the 0.999 margin

std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> page(kPageSide * kPageSide);
    for (int y = 0; y < kPageSide; ++y)
        for (int x = 0; x < kPageSide; ++x)
            page[size_t(y * kPageSide + x)] =
                0xFF000000u | uint32_t((x / kTile * 60) << 8 | (y / kTile * 60));
    return page;
}

// The tile set, the room and its four tile layers.
struct Scene {
    int32_t textureId = -1;
    uint8_t entry[22] = {};
    int32_t ids[16] = {};
    CRoom room;

    void Make(DeviceTexture* texture) {
        textureId = Texture_CreateFromDevice(texture, kPageSide, kPageSide);
        const int16_t e[11] = {0,         0,         kPageSide, kPageSide,         0, 0, kPageSide,
                               kPageSide, kPageSide, kPageSide, int16_t(textureId)};
        std::memcpy(entry, e, sizeof e);
        for (int i = 0; i < 16; ++i) ids[i] = i;
        auto set = std::make_unique<CBackground>();
        set->width = set->height = kPageSide;
        set->pageEntry = entry;
        set->tileWidth = set->tileHeight = kTile;
        set->tileColumns = kColumns;
        set->framesPerTile = 1;
        set->tileCount = 16;
        set->tileIds = reinterpret_cast<const uint8_t*>(ids);
        Background_ResetTable();
        const int32_t tileSet = Background_Add(std::move(set), "ts_bench");
        room.width = kMapW * kTile;
        room.height = kMapH * kTile;
        g_CurrentRoom = &room;
        for (int l = 0; l < kLayers; ++l) {
            CLayer* layer = Layer_Create(&room, 100 - l, nullptr);
            CLayerElement* map = LayerElement_New(LAYER_ELEMENT_TILEMAP);
            map->tileSet = tileSet;
            map->width = kMapW;
            map->height = kMapH;
            map->cellStorage.resize(size_t(kMapW) * kMapH);
            for (size_t i = 0; i < map->cellStorage.size(); ++i)
                map->cellStorage[i] =
                    (1 + uint32_t((i * 7 + size_t(l)) % 15)) | (i % 5 == 0 ? TILE_MIRROR : 0);
            map->cells = map->cellStorage.data();
            Layer_AddElement(&room, layer, map, false);
        }
    }
};

// A device (the GL one, or the recording one) with the scene on it, for one benchmark run.
class Stage {
public:
    explicit Stage(bool gl) {
        std::unique_ptr<GpuDevice> device;
        if (gl) {
            setenv("LP_NUM_THREADS", "2", 0);
            std::string where, error;
            device = GpuDevice_CreateGL(false, kWidth, kHeight, &where, &error);
            if (device == nullptr) return;
        } else {
            auto owned = std::make_unique<GpuFakeDevice>(kWidth, kHeight);
            fake_ = owned.get();
            device = std::move(owned);
        }
        GR_D3D_Init(std::move(device), kWidth, kHeight, 0);
        GR_D3D_SetSleepTiming(true);
        const std::vector<uint32_t> page = PagePixels();
        TextureInfo info;
        DeviceTexture* texture = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()),
                                                             page.size() * 4, kPageSide, kPageSide, &info);
        scene_.Make(texture);
        ready_ = true;
    }
    ~Stage() {
        if (!ready_) return;
        Layer_ClearRoom(&scene_.room);
        g_CurrentRoom = nullptr;
        Background_ResetTable();
        Texture_Free(scene_.textureId);
        GR_D3D_Shutdown();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    bool Ready() const { return ready_; }
    Scene& TheScene() { return scene_; }
    // The recording device, or null on GL.
    GpuFakeDevice* Fake() { return fake_; }

private:
    Scene scene_;
    GpuFakeDevice* fake_ = nullptr;
    bool ready_ = false;
};

// The top-left pixel of the screen texture, which every layer covers.
uint32_t ScreenCorner() {
    uint32_t pixel = 0;
    GR_D3D_Device()->ReadPixels(GR_D3D_ScreenTexture()->handle, 0, 0, 1, 1, &pixel);
    return pixel;
}

void BM_TileLayers_LayerPath(benchmark::State& state) {
    Stage stage(true);
    if (!stage.Ready()) return state.SkipWithError("no GL context");
    Start_Frame();
    for (auto _ : state) {
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        Layer_DrawAll(GR_Get_View_Rect());
        bench::SyncScreen();
        VertexBuilder_EndFrame();
    }
    GR_D3D_EndFrame();
    if (ScreenCorner() >> 24 == 0) state.SkipWithError("the layer path drew nothing");
    state.counters["tiles_per_ms"] = benchmark::Counter(
        double(state.iterations()) * kLayers * kCols * kRows / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileLayers_LayerPath)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same visible quads, prepared once, uploaded and drawn with one hand-made program.
using RawVertex = RawTexturedVertex;

void BM_TileLayers_RawGL(benchmark::State& state) {
    Stage stage(true);
    if (!stage.Ready()) return state.SkipWithError("no GL context");
    std::vector<RawVertex> v;
    const float texel = 1.0f / kPageSide;
    for (int l = 0; l < kLayers; ++l) {
        for (int cy = 0; cy < kRows; ++cy) {
            for (int cx = 0; cx < kCols; ++cx) {
                const int image = 1 + (cy * kMapW + cx) * 7 % 15;
                const float u0 = float(image % kColumns * kTile) * texel,
                            v0 = float(image / kColumns * kTile) * texel;
                const float u1 = u0 + kTile * texel, v1 = v0 + kTile * texel;
                const float x0 = float(cx * kTile), y0 = float(cy * kTile), x1 = x0 + kTile, y1 = y0 + kTile;
                const uint32_t c = 0xFFFFFFFFu;
                v.insert(v.end(), {{x0, y0, u0, v0, c},
                                   {x1, y0, u1, v0, c},
                                   {x0, y1, u0, v1, c},
                                   {x0, y1, u0, v1, c},
                                   {x1, y0, u1, v0, c},
                                   {x1, y1, u1, v1, c}});
            }
        }
    }
    RawTexturedGL raw(PagePixels(), kPageSide, kPageSide, kWidth, kHeight);
    for (auto _ : state) {
        raw.Bind();
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(RawVertex)), v.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size()));
        RawTexturedGL::Sync();
    }
    uint32_t corner = 0;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &corner);
    if (corner >> 24 == 0) state.SkipWithError("the raw GL reference drew nothing");
    state.counters["tiles_per_ms"] = benchmark::Counter(
        double(state.iterations()) * kLayers * kCols * kRows / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileLayers_RawGL)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The CPU side alone: the same layers into the vertex batch of the recording device, whose
// draws copy nothing to a GPU (it only records).
void BM_TileLayers_VertexBuildingOnly(benchmark::State& state) {
    Stage stage(false);
    GpuFakeDevice* fake = stage.Fake();
    for (auto _ : state) {
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        Layer_DrawAll(GR_Get_View_Rect());
        VertexBuilder_EndFrame();
        fake->draws.clear();
        fake->calls.clear();
        fake->maps.clear();
    }
    state.counters["tiles_per_ms"] = benchmark::Counter(
        double(state.iterations()) * kLayers * kCols * kRows / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileLayers_VertexBuildingOnly)->Unit(benchmark::kMicrosecond);

// Sprite elements made on a layer and destroyed again, 256 at a time, once the pools and
// maps have grown: the heap allocations per iteration are reported (the goal is none).
void BM_ElementsCreateDestroySteadyState(benchmark::State& state) {
    LayerPool_ResetAll();
    CRoom room;
    CLayer* layer = Layer_Create(&room, 0, "bench");
    std::vector<int32_t> ids(256);
    const auto cycle = [&] {
        for (int32_t& id : ids) {
            CLayerElement* e = LayerElement_New(LAYER_ELEMENT_SPRITE);
            id = Layer_AddElement(&room, layer, e, true);
        }
        for (int32_t id : ids) Layer_DeleteElement(&room, id, false, false);
    };
    for (int i = 0; i < 4; ++i) cycle();  // grow the pools and maps first
    const int64_t before = g_allocations.load();
    for (auto _ : state) cycle();
    const int64_t allocations = g_allocations.load() - before;
    state.counters["allocations_per_iteration"] = double(allocations) / double(state.iterations());
    Layer_ClearRoom(&room);
    LayerPool_ResetAll();
}
BENCHMARK(BM_ElementsCreateDestroySteadyState)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
