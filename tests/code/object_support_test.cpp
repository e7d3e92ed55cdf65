// The runner's helpers for building managed objects: reference-taking copies, object
// sets, tagged pointer lists and generation-filtered work lists.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/object_support.h"
#include "code/object_table.h"
#include "code/value.h"

namespace object_support_test {

namespace {

TEST(ObjectSupport, CopyRefTakesReferencesOfCountedKindsOnly) {
    RValue text{};
    Value_InitString(&text, "shared");
    RValue copy{};
    Value_CopyRef(&copy, &text);
    ASSERT_EQ(copy.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(copy.str, text.str) << "the record is shared";
    EXPECT_EQ(text.str->count, 2);
    Value_Free(&copy);
    EXPECT_EQ(text.str->count, 1);
    Value_Free(&text);

    // An array without an owner gets the current one; one with an owner keeps it.
    const ArrayOwner saved = Array_GetCurrentOwner();
    Array_SetCurrentOwner(1234);
    RefDynamicArrayOfRValue* array = Array_Create();
    RValue arrayValue{};
    arrayValue.kind = VALUE_ARRAY;
    arrayValue.arr = array;
    RValue arrayCopy{};
    Value_CopyRef(&arrayCopy, &arrayValue);
    EXPECT_EQ(array->count, 2);
    EXPECT_EQ(array->owner, 1234);
    Array_SetCurrentOwner(99);
    Value_CopyRef(&arrayCopy, &arrayValue);
    EXPECT_EQ(array->owner, 1234);
    EXPECT_EQ(array->count, 3);
    Array_DecRef(array);
    Array_DecRef(array);
    Array_SetCurrentOwner(saved);

    // A real is not copied here: the destination stays as it was.
    RValue number{};
    Value_InitReal(&number, 5.0);
    RValue untouched{};
    Value_InitReal(&untouched, -1.0);
    Value_CopyRef(&untouched, &number);
    EXPECT_EQ(untouched.real, -1.0);
}

TEST(ObjectSupport, SetsListsAndWorkLists) {
    QBObjectBase* a = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    QBObjectBase* b = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);

    PtrHashMap set(8);
    ObjectSet_Add(&set, a);
    ObjectSet_Add(&set, a);
    ObjectSet_Add(&set, nullptr);
    EXPECT_EQ(set.count, 1u);
    EXPECT_EQ(set.Find(a), a);

    TaggedPtrList tagged;
    EXPECT_EQ(TaggedPtrList_Push(&tagged, a, 7), 1);
    EXPECT_EQ(TaggedPtrList_Push(&tagged, nullptr, 9), 2);
    EXPECT_EQ(tagged.pointers[0], a);
    EXPECT_EQ(tagged.tags[1], 9);

    b->generation = 2;
    GCWorkList work(a->generation);
    work.Push(a, false);
    work.Push(b, false);  // another generation: left out
    work.Push(nullptr, true);
    work.Push(b, true);  // forced
    ASSERT_EQ(work.Count(), 2);
    EXPECT_EQ(work.At(0), a);
    EXPECT_EQ(work.At(1), b);
}

}  // namespace

}  // namespace object_support_test
