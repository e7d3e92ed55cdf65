// The CODE chunk against the compiled game: entry i must carry the trace name of compiled
// function i; the old layout's opcodes are rewritten by the full pass; the script lists
// GLOB and KWEN name codes the game has.
#include <string>
#include <vector>

#include "loader/code_chunk.h"
#include "loader_test_support.h"

namespace code_chunk_test {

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

// ---- Occurrence chains patch bytecode only ------------------------------------------------------

// A game of both codes whose first code's bytecode threads a variable chain through its
// words 0 and 8; *chainWord is where the chain's first distance word lies.
std::vector<uint8_t> GameWithVariableChain(uint8_t version, size_t* chainWord, size_t* entryAt) {
    const bool newLayout = version >= 15;
    datafile::ImageBuilder b;
    const datafile::Label bytecodeAt = b.NewLabel();
    const datafile::Label entry = b.NewLabel();
    datafile::Gen8_Encode(b, loadtest::Header(version));
    std::vector<uint8_t> bytecode(16, 0);
    datafile::Chain_Write(bytecode, {0, 8},
                          newLayout ? datafile::ChainKind::VariNew : datafile::ChainKind::VariOld);
    datafile::CodeChunk code;
    code.newLayout = newLayout;
    for (const char* name : {"qvl_Script_first", "qvl_Object_o_thing_Step_0"}) {
        datafile::CodeEntry e;
        e.name = name;
        e.bytecode = code.entries.empty() ? bytecode : std::vector<uint8_t>(8, 0);
        if (code.entries.empty()) {
            e.bytecodeAt = bytecodeAt;
            e.at = entry;
        }
        code.entries.push_back(e);
    }
    datafile::Code_Encode(b, code);
    datafile::VariChunk vari;
    vari.newLayout = newLayout;
    vari.globalCount = 1;
    datafile::VariEntry v;
    v.name = "chained";
    v.occurrenceCount = 2;
    v.firstOccurrence = datafile::Target::At(bytecodeAt, 0);
    datafile::VariEntry unused;  // the old layout needs 32 bytes of entries
    unused.name = "unused";
    vari.entries = {v, unused, unused};
    datafile::Vari_Encode(b, vari);
    datafile::RoomEntry room;
    room.name = "room0";
    datafile::Room_Encode(b, {room});
    b.PlaceStrings();
    std::vector<uint8_t> bytes = b.Build();
    *chainWord = b.Layout().labels.at(bytecodeAt.id) + 4;
    *entryAt = b.Layout().labels.at(entry.id);
    return bytes;
}

// A chain whose distance word is damaged so that its next occurrence lands on the word
// before the bytecode: in the old layout the entry's length word (a patched length once
// sent the full pass's rewrite past the end of the image), in the new layout the last
// word of the last entry's record. Either way the first pass refuses the file and the
// records stay as the first pass checked them.
TEST_F(CodeChunkTest, ChainSteppingOntoACodeRecordIsRefused) {
    for (const uint8_t version : {14, 15}) {
        SCOPED_TRACE(int{version});
        size_t chainWord = 0;
        size_t entryAt = 0;
        std::vector<uint8_t> bytes = GameWithVariableChain(version, &chainWord, &entryAt);
        {
            ResetTables();
            SCOPED_TRACE("undamaged");
            EXPECT_TRUE(LoadBoth(bytes)) << Loader_GetError();
        }
        for (int i = 0; i < 4; ++i) bytes[chainWord + i] = static_cast<uint8_t>(0xFFFFFFF8u >> (8 * i));
        const std::vector<uint8_t> records(bytes.begin() + static_cast<std::ptrdiff_t>(entryAt),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(chainWord) - 4);
        ResetTables();
        uint8_t* image = nullptr;
        EXPECT_FALSE(FirstPass(bytes, &image));
        EXPECT_NE(
            Loader_GetError().find("damaged data file: VARI: entry 0 (\"chained\"): occurrence 1 at offset"),
            std::string::npos)
            << Loader_GetError();
        EXPECT_NE(Loader_GetError().find("lies on a code entry's record, not on bytecode"), std::string::npos)
            << Loader_GetError();
        EXPECT_EQ(std::memcmp(image + entryAt, records.data(), records.size()), 0) << "a record was patched";
    }
}

// The full pass's rewrite walks the lengths the first pass checked, never a length word
// read again from the image, and never past the chunk.
TEST_F(LoaderTest, OldLayoutRewriteUsesCheckedLengthsAndStaysInTheChunk) {
    // A chunk of 24 bytes from offset 8: one entry at 8 (name, length word), bytecode at 16.
    std::vector<uint8_t> image(40, 0);
    const uint32_t hugeLength = 100000;
    std::memcpy(image.data() + 12, &hugeLength, 4);
    for (size_t at = 16; at < 40; at += 4) image[at + 3] = 0x10;
    CODE_FixUp(image, 8, 24, false, {8}, {8});
    EXPECT_EQ(WordAt(image.data(), 16), Instruction(0x14));
    EXPECT_EQ(WordAt(image.data(), 20), Instruction(0x14));
    EXPECT_EQ(WordAt(image.data(), 24), Instruction(0x10)) << "past the checked length";
    // A length past the chunk's end (never accepted by the first pass) stops at the end.
    CODE_FixUp(image, 8, 24, false, {8}, {hugeLength});
    EXPECT_EQ(WordAt(image.data(), 28), Instruction(0x14));
    EXPECT_EQ(WordAt(image.data(), 36), Instruction(0x10)) << "outside the chunk";
}

}  // namespace

}  // namespace code_chunk_test
