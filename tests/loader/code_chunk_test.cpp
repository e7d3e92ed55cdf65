// The CODE chunk against the compiled game: entry i must carry the trace name of compiled
// function i; the old layout's opcodes are rewritten by the full pass; the script lists
// GLOB and KWEN name codes the game has.
#include <string>
#include <vector>

#include "loader/code_chunk.h"
#include "loader_test_support.h"

namespace {

using loadtest::LoaderTest;
using loadtest::WordAt;

RValue* NoCode(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}

CompiledFunctionEntry g_table[] = {{"qvl_Script_first", NoCode, nullptr},
                                   {"qvl_Object_o_thing_Step_0", NoCode, nullptr}};

void InitGame(CompiledCodeInfo* info) {
    info->codeCount = 2;
    info->functions = g_table;
}

// A game whose CODE entries carry names; extra adds chunks after it.
std::vector<uint8_t> GameWithCode(std::vector<std::string> names, const loadtest::Extra& extra = {}) {
    return loadtest::MinimalFile([&](datafile::ImageBuilder& b) {
        datafile::CodeChunk code;
        for (const std::string& name : names) {
            datafile::CodeEntry entry;
            entry.name = name;
            entry.bytecode = std::vector<uint8_t>(8, 0);
            code.entries.push_back(entry);
        }
        datafile::Code_Encode(b, code);
        if (extra) extra(b);
    });
}

class CodeChunkTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        CompiledCode_SetGame(InitGame);
        ASSERT_NE(CompiledCode_Load(), nullptr);
    }
};

TEST_F(CodeChunkTest, MatchingNamesLoadAndListsAreKept) {
    ASSERT_TRUE(LoadBoth(GameWithCode({"qvl_Script_first", "qvl_Object_o_thing_Step_0"},
                                      [](datafile::ImageBuilder& b) {
                                          datafile::Glob_Encode(b, {0});
                                          datafile::Kwen_Encode(b, {1, 0});
                                      })))
        << Loader_GetError();
    EXPECT_TRUE(Loader_HasCodeChunk());
    EXPECT_EQ(Loader_GetCodeEntryCount(), 2u);
    EXPECT_EQ(Loader_GetGlobalScripts(), (std::vector<int32_t>{0}));
    EXPECT_EQ(Loader_GetGameEndScripts(), (std::vector<int32_t>{1, 0}));
}

struct MismatchCase {
    const char* name;
    std::vector<std::string> codeNames;
    std::vector<int32_t> globalScripts;
    const char* message;
};

const MismatchCase kMismatches[] = {
    {"NameDiffers",
     {"qvl_Script_first", "qvl_Object_o_thing_Create_0"},
     {},
     "data file does not match the compiled game: code 1 is \"qvl_Object_o_thing_Create_0\" in the data file "
     "but "
     "\"qvl_Object_o_thing_Step_0\" in the compiled-function table"},
    {"MoreCodeThanCompiledFunctions",
     {"qvl_Script_first", "qvl_Object_o_thing_Step_0", "qvl_Script_extra"},
     {},
     "code 2 \"qvl_Script_extra\" has no compiled function (the compiled-function table has 2)"},
    {"GlobalScriptNamesNoCode",
     {"qvl_Script_first", "qvl_Object_o_thing_Step_0"},
     {0, 5},
     "damaged data file: GLOB: entry 1: code id 5 names no code (the game has 2)"},
};

class CodeMismatchTest : public CodeChunkTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(CodeMismatchTest, IsRefused) {
    const MismatchCase& c = GetParam();
    const std::vector<int32_t> globals = c.globalScripts;
    EXPECT_FALSE(LoadBoth(GameWithCode(c.codeNames, [&](datafile::ImageBuilder& b) {
        if (!globals.empty()) datafile::Glob_Encode(b, globals);
    })));
    EXPECT_NE(Loader_GetError().find(c.message), std::string::npos) << Loader_GetError();
}

INSTANTIATE_TEST_SUITE_P(Loader, CodeMismatchTest, ::testing::ValuesIn(kMismatches),
                         [](const ::testing::TestParamInfo<MismatchCase>& info) { return info.param.name; });

// ---- The old layout's opcode rewrite -----------------------------------------------------------

// An instruction word with opcode op, first data type t1 and immediate imm.
uint32_t Instruction(uint32_t op, uint32_t t1 = 0, uint32_t imm = 0) {
    return op << 24 | t1 << 16 | imm;
}

void PutWords(std::vector<uint8_t>* bytes, const std::vector<uint32_t>& words) {
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(w >> (8 * i)));
}

TEST_F(LoaderTest, OldLayoutOpcodesAreRewrittenOnce) {
    CompiledCode_SetGame(nullptr);
    // Each row: old word, rewritten word.
    const std::vector<std::pair<uint32_t, uint32_t>> rows = {
        {Instruction(0x10), Instruction(0x14)},
        {Instruction(0x11), Instruction(0x15, 0, 0x0100)},
        {Instruction(0x16), Instruction(0x15, 0, 0x0600)},
        {Instruction(0x1F), Instruction(0x1F)},
        {Instruction(0x01, 2, 0x1234), Instruction(0x05, 2, 0x1234)},
        {Instruction(0x82), Instruction(0x86)},  // bits 29-31 of the opcode are kept
    };
    std::vector<uint32_t> words;
    for (const auto& row : rows) words.push_back(row.first);
    // An instruction with an 8-byte operand (bit 30, type 0): the operand is skipped.
    words.push_back(Instruction(0x40 | 0x05, 0));
    words.push_back(Instruction(0x10));
    words.push_back(Instruction(0x11));
    words.push_back(Instruction(0x10));
    std::vector<uint8_t> bytecode;
    PutWords(&bytecode, words);

    datafile::ImageBuilder builder;
    const datafile::Label at = builder.NewLabel();
    datafile::Gen8_Encode(builder, loadtest::Header(14));
    datafile::CodeChunk code;
    code.newLayout = false;
    datafile::CodeEntry entry;
    entry.name = "old_code";
    entry.bytecode = bytecode;
    entry.bytecodeAt = at;
    code.entries.push_back(entry);
    datafile::Code_Encode(builder, code);
    datafile::RoomEntry room;
    room.name = "room0";
    datafile::Room_Encode(builder, {room});
    builder.PlaceStrings();
    const std::vector<uint8_t> bytes = builder.Build();
    const uint32_t start = builder.Layout().labels.at(at.id);

    uint8_t* image = nullptr;
    ASSERT_TRUE(FirstPass(bytes, &image)) << Loader_GetError();
    EXPECT_EQ(std::memcmp(image, bytes.data(), bytes.size()), 0) << "the first pass rewrites nothing";
    ASSERT_TRUE(LoadGameData()) << Loader_GetError();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(WordAt(image, start + 4 * i), rows[i].second) << "row " << i;
    const size_t with = start + 4 * rows.size();
    EXPECT_EQ(WordAt(image, with), Instruction(0x40 | 0x09, 0));
    EXPECT_EQ(WordAt(image, with + 4), Instruction(0x10)) << "operand bytes are not instructions";
    EXPECT_EQ(WordAt(image, with + 8), Instruction(0x11));
    EXPECT_EQ(WordAt(image, with + 12), Instruction(0x14));
    // A second full pass over the same image rewrites nothing again.
    ASSERT_TRUE(LoadGameData()) << Loader_GetError();
    EXPECT_EQ(WordAt(image, start), Instruction(0x14));
}

TEST_F(LoaderTest, OpcodeTableMatchesItsEdges) {
    EXPECT_EQ(CODE_NewOpcode(0x00), 0x00);
    EXPECT_EQ(CODE_NewOpcode(0x10), 0x14);
    for (uint8_t op = 0x11; op <= 0x16; ++op) EXPECT_EQ(CODE_NewOpcode(op), 0x15) << int{op};
    EXPECT_EQ(CODE_NewOpcode(0x17), 0x16);
    EXPECT_EQ(CODE_NewOpcode(0x1E), 0x1D);
    EXPECT_EQ(CODE_NewOpcode(0x1F), 0x1F);
}

TEST_F(LoaderTest, OldLayoutBytecodeOutsideItsChunkIsRefused) {
    std::vector<uint8_t> bytes = loadtest::MinimalFile(
        [](datafile::ImageBuilder& b) {
            datafile::CodeChunk code;
            code.newLayout = false;
            datafile::CodeEntry entry;
            entry.name = "old_code";
            entry.bytecode = std::vector<uint8_t>(8, 0);
            entry.lengthOverride = 400;
            code.entries.push_back(entry);
            datafile::Code_Encode(b, code);
        },
        loadtest::Header(14));
    EXPECT_FALSE(FirstPass(bytes));
    EXPECT_NE(Loader_GetError().find("damaged data file: CODE: entry 0: bytecode of 400 bytes"),
              std::string::npos)
        << Loader_GetError();
}

}  // namespace
