// Particle systems against plain C++ doing the same work. Update: N particles (N = 10^3,
// 10^4, 10^5) kept steady by a stream of N / 100 a step with a life of 100 steps, each
// with gravity, direction and speed wiggles, colour mode 2 and three alphas; one iteration
// is one step of the system, reported as ns per particle. The reference is a loop over a
// std::vector of plain structs with the same maths (ageing and compaction, gravity through
// atan2 and sqrt, the wiggles, size, colour merge and alpha, and the stream's new
// particles drawn from the same generator). Draw: N built-in shape particles into the
// vertex batch and on into the device's vertex buffer (a recording device that keeps no copy
// of each draw's vertices, which a real device does not make either) against a loop filling
// the same six vertices a particle into a vector. The ratios are printed at the end:
//   build/release/bench_particles
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "graphics_api/colour.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_fake.h"
#include "particle/particle_draw.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "support/random.h"

namespace {

constexpr int32_t kLife = 100;

// ---- The runner ------------------------------------------------------------------------------

int32_t MakeType() {
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, kLife, kLife);
    ParticleType_SetSpeed(t, 1, 3, -0.01f, 0.5f);
    ParticleType_SetDirection(t, 60, 120, 0.5f, 15);
    ParticleType_SetGravity(t, 0.1f, 270);
    ParticleType_SetSize(t, 0.5f, 1, 0.001f, 0);
    ParticleType_SetColours(t, 2, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetAlphas(t, 1, 0.6f, 0);
    return t;
}

// A system whose stream keeps n particles alive (after kLife warm-up steps).
int32_t SteadySystem(int32_t n) {
    ParticleSystem_FreeTable();
    ParticleTypes_FreeAll();
    Random_SetSeed(1);
    const int32_t t = MakeType();
    const int32_t s = ParticleSystem_NewRecord();
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_SetRegion(s, e, 0, 800, 0, 450, 0, 0);
    ParticleEmitter_SetStream(s, e, t, n / kLife);
    for (int32_t i = 0; i < kLife; ++i) ParticleSystem_Update(s);
    return s;
}

void BM_RunnerUpdate(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const int32_t s = SteadySystem(n);
    for (auto _ : state) ParticleSystem_Update(s);
    state.counters["ns/particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ParticleSystem_ParticleCount(s),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ParticleSystem_FreeTable();
    ParticleTypes_FreeAll();
}
BENCHMARK(BM_RunnerUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- The plain loop ----------------------------------------------------------------------------

struct Plain {
    int32_t age, life, seed;
    float x, y, speed, direction, size, alpha;
    uint32_t colour;
};

float Wave(float u) {
    return (u > 2 ? 4 - u : u) - 1;
}

float R1() {
    return static_cast<float>(Random_Real(1.0));
}

struct PlainSystem {
    std::vector<Plain> p;
    int32_t stream = 0;

    void Spawn() {
        for (int32_t i = 0; i < stream; ++i) {
            const float x = R1() * 800, y = R1() * 450;
            Plain q{0, kLife, 0, x, y, 1 + R1() * 2, 60 + R1() * 60, 0, 1, 0x0000FF};
            q.size = 0.5f + R1() * 0.5f;
            q.seed = static_cast<int32_t>(Random_Int(100000));
            p.push_back(q);
        }
    }
    void Step() {
        constexpr float k = 3.14159265f / 180.0f;
        for (Plain& q : p) ++q.age;
        std::erase_if(p, [](const Plain& q) { return q.age >= q.life; });
        for (Plain& q : p) {
            q.speed = std::max(0.0f, q.speed - 0.01f);
            q.direction += 0.5f;
            const float d = q.direction * k, g = 270 * k;
            const float vx = std::cos(d) * q.speed + std::cos(g) * 0.1f;
            const float vy = -std::sin(d) * q.speed - std::sin(g) * 0.1f;
            const float a = std::atan2(vy, vx) / k;
            q.direction = a <= 0 ? -a : 360 - a;
            q.direction -= std::floor(q.direction / 360) * 360;
            q.speed = std::sqrt(vx * vx + vy * vy);
            const float ud = static_cast<float>((q.age + 3 * q.seed) % 24) / 6;
            const float us = static_cast<float>((q.age + 4 * q.seed) % 20) / 5;
            const float dw = (q.direction + Wave(ud) * 15) * k, sw = q.speed + Wave(us) * 0.5f;
            q.x += std::cos(dw) * sw;
            q.y -= std::sin(dw) * sw;
        }
        for (Plain& q : p) {
            q.size = std::max(0.0f, q.size + 0.001f);
            const float t = std::min(2.0f, 2.0f * q.age / q.life);
            q.colour = t < 1 ? Colour_Merge(0x0000FF, 0x00FF00, t) : Colour_Merge(0x00FF00, 0xFF0000, t - 1);
            q.alpha = t < 1 ? (1 - t) * 1 + t * 0.6f : (t - 1) * 0 + (2 - t) * 0.6f;
        }
        Spawn();
    }
};

void BM_PlainUpdate(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    Random_SetSeed(1);
    PlainSystem s;
    s.stream = n / kLife;
    for (int32_t i = 0; i < kLife; ++i) s.Step();
    for (auto _ : state) s.Step();
    state.counters["ns/particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(s.p.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- Drawing ---------------------------------------------------------------------------------

// The recording device without its record of each draw's vertex bytes (a fresh heap block a
// draw, page-faulted anew every frame once it passes the allocator's mapping threshold): the
// draws only count the vertices they were given, so the figure is the runner's own work.
class CountingDevice : public GpuFakeDevice {
public:
    using GpuFakeDevice::GpuFakeDevice;
    void Draw(uint32_t count, uint32_t) override { vertices += count; }
    uint64_t vertices = 0;
};

void BM_RunnerDraw(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    auto owned = std::make_unique<CountingDevice>(800, 450);
    CountingDevice* device = owned.get();
    GR_D3D_Init(std::move(owned), 800, 450, 0);
    ParticleTextures_Create();
    const int32_t s = SteadySystem(n);
    for (auto _ : state) {
        device->vertices = 0;
        ParticleSystem_Draw(s, 0xFFFFFF, 1);
        VertexBuilder_Flush();  // the last batch reaches the device too, as at a frame's end
        VertexBuilder_EndFrame();
        device->calls.clear();
        device->maps.clear();
    }
    if (device->vertices != 6 * static_cast<uint64_t>(ParticleSystem_ParticleCount(s)))
        state.SkipWithError("the batch did not draw six vertices a particle");
    state.counters["ns/particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ParticleSystem_ParticleCount(s),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ParticleSystem_FreeTable();
    ParticleTypes_FreeAll();
    ParticleTextures_Free();
    GR_D3D_Shutdown();
}
BENCHMARK(BM_RunnerDraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainDraw(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    Random_SetSeed(1);
    std::vector<Plain> particles(n);
    for (Plain& q : particles) q = Plain{1, kLife, 7, R1() * 800, R1() * 450, 1, 0, R1(), 0.5f, 0x00FF00};
    std::vector<VertexTextured> vertices(n * 6);
    for (auto _ : state) {
        VertexTextured* v = vertices.data();
        for (const Plain& q : particles) {
            const float cx = std::trunc(q.x), cy = std::trunc(q.y), h = 32 * q.size;
            const uint32_t c = static_cast<uint32_t>(q.alpha * 255) << 24 | q.colour;
            const float xs[4] = {cx - h, cx + h, cx + h, cx - h}, ys[4] = {cy - h, cy - h, cy + h, cy + h};
            const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
            for (int k : {0, 1, 2, 2, 3, 0}) *v++ = VertexTextured{us[k], vs[k], c, xs[k], ys[k], 0};
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainDraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInterleaved(argc, argv, 3, bench::RatioReporter::Clock::kCpu, [](const auto& reporter) {
        for (const char* n : {"1000", "10000", "100000"}) {
            const std::string subject = std::string("BM_RunnerUpdate/") + n;
            const std::string competitor = std::string("BM_PlainUpdate/") + n;
            bench::PrintRatio(reporter, subject.c_str(), competitor.c_str(), "<= 2");
        }
        for (const char* n : {"1000", "10000"}) {
            const std::string subject = std::string("BM_RunnerDraw/") + n;
            const std::string competitor = std::string("BM_PlainDraw/") + n;
            bench::PrintRatio(reporter, subject.c_str(), competitor.c_str(), "<= 2");
        }
    });
}
