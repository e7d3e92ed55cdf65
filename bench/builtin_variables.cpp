// What reading and writing a built-in instance variable by id costs, the way compiled code
// does it (Variable_GetBuiltin / Variable_SetBuiltin: a bounds check, an indirect call, the
// getter's or setter's checks and conversions), beside reading and writing the same four
// fields of a plain struct. The variables are x, y, speed and direction, one of each per
// round. Writes go through the instance's own setters, so a speed or direction write also
// recomputes hspeed and vspeed and a position write marks the bounding box stale: the
// plain struct does none of that. A third reading shows the floor of any table of getters:
// an indirect call per read that writes a tagged number, with no checks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "code/array.h"
#include "code/value.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "variable/builtin_variable.h"

namespace {

constexpr int kRounds = 256;

// The plain competitor: the same fields, widened and narrowed the same way.
struct PlainMotion {
    float x = 10.0f;
    float y = 20.0f;
    float speed = 3.0f;
    float direction = 45.0f;
};

// The variable table and one registered instance, made and torn down around a benchmark.
class Scene {
public:
    Scene() {
        Object_InitTable();
        Variable_BuiltIn_Init();
        instance = new CInstance(10.0f, 20.0f, 100001, -1, false);
        Instance_Register(instance);
        instance->SetSpeed(3.0f);
        instance->SetDirection(45.0f);
        for (int i = 0; i < 4; ++i) ids[i] = Variable_FindBuiltinId(kNames[i]);
    }
    ~Scene() {
        Instance_DeleteAll();
        Variable_FreeBuiltins();
        Object_InitTable();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static constexpr const char* kNames[4] = {"x", "y", "speed", "direction"};
    CInstance* instance = nullptr;
    int32_t ids[4] = {};
};

void BM_Builtin_Get(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0; r < kRounds; ++r) {
            for (int32_t id : scene.ids) {
                RValue out;
                Variable_GetBuiltin(scene.instance, id, ARRAY_NO_INDEX, &out);
                sum += out.real;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

void BM_Plain_Get(benchmark::State& state) {
    PlainMotion plain;
    PlainMotion* p = &plain;
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0; r < kRounds; ++r) {
            // Every round reloads the fields, as a call through the table must.
            benchmark::DoNotOptimize(p);
            benchmark::ClobberMemory();
            sum += static_cast<double>(p->x) + static_cast<double>(p->y) + static_cast<double>(p->speed) +
                   static_cast<double>(p->direction);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

// The floor of dispatch through a table: a getter per field behind a function pointer,
// writing a number and its kind, as the table's getters do, without their checks.
struct TaggedNumber {
    double real;
    uint32_t kind;
};
using PlainGetter = void (*)(const PlainMotion*, TaggedNumber*);

template <float PlainMotion::*Field>
[[gnu::noinline]] void PlainGet(const PlainMotion* m, TaggedNumber* out) {
    out->real = static_cast<double>(m->*Field);
    out->kind = 0;
}

void BM_Indirect_Get(benchmark::State& state) {
    PlainMotion plain;
    PlainGetter getters[4] = {PlainGet<&PlainMotion::x>, PlainGet<&PlainMotion::y>,
                              PlainGet<&PlainMotion::speed>, PlainGet<&PlainMotion::direction>};
    benchmark::DoNotOptimize(getters);
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0; r < kRounds; ++r) {
            for (PlainGetter get : getters) {
                TaggedNumber out;
                get(&plain, &out);
                sum += out.real;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

// One variable written alone (0 x, 1 y, 2 speed, 3 direction): which setters cost what.
void BM_Builtin_SetOne(benchmark::State& state) {
    Scene scene;
    const int32_t id = scene.ids[state.range(0)];
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            RValue value;
            Value_InitReal(&value, v);
            Variable_SetBuiltin(scene.instance, id, ARRAY_NO_INDEX, &value);
        }
        benchmark::DoNotOptimize(scene.instance->x);
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
}

void BM_Builtin_Set(benchmark::State& state) {
    Scene scene;
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            for (int32_t id : scene.ids) {
                RValue value;
                Value_InitReal(&value, v);
                Variable_SetBuiltin(scene.instance, id, ARRAY_NO_INDEX, &value);
            }
        }
        benchmark::DoNotOptimize(scene.instance->x);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

void BM_Plain_Set(benchmark::State& state) {
    PlainMotion plain;
    PlainMotion* p = &plain;
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            benchmark::DoNotOptimize(p);
            const auto f = static_cast<float>(v);
            p->x = f;
            p->y = f;
            p->speed = f;
            p->direction = f;
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

BENCHMARK(BM_Builtin_Get);
BENCHMARK(BM_Plain_Get);
BENCHMARK(BM_Indirect_Get);
BENCHMARK(BM_Builtin_Set);
BENCHMARK(BM_Builtin_SetOne)->DenseRange(0, 3);
BENCHMARK(BM_Plain_Set);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_Builtin_Get", "BM_Plain_Get", "<= 4");
    bench::PrintRatio(reporter, "BM_Builtin_Get", "BM_Indirect_Get", "none: figures");
    bench::PrintRatio(reporter, "BM_Builtin_Set", "BM_Plain_Set", "<= 4");
    benchmark::Shutdown();
    return 0;
}
