// The bytecode interpreter against Lua 5.4's interpreter on the same logic:
// - arithmetic: a loop whose body adds two variables (s = s + i; i = i + 1), n iterations,
//   two additions and one comparison each;
// - calls: the same loop calling a one-line script (s = f(s), f(a) = a + 1) each time;
// - calls with a local: the same with a script that keeps its sum in a local first;
// - framed calls: the same with a script that also branches, which is entered as a frame.
// The bytecode is what a compiler of the script language would emit: variables on the
// stack, locals by slot, arguments by slot. Counters are per loop iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench_support.h"
#include "code/code.h"
#include "code/value.h"
#include "code/vm_run.h"
#include "datafile/bytecode_asm.h"
#include "lua.hpp"
#include "platform/memory_manager.h"
#include "script/script.h"

namespace {

void PerIteration(benchmark::State& state, int64_t n) {
    state.counters["per_iteration"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::unique_ptr<CCode> Assemble(const char* text, uint16_t argumentCount, uint16_t localCount) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!datafile::Bytecode_Assemble(text, &bytes, &error)) return nullptr;
    auto code = std::make_unique<CCode>(0x7FFD0000u, 0);
    code->name = "bench_code";
    code->argumentCount = argumentCount;
    code->localCount = localCount;
    auto buffer = std::make_unique<VMBuffer>();
    buffer->ownedCode = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(buffer->ownedCode.get(), bytes.data(), bytes.size());
    buffer->code = buffer->ownedCode.get();
    buffer->length = static_cast<int32_t>(bytes.size());
    buffer->localCount = localCount;
    code->bytecode = std::move(buffer);
    return code;
}

// s = 0; i = 0; while (i < n) { s = <step>; i = i + 1 } return s   (n is argument 0)
std::string LoopText(const char* step) {
    return std::string(R"(
            push.d 0
            conv.d.v
            pop.v.v local:0
            push.d 0
            conv.d.v
            pop.v.v local:1
        top:
            pushloc 1
            push.v argslot:0
            set.v.v lt
            bf done
    )") + step +
           R"(
            pop.v.v local:0
            pushloc 1
            push.d 1
            conv.d.v
            add.v.v
            pop.v.v local:1
            b top
        done:
            pushloc 0
            ret.v
    )";
}

// expected: what the loop returns (a run that gives anything else is not measured).
void RunLoop(benchmark::State& state, const char* step, double expected) {
    const int64_t n = state.range(0);
    auto code = Assemble(LoopText(step).c_str(), 1, 2);
    if (code == nullptr) {
        state.SkipWithError("assembly failed");
        return;
    }
    for (auto _ : state) {
        RValue argument{};
        argument.flags = 0;
        Value_InitReal(&argument, static_cast<double>(n));
        RValue result{};
        Value_InitUndefined(&result);
        VM_Exec(code.get(), nullptr, nullptr, &result, nullptr, 1, &argument);
        if (Value_Kind(&result) != VALUE_NUMBER || result.real != expected) {
            state.SkipWithError("the loop gave a wrong result");
            break;
        }
        benchmark::DoNotOptimize(result.real);
    }
    PerIteration(state, n);
}

void BM_VMArithmeticLoop(benchmark::State& state) {
    const double n = static_cast<double>(state.range(0));
    RunLoop(state, "pushloc 0\npushloc 1\nadd.v.v\n", n * (n - 1) / 2);
}
BENCHMARK(BM_VMArithmeticLoop)->Arg(5000000)->Unit(benchmark::kMillisecond);

// The loop calling script 0 (s = f(s)), f being the given bytecode with one argument and
// localCount locals; the script table holds only f while the loop runs.
void RunCallLoop(benchmark::State& state, const char* callee, uint16_t localCount) {
    Script_Clear();
    CScript* script = Script_Add(0, "qvl_Script_inc", 0);
    script->code = Assemble(callee, 1, localCount);
    if (script->code == nullptr) {
        state.SkipWithError("assembly failed");
    } else {
        RunLoop(state, "pushloc 0\ncall.i 100000 1\n", static_cast<double>(state.range(0)));
    }
    Script_Clear();
}

void BM_VMCallLoop(benchmark::State& state) {
    RunCallLoop(state, "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n", 0);
}
BENCHMARK(BM_VMCallLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same loop calling a script with a local: f(a) { var t = a + 1; return t }. A body
// without branches or calls over plain reals runs without a frame, on locals of its own.
void BM_VMFramedCallLoop(benchmark::State& state) {
    RunCallLoop(state, "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local:0\npushloc 0\nret.v\n", 1);
}
BENCHMARK(BM_VMFramedCallLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

// A script with a local and a branch: f(a) { var t = a + 1; if (t > a) return t; return a }.
// The branch keeps it from running as a straight body: the call enters it as a frame would,
// its locals, argument lock and call depth included, and writes the frame out only if its
// fused steps stop before its return (here they never do).
void BM_VMBranchCallLoop(benchmark::State& state) {
    RunCallLoop(state,
                "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local:0\n"
                "pushloc 0\npush.v argslot:0\nset.v.v gt\nbf other\npushloc 0\nret.v\n"
                "other:\npush.v argslot:0\nret.v\n",
                1);
}
BENCHMARK(BM_VMBranchCallLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void RunLua(benchmark::State& state, const char* chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, chunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int64_t n = state.range(0);
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        // A float, as the script language's numbers are: Lua's float arithmetic then.
        lua_pushnumber(L, static_cast<double>(n));
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    PerIteration(state, n);
}

void BM_LuaArithmeticLoop(benchmark::State& state) {
    RunLua(state,
           "local n = ...\n"
           "local s, i = 0.0, 0.0\n"
           "while i < n do s = s + i; i = i + 1.0 end\n"
           "return s\n");
}
BENCHMARK(BM_LuaArithmeticLoop)->Arg(5000000)->Unit(benchmark::kMillisecond);

void BM_LuaCallLoop(benchmark::State& state) {
    RunLua(state,
           "local n = ...\n"
           "local function f(a) return a + 1.0 end\n"
           "local s, i = 0.0, 0.0\n"
           "while i < n do s = f(s); i = i + 1.0 end\n"
           "return s\n");
}
BENCHMARK(BM_LuaCallLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LuaFramedCallLoop(benchmark::State& state) {
    RunLua(state,
           "local n = ...\n"
           "local function f(a) local t = a + 1.0; return t end\n"
           "local s, i = 0.0, 0.0\n"
           "while i < n do s = f(s); i = i + 1.0 end\n"
           "return s\n");
}
BENCHMARK(BM_LuaFramedCallLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LuaBranchCallLoop(benchmark::State& state) {
    RunLua(state,
           "local n = ...\n"
           "local function f(a) local t = a + 1.0; if t > a then return t end; return a end\n"
           "local s, i = 0.0, 0.0\n"
           "while i < n do s = f(s); i = i + 1.0 end\n"
           "return s\n");
}
BENCHMARK(BM_LuaBranchCallLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// Interleaved repetitions (medians) of CPU time: the pair runs single-threaded, and on a
// shared machine the CPU clock leaves out the time other work holds the core. Pin the run
// to one core (taskset) so that both sides see the same one.
int main(int argc, char** argv) {
    MemoryManager::Enable();
    return bench::RunInterleaved(
        argc, argv, 5, bench::RatioReporter::Clock::kCpu, [](const bench::RatioReporter& r) {
            bench::PrintRatio(r, "BM_VMArithmeticLoop/5000000", "BM_LuaArithmeticLoop/5000000", "<= 1.5");
            bench::PrintRatio(r, "BM_VMCallLoop/1000000", "BM_LuaCallLoop/1000000", "<= 1.5");
            bench::PrintRatio(r, "BM_VMFramedCallLoop/100000", "BM_LuaFramedCallLoop/100000", "<= 1.5");
            bench::PrintRatio(r, "BM_VMBranchCallLoop/100000", "BM_LuaBranchCallLoop/100000", "<= 1.5");
        });
}
