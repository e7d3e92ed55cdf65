// Reading rollback states back: the live room returned to a saved frame in place, detached
// copies, and every kind of damaged input refused with its message, never half applied.
#include <gtest/gtest.h>

#include <functional>

#include "code/array.h"
#include "multiplayer/rollback_deserialize.h"
#include "multiplayer/rollback_serialize.h"
#include "object/instance_commands.h"
#include "object/object_table.h"
#include "rollback_state_support.h"

namespace rollback_deserialize_test {

namespace {

using namespace rbtest;

// One saved frame: the bytes of the state and the id list that Rollback_SaveInstances fills beside
// them. Restore needs both, and refuses a list that does not fit the instance count in the bytes,
// so a test that edits one half keeps the other as it was saved.
struct Saved {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ids;
};

Saved Save() {
    Saved s;
    RollbackWriter out;
    int32_t count = 0;
    EXPECT_TRUE(Rollback_SaveInstances(out, &s.ids, &count));
    s.bytes = out.Bytes();
    return s;
}

// Reads a saved frame back into the live room. A refusal has to come with a message, which is
// checked here for every caller; error is overwritten on success too, so a caller can reuse one
// string.
bool Restore(const Saved& s, std::string* error = nullptr) {
    RollbackReader in(s.bytes.data(), s.bytes.size());
    std::string message;
    const bool ok = Rollback_RestoreInstances(in, &s.ids, &message);
    if (error != nullptr) *error = message;
    EXPECT_TRUE(ok || !message.empty());
    return ok;
}

using RollbackRestoreTest = RollbackStateTest;

TEST_F(RollbackRestoreTest, RoomReturnsToTheSavedFrameInPlace) {
    CInstance* a = Managed(10, 20);
    CInstance* b = Managed(30, 40);
    QBObjectBase* shared = Struct_CreateObject();
    SetReal(shared, kVarC, 5.0);
    SetObject(shared, kVarB, shared);  // a cycle
    SetObject(a, kVarA, shared);
    SetObject(b, kVarA, shared);  // shared between instances
    SetRef(a, kVarB, b->id);
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Grow(array, 2);
    Value_SetReal(Array_GetElementPtr(array, 1), 9.0);
    RValue arrayValue{};
    arrayValue.arr = array;
    arrayValue.kind = VALUE_ARRAY;
    Value_Assign(Var(b, kVarC), &arrayValue);
    Value_Assign(Var(a, kVarA + 10), &arrayValue);  // the array shared by two variables
    const int32_t idA = a->id, idB = b->id;
    const Saved saved = Save();

    // Each change from here to the restore probes one rule: a saved field goes back, a variable
    // gained later stays, contents of shared objects and arrays go back, a later instance is
    // destroyed, and a pending destroy is called off.
    a->x = 99;
    SetReal(shared, kVarC, 6.0);
    SetReal(a, kVarC, 1.0);  // gained after the save: kept
    Value_SetReal(Array_GetElementPtr(array, 1), -1.0);
    CInstance* later = Managed();
    b->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    b->destroyPendingFrame = 3;
    Rollback_SetFrame(1);

    ASSERT_TRUE(Restore(saved));
    EXPECT_EQ(Instance_FindById(idA), a);
    EXPECT_EQ(Instance_FindById(idB), b);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(b->instanceFlags & INSTANCE_FLAG_DESTROY_PENDING, 0u);
    EXPECT_NE(later->instanceFlags & INSTANCE_FLAG_DELETED, 0u);  // made after the save: destroyed
    EXPECT_EQ(Value_AsReal(Var(a, kVarC)), 1.0);

    // The restored struct is fetched again through the variable, because restoring builds a new
    // one. The old pointer serves only for comparing addresses and is not read through any more.
    QBObjectBase* sa = Var(a, kVarA)->obj;
    ASSERT_NE(sa, nullptr);
    EXPECT_NE(sa, shared);  // a new object with equal contents
    EXPECT_STREQ(sa->className, "___struct___");
    EXPECT_EQ(Var(b, kVarA)->obj, sa);   // still shared
    EXPECT_EQ(Var(sa, kVarB)->obj, sa);  // still a cycle
    EXPECT_EQ(Value_AsReal(Var(sa, kVarC)), 5.0);
    EXPECT_EQ(Value_Kind(Var(a, kVarB)), VALUE_REF);
    // A reference keeps the instance id in its low 32 bits, so the mask drops the rest before
    // comparing. Because b is still alive, the id is the one it had when saved.
    EXPECT_EQ(static_cast<int32_t>(Var(a, kVarB)->i64 & 0xFFFFFFFF), idB);
    RValue* restoredArray = Var(b, kVarC);
    ASSERT_EQ(Value_Kind(restoredArray), VALUE_ARRAY);
    ASSERT_EQ(restoredArray->arr->length, 2);
    EXPECT_EQ(Value_AsReal(Array_GetElementPtr(restoredArray->arr, 1)), 9.0);
    EXPECT_EQ(Var(a, kVarA + 10)->arr, restoredArray->arr);  // still one array
    EXPECT_EQ(restoredArray->arr->count, 2);                 // held by two values
}

TEST_F(RollbackRestoreTest, MissingInstanceIsMadeAgainAndPathsClamp) {
    CInstance* a = Managed(5, 6);
    PathTimeLineState* path = a->GetPathTimeLine();
    path->pathPosition = 1.5f;
    path->pathPositionPrevious = -0.5f;
    const int32_t oldId = a->id;
    const Saved saved = Save();
    Instance_DestroyWithEvents(a, false);
    // Destroying alone is not enough for this case: the sweep takes the marked instance out of the
    // room, and the lookup below confirms that its old id finds nothing.
    room_->RemoveMarkedInstances(true);
    ASSERT_EQ(Instance_FindById(oldId), nullptr);

    ASSERT_TRUE(Restore(saved));
    CInstance* again = nullptr;
    // The new id is not known in advance, so the room's list is searched for an instance not
    // marked deleted. Only one was saved, so there is one to find.
    for (CInstance* in = room_->activeList.first; in != nullptr; in = in->next)
        if ((in->instanceFlags & INSTANCE_FLAG_DELETED) == 0) again = in;
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->id, oldId);
    EXPECT_EQ(again->objectIndex, 0);
    EXPECT_EQ(again->x, 5);
    ASSERT_NE(again->pathTimeLine, nullptr);
    EXPECT_EQ(again->pathTimeLine->pathPosition, 1.0f);
    EXPECT_EQ(again->pathTimeLine->pathPositionPrevious, 0.0f);
}

TEST_F(RollbackRestoreTest, RecordWithoutPathKeepsTheLivePathAndIgnoresItsObjectIndex) {
    CInstance* a = Managed();
    const Saved saved = Save();
    // The path is made after the save, so the record holds none. Index 8 is a marker: it would be
    // lost if a record without a path cleared the live one.
    a->GetPathTimeLine()->pathIndex = 8;
    insttest::MakeObject(1);
    std::vector<uint8_t> bytes = saved.bytes;
    int32_t other = 1;
    // Bytes 8 to 11 hold the object index of the first record. Object 1 is made beforehand, so the
    // index names an object that exists, and the instance must still stay with object 0.
    std::memcpy(bytes.data() + 4 + 4, &other, 4);  // the record names object 1
    ASSERT_TRUE(Restore(Saved{bytes, saved.ids}));
    EXPECT_EQ(a->pathTimeLine->pathIndex, 8);
    EXPECT_EQ(a->objectIndex, 0);
}

// Bytes of little-endian words and single bytes.
struct Bytes {
    std::vector<uint8_t> b;
    // Shifting an unsigned copy gives the low byte first on any host and keeps negative numbers
    // well defined: 1 becomes 01 00 00 00 and -1 becomes four FF bytes. Returning the object lets
    // a record be written as one chain.
    Bytes& W(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& B(uint8_t v) {
        b.push_back(v);
        return *this;
    }
};

TEST_F(RollbackRestoreTest, DamagedValuesAreRefusedWithTheirMessages) {
    // Each round opens an array of length 1 whose only element is the next array, with a RefID of
    // its own. That is one level more than allowed, and the innermost element is absent, so the
    // depth must be refused before the reader runs out of bytes.
    const Bytes deep = [] {
        Bytes d;
        for (int i = 0; i < ROLLBACK_MAX_DEPTH + 1; ++i) d.W(VALUE_ARRAY).B(0).W(i).W(1);
        return d;
    }();
    struct Case {
        const char* name;
        Bytes bytes;
        // An empty list turns the mapping off. The word 3 is refused as a position in {7, 8, 9},
        // whose last position is 2, but without a list it is read as the id 3.
        std::vector<int32_t> ids;
        const char* message;  // null: read fine
    };
    // An array is its kind, a byte that is 0 for a definition or 1 for a reference, its RefID,
    // then its length and elements. An object has two words before that byte, the second being its
    // OBJECT_KIND. So in the case of a struct read back as an array, RefID 0 is first defined as
    // an array, and its one element then refers to RefID 0 as a struct.
    const Case cases[] = {
        {"position equal to the count",
         Bytes().W(VALUE_REF).W(3),
         {7, 8, 9},
         "Instance mapping is enabled but we tried to deserialise an out of range index. 3 is not in [0, "
         "3]."},
        {"negative position",
         Bytes().W(VALUE_REF).W(-1),
         {7, 8, 9},
         "Instance mapping is enabled but we tried to deserialise an out of range index. -1 is not in [0, "
         "3]."},
        {"raw id without a list", Bytes().W(VALUE_REF).W(3), {}, nullptr},
        {"undefined RefID",
         Bytes().W(VALUE_ARRAY).B(1).W(4),
         {},
         "RefID 4 has no object (malformed input?)."},
        {"reference kind 7",
         Bytes().W(VALUE_OBJECT).W(0).W(0).B(7),
         {},
         "Invalid ReferenceKind 7 (malformed input?)."},
        {"weak reference defined",
         Bytes().W(VALUE_OBJECT).W(0).W(6).B(0).W(0),
         {},
         "No idea how to create OBJECT_KIND=6."},
        {"method without RefID",
         Bytes().W(VALUE_OBJECT).W(0).W(3).B(3),
         {},
         "No idea how to create OBJECT_KIND=3."},
        {"kind word 4", Bytes().W(VALUE_VEC3), {}, "Invalid RValue in deserialisation."},
        {"cut inside a string",
         Bytes().W(VALUE_STRING).B('a'),
         {},
         "Rollback state ends inside a record (malformed input?)."},
        {"negative array length",
         Bytes().W(VALUE_ARRAY).B(0).W(0).W(-1),
         {},
         "Array length -1 does not fit the rollback state (malformed input?)."},
        {"array length beyond the bytes",
         Bytes().W(VALUE_ARRAY).B(0).W(0).W(1000000).W(0),
         {},
         "Array length 1000000 does not fit the rollback state (malformed input?)."},
        {"struct read back as an array",
         Bytes().W(VALUE_ARRAY).B(0).W(0).W(1).W(VALUE_OBJECT).W(0).W(0).B(1).W(0),
         {},
         "RefID 0 names an object of kind 5, not 0 (malformed input?)."},
        {"root in a value without root",
         Bytes().W(VALUE_OBJECT).W(0).W(0).B(2),
         {},
         "Invalid ReferenceKind 2 (malformed input?)."},
        {"nesting too deep", deep, {}, "Rollback state nests deeper than 512 (malformed input?)."},
        {"negative slot id",
         Bytes().W(VALUE_OBJECT).W(0).W(0).B(0).W(0).W(1).W(-5).W(VALUE_UNDEFINED),
         {},
         "Invalid slot id -5 in rollback data (malformed input?)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a map of its own, so an error left by one case cannot pass for the answer
        // of the next.
        RollbackInstanceMap m(c.ids);
        RollbackReader in(c.bytes.b.data(), c.bytes.b.size());
        RValue value{};
        const bool ok = RollbackInstanceMap_ReadValue(m, in, nullptr, nullptr, &value);
        if (c.message == nullptr) {
            EXPECT_TRUE(ok) << m.error;
            EXPECT_EQ(static_cast<int32_t>(value.i64 & 0xFFFFFFFF), 3);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(m.error, c.message);
        }
        Value_Destroy(&value);
        // The same bytes through the check alone give the same answer.
        RollbackInstanceMap check(c.ids);
        // Checking and reading must agree on both the result and the message. If the check were
        // more lenient, a state could pass it and then fail halfway through the real read.
        check.validateOnly = true;
        RollbackReader again(c.bytes.b.data(), c.bytes.b.size());
        RValue scratch{};
        EXPECT_EQ(RollbackInstanceMap_ReadValue(check, again, nullptr, nullptr, &scratch), ok);
        EXPECT_EQ(check.error, m.error);
    }
}

TEST_F(RollbackRestoreTest, DamagedStateLeavesTheRoomUntouched) {
    CInstance* a = Managed(1, 2);
    SetReal(a, kVarA, 4.0);
    const Saved good = Save();
    a->x = 50;
    SetReal(a, kVarA, 8.0);
    CInstance* later = Managed();
    // The cuts are one byte short of the end, six bytes, which stops inside a word, and nothing at
    // all. Even the first, where nearly everything can be read, must change neither a nor the
    // instance made later.
    for (size_t cut : {good.bytes.size() - 1, size_t{6}, size_t{0}}) {
        SCOPED_TRACE(cut);
        Saved damaged{std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + cut), good.ids};
        std::string error;
        EXPECT_FALSE(Restore(damaged, &error));
        EXPECT_EQ(a->x, 50);
        EXPECT_EQ(Value_AsReal(Var(a, kVarA)), 8.0);
        EXPECT_EQ(later->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
    }
    // The list holds the number 2 and then two ids, and is counted as 2 saved ids, while the bytes
    // hold one instance. The bytes are intact here, so the mismatch alone causes the refusal.
    Saved wrongList{good.bytes, {2, a->id, later->id}};
    std::string error;
    EXPECT_FALSE(Restore(wrongList, &error));
    EXPECT_EQ(error, "Instance count 1 does not match the 2 saved ids (malformed input?).");
    // The undamaged state still restores after four refusals, which shows that the checks above
    // did not pass merely because restoring was impossible.
    EXPECT_TRUE(Restore(good));
    EXPECT_EQ(a->x, 1);
}

TEST_F(RollbackRestoreTest, DetachedCopiesLeaveTheRoomAlone) {
    CInstance* a = Managed(3, 4);
    SetReal(a, kVarA, 2.0);
    const Saved saved = Save();
    const int32_t before = room_->activeList.count;
    {
        // The inner block ends the life of the copies before the instance count is compared, so
        // the test covers both making them and destroying them.
        RollbackDetachedInstances copies;
        RollbackReader in(saved.bytes.data(), saved.bytes.size());
        std::string error;
        ASSERT_TRUE(Rollback_LoadInstances(in, copies, &error)) << error;
        ASSERT_EQ(copies.Items().size(), 1u);
        EXPECT_EQ(copies.Items()[0]->x, 3);
        EXPECT_EQ(copies.Items()[0]->objectIndex, 0);
        EXPECT_EQ(Value_AsReal(Var(copies.Items()[0], kVarA)), 2.0);
    }
    EXPECT_EQ(room_->activeList.count, before);
}

}  // namespace

namespace {

using rbtest::RollbackStateTest;

// Making b again would give it a new id, as the test of a missing instance shows, so the id saved
// inside a's variable would name nobody. The whole state is refused for it, and x stays 30 instead
// of going back to 1.
TEST_F(RollbackStateTest, StateNamingAnInstanceThatWillNotExistIsRefusedBeforeAnyChange) {
    CInstance* a = Managed(1);
    CInstance* b = Managed(2);
    SetObject(a, rbtest::kVarA, b);  // an object value naming b by its id
    RollbackWriter out;
    std::vector<int32_t> ids;
    int32_t count = 0;
    ASSERT_TRUE(Rollback_SaveInstances(out, &ids, &count));
    const int32_t idB = b->id;
    Instance_DestroyWithEvents(b, false);
    room_->RemoveMarkedInstances(true);
    a->x = 30;
    RollbackReader in(out.Bytes().data(), out.Bytes().size());
    std::string error;
    EXPECT_FALSE(Rollback_RestoreInstances(in, &ids, &error));
    EXPECT_EQ(error, "Couldn't find instance " + std::to_string(idB) + " of object 0 (" +
                         std::string(Object_GetName(0) != nullptr ? Object_GetName(0) : "<undefined>") +
                         ") referenced in rollback data.");
    EXPECT_EQ(a->x, 30);  // nothing restored
}

}  // namespace

}  // namespace rollback_deserialize_test
