/*
 * Checks which slot of the managed-object table a new object gets, how the table grows, and how
 * released objects wait on per-kind lists until they are reused. A collected range is installed
 * through two globals and a callback, and additions have to land outside it. One long random test
 * runs the table beside a plain model of its rules and compares the two as it goes. The table and
 * the lists outlive a single test, so the tests work from the counts and capacities they find.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/value.h"

namespace object_table_test {

namespace {

// FixedRange is a plain function and carries no state, so the range lives in globals. Writing them
// while the source is installed changes the collected range at once, which the random test relies
// on.
int32_t g_rangeStart = 0;
int32_t g_rangeEnd = 0;
void FixedRange(int32_t* start, int32_t* end) {
    *start = g_rangeStart;
    *end = g_rangeEnd;
}

// Installs a collected range for the table for the scope of a test.
struct CollectedRange {
    CollectedRange(int32_t start, int32_t end) {
        g_rangeStart = start;
        g_rangeEnd = end;
        GCObjectTable_SetRangeSourceForTest(FixedRange);
    }
    // Uninstalls the source instead of putting back an earlier one. When two of these nest, the
    // end of the inner scope therefore ends the outer range too.
    ~CollectedRange() { GCObjectTable_SetRangeSourceForTest(nullptr); }
};

// An object without slots. Object_Alloc also enters it in the table, so its tableIndex can be read
// at once.
QBObjectBase* NewPlain(int32_t kind = OBJECT_KIND_PLAIN) {
    return Object_Alloc(0, VALUE_UNSET, kind, false);
}

// The empty slots of [from, capacity).
int32_t EmptySlotsFrom(int32_t from) {
    int32_t empty = 0;
    for (int32_t i = from; i < GCObjectTable_Capacity(); ++i) empty += GCObjectTable_Get(i) == nullptr ? 1 : 0;
    return empty;
}

TEST(ObjectTable, GrowsByHalfOnlyWhenNoSlotOutsideTheCollectedRangeIsEmpty) {
    const CollectedRange range(0, 100);
    std::vector<QBObjectBase*> made;
    int growths = 0;
    // Slots below 100 are left out even when empty, because an allocation may not use them.
    int32_t emptyOutside = EmptySlotsFrom(100);
    while (growths < 3) {
        const int32_t capacity = GCObjectTable_Capacity();
        QBObjectBase* object = NewPlain();
        if (emptyOutside > 0) {
            ASSERT_EQ(GCObjectTable_Capacity(), capacity) << "live " << GCObjectTable_LiveCount();
            --emptyOutside;
        } else {
            // By half of the table, however much of it the collection reserves.
            ASSERT_EQ(GCObjectTable_Capacity(), capacity + capacity / 2) << "live " << GCObjectTable_LiveCount();
            // From 1000 slots the table goes to 1500: 500 new ones, of which this object has taken
            // one, so 499 are left.
            emptyOutside = capacity / 2 - 1;
            ++growths;
        }
        EXPECT_GE(object->tableIndex, 100) << "never inside the collected range";
        EXPECT_EQ(GCObjectTable_Get(object->tableIndex), object);
        made.push_back(object);
    }
    // With the whole table reserved, as while a collection marks, the growth stays the same.
    const int32_t capacity = GCObjectTable_Capacity();
    {
        // Every slot is reserved, so the first allocation must grow the table. The capacity / 2
        // objects then fill the new slots exactly; one more would force a second growth.
        const CollectedRange whole(0, capacity);
        for (int i = 0; i < capacity / 2; ++i) made.push_back(NewPlain());
        EXPECT_EQ(GCObjectTable_Capacity(), capacity + capacity / 2);
        for (size_t i = made.size() - capacity / 2; i < made.size(); ++i)
            EXPECT_GE(made[i]->tableIndex, capacity) << "only the new slots lie outside";
    }
    for (QBObjectBase* object : made) object->Release(false, false);
}

TEST(ObjectTable, AFreedIndexIsHandedOutAgainUnlessItIsBeingCollected) {
    QBObjectBase* a = NewPlain();
    QBObjectBase* b = NewPlain();
    const int32_t freed = a->tableIndex;
    const int32_t live = GCObjectTable_LiveCount();
    a->Release(false, false);
    // A released plain object is parked, not deleted, so its fields can still be read here.
    EXPECT_EQ(a->tableIndex, -1);
    EXPECT_EQ(GCObjectTable_Get(freed), nullptr);
    EXPECT_EQ(GCObjectTable_LiveCount(), live - 1);
    EXPECT_LE(GCObjectTable_State().searchHint, static_cast<uint32_t>(freed)) << "the hint is lowered";

    // Another kind than a, so the record parked by a's release is not the one handed back, while
    // the index still comes from the table's stack.
    QBObjectBase* c = NewPlain(OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(c->tableIndex, freed) << "the free-index stack is taken first";

    c->Release(false, false);
    {
        // Holds exactly the one index that was just freed. The allocation pops it, rejects it and
        // has to look further.
        const CollectedRange range(freed, freed + 1);
        QBObjectBase* d = NewPlain(OBJECT_KIND_ACCESSOR);
        EXPECT_NE(d->tableIndex, freed) << "an index inside the collected range is dropped";
        EXPECT_EQ(GCObjectTable_Get(d->tableIndex), d);
        d->Release(false, false);
    }
    b->Release(false, false);
}

// The table's rules written out step by step: where an object goes is decided by the
// free-index stack and the scans around the collected range alone, so the table's own
// shortcuts must hand out exactly the index these steps give.
struct TableModel {
    std::vector<bool> taken;
    // The back is the top. An entry goes stale when a move fills its slot, so entries are checked
    // when they are popped.
    std::vector<uint32_t> stack;
    // Where the scans begin: the slot last taken, or a lower one freed since.
    uint32_t hint = 0;
    uint32_t live = 0;
    std::vector<uint32_t> touched;  // slots changed since the last check

    static TableModel Of(const GCObjectTable& t) {
        TableModel m;
        for (uint32_t i = 0; i < t.capacity; ++i) m.taken.push_back(t.slots[i] != nullptr);
        m.stack.assign(t.freeIndices, t.freeIndices + t.freeCount);
        m.hint = t.searchHint;
        m.live = t.liveCount;
        return m;
    }
    uint32_t Capacity() const { return static_cast<uint32_t>(taken.size()); }
    void Push(uint32_t index) {
        // A full stack drops the index, and the slot is then left for a scan to find. Stale
        // entries can fill the stack, since a slot may be on it twice.
        if (stack.size() < Capacity()) stack.push_back(index);
    }
    uint32_t Take(uint32_t index) {
        taken[index] = true;
        touched.push_back(index);
        ++live;
        // The hint is the slot just filled, not the one after it, so the next scan starts on a
        // taken slot and steps past it.
        hint = index;
        return index;
    }
    // The first empty slot of [from, to), or -1.
    int64_t Scan(uint32_t from, uint32_t to) const {
        for (uint32_t i = from; i < to; ++i)
            if (!taken[i]) return i;
        return -1;
    }
    void Grow() {
        const uint32_t old = Capacity();
        // Half again, but at least one slot: 10 becomes 15, and 1 becomes 2, where half would
        // round to 0.
        taken.resize(old + std::max<uint32_t>(old / 2, 1), false);
        // Pushed from the top down so that the lowest new index is popped first. Growing from 4 to
        // 6 pushes 5, then 4, and the next addition gets 4.
        for (uint32_t i = Capacity(); i > old; --i) Push(i - 1);
    }
    int64_t Add(uint32_t start, uint32_t end) {
        // A full table grows before the search. The second growth covers a table whose empty slots
        // all lie inside the range; if the new ones lie there too, the result is -1 and nothing is
        // taken.
        if (live >= Capacity()) Grow();
        int64_t found = Find(start, end);
        if (found < 0) {
            Grow();
            found = Find(start, end);
        }
        return found < 0 ? -1 : Take(static_cast<uint32_t>(found));
    }
    // An empty slot outside [start, end): the stack's entries first (dropping the failed
    // ones), then the scans from the hint around the range.
    int64_t Find(uint32_t start, uint32_t end) {
        while (!stack.empty()) {
            const uint32_t index = stack.back();
            // Popped before it is tested, so an index refused for lying in the range is gone from
            // the stack even after the range has moved on.
            stack.pop_back();
            if (index < Capacity() && !(index >= start && index < end) && !taken[index]) return index;
        }
        // Together the four scans cover each slot outside the range. With 10 slots, range 4 to 6
        // (6 excluded) and hint 7 they cover nothing, 7 to 9, 0 to 3, and 6. With hint 2 they
        // cover 2 and 3, 6 to 9, 0 to 3, and nothing. The third scan uses start unclamped, so
        // start must not exceed the capacity.
        const uint32_t h = std::min(hint, Capacity());
        int64_t found = Scan(h, std::min(start, Capacity()));
        if (found < 0) found = Scan(std::max(end, h), Capacity());
        if (found < 0) found = Scan(0, start);
        if (found < 0) found = Scan(end, h);
        return found;
    }
    void Remove(uint32_t index) {
        taken[index] = false;
        touched.push_back(index);
        Push(index);
        hint = std::min(hint, index);
        --live;
    }
};

// The slots the step changed, or with everySlot all of them: earlier tests may leave the
// table hundreds of thousands of slots long, too many to compare after every step.
void ExpectTableIs(TableModel& m, int step, bool everySlot) {
    // The counts come first because the comparisons below depend on them: std::equal reads as many
    // entries of freeIndices as the model's stack holds. A failed ASSERT leaves just this helper,
    // so the caller has to check HasFatalFailure.
    const GCObjectTable& t = GCObjectTable_State();
    ASSERT_EQ(t.capacity, m.Capacity()) << "step " << step;
    ASSERT_EQ(t.liveCount, m.live) << "step " << step;
    ASSERT_EQ(t.searchHint, m.hint) << "step " << step;
    ASSERT_EQ(t.freeCount, m.stack.size()) << "step " << step;
    ASSERT_TRUE(std::equal(m.stack.begin(), m.stack.end(), t.freeIndices)) << "step " << step;
    for (uint32_t i : m.touched) ASSERT_EQ(t.slots[i] != nullptr, m.taken[i]) << "step " << step << " slot " << i;
    m.touched.clear();
    if (!everySlot) return;
    for (uint32_t i = 0; i < t.capacity; ++i) ASSERT_EQ(t.slots[i] != nullptr, m.taken[i]) << "slot " << i;
}

// Fills the table up to a few empty slots with objects of the caller's, so that a run of
// additions reaches a full table however large earlier tests left it.
std::vector<QBObjectBase*> FillTableUpTo(uint32_t emptyLeft) {
    // The fillers are made with new and added by hand, so they bypass the per-kind free lists, and
    // the caller has to remove and delete them.
    std::vector<QBObjectBase*> fillers;
    while (GCObjectTable_Capacity() - GCObjectTable_LiveCount() > static_cast<int32_t>(emptyLeft)) {
        fillers.push_back(new QBObjectBase(0, VALUE_UNSET));
        GCObjectTable_Add(fillers.back());
    }
    return fillers;
}

// Random runs of additions (one after another, after removals, into a full table), removals,
// moves into freed slots (which leave stale stack entries), emptied stacks and collected
// ranges, empty or not, checked step by step against the rules.
TEST(ObjectTable, EveryAdditionTakesTheIndexTheRulesGive) {
    std::mt19937 random(20261214);
    const auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    // Starts empty. Later steps write the two globals directly, and FixedRange reports the new
    // values without another install.
    const CollectedRange range(0, 0);
    std::vector<QBObjectBase*> fillers = FillTableUpTo(100);
    TableModel model = TableModel::Of(GCObjectTable_State());
    const uint32_t capacityBefore = model.Capacity();
    std::vector<QBObjectBase*> ours;
    uint32_t start = 0;
    uint32_t end = 0;
    int adds = 0;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t roll = below(100);
        // Of 100 rolls, 50 add, 35 remove, 4 clear the stack, 4 move and 7 set a range. Additions
        // win by about 15 in 100, some 600 over 4000 steps, which is well beyond the 100 slots
        // left empty, so growth is reached.
        if (roll < 50 || ours.empty()) {
            auto* object = new QBObjectBase(0, VALUE_UNSET);
            const int64_t expected = model.Add(start, end);
            ASSERT_EQ(GCObjectTable_Add(object), expected)
                << "step " << step << " range " << start << ".." << end;
            ours.push_back(object);
            ++adds;
        } else if (roll < 85) {
            const size_t pick = below(static_cast<uint32_t>(ours.size()));
            QBObjectBase* object = ours[pick];
            // The index has to be read while the object is still in the table.
            model.Remove(static_cast<uint32_t>(object->tableIndex));
            GCObjectTable_Remove(object);
            delete object;
            ours.erase(ours.begin() + static_cast<std::ptrdiff_t>(pick));
        } else if (roll < 89) {
            GCObjectTable_ClearFreeIndexStack();
            model.stack.clear();
        } else if (roll < 93) {
            QBObjectBase* object = ours[below(static_cast<uint32_t>(ours.size()))];
            // The lowest empty slot. In the model a move changes neither the hint, the stack nor
            // the live count: an entry for the target goes stale, and none is pushed for the slot
            // left behind.
            const int64_t to = model.Scan(0, model.Capacity());
            if (to < 0) continue;
            model.taken[static_cast<size_t>(object->tableIndex)] = false;
            model.taken[static_cast<size_t>(to)] = true;
            model.touched.push_back(static_cast<uint32_t>(object->tableIndex));
            model.touched.push_back(static_cast<uint32_t>(to));
            GCObjectTable_Move(object->tableIndex, static_cast<int32_t>(to));
            ASSERT_EQ(object->tableIndex, to);
        } else {
            // Half of the ranges are empty (between collections), at any position.
            start = below(model.Capacity() + 1);
            // Rolls 93 to 96 give an empty range. The others span from 1 slot to a third of the
            // table, cut off at its end: with 900 slots, start 800 gives an end of at most 900.
            end = roll < 97 ? start : std::min(model.Capacity(), start + 1 + below(model.Capacity() / 3));
            g_rangeStart = static_cast<int32_t>(start);
            g_rangeEnd = static_cast<int32_t>(end);
        }
        ExpectTableIs(model, step, step % 500 == 0);
        // Leaves the loop but not the test, so the objects made so far are still removed and
        // deleted below.
        if (HasFatalFailure()) break;
    }
    EXPECT_GT(adds, 1500);
    ExpectTableIs(model, 4000, true);
    EXPECT_GT(model.Capacity(), capacityBefore) << "the runs filled the table and grew it";
    for (QBObjectBase* object : fillers) ours.push_back(object);
    for (QBObjectBase* object : ours) {
        // Out of the table first, or its slot would keep pointing at a deleted object.
        GCObjectTable_Remove(object);
        delete object;
    }
}

TEST(ObjectTable, MoveAndGetRefuseBadIndices) {
    EXPECT_EQ(GCObjectTable_Get(-1), nullptr);
    EXPECT_EQ(GCObjectTable_Get(GCObjectTable_Capacity()), nullptr);
    QBObjectBase* a = NewPlain();
    QBObjectBase* b = NewPlain();
    const int32_t ia = a->tableIndex;
    GCObjectTable_Move(ia, b->tableIndex);  // taken: refused
    EXPECT_EQ(GCObjectTable_Get(ia), a);
    GCObjectTable_Move(ia, GCObjectTable_Capacity());  // outside: refused
    EXPECT_EQ(a->tableIndex, ia);
    // Kept before the release, which sets b's own index to -1.
    const int32_t ib = b->tableIndex;
    b->Release(false, false);
    GCObjectTable_Move(ia, ib);
    EXPECT_EQ(a->tableIndex, ib);
    EXPECT_EQ(GCObjectTable_Get(ib), a);
    EXPECT_EQ(GCObjectTable_Get(ia), nullptr);
    a->Release(false, false);
}

TEST(ObjectFreeLists, KindsZeroTwoAndFourAreParkedAndReused) {
    const int32_t kinds[] = {OBJECT_KIND_PLAIN, OBJECT_KIND_ACCESSOR, OBJECT_KIND_PROPERTY};
    for (const int32_t kind : kinds) {
        QBObjectBase* object = Object_Alloc(2, VALUE_UNDEFINED, kind, true);
        // The object gets a member and a name and loses a flag, so anything that parking or reuse
        // fails to reset would show in the checks below.
        object->AddString("parked_text", "gone", 0);
        object->className = "Parked";
        object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        const int32_t parked = Object_FreeListCount(kind);
        object->Release(false, false);
        EXPECT_EQ(Object_FreeListHead(kind), object) << kind;
        EXPECT_EQ(Object_FreeListCount(kind), parked + 1);
        EXPECT_EQ(object->tableIndex, -1);
        EXPECT_EQ(object->slots, nullptr);
        EXPECT_EQ(object->members, nullptr);

        // The slot count and default kind differ from the first allocation, so leftovers of the
        // two undefined slots could not pass.
        QBObjectBase* reused = Object_Alloc(3, VALUE_NUMBER, kind, true);
        EXPECT_EQ(reused, object) << "kind " << kind << " comes back from its free list";
        EXPECT_EQ(Object_FreeListCount(kind), parked);
        EXPECT_EQ(reused->objectKind, kind);
        EXPECT_EQ(reused->flags, static_cast<uint32_t>(OBJECT_FLAG_EXTENSIBLE));
        EXPECT_EQ(reused->className, nullptr);
        EXPECT_EQ(reused->prototype, nullptr);
        EXPECT_EQ(reused->nextFree, nullptr);
        EXPECT_EQ(reused->defaultMemberKind, static_cast<uint32_t>(VALUE_NUMBER));
        ASSERT_EQ(reused->slotCount, 3u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(reused->slots[i].kind, static_cast<uint32_t>(VALUE_NUMBER));
        EXPECT_EQ(reused->FindOwnVar(Variable_GetSlotId("parked_text")), nullptr);
        EXPECT_EQ(GCObjectTable_Get(reused->tableIndex), reused);
        reused->Release(false, false);
    }
}

TEST(ObjectFreeLists, OtherKindsAreDeletedAndParkedObjectsCanBeDeleted) {
    const int32_t methods = Object_FreeListCount(OBJECT_KIND_METHOD);
    RValue method{};
    Method_Create(&method, nullptr, nullptr);
    method.obj->Release(false, false);  // deleted: the leak checker would see it otherwise
    EXPECT_EQ(Object_FreeListCount(OBJECT_KIND_METHOD), methods);

    const int32_t containers = Object_FreeListCount(OBJECT_KIND_CONTAINER);
    NewPlain(OBJECT_KIND_CONTAINER)->Release(false, false);  // a plain record of a kind not recycled
    EXPECT_EQ(Object_FreeListCount(OBJECT_KIND_CONTAINER), containers);

    // Puts at least one object on each of two lists, whatever earlier tests left there.
    NewPlain()->Release(false, false);
    NewPlain(OBJECT_KIND_PROPERTY)->Release(false, false);
    ASSERT_GT(Object_FreeListCount(OBJECT_KIND_PLAIN), 0);
    EXPECT_EQ(Object_DeleteSomeParked(1), 1);
    Object_DeleteParked();
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        EXPECT_EQ(Object_FreeListCount(kind), 0) << kind;
        EXPECT_EQ(Object_FreeListHead(kind), nullptr) << kind;
    }
}

TEST(ObjectFreeLists, ABatchChainIsSplicedInFrontOfTheList) {
    QBObjectBase* a = NewPlain();
    QBObjectBase* b = NewPlain();
    QBObjectBase* c = NewPlain();
    c->Release(false, false);  // already parked
    // Taken out of the table by hand and not released, since a release would park them one by one.
    GCObjectTable_Remove(a);
    GCObjectTable_Remove(b);
    a->nextFree = b;
    b->prevFree = a;
    const int32_t before = Object_FreeListCount(OBJECT_KIND_PLAIN);
    // The call takes the head and tail of a linked chain: a becomes the new head, and b is linked
    // to the old head c in both directions.
    Object_PushFreeList(OBJECT_KIND_PLAIN, a, b);
    EXPECT_EQ(Object_FreeListCount(OBJECT_KIND_PLAIN), before + 2);
    EXPECT_EQ(Object_FreeListHead(OBJECT_KIND_PLAIN), a);
    EXPECT_EQ(b->nextFree, c);
    EXPECT_EQ(c->prevFree, b);
    Object_PushFreeList(OBJECT_KIND_COUNT, a, b);  // out of range: ignored
    // Also deletes a and b, which the splice handed over to the list.
    Object_DeleteParked();
}

}  // namespace

}  // namespace object_table_test
