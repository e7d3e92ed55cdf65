// What compiled game code pays for its three kinds of calls into the runtime, each beside
// a plain C++ call through a function pointer and beside Lua 5.4 doing the same through
// its C API:
// - a built-in called by table index with two numbers (Builtin_CallByIndex, and through
//   the compiled-code helper Builtin); Lua: a C function called with lua_pcall;
// - a built-in variable read and written on an instance by slot id (the table's getter
//   and setter, and the compiled-code helpers Member_Get / Member_Set), and a script
//   global read and written by id; Lua: a global read and written;
// - a script with two arguments, compiled in the game's form (its frame with the script's
//   own reference, argument list and result), called through a method value
//   (Method_CallValue) and directly; Lua: a Lua function with two arguments called with
//   lua_pcall.
// Every side adds two numbers or moves one number, so what differs is the call itself.
// The runs are repeated and interleaved at random and the ratios compare medians of CPU
// time; run it pinned to one core (taskset -c N) so each pair shares the same core.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "code/compiled_call.h"
#include "code/compiled_support.h"
#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/global_struct.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "function/function_registry.h"
#include "lua.hpp"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "script/script.h"
#include "variable/builtin_variable.h"

namespace {

// ---- The plain C++ side -------------------------------------------------------------------

struct PlainInstance {
    float x = 0.0f;
};

[[gnu::noinline]] double PlainAdd(double a, double b) {
    return a + b;
}
[[gnu::noinline]] double PlainGetX(const PlainInstance* self) {
    return self->x;
}
[[gnu::noinline]] void PlainSetX(PlainInstance* self, double value) {
    self->x = static_cast<float>(value);
}

// ---- The runtime's side -------------------------------------------------------------------

// The built-in "bench_add"(a, b): a + b.
void F_BenchAdd(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    Value_SetReal(result, args[0].real + args[1].real);
}

// The instance built-in variable x, stored as a 32-bit float like the engine's own.
bool GetX(CInstance* self, int32_t, RValue* out) {
    Variable_ReturnFloat(out, self->x);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    self->x = Variable_NarrowToFloat(Variable_ValueToNumber(value));
    return true;
}

// The script's name record: script index 0.
SlotRef g_ScriptBenchAdd{"qvl_Script_bench_add", FUNCTION_ID_SCRIPT_BASE + 0};

// The script add(a, b) as hand-written compiled code writes it (the frame names the
// script's own reference, as every script's does, so its static object is current).
RValue* qvl_Script_bench_add(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                             RValue** args) {
    CompiledFrame f("qvl_Script_bench_add", self, other, result, argc, args, 2, g_ScriptBenchAdd.id);
    f.line(2);
    Value_SetReal(result, Value_AsReal(&f.arg(0)) + Value_AsReal(&f.arg(1)));
    return result;
}

// Names bound the way the loader binds them.
SlotRef g_FnBenchAdd{"bench_add", -1};
SlotRef g_VarX{"x", -1};
SlotRef g_GlobalScore{"bench_score", -1};

const CompiledFunctionEntry kScriptBenchAddEntry{"qvl_Script_bench_add", qvl_Script_bench_add,
                                                 &g_ScriptBenchAdd};

// The runtime made once for every benchmark: the built-in, the variable tables, an object
// with one instance, the global struct, the script record and a method value over the
// compiled script.
struct Runtime {
    CInstance* instance = nullptr;
    RValue method{};

    Runtime() {
        GC_SetCollectorOn(true);
        GC_SetAutomatic(false);  // nothing here is garbage; no collection is wanted mid-run
        Function_Add("bench_add", F_BenchAdd, 2);
        Function_Find("bench_add", &g_FnBenchAdd.id);
        Variable_FreeBuiltins();
        Variable_AddBuiltin("x", GetX, SetX);
        Variable_BuiltIn_RegisterGlobals();
        g_VarX.id = Variable_FindBuiltinId("x");
        VariableNames_Init(1, 0, 0);
        g_GlobalScore.id = VariableNames_AddGlobal("bench_score");
        GlobalStruct_Create(1, 0);
        Object_ResetTable();
        Object_InsertRecord(std::make_unique<CObjectKW>(0));
        instance = new CInstance(0.0f, 0.0f, 100001, 0, true);
        Instance_Register(instance);
        Script_Clear();
        Script_Add(0, "qvl_Script_bench_add", 0)->compiled = &kScriptBenchAddEntry;
        Value_InitUnset(&method);
        method.flags = 0;
        Method_Create(&method, qvl_Script_bench_add, nullptr);
        GCRoots_Register(method.obj);
    }
};

Runtime& Env() {
    static Runtime runtime;
    return runtime;
}

lua_State* NewLua() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    return L;
}

int Lua_Add(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

// ---- Built-in call ------------------------------------------------------------------------

void BM_Plain_FunctionPointer(benchmark::State& state) {
    double (*fn)(double, double) = PlainAdd;
    double a = 1.0, b = 2.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn);
        benchmark::DoNotOptimize(a);
        double r = fn(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Plain_FunctionPointer);

void BM_Builtin_CallByIndex(benchmark::State& state) {
    Env();
    RValue a, b, result;
    Value_InitReal(&a, 1.0);
    Value_InitReal(&b, 2.0);
    Value_InitUnset(&result);
    RValue* args[2] = {&a, &b};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 2, g_FnBenchAdd.id, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_Builtin_CallByIndex);

// The helper compiled code writes: Builtin(f, kFn, out, a, b) with two locals.
void BM_Builtin_CompiledHelper(benchmark::State& state) {
    Env();
    Local result;
    // The frame of the game body making the call.
    CompiledFrame f("qvl_Script_bench_caller", nullptr, nullptr, &result.v, 0, nullptr, 0);
    Local a(1.0), b(2.0);
    for (auto _ : state) {
        Builtin(f, g_FnBenchAdd, &result.v, a, b);
        benchmark::DoNotOptimize(result.v.real);
    }
}
BENCHMARK(BM_Builtin_CompiledHelper);

void BM_Lua_CFunction_pcall(benchmark::State& state) {
    lua_State* L = NewLua();
    lua_pushcfunction(L, Lua_Add);
    lua_setglobal(L, "add");
    for (auto _ : state) {
        lua_getglobal(L, "add");
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_Lua_CFunction_pcall);

// ---- Variable get and set -------------------------------------------------------------------

void BM_Plain_VariableGetSet(benchmark::State& state) {
    double (*get)(const PlainInstance*) = PlainGetX;
    void (*set)(PlainInstance*, double) = PlainSetX;
    PlainInstance self;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get);
        benchmark::DoNotOptimize(set);
        set(&self, get(&self) + 1.0);
    }
    benchmark::DoNotOptimize(self.x);
}
BENCHMARK(BM_Plain_VariableGetSet);

// The table's getter and setter by id (what the instance path ends in).
void BM_BuiltinVariable_GetSet(benchmark::State& state) {
    CInstance* self = Env().instance;
    RValue value;
    Value_InitUnset(&value);
    for (auto _ : state) {
        Variable_GetBuiltin(self, g_VarX.id, ARRAY_NO_INDEX, &value);
        value.real += 1.0;
        Variable_SetBuiltin(self, g_VarX.id, ARRAY_NO_INDEX, &value);
    }
    benchmark::DoNotOptimize(self->x);
}
BENCHMARK(BM_BuiltinVariable_GetSet);

// self.x += 1 as compiled code writes it: Member_Get and Member_Set by slot id.
void BM_BuiltinVariable_CompiledHelpers(benchmark::State& state) {
    CInstance* self = Env().instance;
    Local value;
    for (auto _ : state) {
        Member_Get(self, g_VarX, value);
        value.v.real += 1.0;
        Member_Set(self, g_VarX, value);
    }
    benchmark::DoNotOptimize(self->x);
}
BENCHMARK(BM_BuiltinVariable_CompiledHelpers);

// global.bench_score += 1 through Global_Get and Global_Set.
void BM_GlobalVariable_CompiledHelpers(benchmark::State& state) {
    Env();
    Local value(0.0);
    Global_Set(g_GlobalScore, value);
    for (auto _ : state) {
        Global_Get(g_GlobalScore, value);
        value.v.real += 1.0;
        Global_Set(g_GlobalScore, value);
    }
    benchmark::DoNotOptimize(value.v.real);
}
BENCHMARK(BM_GlobalVariable_CompiledHelpers);

void BM_Lua_GlobalGetSet(benchmark::State& state) {
    lua_State* L = NewLua();
    lua_pushnumber(L, 0.0);
    lua_setglobal(L, "x");
    for (auto _ : state) {
        lua_getglobal(L, "x");
        const lua_Number x = lua_tonumber(L, -1);
        lua_pop(L, 1);
        lua_pushnumber(L, x + 1.0);
        lua_setglobal(L, "x");
    }
    lua_close(L);
}
BENCHMARK(BM_Lua_GlobalGetSet);

// ---- Script call with two arguments ------------------------------------------------------------

// The compiled script called through its method value, as `fn(a, b)` on a variable does.
void BM_Script_MethodCallValue(benchmark::State& state) {
    Runtime& env = Env();
    RValue a, b, result;
    Value_InitReal(&a, 1.0);
    Value_InitReal(&b, 2.0);
    Value_InitUnset(&result);
    result.flags = 0;
    RValue* args[2] = {&a, &b};
    for (auto _ : state) {
        Method_CallValue(nullptr, nullptr, &result, 2, &env.method, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_Script_MethodCallValue);

// The compiled script called directly, as a call of a known script compiles.
void BM_Script_DirectCall(benchmark::State& state) {
    Env();
    RValue a, b, result;
    Value_InitReal(&a, 1.0);
    Value_InitReal(&b, 2.0);
    Value_InitUnset(&result);
    result.flags = 0;
    RValue* args[2] = {&a, &b};
    CompiledFunction fn = qvl_Script_bench_add;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn);
        fn(nullptr, nullptr, &result, 2, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_Script_DirectCall);

void BM_Lua_LuaFunction_pcall(benchmark::State& state) {
    lua_State* L = NewLua();
    luaL_dostring(L, "function add(a, b) return a + b end");
    for (auto _ : state) {
        lua_getglobal(L, "add");
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_Lua_LuaFunction_pcall);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInterleaved(argc, argv, 5, bench::RatioReporter::Clock::kCpu, [](const auto& reporter) {
        bench::PrintRatio(reporter, "BM_Builtin_CallByIndex", "BM_Plain_FunctionPointer", "<= 2.5");
        bench::PrintRatio(reporter, "BM_Builtin_CompiledHelper", "BM_Plain_FunctionPointer", "<= 2.5");
        bench::PrintRatio(reporter, "BM_Builtin_CallByIndex", "BM_Lua_CFunction_pcall", "none: figures");
        bench::PrintRatio(reporter, "BM_Script_DirectCall", "BM_Lua_LuaFunction_pcall", "none: figures");
    });
}
