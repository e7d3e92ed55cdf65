// The operators of compiled code against Lua 5.4 running the same loops as script code:
// - numeric +=: a local number increased n times by a variable and by a literal (one
//   chain of dependent additions, which bounds both sides alike), and four locals
//   increased side by side;
// - string concatenation: a text built by appending a short piece n times (s += piece),
//   and n joins of two texts into a new one (r = a + b), short and long texts.
// Both sides run n iterations per benchmark iteration; the counters are per iteration
// of the loop.
#include <benchmark/benchmark.h>

#include <string>

#include "code/operators.h"
#include "code/value.h"
#include "lua.hpp"
#include "platform/memory_manager.h"

namespace {

// Reports the time of one loop iteration.
void PerIteration(benchmark::State& state, int64_t n) {
    state.counters["per_iteration"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A Lua state with chunk loaded as a function on the stack, called with n per run.
class LuaLoop {
public:
    explicit LuaLoop(const char* chunk) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        if (luaL_loadstring(L_, chunk) != LUA_OK) error_ = lua_tostring(L_, -1);
    }
    ~LuaLoop() { lua_close(L_); }
    LuaLoop(const LuaLoop&) = delete;
    LuaLoop& operator=(const LuaLoop&) = delete;

    // Runs the chunk once with n; false (with the error in the state) when it fails.
    bool Run(benchmark::State& state, int64_t n) {
        if (!error_.empty()) {
            state.SkipWithError(error_.c_str());
            return false;
        }
        lua_pushvalue(L_, -1);
        lua_pushinteger(L_, n);
        if (lua_pcall(L_, 1, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L_, -1));
            return false;
        }
        return true;
    }

private:
    lua_State* L_;
    std::string error_;
};

// ---- Numeric += -----------------------------------------------------------------------------

void BM_RunnerAddAssignVariable(benchmark::State& state) {
    const int64_t n = state.range(0);
    RValue step{};
    Value_InitReal(&step, 1.5);
    for (auto _ : state) {
        RValue x{};
        Value_InitReal(&x, 0.0);
        for (int64_t i = 0; i < n; ++i) Value_AddAssign(&x, &step);
        benchmark::DoNotOptimize(x);
    }
    PerIteration(state, n);
}
BENCHMARK(BM_RunnerAddAssignVariable)->Arg(1000);

void BM_RunnerAddAssignLiteral(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        RValue x{};
        Value_InitReal(&x, 0.0);
        for (int64_t i = 0; i < n; ++i) Value_AddAssignReal(&x, 1.5);
        benchmark::DoNotOptimize(x);
    }
    PerIteration(state, n);
}
BENCHMARK(BM_RunnerAddAssignLiteral)->Arg(1000);

void BM_LuaAddAssignVariable(benchmark::State& state) {
    const int64_t n = state.range(0);
    LuaLoop loop(
        "local n = ...\n"
        "local x, step = 0.0, 1.5\n"
        "for i = 1, n do x = x + step end\n"
        "return x\n");
    for (auto _ : state)
        if (!loop.Run(state, n)) break;
    PerIteration(state, n);
}
BENCHMARK(BM_LuaAddAssignVariable)->Arg(1000);

void BM_LuaAddAssignLiteral(benchmark::State& state) {
    const int64_t n = state.range(0);
    LuaLoop loop(
        "local n = ...\n"
        "local x = 0.0\n"
        "for i = 1, n do x = x + 1.5 end\n"
        "return x\n");
    for (auto _ : state)
        if (!loop.Run(state, n)) break;
    PerIteration(state, n);
}
BENCHMARK(BM_LuaAddAssignLiteral)->Arg(1000);

// Four independent sums per iteration: the loop is no longer one chain of dependent
// additions, so what each += costs beyond the addition itself shows.
void BM_RunnerAddAssignFour(benchmark::State& state) {
    const int64_t n = state.range(0);
    RValue step{};
    Value_InitReal(&step, 1.5);
    for (auto _ : state) {
        RValue sums[4] = {};
        for (int64_t i = 0; i < n; ++i) {
            Value_AddAssign(&sums[0], &step);
            Value_AddAssign(&sums[1], &step);
            Value_AddAssign(&sums[2], &step);
            Value_AddAssign(&sums[3], &step);
        }
        benchmark::DoNotOptimize(sums);
    }
    PerIteration(state, n);
}
BENCHMARK(BM_RunnerAddAssignFour)->Arg(1000);

void BM_LuaAddAssignFour(benchmark::State& state) {
    const int64_t n = state.range(0);
    LuaLoop loop(
        "local n = ...\n"
        "local a, b, c, d, step = 0.0, 0.0, 0.0, 0.0, 1.5\n"
        "for i = 1, n do a = a + step; b = b + step; c = c + step; d = d + step end\n"
        "return a + b + c + d\n");
    for (auto _ : state)
        if (!loop.Run(state, n)) break;
    PerIteration(state, n);
}
BENCHMARK(BM_LuaAddAssignFour)->Arg(1000);

// ---- String concatenation -------------------------------------------------------------------

constexpr const char* kPiece = "piece";

void BM_RunnerStringAppend(benchmark::State& state) {
    const int64_t n = state.range(0);
    RValue piece{};
    Value_InitString(&piece, kPiece);
    for (auto _ : state) {
        RValue s{};
        Value_InitString(&s, "");
        for (int64_t i = 0; i < n; ++i) Value_AddAssign(&s, &piece);
        benchmark::DoNotOptimize(s);
        Value_Destroy(&s);
    }
    Value_Destroy(&piece);
    PerIteration(state, n);
}
BENCHMARK(BM_RunnerStringAppend)->Arg(64);

void BM_LuaStringAppend(benchmark::State& state) {
    const int64_t n = state.range(0);
    LuaLoop loop(
        "local n = ...\n"
        "local s, piece = '', 'piece'\n"
        "for i = 1, n do s = s .. piece end\n"
        "return s\n");
    for (auto _ : state)
        if (!loop.Run(state, n)) break;
    PerIteration(state, n);
}
BENCHMARK(BM_LuaStringAppend)->Arg(64);

// The two texts of a join: argument 0 short ones (Lua interns the result), 1 long ones.
const char* JoinLeft(int64_t kind) {
    return kind == 0 ? "player_" : "the quick brown fox jumps over ";
}
const char* JoinRight(int64_t kind) {
    return kind == 0 ? "score" : "the lazy dog, again and again.";
}

void BM_RunnerStringJoin(benchmark::State& state) {
    constexpr int64_t n = 1000;
    RValue a{};
    RValue b{};
    Value_InitString(&a, JoinLeft(state.range(0)));
    Value_InitString(&b, JoinRight(state.range(0)));
    RValue r{};
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            // r = a + b as compiled code writes it with an owning value type: the new
            // value is moved into r, whose old value is released.
            const RValue sum = Value_Add(&a, &b);
            Value_Destroy(&r);
            r = sum;
        }
        benchmark::DoNotOptimize(r);
    }
    Value_Destroy(&r);
    Value_Destroy(&a);
    Value_Destroy(&b);
    PerIteration(state, n);
}
BENCHMARK(BM_RunnerStringJoin)->Arg(0)->Arg(1);

void BM_LuaStringJoin(benchmark::State& state) {
    constexpr int64_t n = 1000;
    const std::string chunk = std::string("local n = ...\n") + "local a, b = '" + JoinLeft(state.range(0)) +
                              "', '" + JoinRight(state.range(0)) +
                              "'\n"
                              "local r\n"
                              "for i = 1, n do r = a .. b end\n"
                              "return r\n";
    LuaLoop loop(chunk.c_str());
    for (auto _ : state)
        if (!loop.Run(state, n)) break;
    PerIteration(state, n);
}
BENCHMARK(BM_LuaStringJoin)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();  // the runner turns the allocator's pools on at start-up
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
