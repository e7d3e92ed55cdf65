// What reading and writing a built-in instance variable by id costs, the way compiled code
// does it (Variable_GetBuiltin / Variable_SetBuiltin), for x, y, speed and direction, one of
// each per round. The hot instance variables have a direct path; the *_Table benchmarks call
// the same entries' getters and setters through the table, as every variable went before.
//
// Competitors:
// - Plain_Get / Plain_Set: a plain struct's four fields read or stored, nothing else (the
//   bare field access: no kind check, no side effects).
// - PlainMotion_Set: a plain struct doing inline the work the setters must do: a position
//   store marks the box stale (and checks whether the collision tree follows it), a speed
//   or direction store wraps the direction and recomputes hspeed and vspeed with the same
//   float operations and snapping. The fair measure of the setters.
// - Indirect_Get: an indirect call per read that writes a tagged number with no checks,
//   the floor of any table of getters.
// Builtin_GetOther reads four variables without a direct path (depth and three image
// fields) through Variable_GetBuiltin: the table's part as compiled code reaches it.
#include <benchmark/benchmark.h>

#include <cmath>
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
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    uint32_t flags = 0;
    const void* object = nullptr;  // what the collision tree's bookkeeping looks at first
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
        for (int i = 0; i < 4; ++i) otherIds[i] = Variable_FindBuiltinId(kOtherNames[i]);
    }
    ~Scene() {
        Instance_DeleteAll();
        Variable_FreeBuiltins();
        Object_InitTable();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static constexpr const char* kNames[4] = {"x", "y", "speed", "direction"};
    static constexpr const char* kOtherNames[4] = {"depth", "image_xscale", "image_alpha", "image_speed"};
    CInstance* instance = nullptr;
    int32_t ids[4] = {};
    int32_t otherIds[4] = {};  // variables read through the table
};

// ---- Reads -------------------------------------------------------------------------------

// Each round reads the four variables, then adds them into the sum, as the plain struct's
// round does (so both carry one addition from round to round).
template <typename Read>
void ReadRounds(benchmark::State& state, const int32_t (&ids)[4], Read read) {
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0; r < kRounds; ++r) {
            RValue out[4];
            for (int i = 0; i < 4; ++i) read(ids[i], &out[i]);
            sum += out[0].real + out[1].real + out[2].real + out[3].real;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

void BM_Builtin_Get(benchmark::State& state) {
    Scene scene;
    ReadRounds(state, scene.ids, [&scene](int32_t id, RValue* out) {
        Variable_GetBuiltin(scene.instance, id, ARRAY_NO_INDEX, out);
    });
}

void BM_Builtin_GetOther(benchmark::State& state) {
    Scene scene;
    ReadRounds(state, scene.otherIds, [&scene](int32_t id, RValue* out) {
        Variable_GetBuiltin(scene.instance, id, ARRAY_NO_INDEX, out);
    });
}

// The same reads through the table's getters (the path every variable took before).
void BM_Builtin_Get_Table(benchmark::State& state) {
    Scene scene;
    ReadRounds(state, scene.ids, [&scene](int32_t id, RValue* out) {
        Value_InitUnset(out);
        const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
        if (entry != nullptr) entry->getter(scene.instance, ARRAY_NO_INDEX, out);
    });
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

// ---- Writes ------------------------------------------------------------------------------

// Writes v to the four variables through set (the direct path or the table).
template <typename Set>
void WriteRounds(benchmark::State& state, Scene& scene, Set set) {
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            for (int32_t id : scene.ids) {
                RValue value;
                Value_InitReal(&value, v);
                set(id, &value);
            }
        }
        benchmark::DoNotOptimize(scene.instance->x);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

void BM_Builtin_Set(benchmark::State& state) {
    Scene scene;
    WriteRounds(state, scene, [&scene](int32_t id, RValue* value) {
        Variable_SetBuiltin(scene.instance, id, ARRAY_NO_INDEX, value);
    });
}

// The same writes through the table's setters (the path every variable took before).
void BM_Builtin_Set_Table(benchmark::State& state) {
    Scene scene;
    WriteRounds(state, scene, [&scene](int32_t id, RValue* value) {
        const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
        if (entry != nullptr && entry->setter != nullptr)
            entry->setter(scene.instance, ARRAY_NO_INDEX, value);
    });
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

// ---- The plain struct doing the setters' work inline ----------------------------------

constexpr float kPi = 3.14159265358979f;

float SnapToWhole(float v) {
    const float whole = std::nearbyint(v);
    if (std::fabs(v - whole) < 0.0001f) return whole + 0.0f;
    return v;
}

void PlainComponents(PlainMotion* p) {
    const float radians = p->direction * (kPi / 180.0f);
    p->hspeed = SnapToWhole(std::cos(radians) * p->speed);
    p->vspeed = SnapToWhole(-std::sin(radians) * p->speed);
    p->flags |= INSTANCE_FLAG_BBOX_STALE;
}

void PlainMoved(PlainMotion* p) {
    p->flags |= INSTANCE_FLAG_BBOX_STALE;
    if (p->object != nullptr) benchmark::ClobberMemory();  // the tree's bookkeeping would run here
}

// The x and y writes: each stores and marks the box stale only when the value changes.
inline void PlainSetPosition(PlainMotion* p, float f) {
    if (f != p->x) {
        p->x = f;
        PlainMoved(p);
    }
    if (f != p->y) {
        p->y = f;
        PlainMoved(p);
    }
}

void BM_PlainMotion_Set(benchmark::State& state) {
    PlainMotion plain;
    PlainMotion* p = &plain;
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            benchmark::DoNotOptimize(p);
            const auto f = static_cast<float>(v);
            PlainSetPosition(p, f);
            if (f != p->speed) {
                p->speed = f;
                PlainComponents(p);
            }
            float wrapped = std::fmod(f, 360.0f);
            if (wrapped < 0.0f) wrapped += 360.0f;
            p->direction = wrapped + 0.0f;
            PlainComponents(p);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 4);
}

// x and y alone: the writes whose work is a store and a flag.
void BM_Builtin_SetPosition(benchmark::State& state) {
    Scene scene;
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            RValue value;
            Value_InitReal(&value, v);
            Variable_SetBuiltin(scene.instance, scene.ids[0], ARRAY_NO_INDEX, &value);
            Variable_SetBuiltin(scene.instance, scene.ids[1], ARRAY_NO_INDEX, &value);
        }
        benchmark::DoNotOptimize(scene.instance->x);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 2);
}

void BM_PlainMotion_SetPosition(benchmark::State& state) {
    PlainMotion plain;
    PlainMotion* p = &plain;
    double v = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            v = v < 100.0 ? v + 1.0 : 0.0;
            benchmark::DoNotOptimize(p);
            const auto f = static_cast<float>(v);
            PlainSetPosition(p, f);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 2);
}

BENCHMARK(BM_Builtin_Get);
BENCHMARK(BM_Builtin_Get_Table);
BENCHMARK(BM_Builtin_GetOther);
BENCHMARK(BM_Plain_Get);
BENCHMARK(BM_Indirect_Get);
BENCHMARK(BM_Builtin_Set);
BENCHMARK(BM_Builtin_Set_Table);
BENCHMARK(BM_Builtin_SetOne)->DenseRange(0, 3);
BENCHMARK(BM_Plain_Set);
BENCHMARK(BM_PlainMotion_Set);
BENCHMARK(BM_Builtin_SetPosition);
BENCHMARK(BM_PlainMotion_SetPosition);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_Builtin_Get", "BM_Plain_Get", "<= 4");
    bench::PrintRatio(reporter, "BM_Builtin_Get_Table", "BM_Plain_Get", "none: the table path");
    bench::PrintRatio(reporter, "BM_Builtin_Get", "BM_Indirect_Get", "none: figures");
    bench::PrintRatio(reporter, "BM_Builtin_GetOther", "BM_Indirect_Get", "none: the table path's floor");
    bench::PrintRatio(reporter, "BM_Builtin_Set", "BM_PlainMotion_Set", "<= 4");
    bench::PrintRatio(reporter, "BM_Builtin_Set_Table", "BM_PlainMotion_Set", "none: the table path");
    bench::PrintRatio(reporter, "BM_Builtin_Set", "BM_Plain_Set", "none: against bare stores");
    bench::PrintRatio(reporter, "BM_Builtin_SetPosition", "BM_PlainMotion_SetPosition", "<= 4");
    benchmark::Shutdown();
    return 0;
}
