// Shared pieces of the interpreter tests: code records made from assembled text, a run
// that returns its result or its error message, and a fixture with a fresh built-in
// table, script table and error state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/code.h"
#include "code/compiled_call.h"
#include "code/internal_functions.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/value.h"
#include "code/vm_run.h"
#include "datafile/bytecode_asm.h"
#include "function/function_registry.h"
#include "script/script.h"

namespace vmtest {

// A code record (index outside any compiled table) carrying the assembled text's bytecode.
inline std::unique_ptr<CCode> MakeCode(const std::string& text, const char* name = "vm_test_code",
                                       uint16_t argumentCount = 0, uint16_t localCount = 8) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(datafile::Bytecode_Assemble(text, &bytes, &error)) << error;
    auto code = std::make_unique<CCode>(0x7FFF0000u, 0);
    code->name = name;
    code->argumentCount = argumentCount;
    code->localCount = localCount;
    auto buffer = std::make_unique<VMBuffer>();
    buffer->ownedCode = std::make_unique<uint8_t[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(buffer->ownedCode.get(), bytes.data(), bytes.size());
    buffer->code = buffer->ownedCode.get();
    buffer->length = static_cast<int32_t>(bytes.size());
    buffer->localCount = localCount;
    code->bytecode = std::move(buffer);
    return code;
}

// local 0 = 0; local 1 = 0; while (local 1 < bound) { local 0 = step; local 1 += 1 }
// return local 0. bound pushes the loop's bound as a variable; step leaves local 0's next
// value on the stack.
inline std::string SumLoop(const std::string& bound, const std::string& step) {
    return "push.d 0\nconv.d.v\npop.v.v local:0\npush.d 0\nconv.d.v\npop.v.v local:1\ntop:\npushloc 1\n" +
           bound + "set.v.v lt\nbf done\n" + step +
           "pop.v.v local:0\npushloc 1\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local:1\nb top\ndone:\npushloc "
           "0\nret.v\n";
}

// What a run gave: its result, or the message of the script error it raised.
struct Outcome {
    RValue value{};
    std::string error;
    Outcome() { Value_InitUndefined(&value); }
    ~Outcome() { Value_Destroy(&value); }
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    double Real() const { return value.real; }
    std::string Text() const {
        return Value_Kind(&value) == VALUE_STRING && value.str != nullptr && value.str->text != nullptr
                   ? value.str->text
                   : "<not a string>";
    }
};

// Runs code with args; the outcome holds the result or the error message.
inline void RunCode(CCode* code, Outcome* out, std::vector<RValue>* args = nullptr,
                    QBObjectBase* self = nullptr) {
    try {
        VM_Exec(code, self, self, &out->value, nullptr, args != nullptr ? static_cast<int>(args->size()) : 0,
                args != nullptr ? args->data() : nullptr);
    } catch (const QBQVLException& e) {
        out->error = e.message();
    }
}

// Assembles text and runs it.
inline void RunText(const std::string& text, Outcome* out) {
    auto code = MakeCode(text);
    RunCode(code.get(), out);
}

// A fresh built-in table with the internal functions, an empty script table and clean
// error state; scripts added through AddScript are bytecode scripts.
class VMTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        InternalFunctions_Register();
        Script_Clear();
        Exception_Reset();
        Error_ResetStateForTest();
        VM_Init();
    }
    void TearDown() override {
        CompiledCall_SetMaxDepth(COMPILED_CALL_DEFAULT_MAX_DEPTH);
        Script_Clear();
        Exception_Reset();
        Error_ResetStateForTest();
        Function_Clear();
        VM_SetStrings({});
    }
    // Script index with the assembled text as its bytecode.
    void AddScript(int32_t index, const char* name, const std::string& text, uint16_t argumentCount = 0) {
        CScript* script = Script_Add(index, name, static_cast<uint32_t>(index));
        ASSERT_NE(script, nullptr);
        script->code = MakeCode(text, name, argumentCount);
    }
};

}  // namespace vmtest
