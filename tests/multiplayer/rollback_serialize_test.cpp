// The saved rollback state: record sizes and field places, variables, the value encoding,
// and references shared between values and cycles written as back references.
#include <gtest/gtest.h>

#include "../script_error_support.h"
#include "code/script_error.h"
#include "multiplayer/rollback_serialize.h"
#include "rollback_state_support.h"

namespace rollback_serialize_test {

namespace {

using namespace rbtest;

// Offsets inside an instance record, counted from the table of fields.
constexpr size_t kFlagsAt = 0, kObjectAt = 4, kXAt = 60, kBboxLeftAt = 112, kPersistentAt = 128,
                 kAlarm0At = 132, kPathFlagAt = 180, kVarCountAt = 190;

// The bytes start with a 4-byte instance count, which is why the tests look for the first record
// at offset 4. The id list is handed back only when the caller asks for it.
std::vector<uint8_t> SaveSection(std::vector<int32_t>* ids = nullptr) {
    RollbackWriter out;
    std::vector<int32_t> list;
    int32_t count = 0;
    EXPECT_TRUE(Rollback_SaveInstances(out, &list, &count));
    if (ids != nullptr) *ids = list;
    return out.Bytes();
}

using RollbackSerializeTest = RollbackStateTest;

// With no variables and no path the record has its smallest size, so the section is the count word
// plus exactly one ROLLBACK_INSTANCE_RECORD_SIZE.
TEST_F(RollbackSerializeTest, RecordSizesAndFieldPlaces) {
    CInstance* plain = Managed(12.5f, -3.0f);
    plain->instanceFlags |=
        INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_PERSISTENT;
    plain->bbox = InstanceBBox{1.0f, 2.0f, 3.0f, 4.0f};  // left, top, right, bottom in memory
    plain->alarms[0] = 7;
    std::vector<int32_t> ids;
    std::vector<uint8_t> bytes = SaveSection(&ids);
    ASSERT_EQ(bytes.size(), 4u + ROLLBACK_INSTANCE_RECORD_SIZE);
    // The id list carries its own length in front: one saved instance gives {1, id}.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, plain->id}));
    const size_t r = 4;
    EXPECT_EQ(static_cast<uint32_t>(S32At(bytes, r + kFlagsAt)) & 0x8400u, 0u);
    EXPECT_NE(static_cast<uint32_t>(S32At(bytes, r + kFlagsAt)) & INSTANCE_FLAG_MANAGED, 0u);
    EXPECT_EQ(S32At(bytes, r + kObjectAt), 0);
    EXPECT_EQ(F32At(bytes, r + kXAt), 12.5f);
    EXPECT_EQ(F32At(bytes, r + kXAt + 4), -3.0f);
    // The box is written left, right, top, bottom.
    EXPECT_EQ(F32At(bytes, r + kBboxLeftAt), 1.0f);
    EXPECT_EQ(F32At(bytes, r + kBboxLeftAt + 4), 3.0f);
    EXPECT_EQ(F32At(bytes, r + kBboxLeftAt + 8), 2.0f);
    EXPECT_EQ(F32At(bytes, r + kBboxLeftAt + 12), 4.0f);
    // Persistence has a word of its own in the record, besides the flags word at its start.
    EXPECT_EQ(S32At(bytes, r + kPersistentAt), 1);
    EXPECT_EQ(S32At(bytes, r + kAlarm0At), 7);
    EXPECT_EQ(S32At(bytes, r + kPathFlagAt), 0);
    EXPECT_EQ(S32At(bytes, r + kVarCountAt), 0);

    // A path index turns the flag word at 180 to 1 and puts the path block right behind it, with
    // the index as its first word at 184. Whatever follows moves by the block's size, so the
    // variable count is found at 190 plus ROLLBACK_PATH_BLOCK_SIZE.
    plain->GetPathTimeLine()->pathIndex = 4;
    bytes = SaveSection();
    ASSERT_EQ(bytes.size(), 4u + ROLLBACK_INSTANCE_RECORD_SIZE + ROLLBACK_PATH_BLOCK_SIZE);
    EXPECT_EQ(S32At(bytes, r + kPathFlagAt), 1);
    EXPECT_EQ(S32At(bytes, r + kPathFlagAt + 4), 4);
    EXPECT_EQ(S32At(bytes, r + kVarCountAt + ROLLBACK_PATH_BLOCK_SIZE), 0);
}

// Four instances are made and one is kept: a pending destroy, a finished delete and a missing
// managed flag each leave an instance out, both from the count and from the id list.
TEST_F(RollbackSerializeTest, OnlySavedInstancesAreWritten) {
    CInstance* kept = Managed();
    Managed()->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    Managed()->instanceFlags |= INSTANCE_FLAG_DELETED;
    room_->CreateInstance(0, 0, 0);  // not managed
    std::vector<int32_t> ids;
    const std::vector<uint8_t> bytes = SaveSection(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, kept->id}));
    EXPECT_EQ(S32At(bytes, 0), 1);
}

// The variables are touched in the order c, b, a but written by slot, b before c, so the bytes do
// not depend on the order in which a game happened to set them.
TEST_F(RollbackSerializeTest, VariablesInSlotOrderUnsetSkipped) {
    CInstance* in = Managed();
    SetReal(in, kVarC, 3.0);
    // Undefined that was assigned is a value and gets an entry of slot id and kind with nothing
    // after it. A slot that was made but never given a value gets no entry, so the count is 2, not
    // 3.
    Value_SetUndefined(Var(in, kVarB));
    Var(in, kVarA);  // made but left unset
    const std::vector<uint8_t> bytes = SaveSection();
    size_t at = 4 + kVarCountAt;
    ASSERT_EQ(S32At(bytes, at), 2);
    EXPECT_EQ(S32At(bytes, at + 4), kVarB);
    EXPECT_EQ(S32At(bytes, at + 8), VALUE_UNDEFINED);
    EXPECT_EQ(S32At(bytes, at + 12), kVarC);
    EXPECT_EQ(S32At(bytes, at + 16), VALUE_NUMBER);
    double v = 0;
    std::memcpy(&v, bytes.data() + at + 20, 8);
    EXPECT_EQ(v, 3.0);
    // 4 bytes of count, 8 for b (slot and kind) and 16 for c (slot, kind and an 8-byte double)
    // make 28.
    EXPECT_EQ(bytes.size(), at + 28);
}

// A struct gets its RefID when it is first met, before its own variables are written. That lets
// the variable inside it point back to 0 while the struct is still being written; without this, a
// struct that holds itself would be walked without end.
TEST_F(RollbackSerializeTest, SharedStructIsDefinedOnceAndACycleIsABackReference) {
    CInstance* in = Managed();
    QBObjectBase* shared = Struct_CreateObject();
    SetObject(in, kVarA, shared);
    SetObject(in, kVarB, shared);
    SetObject(shared, kVarC, shared);  // holds itself
    const std::vector<uint8_t> bytes = SaveSection();
    const size_t at = 4 + kVarCountAt;
    ASSERT_EQ(S32At(bytes, at), 2);
    // a: kind 6, not null, struct, define RefID 0, one variable: c = kind 6 struct back to 0.
    size_t p = at + 4;
    EXPECT_EQ(S32At(bytes, p), kVarA);
    EXPECT_EQ(S32At(bytes, p + 4), VALUE_OBJECT);
    EXPECT_EQ(S32At(bytes, p + 8), 0);
    EXPECT_EQ(S32At(bytes, p + 12), OBJECT_KIND_PLAIN);
    // The marker is one byte, not a word, so the fields behind it sit at odd offsets: the RefID at
    // 17 and the variable count at 21.
    EXPECT_EQ(bytes[p + 16], ROLLBACK_REF_DEFINE);
    EXPECT_EQ(S32At(bytes, p + 17), 0);
    EXPECT_EQ(S32At(bytes, p + 21), 1);
    EXPECT_EQ(S32At(bytes, p + 25), kVarC);
    EXPECT_EQ(S32At(bytes, p + 29), VALUE_OBJECT);
    EXPECT_EQ(S32At(bytes, p + 37), OBJECT_KIND_PLAIN);
    EXPECT_EQ(bytes[p + 41], ROLLBACK_REF_BACK);
    EXPECT_EQ(S32At(bytes, p + 42), 0);
    // b: the same struct as a back reference.
    p += 46;
    // The head of a's definition takes 25 bytes and the back reference inside it 21, which makes
    // the 46 skipped here. b is a plain back reference and takes 21 again.
    EXPECT_EQ(S32At(bytes, p), kVarB);
    EXPECT_EQ(bytes[p + 16], ROLLBACK_REF_BACK);
    EXPECT_EQ(S32At(bytes, p + 17), 0);
    EXPECT_EQ(bytes.size(), p + 21);
}

// Each case puts one value into the same variable of the first instance, the root of the walk, and
// compares the bytes behind the slot id. The second managed instance is there to be pointed at, so
// each section holds two records.
TEST_F(RollbackSerializeTest, ValueEncodings) {
    CInstance* saved = Managed();
    CInstance* other = room_->CreateInstance(0, 0, 0);  // not managed: not saved
    CInstance* second = Managed();
    struct Case {
        const char* name;
        std::function<void(RValue*)> set;
        std::vector<uint8_t> expected;  // after the slot id
    };
    // Lays out 32-bit words with the low byte first: 1 becomes 1, 0, 0, 0. The cast to unsigned
    // keeps the shifts well defined for negative words such as -9.
    auto le = [](std::initializer_list<int32_t> words) {
        std::vector<uint8_t> b;
        for (int32_t w : words)
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
        return b;
    };
    auto cat = [](std::vector<uint8_t> a, std::vector<uint8_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // An instance held as an object is written with its id, except the instance whose variables
    // are being written, which appears as -1. Strings are written with their closing zero byte.
    const Case cases[] = {
        {"array without array object", [](RValue* v) { Value_SetUndefined(v), v->kind = VALUE_ARRAY; },
         cat(le({VALUE_ARRAY}), cat({3}, le({0})))},
        {"reference to an unsaved instance",
         [&](RValue* v) {
             // The old value is cleared first because the next lines write payload and kind
             // straight into the slot. The instance has no record in this save, so the reference
             // comes out as undefined, a kind word alone.
             Value_SetUndefined(v);
             v->i64 = other->id | 0x7FF8000000000000ll;
             v->kind = VALUE_REF;
         },
         le({VALUE_UNDEFINED})},
        {"reference to a saved instance",
         [&](RValue* v) {
             // The expected word is 1, the place of this instance among the saved ones counted
             // from 0, and not its id.
             Value_SetUndefined(v);
             v->i64 = second->id | 0x7FF8000000000000ll;
             v->kind = VALUE_REF;
         },
         le({VALUE_REF, 1})},
        {"the root instance as an object",
         [&](RValue* v) { Value_SetUndefined(v), v->obj = saved, v->kind = VALUE_OBJECT; },
         le({VALUE_OBJECT, 0, OBJECT_KIND_INSTANCE, -1, 0})},
        {"another instance as an object",
         [&](RValue* v) { Value_SetUndefined(v), v->obj = second, v->kind = VALUE_OBJECT; },
         le({VALUE_OBJECT, 0, OBJECT_KIND_INSTANCE, second->id, 0})},
        {"int32", [](RValue* v) { Value_SetUndefined(v), Value_InitInt32(v, -9); }, le({VALUE_INT32, -9})},
        {"string", [](RValue* v) { Value_SetString(v, "hi"); }, cat(le({VALUE_STRING}), {'h', 'i', 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(Var(saved, kVarA));
        const std::vector<uint8_t> bytes = SaveSection();
        const size_t at = 4 + kVarCountAt;
        ASSERT_EQ(S32At(bytes, at), 1);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + c.expected.size()),
                  c.expected);
        // The record ends there: the second instance's record follows.
        EXPECT_EQ(bytes.size(), 4u + 2 * ROLLBACK_INSTANCE_RECORD_SIZE + 4 + c.expected.size());
    }
    // Drops the value left by the last case before the fixture is taken down.
    Value_SetUndefined(Var(saved, kVarA));
}

// A value written alone has no list of saved instances to count in, so a reference keeps its id
// even when no such instance exists.
TEST_F(RollbackSerializeTest, SingleValueKeepsRawIdsAndUnsupportedKindsRaise) {
    RValue ref{};
    // The id sits in the low 32 bits, below the high bits set here, and only those low bits are
    // written.
    ref.i64 = 123456 | 0x7FF8000000000000ll;
    ref.kind = VALUE_REF;
    RollbackWriter out;
    ASSERT_TRUE(Rollback_WriteSingleValue(out, &ref));
    EXPECT_EQ(S32At(out.Bytes(), 0), VALUE_REF);
    EXPECT_EQ(S32At(out.Bytes(), 4), 123456);

    RValue vec{};
    vec.kind = VALUE_VEC3;
    RollbackWriter bad;
    // The error is raised after writing has begun, so a writer that raised holds part of a value
    // and its bytes cannot be read back as a whole one.
    const std::string message = errortest::ErrorOf([&] { Rollback_WriteSingleValue(bad, &vec); });
    EXPECT_NE(message.find("Can't serialize RValue with kind=4 ("), std::string::npos) << message;
    ASSERT_EQ(bad.Bytes().size(), 4u);  // the kind word is already written
    EXPECT_EQ(S32At(bad.Bytes(), 0), VALUE_VEC3);
}

}  // namespace

}  // namespace rollback_serialize_test
