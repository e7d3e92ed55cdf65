/*
 * Checks how script values and the section of global variables are saved to a buffer and read
 * back. Expected output is built as raw bytes, low byte first, and compared with the used part of
 * the buffer, so a change of layout fails here even when writer and reader still agree. Round
 * trips write to a growing buffer, seek to its start, read into a second value and compare the
 * two. Damaged input comes from fixed buffers holding shortened or altered bytes. The globals
 * tests work on one global struct and flag table, set up again for each test.
 */
#include "code/value_serialise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "code/array.h"
#include "code/global_struct.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/value.h"

namespace serialise_test {

namespace {

using Bytes = std::vector<uint8_t>;

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

RValue Text(const char* text) {
    RValue v{};
    Value_InitString(&v, text);
    return v;
}

// Sets the kind word and payload directly, which allows pairs the initialisers do not give, such
// as a string kind with a null record or a number with a high bit set in its kind word.
RValue Raw(uint32_t kind, int64_t payload) {
    RValue v{};
    v.i64 = payload;
    v.kind = kind;
    return v;
}

// An array value holding copies of the given values (the values are released).
RValue ArrayOf(std::vector<RValue> items) {
    RValue v{};
    v.kind = VALUE_ARRAY;
    v.arr = Array_Create();
    EXPECT_TRUE(Array_Grow(v.arr, static_cast<int32_t>(items.size())));
    // A bit copy raises no count: the one reference a string item holds now belongs to the
    // element, so the caller must not destroy the items it passed.
    for (size_t i = 0; i < items.size(); ++i) v.arr->elements[i] = items[i];  // moved in
    return v;
}

// Shifting puts the low byte first whatever the host's byte order: 0x80000000 gives 00 00 00 80.
Bytes Le32(uint32_t x) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x >> 16),
            static_cast<uint8_t>(x >> 24)};
}

// The low half goes first, so -2 gives FE followed by seven FF bytes.
Bytes Le64(uint64_t x) {
    Bytes b = Le32(static_cast<uint32_t>(x));
    Bytes high = Le32(static_cast<uint32_t>(x >> 32));
    b.insert(b.end(), high.begin(), high.end());
    return b;
}

// Copies the bit pattern instead of converting the number: 1.5 is 0x3FF8000000000000, which gives
// six zero bytes, then F8 and 3F.
Bytes RealBytes(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return Le64(bits);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Written(const IBuffer& b) {
    return Bytes(b.data, b.data + b.used);
}

// A fixed buffer holding exactly the given bytes, read from the start.
std::unique_ptr<IBuffer> Holding(const Bytes& bytes) {
    auto b = Buffer_Make(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. The cut at 0 in the damaged-input tests gets here.
    if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
    return b;
}

// A readable description of a value tree, for comparing structures.
std::string DescribeTree(const RValue& v) {
    // A null record, a null text and an empty text all read as '', so a string without a record
    // matches what it becomes after a round trip. The function recurses and would never end on an
    // array that contains itself, so such a tree must not be passed in.
    switch (Value_Kind(&v)) {
        case VALUE_NUMBER:
            return std::to_string(v.real);
        case VALUE_STRING:
            return v.str != nullptr && v.str->text != nullptr ? "'" + std::string(v.str->text) + "'" : "''";
        case VALUE_ARRAY: {
            std::string out = "[";
            if (v.arr != nullptr) {
                for (int32_t i = 0; i < v.arr->length; ++i)
                    out += (i ? "," : "") + DescribeTree(v.arr->elements[i]);
            }
            return out + "]";
        }
        default:
            return "kind" + std::to_string(v.kind) + ":" + std::to_string(v.i64);
    }
}

// Every kind's saved form, byte for byte.
TEST(SavedForm, EveryKindHasItsBytes) {
    RValue emptyArray = ArrayOf({});
    RValue pair = ArrayOf({Number(1), Text("x")});
    RValue noArray = Raw(VALUE_ARRAY, 0);
    RValue noRecord = Raw(VALUE_STRING, 0);
    RValue text = Text("ab");
    struct Case {
        const char* name;
        const RValue* value;
        Bytes bytes;
    };
    const RValue number = Number(1.5);
    // The whole kind word is saved, high bits included, so the first four bytes here are 00 00 00
    // 80 and not zeros.
    const RValue marked = Raw(0x80000000u | VALUE_NUMBER, 0);
    RValue boolean{};
    Value_InitBool(&boolean, true);
    const RValue ptr = Raw(VALUE_PTR, 0x1122334455667788);
    const RValue int64 = Raw(VALUE_INT64, -2);
    const RValue ref = Raw(VALUE_REF, 0x7FF8000000000000 | 100123);
    // Only the low 32 bits of the payload are saved for this kind: four bytes after the kind,
    // against eight for an int64.
    const RValue int32 = Raw(VALUE_INT32, 0x00000000FFFFFFFE);
    const RValue undefined = Raw(VALUE_UNDEFINED, 0);
    // 0x1234 is no real object address; the case holds only while the writer saves the kind and
    // leaves the payload alone.
    const RValue object = Raw(VALUE_OBJECT, 0x1234);
    const RValue accessor = Raw(VALUE_ACCESSOR, 0x1234);
    // The payload of 7, here and in the next two values, must not show up in the output, which is
    // the kind alone.
    const RValue null = Raw(VALUE_NULL, 7);
    const RValue vec3 = Raw(VALUE_VEC3, 7);
    const RValue iterator = Raw(VALUE_ITERATOR, 7);
    const RValue unset = Raw(VALUE_UNSET, 0);
    const RValue unknown = Raw(0x42, 9);
    // Kinds are given as plain numbers, so renumbering a kind constant fails the test. Each array
    // element carries its own kind: the pair takes 4 bytes of kind, 4 of length, 12 for the number
    // and 6 for "x" with its zero, 26 in all.
    const Case cases[] = {
        {"number", &number, Join({Le32(0), RealBytes(1.5)})},
        {"marked number", &marked, Join({Le32(0x80000000u), RealBytes(0)})},
        {"bool", &boolean, Join({Le32(13), RealBytes(1.0)})},
        {"string", &text, Join({Le32(1), Bytes{'a', 'b', 0}})},
        {"string without record", &noRecord, Join({Le32(1), Bytes{0}})},
        {"empty array", &emptyArray, Join({Le32(2), Le32(0)})},
        {"array value without array", &noArray, Join({Le32(2), Le32(0)})},
        {"array", &pair, Join({Le32(2), Le32(2), Le32(0), RealBytes(1), Le32(1), Bytes{'x', 0}})},
        {"ptr", &ptr, Join({Le32(3), Le64(0x1122334455667788)})},
        {"int64", &int64, Join({Le32(10), Le64(static_cast<uint64_t>(-2))})},
        {"ref", &ref, Join({Le32(15), Le64(0x7FF8000000000000 | 100123)})},
        {"int32", &int32, Join({Le32(7), Le32(0xFFFFFFFE)})},
        {"undefined", &undefined, Le32(5)},
        {"object", &object, Le32(6)},
        {"accessor", &accessor, Le32(11)},
        {"null", &null, Le32(12)},
        {"vec3", &vec3, Le32(4)},
        {"iterator", &iterator, Le32(14)},
        {"unset", &unset, Le32(0xFFFFFF)},
        {"unknown kind", &unknown, Le32(0x42)},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(0, BUFFER_GROW, 1);
        ASSERT_TRUE(Value_Serialise(c.value, &b)) << c.name;
        EXPECT_EQ(Written(b), c.bytes) << c.name;
    }
    Value_Destroy(&emptyArray);
    Value_Destroy(&pair);
    Value_Destroy(&text);
}

TEST(SavedForm, ValuesReadBackAsWrittenAndObjectsAsUndefined) {
    struct Case {
        const char* name;
        RValue in;
        uint32_t kind;
        int64_t payload;
    };
    // The kind and payload columns are what reading must give. Objects and accessors come back as
    // undefined, the 7 under null and unset comes back as 0, and the int32 comes back with its
    // upper half zero, not sign-extended.
    const Case cases[] = {
        {"marked number", Raw(0x40000000u | VALUE_NUMBER, 0x3FF8000000000000), 0x40000000u,
         0x3FF8000000000000},
        {"ptr", Raw(VALUE_PTR, -5), VALUE_PTR, -5},
        {"int64", Raw(VALUE_INT64, INT64_MIN), VALUE_INT64, INT64_MIN},
        {"ref", Raw(VALUE_REF, 0x7FF8000000000000 | 100123), VALUE_REF, 0x7FF8000000000000 | 100123},
        {"int32", Raw(VALUE_INT32, 0xFFFFFFFE), VALUE_INT32, 0xFFFFFFFE},
        {"object", Raw(VALUE_OBJECT, 0x1234), VALUE_UNDEFINED, 0},
        {"accessor", Raw(VALUE_ACCESSOR, 0x1234), VALUE_UNDEFINED, 0},
        {"null", Raw(VALUE_NULL, 7), VALUE_NULL, 0},
        {"unset", Raw(VALUE_UNSET, 7), VALUE_UNSET, 0},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(0, BUFFER_GROW, 8);  // alignment must not matter to the round trip
        ASSERT_TRUE(Value_Serialise(&c.in, &b)) << c.name;
        // Writing leaves the position behind the last byte, so reading has to start with a seek.
        b.Seek(0, 0);
        // The target starts out holding a string, so the reader has to deal with an old value.
        // What it reads here are uncounted kinds, so nothing is destroyed afterwards.
        RValue out = Text("released first");
        ASSERT_TRUE(Value_Deserialise(&out, &b)) << c.name;
        EXPECT_EQ(out.kind, c.kind) << c.name;
        EXPECT_EQ(out.i64, c.payload) << c.name;
    }
}

TEST(SavedForm, ArraysOfArraysOfStringsRoundTrip) {
    RValue tree = ArrayOf({ArrayOf({Text("a"), Text(""), ArrayOf({Text("deep")})}), ArrayOf({}),
                           Number(-0.25), Raw(VALUE_STRING, 0)});
    Buffer_Standard b(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Value_Serialise(&tree, &b));
    b.Seek(0, 0);
    RValue copy{};
    ASSERT_TRUE(Value_Deserialise(&copy, &b));
    EXPECT_EQ(DescribeTree(copy), DescribeTree(tree));
    // Comparing with fixed text as well catches a tree that was already wrong before it was
    // written; the comparison above would pass if both were wrong alike.
    EXPECT_EQ(DescribeTree(copy), "[['a','',['deep']],[],-0.250000,'']");
    EXPECT_EQ(b.position, b.used);
    // Fresh arrays, not shared with the originals; no owner until claimed.
    EXPECT_NE(copy.arr, tree.arr);
    EXPECT_EQ(copy.arr->count, 1);
    EXPECT_EQ(copy.arr->owner, 0);
    EXPECT_EQ(copy.arr->elements[0].arr->count, 1);
    Value_Destroy(&copy);
    Value_Destroy(&tree);
}

TEST(SavedForm, DamagedInputFailsCleanlyAtEveryLength) {
    RValue tree = ArrayOf({ArrayOf({Text("abc"), Number(2)}), Raw(VALUE_INT64, 5), Raw(VALUE_INT32, 6)});
    Buffer_Standard whole(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Value_Serialise(&tree, &whole));
    const Bytes bytes = Written(whole);
    // Every cut but the full length ends early (a string cut before its zero still reads,
    // and then the element after it is missing).
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // The whole form is 56 bytes: 8 for the outer header, 8 for the inner one, 8 for "abc", 12
        // for the number, 12 for the int64 and 8 for the int32. Cuts run from 0 to 55.
        auto b = Holding(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        RValue out = Text("old");
        EXPECT_FALSE(Value_Deserialise(&out, b.get())) << cut;
        EXPECT_EQ(out.kind, VALUE_UNDEFINED) << cut;
    }
    // Lengths that cannot fit what is left are refused before anything is allocated.
    for (uint32_t length : {0x7FFFFFFFu, 0x80000000u, 3u}) {
        // After the 8-byte header 8 bytes are left, and an element needs at least 4 for its kind,
        // so two could fit and a length of 3 is already too many. 0x80000000 is negative when
        // taken as a signed length.
        auto b = Holding(Join({Le32(2), Le32(length), Le32(5), Le32(5)}));
        RValue out{};
        EXPECT_FALSE(Value_Deserialise(&out, b.get())) << length;
    }
    Value_Destroy(&tree);
}

TEST(SavedForm, AnArrayInsideItselfIsWrittenEmptyWhereItRepeats) {
    RValue a = ArrayOf({Number(1), Number(2)});
    Value_Copy(&a.arr->elements[1], &a);  // a[1] = a
    Buffer_Standard b(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Value_Serialise(&a, &b));
    b.Seek(0, 0);
    RValue copy{};
    ASSERT_TRUE(Value_Deserialise(&copy, &b));
    // The second element is saved as an array of length 0, since its array is still being written
    // at that point.
    EXPECT_EQ(DescribeTree(copy), "[1.000000,[]]");
    Value_Destroy(&copy);
    Value_Destroy(&a);
}

TEST(SavedForm, DeepNestingNeedsNoNativeStack) {
    constexpr int kDepth = 100000;
    RValue chain = ArrayOf({});
    // Each round moves the chain built so far into a new one-element array, so no count changes
    // and there is one outer value to destroy.
    for (int i = 0; i < kDepth; ++i) chain = ArrayOf({chain});
    Buffer_Standard b(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Value_Serialise(&chain, &b));
    // Each of the 100000 wrapping arrays and the empty innermost one takes a kind and a length, 8
    // bytes: 100001 * 8 = 800008.
    EXPECT_EQ(b.used, (kDepth + 1) * 8);
    b.Seek(0, 0);
    RValue copy{};
    ASSERT_TRUE(Value_Deserialise(&copy, &b));
    int depth = 0;
    // Walks down with a pointer, as a recursive check could itself run out of stack at this depth.
    // The innermost array has length 0 and ends the loop.
    for (const RValue* v = &copy; v->arr->length == 1; v = &v->arr->elements[0]) ++depth;
    EXPECT_EQ(depth, kDepth);
    Value_Destroy(&copy);
    Value_Destroy(&chain);
}

TEST(SavedForm, AFullFixedBufferIsReported) {
    RValue text = Text("too long for four bytes");
    auto b = Buffer_Make(4, BUFFER_FIXED, 1);
    // The kind alone fills the four bytes, leaving no room for the text and its zero.
    EXPECT_FALSE(Value_Serialise(&text, b.get()));
    Value_Destroy(&text);
}

// ---- Globals section -----------------------------------------------------------------------

class GlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        global_ = GlobalStruct_Create(3, 5);
        Variable_Global_Init();
    }
    // The slots are released while the struct still exists. The flag table is set up again because
    // a test may have replaced it with a shorter one.
    void TearDown() override {
        for (uint32_t i = 0; i < global_->slotCount; ++i) Value_Destroy(&global_->slots[i]);
        GlobalStruct_Clear();
        Variable_Global_Init();
    }
    // Takes over v's reference, so the caller must not destroy v afterwards, and v must not be a
    // bit copy of what the slot already holds.
    void SetGlobal(uint32_t i, RValue v) {
        Value_Destroy(&global_->slots[i]);
        global_->slots[i] = v;  // moved in
    }
    QBObjectBase* global_ = nullptr;
};

TEST_F(GlobalsTest, SectionHoldsCountValuesAndFlagsAndReadsBack) {
    SetGlobal(0, Number(3));
    SetGlobal(1, ArrayOf({ArrayOf({Text("x"), Text("y")}), Text("z")}));
    SetGlobal(2, Text("name"));
    SetGlobal(3, Number(99));  // an instance-variable slot beyond the globals: not saved
    EXPECT_EQ(Variable_GetGlobalFlagCount(), 10000);

    Buffer_Standard b(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Globals_WriteToBuffer(&b));
    Bytes expectedStart = Join({Le32(3), Le32(0), RealBytes(3)});
    EXPECT_EQ(Bytes(b.data, b.data + expectedStart.size()), expectedStart);
    // In order: the count, the number, the nested array (34 bytes), "name" with its zero, the flag
    // count and 10000 flags of 4 bytes, 40063 bytes in all.
    EXPECT_EQ(b.used, 4 + 12 + (8 + (8 + 6 + 6) + 6) + 9 + 4 + 10000 * 4);
    // Described now because the loop below releases these values.
    const std::string before = DescribeTree(global_->slots[1]) + DescribeTree(global_->slots[2]);

    for (uint32_t i = 0; i < 3; ++i) SetGlobal(i, Number(-1));
    b.Seek(0, 0);
    ASSERT_TRUE(Globals_ReadFromBuffer(&b));
    EXPECT_EQ(global_->slots[0].real, 3.0);
    EXPECT_EQ(DescribeTree(global_->slots[1]) + DescribeTree(global_->slots[2]), before);
    EXPECT_EQ(global_->slots[3].real, 99.0);
    EXPECT_EQ(b.position, b.used);
    EXPECT_EQ(Variable_GetGlobalFlagCount(), 10000);
}

TEST_F(GlobalsTest, FlagTableTakesTheSavedLengthAndThreshold) {
    const Bytes values = Join({Le32(5), Le32(5), Le32(5)});  // three undefined globals
    // Flag i belongs to id 100000 + i. The four flags 1, 0, 7 and -1 make 100000 and 100002
    // globals; 100004 lies past the table and 99999 before it.
    const Bytes section = Join({Le32(3), values, Le32(4), Le32(1), Le32(0), Le32(7), Le32(0xFFFFFFFF)});
    auto b = Holding(section);
    ASSERT_TRUE(Globals_ReadFromBuffer(b.get()));
    EXPECT_EQ(Variable_GetGlobalFlagCount(), 4);
    EXPECT_TRUE(Variable_IsGlobalId(100000));
    EXPECT_FALSE(Variable_IsGlobalId(100001));
    EXPECT_TRUE(Variable_IsGlobalId(100002));
    EXPECT_FALSE(Variable_IsGlobalId(100003));  // -1 is not above 0.5
    EXPECT_FALSE(Variable_IsGlobalId(100004));
    EXPECT_FALSE(Variable_IsGlobalId(99999));
    // Written back, the flags come out as 0 and 1.
    Buffer_Standard out(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Globals_WriteToBuffer(&out));
    EXPECT_EQ(Written(out), Join({Le32(3), values, Le32(4), Le32(1), Le32(0), Le32(1), Le32(0)}));
}

TEST_F(GlobalsTest, ADifferentCountIsRefusedAndNothingChanges) {
    SetGlobal(0, Number(1));
    // Well formed apart from its count of 2 where the struct has 3 globals, so the count alone
    // causes the refusal. This case raises a script error, while damaged data makes the reader
    // return false.
    auto b = Holding(Join({Le32(2), Le32(0), RealBytes(5), Le32(0), RealBytes(6), Le32(0)}));
    try {
        Globals_ReadFromBuffer(b.get());
        ADD_FAILURE() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(e.message(), "Save game format has changed");
    }
    EXPECT_EQ(global_->slots[0].real, 1.0);
    EXPECT_EQ(Variable_GetGlobalFlagCount(), 10000);
}

TEST_F(GlobalsTest, ADamagedSectionChangesNothing) {
    SetGlobal(0, Text("kept"));
    const Bytes good = Join({Le32(3), Le32(0), RealBytes(5), Le32(5), Le32(5), Le32(2), Le32(1), Le32(1)});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // The section is 36 bytes. At a cut of 35 the values and the first flag are complete and
        // one byte is missing, yet the old string must remain, so nothing may be stored before the
        // last flag has been read.
        auto b = Holding(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(Globals_ReadFromBuffer(b.get())) << cut;
        EXPECT_EQ(DescribeTree(global_->slots[0]), "'kept'") << cut;
        EXPECT_EQ(Variable_GetGlobalFlagCount(), 10000) << cut;
    }
    // The uncut section is accepted, which shows that the cuts caused the failures above.
    auto whole = Holding(good);
    EXPECT_TRUE(Globals_ReadFromBuffer(whole.get()));
    EXPECT_EQ(global_->slots[0].real, 5.0);
}

}  // namespace

}  // namespace serialise_test
