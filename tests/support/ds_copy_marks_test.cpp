// Nested structures shared by copies: a list or map copied with its marks keeps each nested
// structure alive until the last structure that marks it is cleared or destroyed, and an
// index freed that way is never taken again by a holder's stale mark.
#include <gtest/gtest.h>

#include "support/ds_test_support.h"

namespace ds_copy_marks_test {

namespace {

using dstest::Args;
using dstest::CallReal;
using dstest::Num;

using CopyMarksTest = dstest::DsTest;

RValue Marked(double index, uint32_t mark) {
    RValue v = Num(index);
    v.kind |= mark;
    return v;
}

void Destroy(const char* builtin, int32_t index) {
    Args args;
    args.Real(index);
    CallReal(builtin, args);
}

void Copy(const char* builtin, int32_t destination, int32_t source) {
    Args args;
    args.Real(destination).Real(source);
    CallReal(builtin, args);
}

TEST_F(CopyMarksTest, MapCopyKeepsNestedListAndMapUntilBothCopiesAreGone) {
    const int32_t source = dstest::NewMap();
    const int32_t copy = dstest::NewMap();
    const int32_t list = dstest::NewList();
    const int32_t inner = dstest::NewMap();
    const RValue keyList = Num(1);
    const RValue keyMap = Num(2);
    const RValue toList = Marked(list, DS_MARK_LIST);
    const RValue toMap = Marked(inner, DS_MARK_MAP);
    DsMap_Find(source)->Add(&keyList, &toList);
    DsMap_Find(source)->Add(&keyMap, &toMap);
    Copy("ds_map_copy", copy, source);

    // Either side may go first: the other still owns the nested structures.
    Destroy("ds_map_destroy", source);
    EXPECT_NE(DsList_Find(list), nullptr);
    EXPECT_NE(DsMap_Find(inner), nullptr);
    Args clear;
    clear.Real(copy);
    CallReal("ds_map_clear", clear);
    EXPECT_EQ(DsList_Find(list), nullptr);
    EXPECT_EQ(DsMap_Find(inner), nullptr);
    EXPECT_NE(DsMap_Find(copy), nullptr);
}

TEST_F(CopyMarksTest, AFreedIndexReusedByANewListIsNotTakenByTheOtherCopy) {
    const int32_t source = dstest::NewList();
    const int32_t copy = dstest::NewList();
    const int32_t nested = dstest::NewList();
    const RValue mark = Marked(nested, DS_MARK_LIST);
    DsList_Find(source)->Add(&mark);
    Copy("ds_list_copy", copy, source);
    Destroy("ds_list_destroy", copy);
    // Had the copy taken the nested list, this new list would get its index and destroying
    // the source would destroy it.
    const int32_t unrelated = dstest::NewList();
    EXPECT_NE(unrelated, nested);
    Destroy("ds_list_destroy", source);
    EXPECT_NE(DsList_Find(unrelated), nullptr);
    EXPECT_EQ(DsList_Find(nested), nullptr);
}

TEST_F(CopyMarksTest, AHolderDestroyedInTheSameCascadeNoLongerKeepsTheNestedList) {
    // outer marks the shared list, middle is a copy of outer, then outer marks middle too.
    // Destroying outer meets the shared list while middle still holds it; middle then goes in
    // the same cascade, so nothing is left holding the shared list and it must go as well.
    const int32_t outer = dstest::NewList();
    const int32_t middle = dstest::NewList();
    const int32_t shared = dstest::NewList();
    const RValue toShared = Marked(shared, DS_MARK_LIST);
    const RValue toMiddle = Marked(middle, DS_MARK_LIST);
    DsList_Find(outer)->Add(&toShared);
    Copy("ds_list_copy", middle, outer);
    DsList_Find(outer)->Add(&toMiddle);
    Destroy("ds_list_destroy", outer);
    int32_t highest = 0;
    EXPECT_EQ(DsTables_CountLists(&highest, nullptr), 0);
    EXPECT_EQ(highest, -1);
}

TEST_F(CopyMarksTest, AListMarkedByAMapAndByTheMapsCopyOutlivesOneOfThem) {
    // Marks of both kinds met in one clear: the map's copy keeps the list, the plain
    // second map goes with the first map's clear.
    const int32_t map = dstest::NewMap();
    const int32_t copy = dstest::NewMap();
    const int32_t list = dstest::NewList();
    const int32_t inner = dstest::NewMap();
    const RValue key = Num(0);
    const RValue toList = Marked(list, DS_MARK_LIST);
    DsMap_Find(map)->Add(&key, &toList);
    Copy("ds_map_copy", copy, map);
    const RValue key2 = Num(1);
    const RValue toInner = Marked(inner, DS_MARK_MAP);
    DsMap_Find(map)->Add(&key2, &toInner);
    Args clear;
    clear.Real(map);
    CallReal("ds_map_clear", clear);
    EXPECT_NE(DsList_Find(list), nullptr);
    EXPECT_EQ(DsMap_Find(inner), nullptr);
    Destroy("ds_map_destroy", copy);
    EXPECT_EQ(DsList_Find(list), nullptr);
}

TEST_F(CopyMarksTest, CopiesOfACycleAreDestroyedOnceEach) {
    // list marks map, map marks list; a copy of the list marks the map as well.
    const int32_t list = dstest::NewList();
    const int32_t map = dstest::NewMap();
    const int32_t copy = dstest::NewList();
    const RValue key = Num(0);
    const RValue toMap = Marked(map, DS_MARK_MAP);
    const RValue toList = Marked(list, DS_MARK_LIST);
    DsList_Find(list)->Add(&toMap);
    DsMap_Find(map)->Add(&key, &toList);
    Copy("ds_list_copy", copy, list);
    Destroy("ds_list_destroy", copy);
    EXPECT_NE(DsMap_Find(map), nullptr);
    EXPECT_NE(DsList_Find(list), nullptr);
    Destroy("ds_list_destroy", list);
    EXPECT_EQ(DsMap_Find(map), nullptr);
    EXPECT_EQ(DsList_Find(list), nullptr);
}

}  // namespace

}  // namespace ds_copy_marks_test
