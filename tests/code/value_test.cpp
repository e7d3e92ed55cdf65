#include "code/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "code/array.h"
#include "code/script_error.h"
#include "platform/memory_manager.h"

namespace value_test {

namespace {

// Counts destructions so tests can see whether a value destroyed what it pointed at.
struct Probe : ValueOwnedObject {
    explicit Probe(int* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++*destroyed_; }
    int* destroyed_;
};

RValue MakeString(const char* text) {
    RValue v{};
    Value_InitString(&v, text);
    return v;
}

RValue MakeArrayValue(RefDynamicArrayOfRValue* array) {
    RValue v{};
    v.arr = array;
    v.kind = VALUE_ARRAY;
    return v;
}

// The text a string value reads as (a missing record or text reads as empty).
std::string TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return "";
    return v.str->text;
}

// Restores the current array owner a test changed.
class ValueTest : public ::testing::Test {
protected:
    void SetUp() override { savedOwner_ = Array_GetCurrentOwner(); }
    void TearDown() override { Array_SetCurrentOwner(savedOwner_); }
    ArrayOwner savedOwner_ = 0;
};

TEST_F(ValueTest, CountedKindTestUsesLowBitsOfKindWord) {
    struct Case {
        uint32_t kind;
        bool counted;
    };
    const Case cases[] = {
        {VALUE_NUMBER, false},
        {VALUE_STRING, true},
        {VALUE_ARRAY, true},
        {VALUE_PTR, false},
        {VALUE_UNDEFINED, false},
        {VALUE_OBJECT, true},
        {VALUE_INT32, false},
        {VALUE_INT64, false},
        {VALUE_ACCESSOR, false},
        {VALUE_NULL, false},
        {VALUE_BOOL, false},
        {VALUE_REF, false},
        {VALUE_UNSET, false},
        {0x01000000u | VALUE_STRING, true},
        {0xFF000000u | VALUE_ARRAY, true},
        {0x02000000u | VALUE_NUMBER, false},
        {0xFF000000u | VALUE_UNSET, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Value_IsCountedKind(c.kind), c.counted) << std::hex << c.kind;
}

TEST_F(ValueTest, InitialisersSetKindAndPayloadButKeepFlags) {
    RValue v{};
    v.flags = 7;
    Value_InitUnset(&v);
    EXPECT_EQ(v.kind, VALUE_UNSET);
    EXPECT_EQ(v.i64, 0);
    Value_InitReal(&v, 2.5);
    EXPECT_EQ(v.kind, VALUE_NUMBER);
    EXPECT_EQ(v.real, 2.5);
    Value_InitInt(&v, -7);
    EXPECT_EQ(v.kind, VALUE_NUMBER);
    EXPECT_EQ(v.real, -7.0);
    Value_InitInt64(&v, INT64_MIN);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.i64, INT64_MIN);
    Value_InitBool(&v, true);
    EXPECT_EQ(v.kind, VALUE_BOOL);
    EXPECT_EQ(v.real, 1.0);
    Value_InitBool(&v, false);
    EXPECT_EQ(v.real, 0.0);
    EXPECT_EQ(v.flags, 7u);
}

TEST_F(ValueTest, SetBoolGivesOneOrZeroAndReleasesOldString) {
    const struct {
        int64_t in;
        double payload;
    } cases[] = {{0, 0.0}, {1, 1.0}, {2, 1.0}, {-1, 1.0}, {256, 1.0}, {INT64_MIN, 1.0}};
    for (const auto& c : cases) {
        RValue v{};
        Value_InitReal(&v, 5.0);
        Value_SetBool(&v, c.in);
        EXPECT_EQ(v.kind, VALUE_BOOL);
        EXPECT_EQ(v.real, c.payload) << c.in;
    }
    RValue shared = MakeString("old");
    RValue v{};
    Value_Copy(&v, &shared);
    ASSERT_EQ(shared.str->count, 2);
    Value_SetBool(&v, 1);
    EXPECT_EQ(shared.str->count, 1);
    Value_Destroy(&shared);
}

TEST_F(ValueTest, SettersReleaseOldStringAndGiveTheirKind) {
    RValue shared = MakeString("text");
    RValue v{};
    Value_Copy(&v, &shared);
    Value_SetReal(&v, 1.5);
    EXPECT_EQ(shared.str->count, 1);
    EXPECT_EQ(v.kind, VALUE_NUMBER);
    Value_Copy(&v, &shared);
    Value_SetInt(&v, 3);
    EXPECT_EQ(v.kind, VALUE_NUMBER);
    EXPECT_EQ(v.real, 3.0);
    Value_Copy(&v, &shared);
    Value_SetInt64(&v, 9);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(shared.str->count, 1);
    Value_Destroy(&shared);
}

TEST_F(ValueTest, StringCountsFollowCopiesAssignmentsAndReleases) {
    RValue a = MakeString("alpha");
    RValue b = MakeString("beta");
    CountedString* recordA = a.str;
    CountedString* recordB = b.str;
    EXPECT_EQ(recordA->count, 1);
    EXPECT_EQ(recordA->length, 5);

    RValue copy{};
    Value_Copy(&copy, &a);
    EXPECT_EQ(copy.str, recordA);
    EXPECT_EQ(recordA->count, 2);

    Value_Assign(&copy, &b);  // drops a's reference, takes b's
    EXPECT_EQ(copy.str, recordB);
    EXPECT_EQ(recordA->count, 1);
    EXPECT_EQ(recordB->count, 2);

    RValue set{};
    Value_InitReal(&set, 0.0);
    Value_Set(&set, &a);
    EXPECT_EQ(recordA->count, 2);
    Value_Set(&set, &b);
    EXPECT_EQ(recordA->count, 1);
    EXPECT_EQ(recordB->count, 3);

    Value_Destroy(&copy);
    Value_Destroy(&set);
    EXPECT_EQ(recordB->count, 1);
    EXPECT_EQ(copy.str, nullptr);  // a released string keeps no dangling record
    Value_Destroy(&a);
    Value_Destroy(&b);  // last references: ASan reports a leak if text or record stayed
}

TEST_F(ValueTest, CopiesCarryKindWordAndFlags) {
    RValue src = MakeString("x");
    src.kind |= 0x05000000u;
    src.flags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_WRITABLE;
    RValue copy{};
    Value_CopyInto(&copy, &src);
    EXPECT_EQ(copy.kind, src.kind);
    EXPECT_EQ(copy.flags, src.flags);
    RValue assigned{};
    Value_InitReal(&assigned, 1.0);
    Value_Assign(&assigned, &src);
    EXPECT_EQ(assigned.kind, src.kind);
    EXPECT_EQ(assigned.flags, src.flags);
    EXPECT_EQ(src.str->count, 3);
    Value_Destroy(&copy);
    Value_Destroy(&assigned);
    EXPECT_EQ(src.str->count, 1);
    Value_Destroy(&src);
}

TEST_F(ValueTest, SelfAssignmentChangesNothing) {
    RValue s = MakeString("self");
    Value_Assign(&s, &s);
    EXPECT_EQ(s.str->count, 1);
    EXPECT_EQ(TextOf(s), "self");
    Value_Destroy(&s);

    RefDynamicArrayOfRValue array;
    array.count = 1;
    RValue a = MakeArrayValue(&array);
    Value_Assign(&a, &a);
    EXPECT_EQ(array.count, 1);

    RValue n{};
    Value_InitReal(&n, 4.0);
    Value_Assign(&n, &n);
    EXPECT_EQ(n.real, 4.0);
}

TEST_F(ValueTest, AssigningSameArrayKeepsItsCount) {
    RefDynamicArrayOfRValue array;
    array.count = 1;
    RValue holder = MakeArrayValue(&array);
    RValue other{};
    Value_Copy(&other, &holder);
    ASSERT_EQ(array.count, 2);
    Value_Assign(&holder, &other);
    EXPECT_EQ(array.count, 2);
    EXPECT_EQ(holder.arr, &array);
    Value_Destroy(&other);
    Value_Destroy(&holder);
    EXPECT_EQ(array.count, 0);
}

// An array whose elements live in a memory-manager block, as the array unit makes them.
struct ElementArray {
    explicit ElementArray(int32_t length) {
        array.count = 1;
        array.length = length;
        array.elements = static_cast<RValue*>(Code_Realloc(nullptr, sizeof(RValue) * length));
    }
    ~ElementArray() {
        for (int32_t i = 0; i < array.length; ++i) Value_Destroy(&array.elements[i]);
        Code_Free(array.elements);
        // The array's own destructor releases what it still holds: nothing, now.
        array.elements = nullptr;
        array.length = 0;
    }
    RefDynamicArrayOfRValue array;
};

TEST_F(ValueTest, AssigningAnElementIntoTheVariableHoldingItsArray) {
    RefDynamicArrayOfRValue inner;  // outlives outer, whose elements release it
    inner.count = 1;
    ElementArray outer(2);
    Value_InitString(&outer.array.elements[0], "element");
    outer.array.elements[1] = MakeArrayValue(&inner);

    RValue variable = MakeArrayValue(&outer.array);
    Value_Assign(&variable, &outer.array.elements[0]);
    EXPECT_EQ(Value_Kind(&variable), VALUE_STRING);
    EXPECT_EQ(TextOf(variable), "element");
    EXPECT_EQ(variable.str->count, 2);
    EXPECT_EQ(outer.array.count, 0);  // released, but only the collector frees arrays

    RValue second = MakeArrayValue(&outer.array);
    ++outer.array.count;
    Value_Assign(&second, &outer.array.elements[1]);
    EXPECT_EQ(second.arr, &inner);
    EXPECT_EQ(inner.count, 2);
    EXPECT_EQ(outer.array.count, 0);

    Value_Destroy(&variable);
    Value_Destroy(&second);
    EXPECT_EQ(inner.count, 1);
}

TEST_F(ValueTest, ArrayCopiesAndReleasesClaimTheCurrentOwner) {
    Array_SetCurrentOwner(0x1234);
    RefDynamicArrayOfRValue unowned;
    unowned.count = 1;
    RefDynamicArrayOfRValue owned;
    owned.count = 1;
    owned.owner = 0x99;

    RValue a = MakeArrayValue(&unowned);
    RValue b = MakeArrayValue(&owned);
    RValue copyA{};
    RValue copyB{};
    Value_Copy(&copyA, &a);
    Value_Copy(&copyB, &b);
    EXPECT_EQ(unowned.owner, 0x1234);
    EXPECT_EQ(owned.owner, 0x99);
    EXPECT_EQ(unowned.count, 2);

    RefDynamicArrayOfRValue released;
    released.count = 1;
    RValue c = MakeArrayValue(&released);
    Value_Destroy(&c);
    EXPECT_EQ(released.count, 0);
    EXPECT_EQ(released.owner, 0x1234);
    EXPECT_EQ(c.arr, &released);  // the payload stays; arrays are not freed by count
}

TEST_F(ValueTest, LiteralCopyReleaseFreesOnlyTheRecord) {
    static const char kLiteral[] = "literal text";
    RValue literal{};
    Value_MakeString(&literal, kLiteral);
    ASSERT_NE(literal.str, nullptr);
    EXPECT_EQ(literal.str->text, kLiteral);  // shared in place, never copied
    EXPECT_LT(literal.str->length, 0);
    EXPECT_EQ(literal.str->length & 0x7FFFFFFF, static_cast<int32_t>(std::strlen(kLiteral)));

    RValue copy{};
    Value_Copy(&copy, &literal);
    Value_Destroy(&literal);  // the global goes first (static destructors at exit)
    EXPECT_EQ(copy.str->count, 1);
    Value_Destroy(&copy);  // frees the record; freeing the literal would be a fatal error
    EXPECT_STREQ(kLiteral, "literal text");

    RValue empty{};
    Value_MakeString(&empty, "");
    EXPECT_LT(empty.str->length, 0);
    Value_Destroy(&empty);
    RValue none{};
    Value_MakeString(&none, nullptr);
    EXPECT_EQ(none.str->text, nullptr);
    EXPECT_EQ(none.str->length, 0);
    Value_Destroy(&none);
}

TEST_F(ValueTest, SetStringRecordCopyNeverFreesSourceText) {
    RValue source = MakeString("caption");
    source.str->count = 3;  // shared elsewhere: a copied count would never reach 0
    RValue copy{};
    Value_InitReal(&copy, 0.0);
    copy.flags = 7;
    Value_SetStringRecord(&copy, source.str);
    EXPECT_EQ(Value_Kind(&copy), VALUE_STRING);
    EXPECT_EQ(copy.flags, 0u);
    EXPECT_NE(copy.str, source.str);
    EXPECT_EQ(copy.str->count, 1);
    EXPECT_EQ(TextOf(copy), "caption");
    Value_Destroy(
        &copy);  // ASan: a leak if the copy kept count 3, use-after-free below if it freed shared text
    EXPECT_STREQ(source.str->text, "caption");
    source.str->count = 1;

    static const char kConstant[] = "constant";
    RValue constant{};
    Value_MakeString(&constant, kConstant);
    Value_SetStringRecord(&copy, constant.str);
    Value_Destroy(&copy);
    EXPECT_STREQ(constant.str->text, "constant");

    Value_SetStringRecord(&copy, nullptr);
    EXPECT_EQ(Value_Kind(&copy), VALUE_STRING);
    EXPECT_EQ(copy.str, nullptr);
    Value_Destroy(&constant);
    Value_Destroy(&source);
}

TEST_F(ValueTest, SetStringFromItsOwnTextIsSafe) {
    RValue v = MakeString("own");
    v.flags = 4;
    Value_SetString(&v, v.str->text);
    EXPECT_EQ(TextOf(v), "own");
    EXPECT_EQ(v.flags, 0u);
    Value_SetStringRecord(&v, v.str);
    EXPECT_EQ(TextOf(v), "own");
    EXPECT_EQ(v.str->count, 1);
    Value_SetString(&v, nullptr);
    EXPECT_EQ(Value_Kind(&v), VALUE_STRING);
    EXPECT_EQ(v.str->text, nullptr);
    Value_Destroy(&v);
}

TEST_F(ValueTest, NullRecordReadsAsEmptyAndFalse) {
    RValue noRecord{};
    noRecord.kind = VALUE_STRING;
    RValue noText = MakeString(nullptr);
    for (RValue* v : {&noRecord, &noText}) {
        EXPECT_EQ(TextOf(*v), "");
        EXPECT_FALSE(Value_AsBool(v));
        EXPECT_EQ(Value_AsReal(v), 0.0);
        EXPECT_EQ(Value_AsInt32(v), 0);
        EXPECT_EQ(Value_AsInt64(v), 0);
    }
    Value_Destroy(&noRecord);
    EXPECT_EQ(noRecord.str, nullptr);
    Value_Destroy(&noText);
}

TEST_F(ValueTest, ReleasingUncountedKindsDoesNothing) {
    int marker = 0;
    const struct {
        uint32_t kind;
        int64_t payload;
    } cases[] = {
        {VALUE_UNSET, 0},
        {VALUE_UNDEFINED, 0},
        {VALUE_NUMBER, 0x400921FB54442D18},
        {VALUE_OBJECT, reinterpret_cast<int64_t>(&marker)},  // objects live by the collector
        {VALUE_ACCESSOR, reinterpret_cast<int64_t>(&marker)},
        {VALUE_INT64, -5},
        {0x00ABCDEF, 77},  // a kind this unit does not know
    };
    for (const auto& c : cases) {
        RValue v{};
        v.i64 = c.payload;
        v.kind = c.kind;
        Value_Free(&v);
        EXPECT_EQ(v.i64, c.payload) << c.kind;
        Value_Destroy(&v);
        EXPECT_EQ(v.i64, c.payload) << c.kind;
        EXPECT_EQ(v.kind, c.kind);
    }
    EXPECT_EQ(marker, 0);
}

TEST_F(ValueTest, OwnedPointersAreDestroyedOnlyByValueFree) {
    int destroyed = 0;
    Probe borrowed(&destroyed);
    RValue plain{};
    plain.ptr = static_cast<ValueOwnedObject*>(&borrowed);
    plain.kind = VALUE_PTR;
    Value_Free(&plain);
    Value_Destroy(&plain);
    EXPECT_EQ(destroyed, 0);

    RValue owner{};
    Value_InitOwnedPtr(&owner, std::make_unique<Probe>(&destroyed));
    EXPECT_EQ(owner.flags, static_cast<uint32_t>(VALUE_FLAG_OWNED));
    Value_Destroy(&owner);  // the destructor path never reaches owned pointers
    EXPECT_EQ(destroyed, 0);
    RValue marked = owner;
    marked.kind |= 0x10000000u;
    Value_Free(&marked);
    EXPECT_EQ(destroyed, 1);
    Value_Free(&marked);  // released twice: still destroyed once
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ValueTest, MarkedKindsCopyAndReleaseLikeUnmarked) {
    RValue s = MakeString("marked");
    s.kind |= 0x80000000u;
    RValue copy{};
    Value_Copy(&copy, &s);
    EXPECT_EQ(s.str->count, 2);
    Value_Destroy(&copy);
    EXPECT_EQ(s.str->count, 1);

    RefDynamicArrayOfRValue array;
    array.count = 1;
    RValue a = MakeArrayValue(&array);
    a.kind |= 0x01000000u;
    RValue target{};
    Value_InitReal(&target, 0.0);
    Value_Assign(&target, &a);
    EXPECT_EQ(array.count, 2);
    Value_Assign(&target, &s);  // releases the marked array, takes the marked string
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(s.str->count, 2);
    Value_Destroy(&target);

    RValue n{};
    Value_InitReal(&n, 2.5);
    n.kind |= 0x01000000u;
    EXPECT_EQ(Value_AsReal(&n), 2.5);
    Value_Destroy(&s);
}

TEST_F(ValueTest, NumericReadsOfTheSmallConversions) {
    RValue number{};
    Value_InitReal(&number, 2.7);
    EXPECT_EQ(Value_AsReal(&number), 2.7);
    EXPECT_TRUE(Value_AsBool(&number));
    EXPECT_EQ(Value_AsInt32(&number), 2);
    EXPECT_EQ(Value_AsInt64(&number), 2);

    RValue i32{};
    i32.i64 = 0;
    i32.i32 = -5;
    i32.kind = VALUE_INT32;
    EXPECT_EQ(Value_AsReal(&i32), -5.0);
    EXPECT_FALSE(Value_AsBool(&i32));
    EXPECT_EQ(Value_AsInt64(&i32), -5);

    RValue big{};
    Value_InitInt64(&big, (int64_t{1} << 40) + 3);
    EXPECT_EQ(Value_AsInt32(&big), 3);  // the low 32 bits
    EXPECT_EQ(Value_AsReal(&big), 1099511627779.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double d;
        int32_t i32;
        int64_t i64;
        bool b;
    } cases[] = {
        {3e9, INT32_MIN, 3000000000, true},  {-2.9, -2, -2, false},
        {nan, INT32_MIN, 0, false},          {inf, INT32_MIN, INT64_MAX, true},
        {-inf, INT32_MIN, INT64_MIN, false}, {0.5, 0, 0, false},
    };
    for (const auto& c : cases) {
        RValue v{};
        Value_InitReal(&v, c.d);
        v.kind = VALUE_BOOL;  // bools convert like numbers
        EXPECT_EQ(Value_AsInt32(&v), c.i32) << c.d;
        EXPECT_EQ(Value_AsInt64(&v), c.i64) << c.d;
        EXPECT_EQ(Value_AsBool(&v), c.b) << c.d;
    }
}

TEST_F(ValueTest, ConversionsRefuseOtherKindsWithScriptErrors) {
    RValue unset{};
    Value_InitUnset(&unset);
    RValue undefined{};
    undefined.i64 = 0;
    undefined.kind = VALUE_UNDEFINED;
    RefDynamicArrayOfRValue array;
    array.count = 1;
    RValue arrayValue = MakeArrayValue(&array);
    RValue text = MakeString("12");

    const auto messageOf = [](auto read) -> std::string {
        try {
            read();
        } catch (const QBQVLException& e) {
            return e.message();
        }
        return "(no error)";
    };
    EXPECT_EQ(messageOf([&] { Value_AsReal(&unset); }), "REAL argument is unset");
    EXPECT_EQ(messageOf([&] { Value_AsReal(&undefined); }), "REAL argument incorrect type undefined");
    EXPECT_EQ(messageOf([&] { Value_AsBool(&arrayValue); }), "bool argument is array");
    EXPECT_EQ(messageOf([&] { Value_AsBool(&unset); }), "bool argument is unset");
    EXPECT_EQ(messageOf([&] { Value_AsInt32(&undefined); }), "I32 argument is undefined");
    EXPECT_EQ(messageOf([&] { Value_AsInt64(&arrayValue); }), "INT64 argument is array");
    EXPECT_FALSE(Value_AsBool(&undefined));
    EXPECT_EQ(Value_AsReal(&text), 12.0);
    Value_Destroy(&text);
}

TEST_F(ValueTest, CodeReallocGrowthIsZeroFilled) {
    auto* block = static_cast<unsigned char*>(Code_Alloc(8));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 8);
    block = static_cast<unsigned char*>(Code_Realloc(block, 200));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0xAB) << i;
    for (int i = 8; i < 200; ++i) ASSERT_EQ(block[i], 0) << i;
    Code_Free(block);
    Code_Free(nullptr);
}

TEST_F(ValueTest, StrDupAndConcatHandleNullTexts) {
    EXPECT_EQ(Code_StrDup(nullptr), nullptr);
    const struct {
        const char* a;
        const char* b;
        const char* joined;  // null: no block
    } cases[] = {
        {nullptr, nullptr, nullptr}, {"ab", nullptr, "ab"}, {nullptr, "cd", "cd"},
        {"ab", "cd", "abcd"},        {"", "", ""},          {"", "x", "x"},
    };
    for (const auto& c : cases) {
        char* joined = String_Concat(c.a, c.b);
        if (c.joined == nullptr) {
            EXPECT_EQ(joined, nullptr);
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.joined);
        EXPECT_NE(joined, c.a);  // always a new block the caller frees
        EXPECT_NE(joined, c.b);
        Code_Free(joined);
    }
    char* copy = Code_StrDup("dup");
    EXPECT_STREQ(copy, "dup");
    Code_Free(copy);
}

TEST_F(ValueTest, TextBoundedLengthStopsAtNulOrBound) {
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    const struct {
        const char* text;
        size_t n;
        size_t expected;
    } cases[] = {
        {"abc", 10, 3}, {"abc", 2, 2}, {"", 5, 0}, {"abc", 0, 0}, {unterminated, 4, 4}, {nullptr, 8, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Text_BoundedLength(c.text, c.n), c.expected) << c.n;
}

// The collector thread releases strings while the main thread does: the string lock
// keeps every decrement, and the one free, intact.
TEST(StringReleaseStress, ConcurrentReleasesFreeOnce) {
    constexpr int kPerThread = 20000;
    RValue source = MakeString("shared between threads");
    std::vector<RValue> mine(kPerThread);
    std::vector<RValue> theirs(kPerThread);
    for (int i = 0; i < kPerThread; ++i) {
        Value_Copy(&mine[i], &source);
        Value_Copy(&theirs[i], &source);
    }
    ASSERT_EQ(source.str->count, 2 * kPerThread + 1);
    std::thread collector([&] {
        for (RValue& v : theirs) Value_Destroy(&v);
    });
    for (RValue& v : mine) Value_Destroy(&v);
    collector.join();
    EXPECT_EQ(source.str->count, 1);
    EXPECT_STREQ(source.str->text, "shared between threads");
    Value_Destroy(&source);
}

// A string taking over a filled block keeps that very block (no copy), knows its length,
// and frees block and record exactly once when released.
TEST_F(ValueTest, TakeTextOwnsTheBlockAndFreesItOnce) {
    char* text = String_AllocText(5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[5], '\0');
    std::memcpy(text, "hello", 5);
    RValue v{};
    Value_InitReal(&v, 1.0);
    v.flags = 7;
    ASSERT_TRUE(Value_SetStringTakeText(&v, text, 5));
    EXPECT_EQ(Value_Kind(&v), VALUE_STRING);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.str->text, text);
    EXPECT_EQ(v.str->count, 1);
    EXPECT_EQ(v.str->length, 5);
    EXPECT_EQ(String_Length(v.str), 5u);
    CountedString* record = v.str;
    EXPECT_TRUE(MemoryManager::IsManagedBlock(record));  // records come from the memory manager

    // Built from v's own text: the old record goes only once the new one is stored.
    char* doubled = String_AllocText(10);
    std::memcpy(doubled, v.str->text, 5);
    std::memcpy(doubled + 5, v.str->text, 5);
    ASSERT_TRUE(Value_SetStringTakeText(&v, doubled, 10));
    EXPECT_EQ(TextOf(v), "hellohello");
    EXPECT_FALSE(MemoryManager::IsManagedBlock(text));
    EXPECT_FALSE(MemoryManager::IsManagedBlock(record));

    RValue copy{};
    Value_Copy(&copy, &v);
    Value_Destroy(&v);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(doubled));  // the copy still holds it
    Value_Destroy(&copy);
    EXPECT_FALSE(MemoryManager::IsManagedBlock(doubled));
}

TEST_F(ValueTest, TakeTextRefusalsFreeTheTextAndKeepTheValue) {
    RValue v = MakeString("kept");
    char* text = String_AllocText(3);
    EXPECT_FALSE(Value_SetStringTakeText(&v, text, -1));  // would read as constant text
    EXPECT_FALSE(MemoryManager::IsManagedBlock(text));
    EXPECT_EQ(TextOf(v), "kept");
    ASSERT_TRUE(Value_SetStringTakeText(&v, nullptr, 4));
    EXPECT_EQ(v.str->text, nullptr);
    EXPECT_EQ(String_Length(v.str), 0u);
    Value_Destroy(&v);
    EXPECT_EQ(String_AllocText(size_t{INT32_MAX} + 1), nullptr);
}

// Appending in place is allowed only where no one could see the change: one holder, a
// text the record owns, and a piece that does not lie in the block being grown.
TEST_F(ValueTest, AppendInPlaceOnlyForTheSoleOwnerOfItsText) {
    RValue s = MakeString("");
    s.flags = 4;
    s.kind |= 0x01000000u;
    CountedString* record = s.str;
    std::string expected;
    int moves = 0;
    for (int i = 0; i < 64; ++i) {
        const char* before = s.str->text;
        ASSERT_TRUE(Value_AppendTextInPlace(&s, "piece", 5));
        expected += "piece";
        if (s.str->text != before) ++moves;
    }
    EXPECT_EQ(s.str, record);
    EXPECT_EQ(TextOf(s), expected);
    EXPECT_EQ(s.str->length, 320);
    EXPECT_GE(s.str->capacity, 321);
    EXPECT_LE(moves, 7);  // the block doubles: 16, 32, ..., 512
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.kind, static_cast<uint32_t>(VALUE_STRING));

    // A second holder: both keep the old text.
    RValue shared{};
    Value_Copy(&shared, &s);
    EXPECT_FALSE(Value_AppendTextInPlace(&s, "x", 1));
    EXPECT_EQ(TextOf(shared), expected);
    Value_Destroy(&shared);

    // The piece lying in the block that would move.
    EXPECT_FALSE(Value_AppendTextInPlace(&s, s.str->text + 300, 5));
    EXPECT_EQ(TextOf(s), expected);
    Value_Destroy(&s);

    static const char kLiteral[] = "literal";
    RValue constant{};
    Value_MakeString(&constant, kLiteral);
    EXPECT_FALSE(Value_AppendTextInPlace(&constant, "x", 1));
    EXPECT_STREQ(kLiteral, "literal");
    Value_Destroy(&constant);

    RValue noText = MakeString(nullptr);
    RValue noRecord{};
    noRecord.kind = VALUE_STRING;
    RValue number{};
    for (RValue* v : {&noText, &noRecord, &number}) EXPECT_FALSE(Value_AppendTextInPlace(v, "x", 1));
    Value_Destroy(&noText);
}

// Blocks the allocator has handed out and not had back (pool elements and system blocks,
// whichever the pools' state makes them).
int64_t LiveBlocks() {
    return MemoryManager::GetPoolElementsInUse() + MemoryManager::GetTrackedBlockCount();
}

// Short texts share their record's block, longer ones get a block of their own; either
// way the text reads back whole, can be appended to, and one release gives back exactly
// what was made. An inline text freed on its own, or left behind, shows here.
TEST_F(ValueTest, StringsOfEveryLengthMakeAndFreeTheirBlocksOnce) {
    for (size_t length : {0, 1, 7, 8, 39, 40, 230, 231, 232, 233, 500, 5000}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'q');
        const int64_t before = LiveBlocks();
        RValue v = MakeString(text.c_str());
        ASSERT_NE(v.str, nullptr);
        const bool ownBlock = MemoryManager::IsManagedBlock(v.str->text);
        EXPECT_EQ(LiveBlocks(), before + (ownBlock ? 2 : 1));
        EXPECT_EQ(ownBlock, length >= 232);  // 24-byte record, text and NUL within 256 bytes
        EXPECT_EQ(TextOf(v), text);
        EXPECT_EQ(String_Length(v.str), length);
        EXPECT_GE(v.str->capacity, static_cast<int32_t>(length + 1));

        // A copy made from the record is a string of its own with the same text.
        RValue copy{};
        Value_SetStringRecord(&copy, v.str);
        EXPECT_NE(copy.str->text, v.str->text);
        EXPECT_EQ(TextOf(copy), text);

        // Appending grows the text out of the record's block; the record stays where it is.
        CountedString* record = v.str;
        const std::string tail(300, 'z');
        ASSERT_TRUE(Value_AppendTextInPlace(&v, tail.c_str(), tail.size()));
        EXPECT_EQ(v.str, record);
        EXPECT_EQ(TextOf(v), text + tail);
        EXPECT_TRUE(MemoryManager::IsManagedBlock(v.str->text));
        EXPECT_EQ(LiveBlocks(), before + 2 + (MemoryManager::IsManagedBlock(copy.str->text) ? 2 : 1));

        Value_Destroy(&copy);
        Value_Destroy(&v);
        EXPECT_EQ(LiveBlocks(), before);
    }
}

// A short text appended in place stays in the record's block while it fits there.
TEST_F(ValueTest, AppendFillsTheRecordsOwnBlockBeforeMoving) {
    RValue v = MakeString("ab");
    const char* inlineText = v.str->text;
    ASSERT_FALSE(MemoryManager::IsManagedBlock(inlineText));
    const int32_t room = v.str->capacity;
    ASSERT_GE(room, 3);
    const std::string fill(static_cast<size_t>(room - 3), 'c');
    ASSERT_TRUE(Value_AppendTextInPlace(&v, fill.c_str(), fill.size()));
    EXPECT_EQ(v.str->text, inlineText);
    EXPECT_EQ(TextOf(v), "ab" + fill);
    ASSERT_TRUE(Value_AppendTextInPlace(&v, "d", 1));  // one byte more than the block holds
    EXPECT_NE(v.str->text, inlineText);
    EXPECT_EQ(TextOf(v), "ab" + fill + "d");
    Value_Destroy(&v);
}

// Values on two threads each hold one reference to the same strings and release them at
// once: whichever goes second sees a count of 1 and frees without the lock, so each
// string must be freed exactly once (a second free stops the process; a missed one shows
// as a block still live).
TEST(StringReleaseStress, LastReferenceReleasedOnEitherThreadFreesOnce) {
    constexpr int kStrings = 20000;
    const int64_t before = LiveBlocks();
    std::vector<RValue> mine(kStrings);
    std::vector<RValue> theirs(kStrings);
    for (int i = 0; i < kStrings; ++i) {
        Value_InitString(&mine[i], i % 2 == 0 ? "short" : std::string(300, 'x').c_str());
        Value_Copy(&theirs[i], &mine[i]);
    }
    std::thread other([&] {
        for (RValue& v : theirs) Value_Destroy(&v);
    });
    for (RValue& v : mine) Value_Destroy(&v);
    other.join();
    EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace

}  // namespace value_test
