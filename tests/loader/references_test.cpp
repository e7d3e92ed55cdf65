// The VARI and FUNC chunks: names bound to ids and patched along their occurrence chains
// through the CODE chunk's bytecode, in both layouts; damaged chains are refused without a
// byte written outside the code chunk.
#include <string>
#include <vector>

#include "code/code_locals.h"
#include "code/variable_names.h"
#include "function/function_registry.h"
#include "loader/reference_chunks.h"
#include "loader_test_support.h"
#include "run/init_functions.h"

namespace references_test {

namespace {

using loadtest::LoaderTest;
using loadtest::WordAt;

// Checks how the loader ties names to ids inside the bytecode. A ReferenceGame is filled with
// entries, Thread links the places where an entry occurs, and Build turns it into file bytes plus
// the bytecode's offset. FirstPass then binds variables and LoadGameData binds functions, and the
// tests read the patched words back at offsets counted from that code offset. The damaged cases
// are edits of a ReferenceGame run through one shared parameterised test. Entries and threads must
// be in place before Build, which copies them into the file.
constexpr uint32_t kTopBits = 0xA0000000u;  // bits the bytecode keeps above a variable's id

// A game whose CODE chunk has one entry of 48 bytecode bytes (every word's top bits set to
// kTopBits) and the VARI and FUNC chunks the test fills; *bytecode receives the file offset
// of the bytecode once built.
struct ReferenceGame {
    // Picks header version 15 or 14 and the form of both reference chunks; set it before Build.
    bool newLayout = true;
    std::vector<uint8_t> bytecode = std::vector<uint8_t>(48, 0);
    datafile::VariChunk vari;
    datafile::FuncChunk func;
    bool withVari = true;
    bool withFunc = false;
    datafile::ImageBuilder builder;
    datafile::Label code = builder.NewLabel();

    ReferenceGame() {
        // Words are little-endian, so byte 3 holds the top bits: 0xA0000000 >> 24 = 0xA0. With 48
        // bytes the loop marks 12 words.
        for (size_t i = 0; i < bytecode.size(); i += 4) bytecode[i + 3] = kTopBits >> 24;
    }
    // Writes the links into the member bytecode, so it has to run before Build copies those bytes
    // into the code entry. Occurrences are byte offsets from the bytecode's start.
    void Thread(const std::vector<uint32_t>& occurrences, datafile::ChainKind kind) {
        datafile::Chain_Write(bytecode, occurrences, kind);
    }
    // The file; *codeOffset the bytecode's file offset.
    std::vector<uint8_t> Build(uint32_t* codeOffset) {
        // Encodes into the member builder, so a ReferenceGame gives one file; a second call would
        // add the chunks again.
        datafile::Gen8_Encode(builder, loadtest::Header(newLayout ? 15 : 14));
        datafile::CodeChunk chunk;
        chunk.newLayout = newLayout;
        datafile::CodeEntry entry;
        entry.name = "qvl_Script_refs";
        entry.bytecode = bytecode;
        entry.bytecodeAt = code;
        chunk.entries.push_back(entry);
        datafile::Code_Encode(builder, chunk);
        vari.newLayout = func.newLayout = newLayout;
        if (withVari) datafile::Vari_Encode(builder, vari);
        if (withFunc) datafile::Func_Encode(builder, func);
        datafile::RoomEntry room;
        room.name = "room0";
        datafile::Room_Encode(builder, {room});
        builder.PlaceStrings();
        // Label offsets are read from the layout after this call, which is why the code offset is
        // filled in last.
        std::vector<uint8_t> bytes = builder.Build();
        *codeOffset = builder.Layout().labels.at(code.id);
        return bytes;
    }
    datafile::Target At(uint32_t byte) const {
        return datafile::Target::At(code, static_cast<int32_t>(byte));
    }
};

// Count and first occurrence are taken as given, not checked against the threaded chain, which
// lets damaged cases state a count of -3.
datafile::VariEntry Variable(const char* name, int32_t count, datafile::Target first) {
    datafile::VariEntry entry;
    entry.name = name;
    entry.occurrenceCount = count;
    entry.firstOccurrence = std::move(first);
    return entry;
}

datafile::FuncEntry Function(const char* name, int32_t count, datafile::Target first) {
    datafile::FuncEntry entry;
    entry.name = name;
    entry.occurrenceCount = count;
    entry.firstOccurrence = std::move(first);
    return entry;
}

TEST_F(LoaderTest, NewVariableLayoutBindsEveryOccurrence) {
    ReferenceGame game;
    game.vari.globalCount = 1;
    game.vari.instanceCount = 3;
    game.vari.entries = {Variable("lt_score", 2, game.At(0)), Variable("lt_hp", 1, game.At(8)),
                         Variable("lt_unused", 0, datafile::Target::None())};
    // The first chain links offset 0 to 16, the second holds just 8. The id lands in the word four
    // bytes after each occurrence, so the words to look at are 4, 20 and 12.
    game.Thread({0, 16}, datafile::ChainKind::VariNew);
    game.Thread({8}, datafile::ChainKind::VariNew);
    uint32_t code = 0;
    uint8_t* image = nullptr;
    ASSERT_TRUE(FirstPass(game.Build(&code), &image)) << Loader_GetError();
    EXPECT_EQ(VARI_GetGlobalCount(), 1);
    EXPECT_EQ(VARI_GetInstanceCount(), 3);
    const int32_t score = VariableNames_Find("lt_score", 0);
    const int32_t hp = VariableNames_Find("lt_hp", 0);
    EXPECT_GE(score, 100000) << "a data-file variable gets a slot id";
    EXPECT_GE(hp, 100000);
    EXPECT_NE(score, hp);
    EXPECT_EQ(WordAt(image, code + 4), kTopBits | static_cast<uint32_t>(score));
    EXPECT_EQ(WordAt(image, code + 20), kTopBits | static_cast<uint32_t>(score));
    EXPECT_EQ(WordAt(image, code + 12), kTopBits | (static_cast<uint32_t>(hp) & 0x07FFFFFFu));
    EXPECT_EQ(WordAt(image, code + 28), kTopBits) << "no chain reaches this word";
}

TEST_F(LoaderTest, OldVariableLayoutBindsThroughTheInstanceVariableTable) {
    ReferenceGame game;
    game.newLayout = false;
    game.vari.entries = {Variable("lt_old_a", 2, game.At(0)), Variable("lt_old_b", 1, game.At(24)),
                         Variable("lt_old_c", 0, datafile::Target::None())};
    game.Thread({0, 8}, datafile::ChainKind::VariOld);
    game.Thread({24}, datafile::ChainKind::VariOld);
    uint32_t code = 0;
    uint8_t* image = nullptr;
    ASSERT_TRUE(FirstPass(game.Build(&code), &image)) << Loader_GetError();
    const int32_t a = Variable_FindIdByName("lt_old_a");
    const int32_t b = Variable_FindIdByName("lt_old_b");
    EXPECT_GE(a, 100000);
    EXPECT_NE(a, b);
    EXPECT_EQ(WordAt(image, code + 4), kTopBits | static_cast<uint32_t>(a));
    EXPECT_EQ(WordAt(image, code + 12), kTopBits | static_cast<uint32_t>(a));
    EXPECT_EQ(WordAt(image, code + 28), kTopBits | static_cast<uint32_t>(b));
}

TEST_F(LoaderTest, NewVariableLayoutEndsAtANameOfZero) {
    ReferenceGame game;
    // The default entry in the middle has no name, which the loader takes as the end of the table.
    // The third entry is well formed but must stay unbound.
    game.vari.entries = {Variable("lt_first", 1, game.At(0)), datafile::VariEntry{},
                         Variable("lt_after_end", 1, game.At(8))};
    game.Thread({0}, datafile::ChainKind::VariNew);
    game.Thread({8}, datafile::ChainKind::VariNew);
    uint32_t code = 0;
    uint8_t* image = nullptr;
    std::vector<uint8_t> bytes = game.Build(&code);
    // Taking the expected value from the built file avoids assuming how Chain_Write marks the end
    // of a chain.
    const uint32_t untouched = WordAt(bytes.data(), code + 12);
    ASSERT_TRUE(FirstPass(bytes, &image)) << Loader_GetError();
    EXPECT_NE(WordAt(image, code + 4), WordAt(bytes.data(), code + 4));
    EXPECT_EQ(WordAt(image, code + 12), untouched);
}

TEST_F(LoaderTest, FunctionsBindInTheFullPassInBothLayouts) {
    for (bool newLayout : {true, false}) {
        SCOPED_TRACE(newLayout ? "new layout" : "old layout");
        ResetTables();
        ReferenceGame game;
        game.newLayout = newLayout;
        game.withVari = false;
        game.withFunc = true;
        const auto kind = newLayout ? datafile::ChainKind::FuncNew : datafile::ChainKind::FuncOld;
        game.func.entries = {Function("lt_fn_a", 2, game.At(0)), Function("lt_fn_b", 1, game.At(32))};
        game.func.codeLocals = {datafile::CodeLocals{"qvl_Script_refs", {"i", std::nullopt}}};
        game.Thread({0, 16}, kind);
        game.Thread({32}, kind);
        uint32_t code = 0;
        uint8_t* image = nullptr;
        ASSERT_TRUE(FirstPass(game.Build(&code), &image)) << Loader_GetError();
        // Names must be registered before LoadGameData, which binds FUNC and refuses a name that
        // the function table does not hold.
        Function_Add("lt_fn_a", nullptr, 0);
        Function_Add("lt_fn_b", nullptr, 1);
        int32_t a = -1;
        int32_t b = -1;
        ASSERT_TRUE(Function_Find("lt_fn_a", &a) && Function_Find("lt_fn_b", &b));
        ASSERT_TRUE(LoadGameData()) << Loader_GetError();
        // A new-layout chain points at the word that takes the id, an old-layout one at the word
        // before it. The occurrence at 16 is therefore patched at 16 in the new layout and at 20
        // in the old.
        const uint32_t shift = newLayout ? 0 : 4;
        // The bare id is expected: unlike a variable's, a function's id replaces the whole word,
        // top bits included.
        EXPECT_EQ(WordAt(image, code + 0 + shift), static_cast<uint32_t>(a));
        EXPECT_EQ(WordAt(image, code + 16 + shift), static_cast<uint32_t>(a));
        EXPECT_EQ(WordAt(image, code + 32 + shift), static_cast<uint32_t>(b));
        if (newLayout) {
            ASSERT_EQ(CodeLocals_GetCount(), 1);
            EXPECT_EQ(CodeLocals_Get(0)->name, "qvl_Script_refs");
            ASSERT_EQ(CodeLocals_Get(0)->locals.size(), 2u);
            EXPECT_EQ(CodeLocals_Get(0)->locals[0], "i");
        }
    }
}

TEST_F(LoaderTest, UnknownFunctionRefusesTheFile) {
    ReferenceGame game;
    game.withVari = false;
    game.withFunc = true;
    game.func.entries = {Function("lt_no_such_function", 1, game.At(0))};
    uint32_t code = 0;
    // The first pass does not look functions up, so the unknown name shows up in LoadGameData.
    ASSERT_TRUE(FirstPass(game.Build(&code)));
    EXPECT_FALSE(LoadGameData());
    EXPECT_EQ(Loader_GetError(), "Error on load\nUnable to find function lt_no_such_function\n");
}

// ---- Damaged chains ------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    std::function<void(ReferenceGame&)> make;
    // Searched for within the error, not compared whole, so a case can stop short of an offset
    // that depends on the file's layout.
    const char* message;
};

const ChainCase kChains[] = {
    {"FirstOccurrenceInTheHeader",
     [](ReferenceGame& g) { g.vari.entries = {Variable("lt_x", 1, datafile::Target::Absolute(8))}; },
     "damaged data file: VARI: entry 0 (\"lt_x\"): occurrence 0 at offset 8 lies outside the code chunk"},
    {"ChainLeavesTheCodeChunk",
     [](ReferenceGame& g) {
         g.vari.entries = {Variable("lt_x", 2, g.At(0))};
         // Little-endian low bytes: 0xA0 + 0x0F * 256 = 160 + 3840 = 4000. Byte 7 keeps its top
         // bits.
         g.bytecode[4] = 0xA0;  // distance 4000 to the next occurrence: past the chunk
         g.bytecode[5] = 0x0F;
     },
     "occurrence 1 at offset"},
    {"ChainInALoop",
     [](ReferenceGame& g) {
         // Function id 0 patched into a chain word is a distance of 0: the walk would stay
         // on that word for every one of the million occurrences. Which built-in has id 0
         // depends on the registrars, so ask the table.
         InitQVLFunctions();
         // Copied into a string because the table it comes from is cleared on the next line.
         std::string first = Function_GetEntry(0)->name;
         Function_Clear();
         g.withVari = false;
         g.withFunc = true;
         // The count is far above the 12 words of bytecode, so the limit on occurrences has to end
         // the walk early.
         g.func.entries = {Function(first.c_str(), 1000000, g.At(0))};
         g.Thread({0}, datafile::ChainKind::FuncNew);
     },
     "is one more than the code chunk has words (chains in a loop?)"},
    {"NegativeOccurrenceCount", [](ReferenceGame& g) { g.vari.entries = {Variable("lt_x", -3, g.At(0))}; },
     "damaged data file: VARI: entry 0: occurrence count -3 is negative"},
    {"GlobalCountAboveTheEntries",
     [](ReferenceGame& g) {
         // The single entry has no occurrences, so the count of 50 is the one thing to refuse.
         g.vari.globalCount = 50;
         g.vari.entries = {Variable("lt_x", 0, datafile::Target::None())};
     },
     "damaged data file: VARI: global count 50 is above its 1 entries"},
    {"FunctionOccurrenceOutsideTheCodeChunk",
     [](ReferenceGame& g) {
         g.withVari = false;
         g.withFunc = true;
         g.func.entries = {Function("@@This@@", 1, datafile::Target::Absolute(12))};
     },
     "damaged data file: FUNC: entry 0 (\"@@This@@\"): occurrence 0 at offset 12 lies outside the code "
     "chunk"},
};

class DamagedChainTest : public LoaderTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(DamagedChainTest, IsRefusedAndNothingOutsideTheCodeChunkIsWritten) {
    ReferenceGame game;
    GetParam().make(game);
    uint32_t code = 0;
    std::vector<uint8_t> bytes = game.Build(&code);
    // FirstPass has to hand over the image even when it refuses the file, because the byte
    // comparison below runs in that case too.
    uint8_t* image = nullptr;
    bool loaded = FirstPass(bytes, &image);
    // Variable faults stop the first pass and function faults show up here, so one test body
    // serves both kinds.
    if (loaded) loaded = LoadGameData();
    EXPECT_FALSE(loaded);
    EXPECT_NE(Loader_GetError().find(GetParam().message), std::string::npos) << Loader_GetError();
    // Only the bytecode may differ from the file.
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Occurrences ahead of the fault may already be patched, so these 48 bytes are left out.
        // The rest of the CODE chunk, such as its entry records, is still compared.
        if (i >= code && i < code + game.bytecode.size()) continue;
        ASSERT_EQ(image[i], bytes[i]) << "byte " << i << " outside the bytecode changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, DamagedChainTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

TEST_F(LoaderTest, VariableNameOutsideTheFileIsRefused) {
    ReferenceGame game;
    game.withVari = false;
    uint32_t code = 0;
    std::vector<uint8_t> base = game.Build(&code);
    std::vector<uint8_t> bytes = loadtest::MinimalFile([](datafile::ImageBuilder& b) {
        // Written word by word because Vari_Encode is given names as text, while this test needs a
        // raw name offset.
        datafile::ChunkWriter& vari = b.AddChunk("VARI");
        vari.U32(0).U32(0).U32(0);                          // head
        // The name is the first of the entry's five words. It is not zero, so it does not end the
        // table and the loader has to resolve it.
        vari.U32(0x7FFFFF00u).I32(0).I32(0).I32(0).U32(0);  // entry with its name outside the file
        vari.U32(0).U32(0).U32(0);
    });
    EXPECT_FALSE(FirstPass(bytes));
    EXPECT_NE(Loader_GetError().find("damaged data file: VARI: entry 0: VARI: name text offset"),
              std::string::npos)
        << Loader_GetError();
}

}  // namespace

}  // namespace references_test
