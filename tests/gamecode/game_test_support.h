// The game's tests run on its real data file (written by mkdatafile from game/project.json
// and game/names.def) loaded by the runner's loader with the game's tables installed, and
// the script assets' top-level bodies run as at game start.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "../loader/loader_test_support.h"
#include "code/compiled_call.h"
#include "code/member_names.h"
#include "code/object_prototype.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "function/function_camera.h"
#include "game.h"
#include "qvl.h"
#include "variable/builtin_variable.h"

namespace gametest {

inline std::vector<uint8_t> ReadGameFile() {
    std::ifstream in(GAME_DATA_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class GameTest : public loadtest::LoaderTest {
protected:
    void SetUp() override {
        loadtest::LoaderTest::SetUp();
        Exception_Reset();
        Game_ResetNameRecords();
        Variable_BuiltIn_Init();  // as the runner's start does, before the names bind
        Camera_Register();        // likewise registered at early start-up, before the groups
        CompiledCode_SetGame(Game_CompiledCodeInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        std::vector<uint8_t> bytes = DataFile();
        ASSERT_FALSE(bytes.empty()) << GAME_DATA_FILE;
        ASSERT_TRUE(LoadBoth(std::move(bytes))) << Loader_GetError();
        ASSERT_TRUE(Script_Prepare());
    }
    // The data file the test loads: the game's own unless a test needs more assets.
    virtual std::vector<uint8_t> DataFile() { return ReadGameFile(); }
    void TearDown() override {
        Exception_Reset();
        loadtest::LoaderTest::TearDown();
        Variable_FreeBuiltins();
    }

    // Calls a compiled function from native code (no self) with the given arguments.
    template <typename... A>
    static void Call(CompiledFunction fn, Local& out, A&&... a) {
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    // Built-in name called with the arguments: out := its result.
    template <typename... A>
    static void CallBuiltin(const char* name, Local& out, A&&... a) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), id, pack.Pointers());
    }
    // out := a new array of the numbers (through the array-literal function).
    static void MakeArray(Local& out, const std::vector<double>& numbers) {
        std::vector<RValue> values(numbers.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < numbers.size(); ++i) {
            values[i].flags = 0;
            Value_InitReal(&values[i], numbers[i]);
            pointers.push_back(&values[i]);
        }
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int>(numbers.size()), g_NewQVLArrayRef.id,
                            pointers.data());
    }
    // The value as text (strings as they are, anything else through the runtime's string()).
    static std::string Text(const RValue& v) {
        if (Value_Kind(&v) == VALUE_STRING) return v.str->text;
        Local out;
        int32_t id = -1;
        Function_Find("string", &id);
        RValue* arg = const_cast<RValue*>(&v);
        Builtin_CallByIndex(nullptr, nullptr, &out.v, 1, id, &arg);
        return out.v.str->text;
    }
    // The stack-trace lines of a script exception ("name (line n)", innermost first).
    static std::vector<std::string> TraceOf(const QBQVLException& e) {
        Local trace;
        Object_GetVar(e.value().obj, Variable_FindSlotId("stacktrace"), ARRAY_NO_INDEX, &trace.v);
        std::vector<std::string> lines;
        if (Value_Kind(&trace.v) != VALUE_ARRAY) return lines;
        for (int32_t i = 0; i < trace.v.arr->length; ++i) lines.push_back(trace.v.arr->elements[i].str->text);
        return lines;
    }
};

// The member reached from a record through nested struct members (undefined once a step
// is not a struct), copied into out.
inline Local& RecordMember(const Local& record, std::initializer_list<const char*> path, Local& out) {
    out = record;
    for (const char* name : path) {
        Local next;
        if (Value_Kind(&out.v) == VALUE_OBJECT)
            Object_GetVar(out.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &next.v);
        out = next;
    }
    return out;
}

// A global the game start bound to a compiled script, and the script it names.
struct BoundScript {
    const char* global;
    CompiledFunction fn;
};
// Each global holds a method value over its script, as the asset's top-level body binds it.
inline void ExpectBound(std::initializer_list<BoundScript> bound) {
    for (const BoundScript& b : bound) {
        Local method;
        Variable_GetGlobalValue(Variable_FindSlotId(b.global), &method.v);
        ASSERT_EQ(Value_Kind(&method.v), VALUE_OBJECT) << b.global;
        auto* ref = dynamic_cast<CScriptRef*>(method.v.obj);
        ASSERT_NE(ref, nullptr) << b.global;
        EXPECT_EQ(ref->compiledFunction, b.fn) << b.global;
    }
}

}  // namespace gametest
