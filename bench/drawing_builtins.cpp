// The cost of calling a drawing function as a built-in (argument values read through the
// checked readers, the handler reached through the built-in table as compiled code reaches
// it) against calling the same drawing function directly from C++:
// - draw_triangle against GR_Draw_Triangle (filled, seven arguments, into the batch of a
//   headless GL device; filled triangles join one batch, which is drawn every 4,096
//   triangles so both sides pay the same GPU work);
// - draw_set_colour against GR_Draw_Set_Colour (no drawing: the call itself);
// - matrix_build against Matrix_BuildTransform (the built-in also makes its result array).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "headless_device.h"
#include "code/value.h"
#include "function/function_gpu.h"
#include "function/function_graphics.h"
#include "function/function_matrix.h"
#include "function/function_registry.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"

namespace {

constexpr int kWidth = 800, kHeight = 450;
constexpr int kFlushEvery = 4096;

bool Start() {
    static const bool ready = [] {
        if (!bench::StartHeadlessDevice(kWidth, kHeight)) return false;
        Graphics_Register();
        GPU_Register();
        return Start_Frame();
    }();
    return ready;
}

BuiltinHandler Handler(const char* name) {
    int32_t id = -1;
    if (!Function_Find(name, &id)) return nullptr;
    return Function_GetEntry(id)->handler;
}

// Argument slots as compiled code passes them: the given reals, then undefined.
struct Slots {
    RValue values[16];
    explicit Slots(std::initializer_list<double> reals) {
        for (RValue& v : values) Value_InitUndefined(&v);
        int i = 0;
        for (double r : reals) Value_SetReal(&values[i++], r);
    }
};

// Device draw calls per triangle: the batch should carry thousands of triangles per call.
void CountDrawCalls(benchmark::State& state) {
    state.counters["draw_calls"] =
        benchmark::Counter(VertexBuilder_TakeDrawCalls(), benchmark::Counter::kAvgIterations);
}

void BM_DirectTriangle(benchmark::State& state) {
    if (!Start()) return state.SkipWithError("no GL context");
    VertexBuilder_TakeDrawCalls();
    int n = 0;
    for (auto _ : state) {
        GR_Draw_Triangle(10, 10, 20, 10, 10, 20, false);
        if (++n % kFlushEvery == 0) VertexBuilder_Flush();
    }
    VertexBuilder_Flush();
    CountDrawCalls(state);
}
BENCHMARK(BM_DirectTriangle);

void BM_BuiltinTriangle(benchmark::State& state) {
    if (!Start()) return state.SkipWithError("no GL context");
    const BuiltinHandler handler = Handler("draw_triangle");
    VertexBuilder_TakeDrawCalls();
    Slots args{10, 10, 20, 10, 10, 20, 0};
    RValue result;
    Value_InitUndefined(&result);
    int n = 0;
    for (auto _ : state) {
        handler(&result, nullptr, nullptr, 7, args.values);
        if (++n % kFlushEvery == 0) VertexBuilder_Flush();
    }
    VertexBuilder_Flush();
    CountDrawCalls(state);
}
BENCHMARK(BM_BuiltinTriangle);

void BM_DirectSetColour(benchmark::State& state) {
    uint32_t colour = 0;
    for (auto _ : state) {
        GR_Draw_Set_Colour(++colour & 0xFFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectSetColour);

void BM_BuiltinSetColour(benchmark::State& state) {
    if (!Start()) return state.SkipWithError("no GL context");
    const BuiltinHandler handler = Handler("draw_set_colour");
    Slots args{0};
    RValue result;
    Value_InitUndefined(&result);
    uint32_t colour = 0;
    for (auto _ : state) {
        args.values[0].real = ++colour & 0xFFFFFF;
        handler(&result, nullptr, nullptr, 1, args.values);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuiltinSetColour);

void BM_DirectMatrixBuild(benchmark::State& state) {
    float m[16];
    float angle = 0;
    for (auto _ : state) {
        Matrix_BuildTransform(m, 1, 2, 3, 0, 0, angle += 1.0f, 1, 1, 1);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_DirectMatrixBuild);

void BM_BuiltinMatrixBuild(benchmark::State& state) {
    if (!Start()) return state.SkipWithError("no GL context");
    const BuiltinHandler handler = Handler("matrix_build");
    Slots args{1, 2, 3, 0, 0, 0, 1, 1, 1};
    RValue result;
    Value_InitUndefined(&result);
    float angle = 0;
    for (auto _ : state) {
        args.values[5].real = angle += 1.0f;
        handler(&result, nullptr, nullptr, 9, args.values);
        benchmark::DoNotOptimize(result);
    }
    Value_Destroy(&result);
}
BENCHMARK(BM_BuiltinMatrixBuild);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInterleaved(argc, argv, 5, bench::RatioReporter::Clock::kCpu, [](const auto& reporter) {
        bench::PrintRatio(reporter, "BM_BuiltinTriangle", "BM_DirectTriangle", "<= 1.5");
        bench::PrintRatio(reporter, "BM_BuiltinSetColour", "BM_DirectSetColour", "none: the call itself");
        bench::PrintRatio(reporter, "BM_BuiltinMatrixBuild", "BM_DirectMatrixBuild", "none: includes the array");
    });
}
