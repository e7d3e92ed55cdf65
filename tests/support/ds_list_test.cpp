#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "code/array.h"
#include "support/ds_test_support.h"
#include "support/random.h"

namespace ds_list_test {

namespace {

using dstest::Args;
using dstest::CallReal;
using dstest::DsTest;
using dstest::ErrorOf;
using dstest::Held;
using dstest::Num;
using dstest::Text;
using dstest::TextOf;

// The numbers of a list's live entries (NaN for anything else).
std::vector<double> Numbers(CDS_List& list) {
    std::vector<double> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const RValue* v = list.GetValue(i);
        out.push_back(Value_Kind(v) == VALUE_NUMBER ? v->real : std::nan(""));
    }
    return out;
}

using ListTest = DsTest;

TEST_F(ListTest, AddGrowsBySixteenThenByAnEighth) {
    CDS_List list;
    const RValue one = Num(1);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 200; ++i) {
        list.Add(&one);
        if (capacities.empty() || capacities.back() != list.GetCapacity())
            capacities.push_back(list.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
    EXPECT_EQ(list.GetCount(), 200);
}

// Reserve makes room once (never shrinking); AddTaken stores what it is given without a
// copy (strings keep their count, the caller's value left undefined), copies objects and
// arrays through the collector's path, and grows as Add does once the room is used up.
TEST_F(ListTest, ReserveAndAddTakenStoreWhatAddWould) {
    CDS_List list;
    ASSERT_TRUE(list.Reserve(3));
    EXPECT_EQ(list.GetCapacity(), 3);
    ASSERT_TRUE(list.Reserve(2));
    EXPECT_EQ(list.GetCapacity(), 3);
    Text text("kept");
    CountedString* record = text.v.str;
    const int32_t count = record->count;
    list.AddTaken(&text.v);
    EXPECT_EQ(Value_Kind(&text.v), VALUE_UNDEFINED);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetValue(0)->str, record);
    EXPECT_EQ(record->count, count);

    Held array;
    array.v.arr = Array_Create();
    array.v.kind = VALUE_ARRAY;
    ++array.v.arr->count;
    RefDynamicArrayOfRValue* made = array.v.arr;
    const int32_t arrayCount = made->count;
    list.AddTaken(&array.v);
    EXPECT_EQ(Value_Kind(&array.v), VALUE_UNDEFINED);
    EXPECT_EQ(list.GetValue(1)->arr, made);
    EXPECT_EQ(made->count, arrayCount);
    EXPECT_NE(list.Proxy(), nullptr);  // the collector now sees the list's values

    for (int i = 0; i < 3; ++i) {
        RValue number = Num(i);
        list.AddTaken(&number);
    }
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetCapacity(), 3 + 16);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetValue(2 + i)->real, i);
    EXPECT_EQ(TextOf(*list.GetValue(0)), "kept");
}

// A list given room for a few entries keeps them in its own record until it needs more:
// the entries, the cleared (undefined) and never written (real 0) slots and the capacity
// all move with it, and copying, reading a text and destruction treat it as any list.
TEST_F(ListTest, RoomForAFewEntriesBehavesAsAnyStorage) {
    Text s("s");
    const int32_t count = s.v.str->count;
    {
        CDS_List list;
        ASSERT_TRUE(list.Reserve(4));
        EXPECT_EQ(list.GetCapacity(), 4);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.Slot(i)->kind, VALUE_NUMBER) << i;
        for (int i = 0; i < 3; ++i) list.Add(&s.v);
        EXPECT_EQ(s.v.str->count, count + 3);
        list.Clear();  // slots 0 to 2 undefined, slot 3 never written
        const RValue seven = Num(7);
        list.Set(5, &seven, nullptr);  // past the room: the slots move to a block
        ASSERT_EQ(list.GetCount(), 6);
        EXPECT_EQ(list.GetCapacity(), 6 + 16);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Value_Kind(list.GetValue(i)), VALUE_UNDEFINED) << i;
        for (int32_t i = 3; i < 5; ++i) {
            EXPECT_EQ(list.GetValue(i)->kind, VALUE_NUMBER) << i;
            EXPECT_EQ(list.GetValue(i)->real, 0.0) << i;
        }
        EXPECT_EQ(list.GetValue(5)->real, 7.0);
        EXPECT_EQ(list.Slot(21)->kind, VALUE_NUMBER);
        EXPECT_EQ(s.v.str->count, count);
    }
    {
        CDS_List small;
        ASSERT_TRUE(small.Reserve(2));
        small.Add(&s.v);
        CDS_List copy;
        ASSERT_TRUE(copy.Reserve(3));
        const RValue one = Num(1);
        copy.Add(&one);
        copy.Copy(&small);  // takes the source's capacity, smaller than its own room
        EXPECT_EQ(copy.GetCapacity(), 2);
        ASSERT_EQ(copy.GetCount(), 1);
        EXPECT_EQ(TextOf(*copy.GetValue(0)), "s");
        small.Copy(&copy);
        EXPECT_EQ(TextOf(*small.GetValue(0)), "s");

        CDS_List read;
        ASSERT_TRUE(read.Reserve(1));
        read.Add(&s.v);
        const std::string text = copy.WriteToString();
        ASSERT_TRUE(read.ReadFromString(text.c_str(), false));
        ASSERT_EQ(read.GetCount(), 1);
        EXPECT_EQ(read.GetCapacity(), 1);
        EXPECT_EQ(TextOf(*read.GetValue(0)), "s");
        EXPECT_EQ(s.v.str->count, count + 2);  // the two copies; the one read is its own
    }
    EXPECT_EQ(s.v.str->count, count);
}

// AppendUnmanaged hands out the slots a Reserve made, one at a time, undefined and counted;
// with no room left it gives nothing and the list is unchanged.
TEST_F(ListTest, AppendUnmanagedUsesOnlyTheRoomMade) {
    for (const int32_t room : {2, 40}) {
        CDS_List list;
        ASSERT_TRUE(list.Reserve(room));
        for (int32_t i = 0; i < room; ++i) {
            RValue* slot = list.AppendUnmanaged();
            ASSERT_NE(slot, nullptr) << i;
            EXPECT_EQ(Value_Kind(slot), VALUE_UNDEFINED);
            *slot = Num(i);
        }
        EXPECT_EQ(list.AppendUnmanaged(), nullptr);
        ASSERT_EQ(list.GetCount(), room);
        EXPECT_EQ(list.GetCapacity(), room);
        EXPECT_EQ(list.GetValue(room - 1)->real, room - 1);
    }
}

TEST_F(ListTest, SetLengthensWithZerosAndAfterAClearWithUndefined) {
    CDS_List list;
    Text x("x");
    list.Set(3, &x.v, nullptr);
    ASSERT_EQ(list.GetCount(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Value_Kind(list.GetValue(i)), VALUE_NUMBER) << i;
    EXPECT_EQ(TextOf(*list.GetValue(3)), "x");
    EXPECT_EQ(list.GetCapacity(), 20);  // count + 16 when the set reaches the capacity

    CDS_List cleared;
    const RValue five = Num(5);
    for (int i = 0; i < 5; ++i) cleared.Add(&five);
    cleared.Clear();
    const RValue seven = Num(7);
    cleared.Set(6, &seven, nullptr);
    ASSERT_EQ(cleared.GetCount(), 7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Value_Kind(cleared.GetValue(i)), VALUE_UNDEFINED) << i;
    EXPECT_EQ(Value_Kind(cleared.GetValue(5)), VALUE_NUMBER);
    EXPECT_EQ(cleared.GetValue(5)->real, 0.0);
    EXPECT_EQ(cleared.GetValue(6)->real, 7.0);
}

TEST_F(ListTest, SetRefusesNegativeAndHugePositionsWithoutChanges) {
    CDS_List list;
    const RValue one = Num(1);
    list.Add(&one);
    Held old;
    EXPECT_EQ(ErrorOf([&] { list.Set(-1, &one, &old.v); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(ErrorOf([&] { list.Set(INT32_MAX, &one, &old.v); }),
              "DS_LIST index is too large (2147483647)\n");
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Value_Kind(&old.v), VALUE_UNDEFINED);
}

TEST_F(ListTest, SetHandsBackTheOldValueAndKeepsStringsAlive) {
    CDS_List list;
    Text a("a");
    Text b("b");
    list.Add(&a.v);
    Held old;
    list.Set(0, &b.v, &old.v);
    EXPECT_EQ(TextOf(old.v), "a");
    EXPECT_EQ(TextOf(*list.GetValue(0)), "b");
    // Storing an entry over itself must not free it first.
    list.Set(0, list.GetValue(0), nullptr);
    list.Replace(0, list.GetValue(0));
    list.Add(list.GetValue(0));
    EXPECT_EQ(TextOf(*list.GetValue(0)), "b");
    EXPECT_EQ(TextOf(*list.GetValue(1)), "b");
}

TEST_F(ListTest, InsertReplaceAndDeleteIgnorePositionsOutsideTheirRange) {
    CDS_List list;
    const RValue one = Num(1);
    const RValue two = Num(2);
    const RValue three = Num(3);
    list.Add(&one);
    list.Insert(1, &three);  // at count: appends
    list.Insert(1, &two);    // in the middle
    list.Insert(4, &one);    // past count: nothing
    list.Insert(-1, &one);   // nothing
    list.Replace(3, &one);   // nothing
    list.Delete(3);          // nothing
    list.Delete(-1);         // nothing
    EXPECT_EQ(Numbers(list), (std::vector<double>{1, 2, 3}));
    list.Delete(0);
    EXPECT_EQ(Numbers(list), (std::vector<double>{2, 3}));
    // The vacated slot reads as the real 0, not as a copy of the moved entry.
    EXPECT_EQ(Value_Kind(list.Slot(2)), VALUE_NUMBER);
    EXPECT_EQ(list.Slot(2)->real, 0.0);
    list.Delete(0);
    list.Delete(0);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.GetValue(0), nullptr);
}

TEST_F(ListTest, FindIndexUsesThePrecision) {
    CDS_List list;
    const RValue sum = Num(0.1 + 0.2);
    const RValue third = Num(0.3);
    list.Add(&sum);
    EXPECT_EQ(list.FindIndex(&third), 0);
    DsPrecision_Set(0);
    EXPECT_EQ(list.FindIndex(&third), -1);
    DsPrecision_Set(-0.5);
    EXPECT_EQ(DsPrecision, 0.5);
}

TEST_F(ListTest, SortOrdersNumbersBeforeStringsAndDescendingReverses) {
    CDS_List list;
    Text b("b");
    Text a("a");
    const std::vector<RValue> items = {Num(3), b.v, Num(-1), a.v, Num(2)};
    for (const RValue& v : items) list.Add(&v);
    list.Sort(true);
    std::vector<std::string> order;
    for (int i = 0; i < list.GetCount(); ++i) {
        const RValue* v = list.GetValue(i);
        order.push_back(Value_Kind(v) == VALUE_STRING ? TextOf(*v)
                                                      : std::to_string(static_cast<int>(v->real)));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"-1", "2", "3", "a", "b"}));
    list.Sort(false);
    EXPECT_EQ(TextOf(*list.GetValue(0)), "b");
    EXPECT_EQ(list.GetValue(4)->real, -1.0);
}

TEST_F(ListTest, SortWithValuesThatDoNotOrderStaysInBoundsAndKeepsEveryEntry) {
    // Undefined against numbers is incomparable, and a wide tolerance makes "equal" not
    // transitive: neither may lose, duplicate or misplace entries outside the list.
    DsPrecision_Set(1.5);
    CDS_List list;
    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    for (int i = 0; i < 100; ++i) {
        const RValue v = (i % 7 == 0) ? undefined : Num((i * 37) % 11);
        list.Add(&v);
    }
    list.Sort(true);
    ASSERT_EQ(list.GetCount(), 100);
    int undefinedCount = 0;
    double sum = 0;
    for (int i = 0; i < 100; ++i) {
        const RValue* v = list.GetValue(i);
        if (Value_Kind(v) == VALUE_UNDEFINED) {
            ++undefinedCount;
        } else {
            sum += v->real;
        }
    }
    double expected = 0;
    for (int i = 0; i < 100; ++i) expected += (i % 7 == 0) ? 0 : (i * 37) % 11;
    EXPECT_EQ(undefinedCount, 15);
    EXPECT_EQ(sum, expected);
}

TEST_F(ListTest, SortThatRaisesLeavesTheListAsItWas) {
    CDS_List list;
    RValue unset{};
    Value_InitUnset(&unset);
    const std::vector<RValue> items = {Num(3), unset, Num(1)};
    for (const RValue& v : items) list.Add(&v);
    EXPECT_EQ(ErrorOf([&] { list.Sort(true); }), "Cannot compare unset variables");
    EXPECT_EQ(list.GetValue(0)->real, 3.0);
    EXPECT_EQ(Value_Kind(list.GetValue(1)), VALUE_UNSET);
    EXPECT_EQ(list.GetValue(2)->real, 1.0);
}

TEST_F(ListTest, ShuffleIsASeededPermutation) {
    CDS_List one;
    const RValue seven = Num(7);
    one.Add(&seven);
    one.Shuffle();
    EXPECT_EQ(Numbers(one), (std::vector<double>{7}));

    auto shuffled = [] {
        CDS_List list;
        for (int i = 0; i < 20; ++i) {
            const RValue v = Num(i);
            list.Add(&v);
        }
        Random_SetSeed(1234);
        list.Shuffle();
        return Numbers(list);
    };
    const std::vector<double> first = shuffled();
    EXPECT_EQ(first, shuffled());
    std::vector<double> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> identity;
    for (int i = 0; i < 20; ++i) identity.push_back(i);
    EXPECT_EQ(sorted, identity);
    EXPECT_NE(first, identity);
}

TEST_F(ListTest, CopyTakesOverCapacityAndIgnoresItself) {
    CDS_List source;
    Text s("s");
    for (int i = 0; i < 17; ++i) source.Add(&s.v);
    CDS_List copy;
    const RValue one = Num(1);
    copy.Add(&one);
    copy.Copy(&source);
    EXPECT_EQ(copy.GetCount(), 17);
    EXPECT_EQ(copy.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(TextOf(*copy.GetValue(16)), "s");
    source.Copy(&source);
    EXPECT_EQ(source.GetCount(), 17);
    EXPECT_EQ(TextOf(*source.GetValue(0)), "s");
    copy.Copy(nullptr);
    EXPECT_EQ(copy.GetCount(), 0);
}

// What a list's slots hold, counted entries and those past them alike, as the list kept
// them when every delete moved the entries after it down: a front delete that moves the
// entries before it instead must leave every slot a later Set can reveal the same.
class ListSlotModel {
public:
    // "0" the real 0 of a never used slot, "u" undefined, "n<k>" a number, "s" the string.
    static std::string Cell(const RValue* v) {
        if (v == nullptr) return "<none>";
        switch (Value_Kind(v)) {
            case VALUE_NUMBER:
                return v->real == 0 ? "0" : "n" + std::to_string(static_cast<int64_t>(v->real));
            case VALUE_UNDEFINED:
                return "u";
            case VALUE_STRING:
                return TextOf(*v) == "s" ? "s" : "<string>";
            default:
                return "<kind " + std::to_string(Value_Kind(v)) + ">";
        }
    }
    void Add(const std::string& cell) { At(count_++) = cell; }
    void Insert(int32_t position, const std::string& cell) {
        if (position < 0 || position > count_) return;
        At(count_);
        for (int32_t i = count_; i > position; --i) slots_[i] = slots_[i - 1];
        slots_[position] = cell;
        ++count_;
    }
    void Delete(int32_t position) {
        if (position < 0 || position >= count_) return;
        for (int32_t i = position; i + 1 < count_; ++i) slots_[i] = slots_[i + 1];
        slots_[--count_] = "0";
    }
    void Set(int32_t position, const std::string& cell) {
        At(position) = cell;
        count_ = std::max(count_, position + 1);
    }
    void Replace(int32_t position, const std::string& cell) {
        if (position >= 0 && position < count_) slots_[position] = cell;
    }
    void Clear() {
        for (int32_t i = 0; i < count_; ++i) slots_[i] = "u";
        count_ = 0;
    }
    // A list read from a text holds exactly its entries: any slot grown later is real 0.
    void Adopt() { slots_.resize(count_); }
    int32_t Count() const { return count_; }
    std::vector<std::string> Entries() const { return {slots_.begin(), slots_.begin() + count_}; }

private:
    std::string& At(int32_t i) {
        if (i >= static_cast<int32_t>(slots_.size())) slots_.resize(i + 1, "0");
        return slots_[i];
    }
    std::vector<std::string> slots_;
    int32_t count_ = 0;
};

std::vector<std::string> Entries(CDS_List& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(ListSlotModel::Cell(list.GetValue(i)));
    return out;
}

// Deletes at the front (the queue use), anywhere, inserts, sets past the end (which reveal
// the slots past the entries), replaces, clears, copies both ways and a read text, in a
// seeded random mix: after every step the list holds what the model holds.
TEST_F(ListTest, FrontDeletesKeepEveryEntryAndEverySlotASetReveals) {
    std::mt19937 random(97);
    Text s("s");
    const int32_t count = s.v.str->count;
    {
        CDS_List list;
        CDS_List other;
        ListSlotModel model;
        ListSlotModel otherModel;
        int64_t next = 1;
        auto pick = [&](int32_t below) {
            return below <= 0 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(below));
        };
        for (int step = 0; step < 6000; ++step) {
            const bool text = random() % 5 == 0;
            const RValue number = Num(static_cast<double>(next));
            const RValue* value = text ? &s.v : &number;
            const std::string cell = text ? "s" : "n" + std::to_string(next);
            ++next;
            const int32_t n = list.GetCount();
            // A list that grew long mostly drops its oldest entries.
            const uint32_t roll = random() % 100 + (n > 300 ? 20 : 0);
            if (roll < 40) {
                list.Add(value);
                model.Add(cell);
            } else if (roll < 50) {
                const int32_t at = pick(n + 1);
                list.Insert(at, value);
                model.Insert(at, cell);
            } else if (roll < 58) {
                const int32_t at = pick(n + 6);
                list.Set(at, value, nullptr);
                model.Set(at, cell);
            } else if (roll < 62) {
                const int32_t at = pick(n);
                list.Replace(at, value);
                model.Replace(at, cell);
            } else if (roll < 63) {
                list.Clear();
                model.Clear();
            } else if (roll < 65) {
                other.Copy(&list);
                otherModel = model;
                ASSERT_EQ(Entries(other), otherModel.Entries()) << "step " << step;
            } else if (roll < 66) {
                list.Copy(&other);
                model = otherModel;
            } else if (roll < 67) {
                const std::string written = list.WriteToString();
                ASSERT_TRUE(list.ReadFromString(written.c_str(), false));
                model.Adopt();
            } else if (roll < 100) {
                list.Delete(0);
                model.Delete(0);
            } else {
                const int32_t at = pick(n + 2) - 1;  // -1 and count included: nothing
                list.Delete(at);
                model.Delete(at);
            }
            ASSERT_EQ(list.GetCount(), model.Count()) << "step " << step;
            ASSERT_EQ(Entries(list), model.Entries()) << "step " << step;
        }
    }
    EXPECT_EQ(s.v.str->count, count);  // every copy the lists held was released
}

// A list used as a queue of 1,000 (add at the end, delete at 0) keeps its newest entries in
// order, and its storage does not grow for ever: the room the deletes leave is used again.
TEST_F(ListTest, AQueueOfAThousandStaysInOrderWithinBoundedRoom) {
    CDS_List list;
    int32_t most = 0;
    for (int i = 1; i <= 20000; ++i) {
        const RValue v = Num(i);
        list.Add(&v);
        if (list.GetCount() > 1000) list.Delete(0);
        most = std::max(most, list.GetCapacity());
    }
    ASSERT_EQ(list.GetCount(), 1000);
    for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(list.GetValue(i)->real, 19001 + i) << i;
    EXPECT_LE(most, 1000 + 1000 / 8 + 16);
}

// ---- Built-ins ---------------------------------------------------------------------------

TEST_F(ListTest, AddNeedsAValueAndAppendsInOrder) {
    const int32_t l = dstest::NewList();
    Args none;
    none.Real(l);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_list_add", none); }), "Data structure with index does not exist.");
    Args three;
    three.Real(l).Real(1).Real(2).Real(3);
    CallReal("ds_list_add", three);
    Args size;
    size.Real(l);
    EXPECT_EQ(CallReal("ds_list_size", size), 3);
    Args last;
    last.Real(l).Real(2);
    EXPECT_EQ(CallReal("ds_list_find_value", last), 3);
    Args outside;
    outside.Real(l).Real(3);
    Held result;
    dstest::Call("ds_list_find_value", result, outside);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_UNDEFINED);
}

TEST_F(ListTest, MarkBuiltinsSetMarksThatScriptsNeverSee) {
    const int32_t l = dstest::NewList();
    Args mark;
    mark.Real(l).Real(0);
    EXPECT_EQ(CallReal("ds_list_mark_as_list", mark), -1);  // empty list
    Args add;
    add.Real(l).Real(4);
    CallReal("ds_list_add", add);
    EXPECT_EQ(CallReal("ds_list_mark_as_map", mark), 4);
    EXPECT_EQ(CallReal("ds_list_is_map", mark), 1);
    EXPECT_EQ(CallReal("ds_list_is_list", mark), 0);
    Held value;
    dstest::Call("ds_list_find_value", value, mark);
    EXPECT_EQ(value.v.kind, VALUE_NUMBER);
    EXPECT_EQ(value.v.real, 4);
    Args outside;
    outside.Real(l).Real(9);
    Held undefined;
    dstest::Call("ds_list_is_map", undefined, outside);
    EXPECT_EQ(Value_Kind(&undefined.v), VALUE_UNDEFINED);
}

TEST_F(ListTest, SetFamilyNegativePositionsAndResults) {
    const int32_t l = dstest::NewList();
    Args negative;
    negative.Real(l).Real(-1).Real(5);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_list_set", negative); }), "<no error>");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("LIST 0 index is negative (-1)"), std::string::npos) << printed;
    Args size;
    size.Real(l);
    EXPECT_EQ(CallReal("ds_list_size", size), 0);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_list_set_post", negative); }), "DS_LIST index is negative (-1)\n");

    Args set5;
    set5.Real(l).Real(5).Real(1);
    CallReal("ds_list_set", set5);
    EXPECT_EQ(CallReal("ds_list_size", size), 6);
    Args post;
    post.Real(l).Real(5).Real(2);
    EXPECT_EQ(CallReal("ds_list_set_post", post), 1);
    Args pre;
    pre.Real(l).Real(5).Real(3);
    EXPECT_EQ(CallReal("ds_list_set_pre", pre), 3);
}

TEST_F(ListTest, DestroyedListsRaiseExceptInDestroy) {
    const int32_t l = dstest::NewList();
    Args index;
    index.Real(l);
    CallReal("ds_list_destroy", index);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_list_destroy", index); }), "<no error>");
    Held size;
    EXPECT_EQ(ErrorOf([&] { dstest::Call("ds_list_size", size, index); }),
              "Data structure with index does not exist.");
    Args outside;
    outside.Real(5);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_list_destroy", outside); }),
              "Data structure with index does not exist.");
    Args text;
    text.Text("not a number");
    EXPECT_NE(ErrorOf([&] { CallReal("ds_list_size", text); }), "<no error>");
}

TEST_F(ListTest, ReadTakesALegacyFlagOnlyAsThirdArgument) {
    const int32_t l = dstest::NewList();
    // Version 303, one real record 1.0.
    const char* text = "2F0100000100000000000000000000000000F03F";
    Args current;
    current.Real(l).Text(text).Real(0);
    CallReal("ds_list_read", current);
    Args first;
    first.Real(l).Real(0);
    EXPECT_EQ(CallReal("ds_list_find_value", first), 1);
    Args legacy;
    legacy.Real(l).Text(text).Real(1);
    CallReal("ds_list_read", legacy);
    Held value;
    dstest::Call("ds_list_find_value", value, first);
    // Legacy records are kind, real and string: the string part is empty here.
    EXPECT_EQ(Value_Kind(&value.v), VALUE_STRING);
}

}  // namespace

}  // namespace ds_list_test
