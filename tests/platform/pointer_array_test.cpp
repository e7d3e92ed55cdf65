/*
 * Compares an array that owns its pointers with one that only holds them, by watching which
 * elements get destroyed. Record destructors append their id to a global list, and the tests read
 * that list after shrinking, clearing, replacing, releasing or destroying an array. The fixture
 * empties the list before each test, so the expected ids come from that test alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/memory_manager.h"
#include "platform/pointer_array.h"

namespace pointer_array_test {

namespace {

// Ids in order of destruction, so a comparison checks which records died, how often and in what
// order.
std::vector<int> g_DeletedIds;

struct Record {
    explicit Record(int recordId) : id(recordId) {}
    virtual ~Record() { g_DeletedIds.push_back(id); }
    int id;
};

// A derived record: deleting it through a Record* must run this destructor too.
int g_DerivedDestroyed = 0;
struct DerivedRecord : Record {
    using Record::Record;
    ~DerivedRecord() override { ++g_DerivedDestroyed; }
};

// Fills slots 0..count-1 with records numbered like their index.
template <typename Array>
void FillRecords(Array& array, uint64_t count) {
    // The length comes first because Set refuses an index past the end.
    ASSERT_TRUE(array.SetLength(count));
    for (uint64_t i = 0; i < count; ++i) ASSERT_TRUE(array.Set(i, new Record(static_cast<int>(i))));
}

class PointerArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager::Enable();
        g_DeletedIds.clear();
        g_DerivedDestroyed = 0;
    }
};

TEST_F(PointerArrayTest, OwningShrinkDeletesExactlyTheTailInIndexOrder) {
    cOwningArrayDelete<Record*> rooms;
    FillRecords(rooms, 6);
    // Copies of the two surviving pointers show that the shrink leaves the front slots as they
    // were.
    Record* kept[2] = {rooms.Get(0), rooms.Get(1)};
    ASSERT_TRUE(rooms.SetLength(2));
    EXPECT_EQ(g_DeletedIds, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(rooms.length, 2u);
    EXPECT_EQ(rooms.Get(0), kept[0]);
    EXPECT_EQ(rooms.Get(1), kept[1]);
    EXPECT_EQ(rooms.Get(2), nullptr);
}

TEST_F(PointerArrayTest, LengthZeroFreesStorageAndRegrowsWithNullSlots) {
    cOwningArrayDelete<Record*> rooms;
    FillRecords(rooms, 3);
    void* storage = rooms.items;
    ASSERT_TRUE(MemoryManager::IsManagedBlock(storage));
    ASSERT_TRUE(rooms.SetLength(0));
    EXPECT_EQ(rooms.items, nullptr);
    EXPECT_EQ(rooms.length, 0u);
    EXPECT_EQ(g_DeletedIds, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(rooms.SetLength(3));
    ASSERT_NE(rooms.items, nullptr);
    // Reads the raw slots, since Get also returns null for an index outside the length and could
    // hide a slot that was never cleared.
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(rooms.items[i], nullptr) << i;
}

TEST_F(PointerArrayTest, GrowthAfterShrinkNeverShowsStalePointers) {
    // A shrink may keep the larger block; the slots handed out again must read null.
    cArray<Record*> plain;
    // These live on the stack, so a delete by the array would be invalid. The list is checked
    // before they leave scope, because their own destructors add to it.
    Record records[4] = {Record(0), Record(1), Record(2), Record(3)};
    ASSERT_TRUE(plain.SetLength(4));
    for (uint64_t i = 0; i < 4; ++i) plain.Set(i, &records[i]);
    ASSERT_TRUE(plain.SetLength(1));
    ASSERT_TRUE(plain.SetLength(4));
    EXPECT_EQ(plain.Get(0), &records[0]);
    for (uint64_t i = 1; i < 4; ++i) EXPECT_EQ(plain.Get(i), nullptr) << i;
    plain.Clear();
    EXPECT_TRUE(g_DeletedIds.empty());
}

TEST_F(PointerArrayTest, ReleaseElementOutsideTheSlotsChangesNothing) {
    cOwningArrayDelete<Record*> owning;
    cArray<Record*> plain;
    EXPECT_FALSE(owning.ReleaseElement(0));  // no storage at all
    EXPECT_FALSE(plain.ReleaseElement(0));
    FillRecords(owning, 2);
    EXPECT_FALSE(owning.ReleaseElement(2));  // index equal to the length
    // The largest index catches a bounds check that adds one to it: the sum would wrap to 0 and
    // pass.
    EXPECT_FALSE(owning.ReleaseElement(UINT64_MAX));
    EXPECT_TRUE(g_DeletedIds.empty());
    EXPECT_NE(owning.Get(1), nullptr);
    EXPECT_TRUE(owning.ReleaseElement(1));
    EXPECT_EQ(g_DeletedIds, (std::vector<int>{1}));
    EXPECT_EQ(owning.Get(1), nullptr);
    EXPECT_TRUE(owning.ReleaseElement(1));  // an empty slot releases nothing more
    EXPECT_EQ(g_DeletedIds.size(), 1u);
}

TEST_F(PointerArrayTest, PlainArrayNeverDeletes) {
    Record records[3] = {Record(10), Record(11), Record(12)};
    {
        cArray<Record*> plain;
        ASSERT_TRUE(plain.SetLength(3));
        for (uint64_t i = 0; i < 3; ++i) plain.Set(i, &records[i]);
        ASSERT_TRUE(plain.SetLength(1));
        EXPECT_TRUE(plain.ReleaseElement(0));
        // Fills the slot that ReleaseElement emptied, so that the array's destructor meets a live
        // pointer.
        plain.Set(0, &records[0]);
    }  // destroyed holding a pointer
    EXPECT_TRUE(g_DeletedIds.empty());
}

TEST_F(PointerArrayTest, DestructionAndClearDeleteThroughTheVirtualDestructor) {
    {
        cOwningArrayDelete<Record*> owning;
        ASSERT_TRUE(owning.SetLength(3));
        owning.Set(0, new DerivedRecord(0));
        // The gap shows that destruction passes over a null slot: ids 0 and 2 are logged, with
        // nothing between them.
        owning.Set(2, new Record(2));  // slot 1 stays empty
    }
    EXPECT_EQ(g_DeletedIds, (std::vector<int>{0, 2}));
    EXPECT_EQ(g_DerivedDestroyed, 1);

    // The first array's ids would otherwise precede those of the second.
    g_DeletedIds.clear();
    cOwningArrayDelete<Record*> owning;
    FillRecords(owning, 2);
    owning.Clear();
    EXPECT_EQ(g_DeletedIds, (std::vector<int>{0, 1}));
    EXPECT_EQ(owning.items, nullptr);
    owning.Clear();  // clearing an empty array is harmless
}

TEST_F(PointerArrayTest, SetReplacesAndDeletesTheOldElement) {
    cOwningArrayDelete<Record*> owning;
    FillRecords(owning, 1);
    Record* same = owning.Get(0);
    // Deleting the old element without comparing the pointers first would leave the slot pointing
    // at a dead record.
    EXPECT_TRUE(owning.Set(0, same));  // storing the same pointer keeps it alive
    EXPECT_TRUE(g_DeletedIds.empty());
    EXPECT_TRUE(owning.Set(0, new Record(7)));
    EXPECT_EQ(g_DeletedIds, (std::vector<int>{0}));
    // The unique_ptr still owns the record after the refused Set and deletes it at the end of the
    // test; an array that had kept it would delete it twice.
    auto outside = std::make_unique<Record>(8);
    EXPECT_FALSE(owning.Set(1, outside.get()));  // past the end: refused, the caller keeps it
}

// An element whose destructor looks at its own slot (as a room that unlinks itself would).
cOwningArrayDelete<Record*>* g_Watched = nullptr;
std::vector<Record*> g_SeenInSlot;
struct SelfWatchingRecord : Record {
    using Record::Record;
    // Runs before ~Record, while the id is still readable. g_Watched must point to a live array
    // whenever such a record is destroyed.
    ~SelfWatchingRecord() override { g_SeenInSlot.push_back(g_Watched->Get(static_cast<uint64_t>(id))); }
};

TEST_F(PointerArrayTest, AnElementBeingDeletedIsAlreadyOutOfItsSlot) {
    cOwningArrayDelete<Record*> owning;
    g_Watched = &owning;
    g_SeenInSlot.clear();
    ASSERT_TRUE(owning.SetLength(2));
    owning.Set(0, new SelfWatchingRecord(0));
    owning.Set(1, new SelfWatchingRecord(1));
    ASSERT_TRUE(owning.SetLength(0));
    // One null for each record: neither destructor could reach its own dying object through the
    // array, so code run from there cannot use or delete it again.
    EXPECT_EQ(g_SeenInSlot, (std::vector<Record*>{nullptr, nullptr}));
    g_Watched = nullptr;
}

TEST_F(PointerArrayTest, ImpossibleGrowthFailsWithoutChange) {
    cOwningArrayDelete<Record*> owning;
    FillRecords(owning, 2);
    // The byte size of that many pointers overflows 64 bits, so an unchecked multiplication could
    // ask for a small block and appear to succeed. Refusal must come before any element or the
    // length is touched.
    EXPECT_FALSE(owning.SetLength(UINT64_MAX));
    EXPECT_EQ(owning.length, 2u);
    EXPECT_NE(owning.Get(1), nullptr);
    EXPECT_TRUE(g_DeletedIds.empty());
    EXPECT_TRUE(owning.SetLength(2));  // the same length does nothing
    EXPECT_TRUE(g_DeletedIds.empty());
}

}  // namespace

}  // namespace pointer_array_test
