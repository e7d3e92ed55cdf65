// The variable-name tables: one id per name for the run, whether first seen at load or at
// run time; built-in variable names from every lookup; names compared by text, not hash;
// the slot-name table's growth; names of ids; the code-locals block of the data file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "code/code_locals.h"
#include "code/member_names.h"
#include "code/str_hash_map.h"
#include "code/value.h"
#include "code/variable_names.h"
#include "variable/builtin_variable.h"

namespace variable_names_test {

namespace {

bool GetZero(CInstance*, int32_t, RValue* out) {
    Value_InitReal(out, 0.0);
    return true;
}

// Two names whose 31-bit hashes are equal (found by a search over "name_<n>").
constexpr const char* kCollideA = "name_24149";
constexpr const char* kCollideB = "name_60718";

// A built-in table holding the given names, emptied again afterwards so that other tests
// in the same process see no built-ins.
class VariableNamesBuiltins : public ::testing::Test {
protected:
    // The built-in table outlives a single test, so it is emptied before filling too; entries left
    // by a test outside this fixture would otherwise mix with these three.
    void SetUp() override {
        Variable_FreeBuiltins();
        for (const char* name : {"x", "image_index", kCollideA})
            ASSERT_TRUE(Variable_AddBuiltin(name, GetZero, nullptr));
    }
    void TearDown() override { Variable_FreeBuiltins(); }
};

}  // namespace

// Names one variable first through the load-time lookup and another first through the run-time
// one, then asks for each from the other side. The two sides must share one table, or the ids
// would differ.
TEST(VariableNames, SameNameGivesSameIdAtLoadAndRunTime) {
    const int32_t loaded = VariableNames_Find("vn_seen_at_load", 0);
    ASSERT_GE(loaded, VARIABLE_SLOT_BASE);
    // The copy has another address, so a lookup that compared pointers instead of text would give
    // a second id here.
    const std::string copy = "vn_seen_at_load";  // other storage, same text
    EXPECT_EQ(Variable_GetSlotId(copy.c_str()), loaded);
    EXPECT_EQ(Variable_FindSlotId(nullptr, copy.c_str()), loaded);
    EXPECT_EQ(Variable_LookupSlotId(copy.c_str()), loaded);
    EXPECT_EQ(VariableNames_Find(copy.c_str(), 3), loaded);

    const int32_t run = Variable_GetSlotId(nullptr, "vn_seen_at_run_time");
    ASSERT_GE(run, VARIABLE_SLOT_BASE);
    EXPECT_NE(run, loaded);
    EXPECT_EQ(VariableNames_Find("vn_seen_at_run_time", 0), run);
    EXPECT_EQ(Variable_GetIdForKind("vn_seen_at_run_time", 1), run);
    EXPECT_STREQ(Variable_GetNameById(loaded), "vn_seen_at_load");
    EXPECT_STREQ(Variable_GetNameById(nullptr, run), "vn_seen_at_run_time");

    // The Find lookups do not add a name they miss, which is why the second question still gets
    // -1. No other test may give this name an id.
    EXPECT_EQ(Variable_FindSlotId("vn_never_used"), -1);
    EXPECT_EQ(Variable_GetIdForKind("vn_never_used", 0), -1);
    // The name has a slot by now and kind 1 found it above, so this -1 comes from the kind and not
    // from a missing name.
    EXPECT_EQ(Variable_GetIdForKind("vn_seen_at_run_time", 3), -1) << "kind 3 never names members";
    EXPECT_EQ(Variable_GetSlotId(nullptr, nullptr), -1);
    EXPECT_EQ(VariableNames_Find(nullptr, 0), -1);
}

// Built-ins are looked for before members in each of these calls; a call that skipped that step
// would hand out a slot id and split the variable in two.
TEST_F(VariableNamesBuiltins, BuiltinNamesGiveBuiltinIdsFromEveryLookup) {
    for (const char* name : {"x", "image_index"}) {
        SCOPED_TRACE(name);
        const int32_t id = Variable_FindBuiltinId(name);
        ASSERT_GE(id, 0);
        // Built-in ids lie from 0 up to the limit and member ids start at VARIABLE_SLOT_BASE, so
        // an id alone tells which table it belongs to.
        ASSERT_LT(id, VARIABLE_BUILTIN_LIMIT);
        EXPECT_EQ(Variable_GetSlotId(name), id);
        EXPECT_EQ(Variable_FindSlotId(name), id)
            << "a member stored under a built-in's id must be found again";
        EXPECT_EQ(Variable_LookupSlotId(name), id);
        EXPECT_EQ(VariableNames_Find(name, 0), id);
        EXPECT_EQ(Variable_FindIdByName(name), id);
        // The kind does not matter for a built-in: even kind 3, which gives -1 for a member name,
        // gives the built-in's id.
        for (int32_t kind = 0; kind < 6; ++kind) EXPECT_EQ(Variable_GetIdForKind(name, kind), id);
        EXPECT_STREQ(Variable_GetNameById(id), name);
    }
}

TEST_F(VariableNamesBuiltins, HashCollisionWithBuiltinIsNotTheBuiltin) {
    // Guards the test itself: if String_Hash changes, the pair no longer collides and the checks
    // below would pass without testing the text comparison. A new pair must then be searched for.
    ASSERT_EQ(String_Hash(kCollideA), String_Hash(kCollideB)) << "the test needs two names of one hash";
    ASSERT_STRNE(kCollideA, kCollideB);
    const int32_t builtin = Variable_FindBuiltinId(kCollideA);
    ASSERT_GE(builtin, 0);

    // These three lookups must come before Variable_GetSlotId below, which gives the name an id;
    // after that the last two would no longer answer -1.
    EXPECT_EQ(Variable_FindBuiltinId(kCollideB), -1);
    EXPECT_EQ(Variable_FindSlotId(kCollideB), -1);
    EXPECT_EQ(Variable_GetIdForKind(kCollideB, 0), -1);
    const int32_t member = Variable_GetSlotId(kCollideB);
    EXPECT_GE(member, VARIABLE_SLOT_BASE);
    EXPECT_EQ(VariableNames_Find(kCollideB, 0), member);
    // Checked by range and not against member, because this lookup numbers names in the
    // instance-variable table, whose ids need not match the slot table's.
    EXPECT_GE(Variable_FindIdByName(kCollideB), VARIABLE_SLOT_BASE);
    EXPECT_STREQ(Variable_GetNameById(member), kCollideB);
    // Adding the colliding member must not hide the built-in either, so the first name is asked
    // for again.
    EXPECT_EQ(Variable_GetSlotId(kCollideA), builtin);
}

// The same collision between two member names: the second must not be taken for the first when it
// is added, nor when either is found again.
TEST(VariableNames, CollidingMemberNamesKeepTheirOwnIds) {
    const char* a = "name_4098";
    const char* b = "name_102701";
    ASSERT_EQ(String_Hash(a), String_Hash(b));
    const int32_t idA = Variable_GetSlotId(a);
    const int32_t idB = Variable_GetSlotId(b);
    ASSERT_GE(idA, VARIABLE_SLOT_BASE);
    ASSERT_GE(idB, VARIABLE_SLOT_BASE);
    EXPECT_NE(idA, idB);
    EXPECT_EQ(Variable_FindSlotId(a), idA);
    EXPECT_EQ(Variable_FindSlotId(b), idB);
    EXPECT_STREQ(Variable_GetNameById(idB), b);
}

// In a process of its own (as ctest runs it) the table starts with 8 entries, so this is
// the ninth name growing it from 8 to 16; the check holds at any full table.
TEST(VariableNames, NewNameAtFullSlotTableGrowsItByEight) {
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    // Tests run earlier in the process may have left any number of names, so the loop fills up to
    // the current capacity. If the table is already full it adds nothing, and the checks of old
    // names below have nothing to do.
    for (int i = 0; MemberNames_GetSlotCount() < MemberNames_GetSlotCapacity(); ++i) {
        names.push_back("vn_fill_" + std::to_string(i));
        ids.push_back(Variable_GetSlotId(names.back().c_str()));
    }
    // Kept from before the growth, since the next new name changes both count and capacity. With 8
    // of 8 used, that name gets VARIABLE_SLOT_BASE + 8, the capacity becomes 16 and the count 9.
    const uint32_t full = MemberNames_GetSlotCapacity();
    ASSERT_EQ(MemberNames_GetSlotCount(), full);
    ASSERT_GE(full, 8u);

    const int32_t id = Variable_GetSlotId("vn_one_past_full");
    EXPECT_EQ(id, VARIABLE_SLOT_BASE + static_cast<int32_t>(full));
    EXPECT_EQ(MemberNames_GetSlotCapacity(), full + 8);
    EXPECT_EQ(MemberNames_GetSlotCount(), full + 1);
    // Growing must leave the earlier entries valid in both directions, from name to id and from id
    // to name.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Variable_FindSlotId(names[i].c_str()), ids[i]);
        EXPECT_STREQ(Variable_GetNameById(ids[i]), names[i].c_str());
    }
}

TEST(VariableNames, NamesOfIdsOutsideTheTables) {
    // With a built-in table filled, id 0 could have a name; emptying it makes the placeholder the
    // expected answer.
    Variable_FreeBuiltins();
    // The placeholder depends on the range: 99999 and 0 fall on the built-in side, while negative
    // ids and unused slots get the general text. The result can be printed without a null check.
    EXPECT_STREQ(Variable_GetNameById(99999), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_GetNameById(0), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_GetNameById(-1), "<unknown variable>");
    const int32_t never = VARIABLE_SLOT_BASE + static_cast<int32_t>(MemberNames_GetSlotCount()) + 5;
    EXPECT_STREQ(Variable_GetNameById(never), "<unknown variable>");
    EXPECT_STREQ(Variable_GetNameById(INT32_MAX), "<unknown variable>");
}

TEST(VariableNames, RegisteredIdsAreKeptAndGapsReused) {
    const int32_t count = static_cast<int32_t>(MemberNames_GetSlotCount());
    // With a count of 8, this is slot 11, leaving 8, 9 and 10 open. Further down, the run-time
    // names take 8 and then 9, while the load-time name goes to 12. This relies on no gap being
    // left below the count beforehand.
    const int32_t far = VARIABLE_SLOT_BASE + count + 3;  // leaves three slots without a name
    ASSERT_TRUE(Variable_RegisterName("vn_compiled_ref", far));
    EXPECT_EQ(Variable_FindSlotId("vn_compiled_ref"), far);
    EXPECT_STREQ(Variable_GetNameById(far), "vn_compiled_ref");
    EXPECT_STREQ(Variable_GetNameById(far - 1), "<unknown variable>")
        << "a slot without a name is never null";

    EXPECT_TRUE(Variable_RegisterName("vn_compiled_ref", far)) << "the same binding again";
    // A binding is fixed once made, in both directions; accepting either conflict would change
    // what an id already in use refers to.
    EXPECT_FALSE(Variable_RegisterName("vn_other_ref", far)) << "one slot, two names";
    EXPECT_FALSE(Variable_RegisterName("vn_compiled_ref", far + 1)) << "one name, two slots";
    // Ids below VARIABLE_SLOT_BASE are not member slots, and INT32_MAX is refused instead of
    // growing the table to reach it.
    EXPECT_FALSE(Variable_RegisterName("vn_low_id", 5));
    EXPECT_FALSE(Variable_RegisterName("vn_huge_id", INT32_MAX));
    EXPECT_FALSE(Variable_RegisterName(nullptr, far + 2));
    EXPECT_EQ(Variable_FindSlotId("vn_other_ref"), -1);

    // A run-time name takes the first slot left without a name; load-time names go last.
    EXPECT_EQ(Variable_GetSlotId("vn_fills_gap"), VARIABLE_SLOT_BASE + count);
    // Getting far + 1 also shows that the refused registration for that slot left nothing behind.
    EXPECT_EQ(VariableNames_Find("vn_loaded_last", 0), far + 1);
    EXPECT_EQ(Variable_GetSlotId("vn_fills_next_gap"), VARIABLE_SLOT_BASE + count + 1);
}

// Init restarts the list of globals but must leave slot ids alone, since ids handed out earlier
// may already be in use.
TEST(VariableNames, InitStartsGlobalsAndKeepsSlotIds) {
    const int32_t early = Variable_GetSlotId("vn_named_before_binding");
    // Room for two globals, so the third one below has to grow the list, and room for at least
    // 4096 slots.
    VariableNames_Init(2, 4096, 0);
    EXPECT_GE(MemberNames_GetSlotCapacity(), 4096u);
    EXPECT_EQ(VariableNames_AddGlobal("vn_global_a"), 0);
    EXPECT_EQ(VariableNames_AddGlobal("vn_global_b"), 1);
    EXPECT_EQ(VariableNames_AddGlobal("vn_global_c"), 2) << "the list grows past its room";
    // A global is found by its index in the list, here 1, and not by a slot id, so globals are
    // looked at before the slot table.
    EXPECT_EQ(VariableNames_Find("vn_global_b", 0), 1);
    EXPECT_STREQ(VariableNames_GetGlobalName(2), "vn_global_c");
    // Past the end this gives null, unlike Variable_GetNameById, which gives a placeholder text.
    EXPECT_EQ(VariableNames_GetGlobalName(3), nullptr);

    EXPECT_EQ(VariableNames_Find("vn_named_before_binding", 0), early) << "ids never change in a run";
    EXPECT_STREQ(Variable_GetNameById(early), "vn_named_before_binding");

    // Clears the globals again for the tests that follow. The same name that gave 1 above now gets
    // an ordinary slot id.
    VariableNames_Init(0, 0, 0);
    EXPECT_EQ(VariableNames_GetGlobalCount(), 0);
    EXPECT_GE(VariableNames_Find("vn_global_b", 0), VARIABLE_SLOT_BASE) << "no longer a global";
}

TEST(VariableNames, OlderLayoutNamesIdsFromTheInstanceVariableTable) {
    // Unlike the Find lookups that answer -1, this one adds an unseen name, at the next place in
    // the instance-variable table; hence the second id is one higher.
    const int32_t a = Variable_FindIdByName("vn_old_a");
    const int32_t b = Variable_FindIdByName("vn_old_b");
    ASSERT_GE(a, VARIABLE_SLOT_BASE);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Variable_FindIdByName("vn_old_a"), a);
    EXPECT_STREQ(VariableNames_GetInstanceVariableName(static_cast<uint32_t>(b - VARIABLE_SLOT_BASE)),
                 "vn_old_b");

    // From here Variable_GetNameById reads the instance-variable table, where an id's index is the
    // id less VARIABLE_SLOT_BASE. The switch holds for the whole process and must be set back
    // below.
    VariableNames_SetNewLayout(false);
    EXPECT_STREQ(Variable_GetNameById(b), "vn_old_b");
    EXPECT_STREQ(Variable_GetNameById(b + 1000), "<unknown variable>");
    VariableNames_SetNewLayout(true);
    EXPECT_TRUE(VariableNames_IsNewLayout());
}

TEST(VariableNames, NameCountChangesWhenANameMayHaveGainedAnId) {
    const int32_t before = Variable_NameCount();
    Variable_GetSlotId("vn_counted");
    const int32_t afterName = Variable_NameCount();
    // Compared as greater and not by an exact step: what counts is that the number moves when a
    // name is added and stays put when a known one is asked for.
    EXPECT_GT(afterName, before);
    Variable_GetSlotId("vn_counted");
    EXPECT_EQ(Variable_NameCount(), afterName) << "a known name adds nothing";
    ASSERT_TRUE(Variable_AddBuiltin("vn_counted_builtin", GetZero, nullptr));
    EXPECT_GT(Variable_NameCount(), afterName);
    // This test does not use the fixture, so it has to empty the built-in table itself.
    Variable_FreeBuiltins();
}

// ---- Code locals --------------------------------------------------------------------------

namespace {

// A data image: text first, the code-locals block last, so cutting the image's end cuts
// the block and any read past it leaves the heap block.
struct LocalsImage {
    std::vector<uint8_t> bytes;
    // Set by BeginBlock; the texts must be added before that call, because whatever is appended
    // afterwards counts as part of the block.
    size_t blockOffset = 0;

    // Stores the text with its terminating zero and gives its offset from the start of the image,
    // the form in which the block refers to names.
    uint32_t AddText(const char* text) {
        const auto at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return at;
    }
    void BeginBlock() { blockOffset = bytes.size(); }
    // Low byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    size_t BlockSize() const { return bytes.size() - blockOffset; }
};

// Two codes: "code_a" with locals "i" and "total", then a code without name or locals.
LocalsImage GoodImage() {
    LocalsImage image;
    image.U32(0);  // offset 0 is never a text: references of 0 mean none
    const uint32_t codeA = image.AddText("code_a");
    const uint32_t localI = image.AddText("i");
    const uint32_t localTotal = image.AddText("total");
    image.BeginBlock();
    // The block is nine words: the code count, then for each code its local count and name offset,
    // followed by a number and a name offset per local. The texts start at 4, 11 and 13, so the
    // block starts at 19 and the image is 55 bytes long.
    image.U32(2);
    image.U32(2);
    image.U32(codeA);
    image.U32(0);
    image.U32(localI);
    image.U32(1);
    image.U32(localTotal);
    // The second code: no locals, and a name offset of 0, which must read as no name.
    image.U32(0);
    image.U32(0);
    return image;
}

bool Load(const std::vector<uint8_t>& bytes, size_t offset, size_t size, std::string* error) {
    // An exact-size copy on the heap: a read past its end is caught by the address sanitizer.
    auto exact = std::make_unique<uint8_t[]>(bytes.size());
    // The copy is freed when Load returns, yet the tests read the entries afterwards, so the table
    // must hold its own copies of the texts.
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    return CodeLocals_Load(std::span<const uint8_t>(exact.get(), bytes.size()), offset, size, error);
}

}  // namespace

TEST(CodeLocals, ReadsAGoodBlock) {
    const LocalsImage image = GoodImage();
    std::string error;
    ASSERT_TRUE(Load(image.bytes, image.blockOffset, image.BlockSize(), &error)) << error;
    ASSERT_EQ(CodeLocals_GetCount(), 2);
    const CodeLocalsEntry* a = CodeLocals_Get(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "code_a");
    ASSERT_EQ(a->locals.size(), 2u);
    EXPECT_EQ(a->locals[0], "i");
    EXPECT_EQ(a->locals[1], "total");
    const CodeLocalsEntry* b = CodeLocals_Get(1);
    ASSERT_NE(b, nullptr);
    // A reference of 0 gives an absent name, which is distinct from an empty one.
    EXPECT_FALSE(b->name.has_value());
    EXPECT_TRUE(b->locals.empty());
    EXPECT_EQ(CodeLocals_Get(2), nullptr);
    EXPECT_EQ(CodeLocals_Get(-1), nullptr);
}

TEST(CodeLocals, EveryTruncationIsRefusedAndKeepsTheTable) {
    const LocalsImage good = GoodImage();
    std::string error;
    ASSERT_TRUE(Load(good.bytes, good.blockOffset, good.BlockSize(), &error));
    // Cuts run from 0 to 35 of the 36 bytes, so an empty block is refused as well, and so is one
    // that ends between two words.
    for (size_t cut = 0; cut < good.BlockSize(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes(good.bytes.begin(), good.bytes.begin() + good.blockOffset + cut);
        error.clear();
        // The size passed is the cut one, so the block fits its image and the refusal has to come
        // from reading the block itself.
        EXPECT_FALSE(Load(bytes, good.blockOffset, cut, &error));
        EXPECT_NE(error.find("code locals"), std::string::npos) << error;
        EXPECT_EQ(CodeLocals_GetCount(), 2) << "a refused block leaves the table as it was";
    }
}

TEST(CodeLocals, DamagedCountsAndReferencesAreRefused) {
    const LocalsImage good = GoodImage();
    const size_t block = good.blockOffset;
    const size_t size = good.BlockSize();
    // Each case patches one u32 of the block (by its index) and names what must be refused.
    struct Case {
        const char* what;
        size_t word;
        uint32_t value;
    };
    // The third code would start at byte 36, where the block ends. 0x40000000 locals of 8 bytes
    // make 2^33, which is 0 in 32 bits, so a size computed that way would pass. The last case
    // points at offset 55, one past the final byte.
    const Case cases[] = {
        {"huge code count", 0, 0xFFFFFFFFu},
        {"code count one too many", 0, 3},
        {"huge local count", 1, 0x40000000u},
        {"code name outside the image", 2, 0x7FFFFFF0u},
        {"local name at the image's end", 4, static_cast<uint32_t>(good.bytes.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good.bytes;
        // Writes the value in the same byte order as U32; word 4 starts 16 bytes into the block.
        for (int i = 0; i < 4; ++i) bytes[block + c.word * 4 + i] = static_cast<uint8_t>(c.value >> (8 * i));
        std::string error;
        EXPECT_FALSE(Load(bytes, block, size, &error));
        EXPECT_FALSE(error.empty());
    }

    // A name running to the image's end without its terminating zero.
    LocalsImage open;
    open.U32(0);
    open.BeginBlock();
    open.U32(1);
    open.U32(0);
    // Four leading bytes and three words of block put the text at offset 16.
    open.U32(16);
    // Taken before the text is appended, so the size stays 12 and the three letters lie behind the
    // block, at the image's very end.
    const size_t openSize = open.BlockSize();
    open.bytes.insert(open.bytes.end(), {'a', 'b', 'c'});
    std::string error;
    EXPECT_FALSE(Load(open.bytes, open.blockOffset, openSize, &error));
    EXPECT_NE(error.find("not terminated"), std::string::npos) << error;

    EXPECT_FALSE(Load(good.bytes, block, size + 1, &error)) << "block longer than the image";
    // Even an empty block must not start beyond the image.
    EXPECT_FALSE(Load(good.bytes, good.bytes.size() + 1, 0, &error)) << "block beyond the image";
    // SIZE_MAX + 8 wraps to 7, which would look like an end well inside the 55 bytes, so the
    // offset has to be checked without relying on the sum.
    EXPECT_FALSE(Load(good.bytes, SIZE_MAX, 8, &error)) << "offset + size wraps around";
    EXPECT_NE(error.find("outside the data"), std::string::npos) << error;
}

}  // namespace variable_names_test
