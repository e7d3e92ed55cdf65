// Without a compiled game the code records carry their CODE entries' bytecode: the
// records run it in the interpreter with STRG's texts as string constants, scripts bind
// to it, and a block the interpreter could not run safely refuses the data file.
#include <string>
#include <vector>

#include "code/vm_run.h"
#include "datafile/bytecode_asm.h"
#include "loader/code_chunk.h"
#include "loader_test_support.h"

namespace bytecode_load_test {

namespace {

using loadtest::LoaderTest;

struct Code {
    std::string name;
    std::string text;  // assembled; "{greeting}" is replaced by the string's STRG index
    uint16_t localCount = 0;
    uint16_t argumentCount = 0;
    uint32_t start = 0;
    uint8_t argumentFlags = 0;
};

// A game whose CODE entries are the assembled codes and whose one script runs code 1.
std::vector<uint8_t> GameWithBytecode(const std::vector<Code>& codes) {
    return loadtest::MinimalFile([&](datafile::ImageBuilder& b) {
        const std::string greeting = std::to_string(b.Intern("hello from the data file"));
        datafile::CodeChunk chunk;
        for (const Code& code : codes) {
            std::string text = code.text;
            for (size_t at; (at = text.find("{greeting}")) != std::string::npos;)
                text.replace(at, 10, greeting);
            datafile::CodeEntry entry;
            std::string error;
            EXPECT_TRUE(
                datafile::Bytecode_MakeEntry(code.name, text, code.localCount, code.argumentCount, &entry, &error))
                << error;
            entry.sharedBlockStart = code.start;
            entry.argumentFlags = code.argumentFlags;
            chunk.entries.push_back(entry);
        }
        datafile::Code_Encode(b, chunk);
        datafile::ScriptEntry script;
        script.name = "twice";
        script.codeIndex = 1;
        datafile::Scpt_Encode(b, {script});
    });
}

// Code 0 returns the string constant; code 1 (script "twice") doubles its argument, and
// code 2 calls it with 21.
const std::vector<Code> kGame = {
    {"code_greeting", "push.s {greeting}\nconv.s.v\nret.v\n"},
    {"code_twice", "pushi 2\nconv.i.v\npush.v argslot:0\nmul.v.v\nret.v\n", 0, 1, 0, 0x1},
    {"code_call", "pushi 21\nconv.i.v\ncall.i 100000 1\nret.v\n", 2},
};

class BytecodeLoadTest : public LoaderTest {
protected:
    // Runs code index's record; its result in *result.
    static void Run(int32_t index, RValue* result) {
        CCode code(static_cast<uint32_t>(index), 0);
        ASSERT_NE(code.bytecode, nullptr);
        ASSERT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &code, result, 0));
    }
};

TEST_F(BytecodeLoadTest, RecordsTakeTheirEntriesAndRun) {
    ASSERT_TRUE(FirstPass(GameWithBytecode(kGame))) << Loader_GetError();
    EXPECT_EQ(CCode(0, 0).bytecode, nullptr) << "bytecode not yet checked is not handed out";
    ASSERT_TRUE(LoadGameData()) << Loader_GetError();
    CCode twice(1, 0);
    ASSERT_NE(twice.bytecode, nullptr);
    EXPECT_STREQ(twice.name, "code_twice");
    EXPECT_EQ(twice.argumentCount, 1);
    EXPECT_EQ(twice.flags & 0x7u, 0x1u) << "the flag bits above the argument count";
    CCode calling(2, 0);
    EXPECT_EQ(calling.localCount, 2);

    LocalValue greeting;
    Run(0, &greeting.value);
    ASSERT_EQ(Value_Kind(&greeting.value), VALUE_STRING);
    EXPECT_STREQ(greeting.value.str->text, "hello from the data file");

    // The script binds to its entry's bytecode; a call by script id runs it.
    ASSERT_TRUE(Script_GetByIndex(0)->Compile());
    LocalValue doubled;
    Run(2, &doubled.value);
    EXPECT_EQ(Value_Kind(&doubled.value), VALUE_NUMBER);
    EXPECT_EQ(doubled.value.real, 42.0);

    RValue argument{};
    Value_SetReal(&argument, 5);
    LocalValue direct;
    ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 1, &direct.value, &argument));
    EXPECT_EQ(direct.value.real, 10.0);

    CCode beyond(7, 0);
    EXPECT_EQ(beyond.bytecode, nullptr) << "an index past the entries carries nothing";
}

TEST_F(BytecodeLoadTest, CodeStartsAtItsOffsetInsideItsBlock) {
    // One block holding two codes; the entry starts at the second (byte 12).
    const Code shared{"code_second", "pushi 1\nconv.i.v\nret.v\npushi 7\nconv.i.v\nret.v\n", 0, 0, 12};
    ASSERT_TRUE(LoadBoth(GameWithBytecode({shared}))) << Loader_GetError();
    LocalValue result;
    Run(0, &result.value);
    EXPECT_EQ(result.value.real, 7.0);
}

struct BadCode {
    const char* name;
    Code code;
    const char* message;
};

const BadCode kBadCodes[] = {
    {"BranchLeavesTheCode", {"code_bad", ".word 0xB6000019\n"}, "entry 0: bytecode at 0: branch leaves the code"},
    {"BranchIntoAnOperand",
     {"code_bad", "push.d 1\n.word 0xB6FFFFFF\n"},
     "entry 0: bytecode at 12: branch lands inside an instruction"},
    {"OperandPastTheEnd", {"code_bad", ".word 0xC0000000\n"}, "operand runs past the end of the code"},
    {"StartInsideAnInstruction",
     {"code_bad", "push.d 1\nret.v\n", 0, 0, 4},
     "entry 0: bytecode start 4 is not an instruction of the code"},
    {"StartPastTheEnd", {"code_bad", "ret.v\n", 0, 0, 8}, "bytecode start 8 is not an instruction"},
};

class BadBytecodeTest : public BytecodeLoadTest, public ::testing::WithParamInterface<BadCode> {};

TEST_P(BadBytecodeTest, RefusesTheDataFile) {
    EXPECT_FALSE(LoadBoth(GameWithBytecode({GetParam().code})));
    EXPECT_EQ(Loader_GetError().rfind("damaged data file: CODE: ", 0), 0u) << Loader_GetError();
    EXPECT_NE(Loader_GetError().find(GetParam().message), std::string::npos) << Loader_GetError();
}

INSTANTIATE_TEST_SUITE_P(Loader, BadBytecodeTest, ::testing::ValuesIn(kBadCodes),
                         [](const ::testing::TestParamInfo<BadCode>& info) { return info.param.name; });

}  // namespace

}  // namespace bytecode_load_test
