/*
 * Checks that a weak reference and its target stay in step. A reference points at its target, and
 * the target lists the references to it; creating, retargeting and releasing either side has to
 * update both. The target is read through a getter on the member ref, which gives undefined once
 * the target has been freed.
 */
#include <gtest/gtest.h>

#include <string>

#include "code/array.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/property.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/weak_ref.h"

namespace object_weakref_test {

namespace {

QBObjectBase* NewStruct() {
    return Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
}

// The "ref" member read through its getter (no index).
RValue ReadRef(CWeakRef* ref) {
    RValue result{};
    // The member holds a property object, so reading it means running its getter on ref.
    // ARRAY_NO_INDEX marks a plain read; an actual index raises an error.
    Property_Get(ref->FindOwnVar(Variable_GetSlotId("ref"))->obj, ref, ARRAY_NO_INDEX, &result);
    return result;
}

bool Lists(const QBObjectBase* target, const CWeakRef* ref) {
    // Looks for the entry at any position, because removing one moves the last entry into its
    // place.
    for (uint32_t i = 0; i < target->weakRefCount; ++i)
        if (target->weakRefs[i] == ref) return true;
    return false;
}

TEST(WeakRef, IsAPlainStructWithAReadOnlyRefProperty) {
    QBObjectBase* target = NewStruct();
    CWeakRef* ref = WeakRef_Create(target);
    EXPECT_EQ(ref->objectKind, OBJECT_KIND_WEAKREF);
    EXPECT_STREQ(ref->className, "WeakRef");
    EXPECT_EQ(ref->prototype, Struct_GetPlainPrototype());
    const RValue* printer = ref->prototype->FindOwnVar(Variable_GetSlotId("toString"));
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(JS_IsCallable(printer)) << "the plain-struct prototype prints structs";
    EXPECT_EQ(printer->flags, static_cast<uint32_t>(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
    EXPECT_EQ(GCObjectTable_Get(ref->tableIndex), ref);
    const RValue* member = ref->FindOwnVar(Variable_GetSlotId("ref"));
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(Value_IsPropertyObject(member));

    RValue read = ReadRef(ref);
    EXPECT_EQ(Value_Kind(&read), VALUE_OBJECT);
    EXPECT_EQ(read.obj, target);
    EXPECT_TRUE(Lists(target, ref));
}

TEST(WeakRef, IndexingRefRaisesTheScriptError) {
    CWeakRef* ref = WeakRef_Create(NewStruct());
    RValue result{};
    try {
        // 0 is an actual index, unlike ARRAY_NO_INDEX, so even the first element is refused.
        Property_Get(ref->FindOwnVar(Variable_GetSlotId("ref"))->obj, ref, 0, &result);
        FAIL() << "indexing must raise";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(e.message(), "trying to index a property which is not an array");
    }
}

TEST(WeakRef, FreeingTheTargetEmptiesEveryReferenceToIt) {
    QBObjectBase* target = NewStruct();
    CWeakRef* first = WeakRef_Create(target);
    CWeakRef* second = WeakRef_Create(target);
    ASSERT_EQ(target->weakRefCount, 2u);
    // A plain object is parked on its free list when released, so target can still be inspected
    // below.
    target->Release(false, false);
    EXPECT_EQ(first->GetTarget(), nullptr);
    EXPECT_EQ(second->GetTarget(), nullptr);
    EXPECT_EQ(target->weakRefCount, 0u);
    EXPECT_EQ(target->weakRefs, nullptr);
    RValue read = ReadRef(first);
    EXPECT_EQ(Value_Kind(&read), VALUE_UNDEFINED) << "a freed target reads as undefined";
}

TEST(WeakRef, FreeingAReferenceTakesItOffItsTargetsList) {
    QBObjectBase* target = NewStruct();
    CWeakRef* refs[3] = {WeakRef_Create(target), WeakRef_Create(target), WeakRef_Create(target)};
    // The list of references 0, 1, 2 becomes 2, 1. The next release then has to find reference 2
    // where it was moved to, not where it was added.
    refs[0]->Release(false, false);  // the last entry takes its place
    EXPECT_EQ(target->weakRefCount, 2u);
    EXPECT_TRUE(Lists(target, refs[1]));
    EXPECT_TRUE(Lists(target, refs[2]));
    refs[2]->Release(false, false);
    refs[1]->Release(false, false);
    EXPECT_EQ(target->weakRefCount, 0u);
    target->Release(false, false);  // no list entry left to touch a freed reference
}

TEST(WeakRef, RetargetingMovesTheReferenceBetweenListsOnce) {
    QBObjectBase* a = NewStruct();
    QBObjectBase* b = NewStruct();
    CWeakRef* ref = WeakRef_Create(a);
    // Setting the same target again must not add a second entry.
    ref->SetTarget(a);
    a->AddWeakRef(ref);  // what weak_ref_create does after SetTarget
    EXPECT_EQ(a->weakRefCount, 1u) << "listed once however often it is added";
    // Retargeting has to leave a's list as well as join b's; a stale entry would let the release
    // of a clear a reference that now points at b.
    ref->SetTarget(b);
    EXPECT_EQ(a->weakRefCount, 0u);
    EXPECT_TRUE(Lists(b, ref));
    EXPECT_EQ(ref->GetTarget(), b);
    ref->SetTarget(nullptr);
    EXPECT_EQ(b->weakRefCount, 0u);
    EXPECT_EQ(ref->GetTarget(), nullptr);
}

TEST(WeakRef, AReferenceToItselfIsClearedSafely) {
    CWeakRef* ref = WeakRef_Create(nullptr);
    // The object is now target and reference at once, so its release runs both clean-ups on the
    // same record.
    ref->SetTarget(ref);
    EXPECT_EQ(ref->GetTarget(), ref);
    ref->Release(false, false);  // clears its own list and its target: the leak checker sees the rest
}

}  // namespace

}  // namespace object_weakref_test
