// Script objects against Lua 5.4, side by side:
// - `new` of a constructor that sets 4 members: the runner through "@@NewQVLObject@@"
//   called by its table id (as compiled code calls it) with a compiled constructor that
//   writes the members by slot id; Lua with a C constructor building a 4-field table,
//   called through the C API, and the same constructor written in Lua;
// - a method call through a method value: the runner's Method_Call of a compiled method
//   reading a member of its self; Lua calling a table field with the table as self.
// Object rounds end with a collection on both sides (the collector's young generation,
// Lua's full collect), so the cost of freeing what was made is counted too.
#include <benchmark/benchmark.h>

#include "code/gc.h"
#include "code/internal_functions.h"
#include "code/member_names.h"
#include "code/method_call.h"
#include "code/object_container.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/value.h"
#include "collector_bench_main.h"
#include "function/function_registry.h"
#include "lua.hpp"
#include "platform/memory_manager.h"

namespace {

constexpr int kObjectsPerRound = 10000;

struct MemberIds {
    int32_t x = Variable_GetSlotId("vx");
    int32_t y = Variable_GetSlotId("vy");
    int32_t z = Variable_GetSlotId("vz");
    int32_t w = Variable_GetSlotId("vw");
};

const MemberIds& Ids() {
    static const MemberIds ids;
    return ids;
}

// The compiled constructor Vec4(x, y, z, w): stores its arguments by slot id.
RValue* qvl_Script_Vec4(QBObjectBase* self, QBObjectBase*, RValue* result, int argc, RValue** args) {
    const MemberIds& ids = Ids();
    const int32_t slots[4] = {ids.x, ids.y, ids.z, ids.w};
    for (int i = 0; i < 4 && i < argc; ++i) Value_Assign(self->FindOrAllocSlot(slots[i]), args[i]);
    return result;
}

// The compiled method getX(d): self.x + d.
RValue* qvl_Script_GetX(QBObjectBase* self, QBObjectBase*, RValue* result, int argc, RValue** args) {
    const RValue* x = self->FindOrAllocSlot(Ids().x);
    const double d = argc > 0 ? Value_AsReal(args[0]) : 0.0;
    Value_SetReal(result, Value_AsReal(x) + d);
    return result;
}

// A method value over a compiled function (constructor flag as asked, own static object).
void MakeMethod(RValue* value, CompiledFunction function, bool constructor) {
    CScriptRef_Make(value);
    auto* method = static_cast<CScriptRef*>(value->obj);
    method->compiledFunction = function;
    method->staticObject = Struct_CreateObject();
    GC_WriteBarrier(method, method->staticObject);
    if (constructor) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
}

// The built-in table with the internal functions, made once.
int32_t NewQVLObjectId() {
    static const int32_t id = [] {
        if (Function_GetCount() == 0) InternalFunctions_Register();
        int32_t found = -1;
        Function_Find("@@NewQVLObject@@", &found);
        return found;
    }();
    return id;
}

void PerObjectCounter(benchmark::State& state, int n) {
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- new with 4 members ------------------------------------------------------------------------

void BM_RunnerNewQVLObject(benchmark::State& state) {
    GC_SetThreadedFreeingWanted(false);
    const BuiltinFunction* entry = Function_GetEntry(NewQVLObjectId());
    RValue constructor{};
    MakeMethod(&constructor, qvl_Script_Vec4, true);
    GCContainer_KeepForRun(constructor.obj);
    // Compiled code's argument block: the constructor, then its four arguments.
    RValue args[5] = {};
    args[0] = constructor;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    for (auto _ : state) {
        for (int i = 0; i < kObjectsPerRound; ++i) {
            for (int a = 1; a < 5; ++a) Value_InitReal(&args[a], i + a);
            Value_Destroy(&result);
            result.kind = VALUE_UNDEFINED;
            entry->handler(&result, nullptr, nullptr, 5, args);
            benchmark::DoNotOptimize(result.obj);
        }
        Value_Destroy(&result);
        result.kind = VALUE_UNDEFINED;
        GC_Collect(0);
    }
    PerObjectCounter(state, kObjectsPerRound);
}
BENCHMARK(BM_RunnerNewQVLObject);

// The C constructor: a table with the 4 arguments as fields x, y, z, w.
int LuaVec4(lua_State* L) {
    lua_createtable(L, 0, 4);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "vx");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "vy");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, "vz");
    lua_pushvalue(L, 4);
    lua_setfield(L, -2, "vw");
    return 1;
}

lua_State* NewLua() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    return L;
}

void BM_LuaApiNewTable(benchmark::State& state) {
    lua_State* L = NewLua();
    lua_pushcfunction(L, LuaVec4);
    for (auto _ : state) {
        for (int i = 0; i < kObjectsPerRound; ++i) {
            lua_pushvalue(L, -1);
            for (int a = 1; a < 5; ++a) lua_pushnumber(L, i + a);
            lua_call(L, 4, 1);
            benchmark::DoNotOptimize(lua_topointer(L, -1));
            lua_pop(L, 1);
        }
        lua_gc(L, LUA_GCCOLLECT);
    }
    lua_close(L);
    PerObjectCounter(state, kObjectsPerRound);
}
BENCHMARK(BM_LuaApiNewTable);

void BM_LuaScriptNewTable(benchmark::State& state) {
    lua_State* L = NewLua();
    luaL_loadstring(L,
                    "local n = ...\n"
                    "local function Vec4(x, y, z, w) return {x = x, y = y, z = z, w = w} end\n"
                    "for i = 1, n do local v = Vec4(i + 1, i + 2, i + 3, i + 4) end\n"
                    "collectgarbage()\n");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, kObjectsPerRound);
        lua_call(L, 1, 0);
    }
    lua_close(L);
    PerObjectCounter(state, kObjectsPerRound);
}
BENCHMARK(BM_LuaScriptNewTable);

// ---- A method call through a method value ---------------------------------------------------------

void BM_RunnerMethodCall(benchmark::State& state) {
    RValue self{};
    Struct_Create(&self);
    GCContainer_KeepForRun(self.obj);
    Value_SetReal(self.obj->FindOrAllocSlot(Ids().x), 2.0);
    RValue method{};
    MakeMethod(&method, qvl_Script_GetX, false);
    GCContainer_KeepForRun(method.obj);
    RValue argument{};
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    double d = 0.0;
    for (auto _ : state) {
        Value_InitReal(&argument, d += 1.0);
        Callback_Invoke(self.obj, self.obj, &result, &method, 1, &argument);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_RunnerMethodCall);

// getX(self, d): self.x + d.
int LuaGetX(lua_State* L) {
    lua_getfield(L, 1, "vx");
    lua_pushnumber(L, lua_tonumber(L, -1) + lua_tonumber(L, 2));
    return 1;
}

void BM_LuaApiMethodCall(benchmark::State& state) {
    lua_State* L = NewLua();
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, 2.0);
    lua_setfield(L, -2, "vx");
    lua_pushcfunction(L, LuaGetX);
    lua_setfield(L, -2, "getX");
    double d = 0.0;
    for (auto _ : state) {
        lua_getfield(L, -1, "getX");
        lua_pushvalue(L, -2);
        lua_pushnumber(L, d += 1.0);
        lua_call(L, 2, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaApiMethodCall);

void BM_LuaScriptMethodCall(benchmark::State& state) {
    lua_State* L = NewLua();
    luaL_loadstring(L,
                    "local n = ...\n"
                    "local o = {x = 2}\n"
                    "function o.getX(self, d) return self.x + d end\n"
                    "local s = 0\n"
                    "for i = 1, n do s = s + o:getX(i) end\n"
                    "return s\n");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, kObjectsPerRound);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(kObjectsPerRound),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaScriptMethodCall);

}  // namespace

int main(int argc, char** argv) {
    return CollectorBench_Main(argc, argv);
}
