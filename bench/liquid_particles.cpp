// One step of a 10,000-particle liquid resting in a cup (settled first), and the same while
// it still falls and splashes: the neighbour search, pressure, damping and fixture
// collision together, in time per step and per particle.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include "physics/particle_system.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Cup {
    b2World world{b2Vec2(0, 10)};
    CParticleSystem liquid;

    explicit Cup(int settleSteps) {
        b2BodyDef def;
        b2Body* cup = world.CreateBody(&def);
        b2PolygonShape floor, left, right;
        floor.SetAsBox(12.0f, 0.5f, b2Vec2(0, 20.5f), 0);
        left.SetAsBox(0.5f, 10.0f, b2Vec2(-12.5f, 10), 0);
        right.SetAsBox(0.5f, 10.0f, b2Vec2(12.5f, 10), 0);
        cup->CreateFixture(&floor, 0);
        cup->CreateFixture(&left, 0);
        cup->CreateFixture(&right, 0);
        liquid.SetRadius(0.1f);  // stride 0.15: 100 x 100 particles in a 15 m square
        ParticleGroupDef group;
        group.position = b2Vec2(0, 10);
        liquid.CreateGroup(group, ParticleShape::Box(b2Vec2(0, 0), 7.5f, 7.5f));
        for (int i = 0; i < settleSteps; ++i) Step();
    }
    void Step() {
        world.Step(kDt, 8, 3);
        liquid.Step(&world, kDt, world.GetGravity());
    }
};

void Run(benchmark::State& state, int settleSteps) {
    Cup cup(settleSteps);
    for (auto _ : state) cup.Step();
    state.counters["particles"] = cup.liquid.Count();
    state.counters["ns_per_particle"] = benchmark::Counter(
        static_cast<double>(cup.liquid.Count()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LiquidStep_Resting(benchmark::State& state) {
    Run(state, 600);
}
void BM_LiquidStep_Falling(benchmark::State& state) {
    Run(state, 0);
}

BENCHMARK(BM_LiquidStep_Resting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiquidStep_Falling)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
