/*
 * Checks script arrays as compiled code, the interpreter and the garbage collector use them:
 * growing, copy on write, exact error texts, property elements and release. An array is a counted
 * record that also names an owner, and a write by another owner into a shared array goes to a
 * private copy, so many tests set the current owner before they act. Compiled code writes through
 * Array_MakeWritable, which returns the element and raises on a bad index. The interpreter's
 * Array_AccessElement and Array_SetElement note a bad index in a pending record instead. The last
 * tests run the collector with freeing on either thread.
 */
#include "code/array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/object_table.h"
#include "code/property.h"
#include "code/script_error.h"
#include "code/value.h"
#include "gc_test_support.h"

namespace array_test {

namespace {

// Owners are plain numbers that are compared for equality, so two different nonzero values are
// enough. 0 means an array that no one has claimed yet.
constexpr ArrayOwner kCaller = 0x1000;
constexpr ArrayOwner kCallee = 0x2000;

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

// The value holds the string's first reference, so the expected counts start from 1 and the caller
// has to destroy it.
RValue Text(const char* text) {
    RValue v{};
    Value_InitString(&v, text);
    return v;
}

// Undefined is not the same as unset: an undefined value becomes an array when written to, while
// Value_InitUnset makes the state that raises "ARRAY argument is unset".
RValue Undefined() {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    return v;
}

// An array value holding a new array of the given numbers, owned by owner.
RValue NumberArray(std::initializer_list<double> numbers, ArrayOwner owner) {
    RValue v{};
    v.kind = VALUE_ARRAY;
    // Array_Create returns the array with a count of 1, and v takes over that reference by the
    // plain pointer assignment.
    v.arr = Array_Create();
    v.arr->owner = owner;
    // Growing comes first, since a new array has no element block and a length of 0; only then can
    // the loop write by index.
    EXPECT_TRUE(Array_Grow(v.arr, static_cast<int32_t>(numbers.size())));
    int32_t i = 0;
    for (double d : numbers) Value_InitReal(&v.arr->elements[i++], d);
    return v;
}

// Looks at the kind before it touches str, so a wrong value shows up as a failed comparison with
// "<not text>" and not as a crash.
std::string TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return "<not text>";
    return v.str->text;
}

// The message of the script error that call raises, or "(no error)".
std::string ErrorOf(const std::function<void()>& call) {
    return errortest::ErrorOf(call, "(no error)");
}

// Restores the process-wide array state every test may change.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The owner is read before a test changes it, and TearDown writes it back; the switch and
        // the error record are set to fixed states on both sides.
        savedOwner_ = Array_GetCurrentOwner();
        Array_SetCopyOnWrite(true);
        Array_ClearIndexError();
    }
    void TearDown() override {
        Array_SetCurrentOwner(savedOwner_);
        Array_SetCopyOnWrite(true);
        Array_ClearIndexError();
        // Drops holders that a test left on the collector's root stack, so they do not keep its
        // arrays reachable in the next one. 1000 is just a generous bound.
        GCRoot_Pop(1000);
    }
    ArrayOwner savedOwner_ = 0;
};

// Index 10 needs 10 + 1 elements, so the undefined value becomes an array of eleven. The ones in
// between read as the number 0, not as undefined.
TEST_F(ArrayTest, WritingTenIntoAnEmptyValueGivesElevenZeros) {
    Array_SetCurrentOwner(kCaller);
    RValue a = Undefined();
    RValue* element = Array_MakeWritable(&a, 10);
    ASSERT_EQ(Value_Kind(&a), VALUE_ARRAY);
    ASSERT_EQ(a.arr->length, 11);
    EXPECT_EQ(a.arr->count, 1);
    EXPECT_EQ(a.arr->owner, kCaller);  // compiled code owns what it makes at once
    // The returned pointer lies inside the element block, so it is usable only until the array
    // grows or is freed.
    EXPECT_EQ(element, &a.arr->elements[10]);
    for (int32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(Value_Kind(&a.arr->elements[i]), VALUE_NUMBER) << i;
        EXPECT_EQ(a.arr->elements[i].real, 0.0) << i;
    }
    // The same through the interpreter's store and an array made by Array_Create.
    RValue b = Undefined();
    RValue seven = Number(7);
    Array_SetElement(&b, &seven, nullptr, 10);
    ASSERT_EQ(b.arr->length, 11);
    EXPECT_EQ(b.arr->elements[9].real, 0.0);
    EXPECT_EQ(b.arr->elements[10].real, 7.0);
    Value_Destroy(&a);
    Value_Destroy(&b);
}

// The record's block is not cleared before the constructor runs: every field must get its
// value there. The block freed just before holds other bytes (and a checked build fills
// fresh blocks too), so a field left to the clearing shows up here.
TEST_F(ArrayTest, ANewArrayHasEveryFieldSetWhateverItsBlockHeld) {
    void* dirty = MemoryManager::Alloc(sizeof(RefDynamicArrayOfRValue), "test", __LINE__, false);
    ASSERT_NE(dirty, nullptr);
    // With 0xA5 in each byte, a pointer the constructor skipped is not null and a counter it
    // skipped is not 0, so neither can pass for the expected value.
    std::memset(dirty, 0xA5, sizeof(RefDynamicArrayOfRValue));
    MemoryManager::Free(dirty);
    RefDynamicArrayOfRValue* array = Array_Create();
    EXPECT_EQ(array->count, 1);
    EXPECT_EQ(array->arrayFlags, 0u);
    EXPECT_EQ(array->elements, nullptr);
    EXPECT_EQ(array->owner, 0);
    EXPECT_EQ(array->length, 0);
    EXPECT_EQ(array->slots, nullptr);
    EXPECT_EQ(array->nextFree, nullptr);
    EXPECT_EQ(array->prevFree, nullptr);
    EXPECT_EQ(array->prototype, nullptr);
    EXPECT_EQ(array->className, nullptr);
    EXPECT_EQ(array->getOwnProperty, nullptr);
    EXPECT_EQ(array->deleteProperty, nullptr);
    EXPECT_EQ(array->defineOwnProperty, nullptr);
    EXPECT_EQ(array->members, nullptr);
    EXPECT_EQ(array->weakRefs, nullptr);
    EXPECT_EQ(array->weakRefCount, 0u);
    EXPECT_EQ(array->slotCount, 0u);
    EXPECT_EQ(array->slotCapacity, 0u);
    EXPECT_EQ(array->flags, static_cast<uint32_t>(OBJECT_FLAG_EXTENSIBLE));
    EXPECT_EQ(array->markCounter, 0u);
    EXPECT_EQ(array->objectKind, OBJECT_KIND_ARRAY);
    EXPECT_EQ(array->defaultMemberKind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // An array enters the collector's object table when it is made, and its tableIndex has to lead
    // back to it.
    EXPECT_EQ(GCObjectTable_Get(array->tableIndex), array);
    // The first element block and a grown one both read as zeros past what was stored.
    ASSERT_TRUE(Array_Grow(array, 3));
    Value_InitReal(&array->elements[2], 9);
    // The larger block must carry over the 9 at index 2 and give the 37 new elements the number 0.
    ASSERT_TRUE(Array_Grow(array, 40));
    for (int32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(Value_Kind(&array->elements[i]), VALUE_NUMBER) << i;
        EXPECT_EQ(array->elements[i].real, i == 2 ? 9.0 : 0.0) << i;
    }
    // No value holds this array, so the test releases the record itself.
    array->Release(false);
}

// Who writes into whose array: copy on write for compiled writes and for stores.
TEST_F(ArrayTest, CopyOnWriteFollowsOwnerCountAndSwitch) {
    // A copy is expected only when three things meet: the writer is not the owner, the array is
    // shared, and the switch is on. Each of the other three rows breaks exactly one of them.
    struct Case {
        const char* name;
        ArrayOwner writer;
        bool shared;
        bool copyOnWrite;
        bool expectCopy;
    };
    const Case cases[] = {
        {"owner writes into its shared array", kCaller, true, true, false},
        {"callee writes into the caller's shared array", kCallee, true, true, true},
        {"callee writes into an array no one else holds", kCallee, false, true, false},
        {"switch off: shared writes", kCallee, true, false, false},
    };
    using Writer = std::function<void(RValue*)>;
    // Both entry points run through the same table and so have to follow the same rule. They write
    // index 1 of three elements, which keeps growing out of the picture.
    const std::pair<const char*, Writer> writers[] = {
        {"Array_MakeWritable", [](RValue* v) { Value_SetReal(Array_MakeWritable(v, 1), 99); }},
        {"Array_SetElement",
         [](RValue* v) {
             RValue n = Number(99);
             Array_SetElement(v, &n, nullptr, 1);
         }},
    };
    for (const auto& [writerName, write] : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writerName) + ": " + c.name);
            Array_SetCopyOnWrite(c.copyOnWrite);
            Array_SetCurrentOwner(kCaller);
            RValue callerValue = NumberArray({1, 2, 3}, kCaller);
            RefDynamicArrayOfRValue* original = callerValue.arr;
            RValue argument{};
            if (c.shared) {
                Value_Copy(&argument, &callerValue);
            } else {
                argument = callerValue;  // handed over: the caller keeps no reference
                // Without this, both values would be destroyed at the end over a single reference.
                callerValue = Undefined();
            }
            // Changed only after the array is built, so the array belongs to kCaller and the write
            // alone runs as c.writer.
            Array_SetCurrentOwner(c.writer);
            write(&argument);
            if (c.expectCopy) {
                ASSERT_NE(argument.arr, original);
                EXPECT_EQ(argument.arr->owner, c.writer);
                EXPECT_EQ(argument.arr->count, 1);
                EXPECT_EQ(original->count, 1);  // one reference moved to the copy
                EXPECT_EQ(original->elements[1].real, 2.0);
                // Elements that were not written come along into the copy; here index 0 keeps its
                // 1.
                EXPECT_EQ(argument.arr->elements[0].real, 1.0);
            } else {
                EXPECT_EQ(argument.arr, original);
                EXPECT_EQ(original->count, c.shared ? 2 : 1);
            }
            EXPECT_EQ(argument.arr->elements[1].real, 99.0);
            Value_Destroy(&argument);
            Value_Destroy(&callerValue);
        }
    }
}

// A copied array shares its string elements by count: one reference is the test's, the second is
// a's element, the third the copied element. Had the copy taken the bare pointer, the three
// destroys at the end would release the string once too often.
TEST_F(ArrayTest, CopyTakesReferencesOfStringElements) {
    Array_SetCurrentOwner(kCaller);
    RValue a = Undefined();
    RValue s = Text("shared");
    Array_SetElement(&a, &s, nullptr, 0);
    EXPECT_EQ(s.str->count, 2);
    RValue b{};
    Value_Copy(&b, &a);
    Array_SetCurrentOwner(kCallee);
    // The array has length 1, so this write both copies and lengthens it.
    Value_SetReal(Array_MakeWritable(&b, 1), 1);
    ASSERT_NE(a.arr, b.arr);
    EXPECT_EQ(s.str->count, 3);  // the copy holds its own reference
    EXPECT_EQ(b.arr->elements[0].str, s.str);
    Value_Destroy(&a);
    Value_Destroy(&b);
    Value_Destroy(&s);
}

TEST_F(ArrayTest, StoringAnElementBeyondTheLengthReadsItBeforeTheBlockMoves) {
    Array_SetCurrentOwner(kCaller);
    RValue a = Undefined();
    RValue s = Text("moved");
    Array_SetElement(&a, &s, nullptr, 1);
    // Gives up the test's own reference, so the count of 2 checked at the end comes from the two
    // elements alone.
    Value_Destroy(&s);
    ASSERT_EQ(a.arr->length, 2);
    // a[1000] = a[1]: growing reallocates the block the source lies in.
    Array_SetElement(&a, &a.arr->elements[1], nullptr, 1000);
    ASSERT_EQ(a.arr->length, 1001);
    EXPECT_EQ(TextOf(a.arr->elements[1000]), "moved");
    EXPECT_EQ(a.arr->elements[1000].str, a.arr->elements[1].str);
    EXPECT_EQ(a.arr->elements[1].str->count, 2);
    Value_Destroy(&a);
}

// The value is target and source at once. Turning it into an array before reading it would lose
// the text, so the old value has to be taken out first. The count of 1 shows that it moved into
// element 0 with no reference lost or left over.
TEST_F(ArrayTest, StoringANonArrayIntoItselfKeepsItsOldValue) {
    RValue a = Text("old");
    Array_SetElement(&a, &a, nullptr, 0);
    ASSERT_EQ(Value_Kind(&a), VALUE_ARRAY);
    EXPECT_EQ(TextOf(a.arr->elements[0]), "old");
    EXPECT_EQ(a.arr->elements[0].str->count, 1);
    Value_Destroy(&a);
}

// The flag wins over everything else: the writer owns the array and no one shares it, yet the six
// write paths all raise the same text, in range or beyond the end. Copy on write does not lead
// around it either.
TEST_F(ArrayTest, ImmutableArraysRefuseEveryWriteEvenInRange) {
    Array_SetCurrentOwner(kCaller);
    RValue a = NumberArray({1, 2}, kCaller);
    a.arr->arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    RValue five = Number(5);
    RValue result = Undefined();
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"compiled write in range", [&] { Array_MakeWritable(&a, 0); }},
        {"compiled write beyond", [&] { Array_MakeWritable(&a, 5); }},
        {"store in range", [&] { Array_SetElement(&a, &five, nullptr, 1); }},
        {"store into writable", [&] { Array_SetElementAt(&a, &five, nullptr, 1); }},
        {"interpreter write", [&] { Array_AccessElement(&result, &a, nullptr, 1, true, false); }},
        {"interpreter grow", [&] { Array_AccessElement(&result, &a, nullptr, 4, true, true); }},
    };
    for (const auto& [name, write] : writes) {
        EXPECT_EQ(ErrorOf(write), "Unable to write to immutable array") << name;
        // A write that stored or grew first and raised afterwards would still pass the text check,
        // so the contents are compared after each refusal.
        EXPECT_EQ(a.arr->length, 2) << name;
        EXPECT_EQ(a.arr->elements[0].real, 1.0) << name;
        EXPECT_EQ(a.arr->elements[1].real, 2.0) << name;
    }
    // Reading stays allowed.
    EXPECT_TRUE(Array_AccessElement(&result, &a, nullptr, 1, false, false));
    EXPECT_EQ(result.real, 2.0);
    Value_Destroy(&a);
}

// Two steps in a fixed order: the shared array first grows to 5 + 1 = 6 elements, then the writer
// gets its own copy of it. The other holder therefore sees a longer array although it wrote
// nothing.
TEST_F(ArrayTest, InterpreterWriteBeyondLengthLengthensTheOthersArrayThenCopies) {
    Array_SetCurrentOwner(kCaller);
    RValue other = NumberArray({1, 2}, kCaller);
    RValue value{};
    Value_Copy(&value, &other);
    Array_SetCurrentOwner(kCallee);
    RValue result = Undefined();
    ASSERT_TRUE(Array_AccessElement(&result, &value, nullptr, 5, true, true));
    EXPECT_EQ(other.arr->length, 6);  // the other holder sees the longer array
    ASSERT_NE(value.arr, other.arr);
    EXPECT_EQ(value.arr->length, 6);
    EXPECT_EQ(value.arr->owner, kCallee);
    EXPECT_EQ(other.arr->count, 1);
    // A write access gives the address of the element, not its value. It has to point into the new
    // copy, or the store that follows would land in the other holder's array.
    EXPECT_EQ(result.kind, VALUE_PTR);
    EXPECT_EQ(result.ptr, &value.arr->elements[5]);
    Value_Destroy(&value);
    Value_Destroy(&other);
}

// A write access that ends at element 1 prepares it for a further index: the number 2 is replaced
// by an empty array with one reference. The store at index 3 then lengthens that inner array to 4.
TEST_F(ArrayTest, NestedWriteIntoANumberElementMakesItAnArray) {
    Array_SetCurrentOwner(kCaller);
    RValue a = NumberArray({1, 2}, kCaller);
    RValue result = Undefined();
    // a[1][3] = "x": the first level returns the element, now an array.
    ASSERT_TRUE(Array_AccessElement(&result, &a, nullptr, 1, true, false));
    ASSERT_EQ(result.kind, VALUE_PTR);
    // This address lies in the outer array's block, so it must be used before the outer array
    // grows again.
    auto* inner = static_cast<RValue*>(result.ptr);
    ASSERT_EQ(inner, &a.arr->elements[1]);
    ASSERT_EQ(Value_Kind(inner), VALUE_ARRAY);
    EXPECT_EQ(inner->arr->length, 0);
    EXPECT_EQ(inner->arr->count, 1);
    RValue x = Text("x");
    Array_SetElement(inner, &x, nullptr, 3);
    EXPECT_EQ(TextOf(a.arr->elements[1].arr->elements[3]), "x");
    EXPECT_EQ(a.arr->elements[1].arr->length, 4);
    Value_Destroy(&x);
    Value_Destroy(&a);
}

// The maximum size in the messages is the current length, so index 2 of a two-element array is
// already out, and a value that is no array counts as size 0. INT32_MAX gets the bounds text, as
// adding one to it would overflow. Index n needs n + 1 elements, so an index of kArrayMaxLength,
// which is 67108864, asks for 67108865 and is refused.
TEST_F(ArrayTest, ErrorsHaveTheirExactTexts) {
    RValue a = NumberArray({1, 2}, kCaller);
    RValue n = Number(3);
    RValue unset{};
    Value_InitUnset(&unset);
    RValue result = Undefined();
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { Value_ArrayElementRef(&a, 5); }, "index out of bounds request 5 maximum size is 2"},
        {[&] { Value_ArrayElementRef(&a, 2); }, "index out of bounds request 2 maximum size is 2"},
        {[&] { Value_ArrayElementRef(&a, -1); }, "index out of bounds request -1 maximum size is 2"},
        {[&] { Value_ArrayElementRef(&n, 0); }, "trying to index variable that is not an array"},
        {[&] { Array_AccessElement(&result, &n, nullptr, 0, false, false); },
         "trying to index a variable which is not an array"},
        {[&] { Value_ArrayElementOrNull(&unset, 0); }, "ARRAY argument is unset"},
        {[&] { Array_MakeWritable(&a, -3); }, "index out of bounds request -3 maximum size is 2"},
        {[&] { Array_MakeWritable(&n, -1); }, "index out of bounds request -1 maximum size is 0"},
        {[&] { Array_MakeWritable(&a, INT32_MAX); },
         "index out of bounds request 2147483647 maximum size is 2"},
        // Past the longest array: refused before any memory is taken.
        {[&] { Array_MakeWritable(&a, kArrayMaxLength); }, "Unable to grow array to 67108865 elements"},
        {[&] { Array_SetElement(&a, &n, nullptr, kArrayMaxLength + 5); },
         "Unable to grow array to 67108870 elements"},
    };
    for (const auto& [call, text] : cases) EXPECT_EQ(ErrorOf(call), text);
    // A refused write changes nothing: no element, no conversion, no growth.
    EXPECT_EQ(Value_Kind(&n), VALUE_NUMBER);
    EXPECT_EQ(a.arr->length, 2);
    // Called directly, Array_Grow reports the refusal by returning false and leaves the length
    // alone.
    EXPECT_FALSE(Array_Grow(a.arr, kArrayMaxLength + 1));
    EXPECT_EQ(a.arr->length, 2);
    Value_Destroy(&a);
}

// These paths return false or just come back, and leave index and length in a record that stays
// pending until it is cleared. As only one index is in play, secondIndex is 0 and secondLength is
// -1. Index 3 of three elements already counts as beyond.
TEST_F(ArrayTest, InterpreterAndStoreFailuresFillTheIndexErrorRecord) {
    RValue a = NumberArray({1, 2, 3}, kCaller);
    Array_SetCurrentOwner(kCaller);
    RValue noArray{};
    // Treated as an array of length 0, so even index 0 is out of bounds and nothing is read
    // through the null pointer.
    noArray.kind = VALUE_ARRAY;  // an array value without array
    RValue result = Text("old result");
    RValue nine = Number(9);
    struct Case {
        const char* name;
        std::function<bool()> call;
        int32_t index;
        int32_t length;
    };
    const Case cases[] = {
        {"read beyond", [&] { return Array_AccessElement(&result, &a, nullptr, 3, false, false); }, 3, 3},
        {"read negative", [&] { return Array_AccessElement(&result, &a, nullptr, -2, false, false); }, -2, 3},
        {"write beyond without grow",
         [&] { return Array_AccessElement(&result, &a, nullptr, 7, true, false); }, 7, 3},
        {"value without array",
         [&] { return Array_AccessElement(&result, &noArray, nullptr, 0, false, false); }, 0, 0},
        {"store negative",
         [&] {
             Array_SetElement(&a, &nine, nullptr, -1);
             // Array_SetElement gives no result to pass on, so the lambda supplies the false the
             // loop expects.
             return false;
         },
         -1, 3},
    };
    for (const Case& c : cases) {
        // Without this, the pending flag of the case before would satisfy the check.
        Array_ClearIndexError();
        EXPECT_FALSE(c.call()) << c.name;
        const ArrayIndexError& error = Array_GetIndexError();
        EXPECT_TRUE(error.pending) << c.name;
        EXPECT_EQ(error.index, c.index) << c.name;
        EXPECT_EQ(error.secondIndex, 0) << c.name;
        EXPECT_EQ(error.length, c.length) << c.name;
        EXPECT_EQ(error.secondLength, -1) << c.name;
    }
    // A failed access replaces the old text in result with the number 0, so a caller that carries
    // on does not see a stale value.
    EXPECT_EQ(Value_Kind(&result), VALUE_NUMBER);
    EXPECT_EQ(result.real, 0.0);
    EXPECT_EQ(a.arr->length, 3);
    EXPECT_EQ(a.arr->elements[0].real, 1.0);
    Value_Destroy(&a);
}

// The first read of an array with owner 0 makes the current owner its owner, so reading is not
// free of side effects. Value_ArrayElementOrNull answers a bad index or a value that is no array
// with null and raises nothing.
TEST_F(ArrayTest, ReadsClaimUnownedArraysAndNullLookupsStayQuiet) {
    Array_SetCurrentOwner(kCallee);
    RValue a = NumberArray({4, 5}, 0);
    EXPECT_EQ(Value_ArrayElementRef(&a, 1)->real, 5.0);
    EXPECT_EQ(a.arr->owner, kCallee);
    RValue n = Number(1);
    EXPECT_EQ(Value_ArrayElementOrNull(&a, 0), &a.arr->elements[0]);
    EXPECT_EQ(Value_ArrayElementOrNull(&a, 2), nullptr);
    EXPECT_EQ(Value_ArrayElementOrNull(&a, -1), nullptr);
    EXPECT_EQ(Value_ArrayElementOrNull(&n, 0), nullptr);
    // No index: the value itself.
    RValue result = Undefined();
    // Without an index the whole value is copied out and takes a reference of its own, so result
    // must be destroyed as well.
    EXPECT_TRUE(Array_AccessElement(&result, &a, nullptr, ARRAY_NO_INDEX, false, false));
    EXPECT_EQ(result.arr, a.arr);
    EXPECT_EQ(a.arr->count, 2);
    Value_Destroy(&result);
    Value_Destroy(&a);
}

// Unlike Array_MakeWritable in the tests above, this call is paired with a pop: it leaves the
// array on the collector's root stack as the holder for the write, and the caller removes it when
// the write is done.
TEST_F(ArrayTest, WritableRefPushesTheArrayAsHolder) {
    RValue a = Undefined();
    Value_SetReal(Value_ArrayWritableRef(&a, 2), 8);
    EXPECT_EQ(GCRoot_Top(), static_cast<QBObjectBase*>(a.arr));
    GCRoot_Pop(1);
    EXPECT_EQ(a.arr->elements[2].real, 8.0);
    Value_Destroy(&a);
}

// A store without an index replaces the whole value. No element is copied: both values hold one
// record, whose count becomes 2, and an unclaimed source passes to the current owner.
TEST_F(ArrayTest, WholeAssignmentSharesTheSourceAndClaimsIt) {
    Array_SetCurrentOwner(kCaller);
    RValue target = NumberArray({1}, kCaller);
    RValue source = NumberArray({2, 3}, 0);
    RefDynamicArrayOfRValue* old = target.arr;
    Array_SetElement(&target, &source, nullptr, ARRAY_NO_INDEX);
    EXPECT_EQ(target.arr, source.arr);
    EXPECT_EQ(source.arr->count, 2);
    EXPECT_EQ(source.arr->owner, kCaller);
    // The record can still be read at count 0, since losing the last reference does not free it on
    // the spot; that is left to the collector.
    EXPECT_EQ(old->count, 0);
    // The count has to end at 2 again: the reference taken for the new value and the one dropped
    // for the old belong to the same array.
    Array_SetElement(&target, &target, nullptr, ARRAY_NO_INDEX);  // a = a keeps a
    EXPECT_EQ(target.arr, source.arr);
    EXPECT_EQ(source.arr->count, 2);
    Value_Destroy(&target);
    Value_Destroy(&source);
}

// The third and fourth arguments are start and number of elements: 1 and 2 pick out 11 and the
// string. The string's count of 3 is made up of the test, the source and the clone.
TEST_F(ArrayTest, CloneCopiesTheRangeAndTakesOverOneReference) {
    RValue a = NumberArray({10, 11, 12, 13}, kCaller);
    RValue s = Text("t");
    Value_Assign(&a.arr->elements[2], &s);
    // Array_Clone uses up one reference of its source. This extra one pays for it, which is why
    // the count is back at 1 after the call.
    Array_IncRef(a.arr);
    RefDynamicArrayOfRValue* part = Array_Clone(a.arr, kCallee, 1, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->length, 2);
    EXPECT_EQ(part->count, 1);
    EXPECT_EQ(part->owner, kCallee);
    EXPECT_EQ(part->elements[0].real, 11.0);
    EXPECT_EQ(part->elements[1].str, s.str);
    EXPECT_EQ(s.str->count, 3);
    EXPECT_EQ(a.arr->count, 1);
    RefDynamicArrayOfRValue* whole = Array_Clone(a.arr, kCallee, 0, ARRAY_ALL_ELEMENTS);
    EXPECT_EQ(whole->length, 4);
    // Only 4 - 3 = 1 element exists from index 3 on, so the 100 is reduced to 1.
    RefDynamicArrayOfRValue* cut = Array_Clone(whole, kCallee, 3, 100);  // cut to what exists
    EXPECT_EQ(cut->length, 1);
    EXPECT_EQ(cut->elements[0].real, 13.0);
    EXPECT_EQ(Array_Clone(nullptr, kCallee, 0, 1), nullptr);
    Value_Destroy(&s);
    Value_Destroy(&a);
}

// ---- Property elements ---------------------------------------------------------------------

struct PropertyCall {
    int calls = 0;
    // -1 cannot be a real argument count, so it shows when no handler ran.
    int argc = -1;
    QBObjectBase* self = nullptr;
    uint32_t indexKind = 0;
    int64_t index = 0;
    double stored = 0;
};
// Handlers have no parameter for test data and report here. The calls add up and the other fields
// keep the last call, so it is reset before an access is checked.
PropertyCall g_call;

// Receives the element's index as args[0] and answers 42 whatever it is, a value the array itself
// does not hold.
void Getter(RValue* result, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    ++g_call.calls;
    g_call.argc = argc;
    g_call.self = self;
    g_call.indexKind = args[0].kind;
    g_call.index = args[0].i64;
    Value_SetReal(result, 42);
}

// The new value comes in args[0] and the index behind it in args[1]. argc is 1 all the same: it
// counts the value and leaves the index out.
void Setter(RValue*, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    ++g_call.calls;
    g_call.argc = argc;
    g_call.self = self;
    g_call.stored = args[0].real;
    g_call.indexKind = args[1].kind;
    g_call.index = args[1].i64;
}

RValue ObjectValue(QBObjectBase* object) {
    RValue v{};
    v.kind = VALUE_OBJECT;
    v.obj = object;
    return v;
}

// A property stored in an element turns access to that element into calls. A read gives the
// getter's 42, and a store passes 7 to the setter and leaves the property in place. self is the
// object given to Property_Create, and the index arrives as an int64 although the call took an
// int32.
TEST_F(ArrayTest, PropertyElementsCallGetterAndSetterWithInt64Index) {
    QBObjectBase* target = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    QBObjectBase* property = Property_Create(target, Getter, Setter);
    EXPECT_EQ(property->objectKind, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(property->className, "Property");
    RValue a = NumberArray({0, 0, 0, 0}, kCaller);
    RValue p = ObjectValue(property);
    Value_Assign(&a.arr->elements[3], &p);

    g_call = PropertyCall{};
    RValue result = Undefined();
    ASSERT_TRUE(Array_AccessElement(&result, &a, nullptr, 3, false, false));
    EXPECT_EQ(result.real, 42.0);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.argc, 1);
    EXPECT_EQ(g_call.self, target);
    EXPECT_EQ(g_call.indexKind, VALUE_INT64);
    EXPECT_EQ(g_call.index, 3);

    g_call = PropertyCall{};
    RValue seven = Number(7);
    Array_SetCurrentOwner(kCaller);
    Array_SetElement(&a, &seven, nullptr, 3);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.argc, 1);
    EXPECT_EQ(g_call.stored, 7.0);
    EXPECT_EQ(g_call.indexKind, VALUE_INT64);
    EXPECT_EQ(g_call.index, 3);
    EXPECT_TRUE(Value_IsPropertyObject(&a.arr->elements[3]));  // the setter decides, not the store
    Value_Destroy(&a);
}

// A property made with a null self borrows the self of the access; if that is null too, the read
// raises. A missing getter or setter has its own message.
TEST_F(ArrayTest, PropertiesWithoutSelfOrHandlerRaise) {
    QBObjectBase* self = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    RValue unbound = ObjectValue(Property_Create(nullptr, Getter, nullptr));
    RValue noGetter = ObjectValue(Property_Create(self, nullptr, Setter));
    RValue result = Undefined();
    RValue one = Number(1);
    EXPECT_EQ(ErrorOf([&] { Array_AccessElement(&result, &unbound, nullptr, ARRAY_NO_INDEX, false, false); }),
              "Dynamically bound property called with NULL self");
    // self is given here, so the missing setter is what gets refused and not the missing object.
    EXPECT_EQ(ErrorOf([&] { Array_SetElement(&unbound, &one, self, ARRAY_NO_INDEX); }),
              "Unable to set property");
    EXPECT_EQ(ErrorOf([&] { Array_AccessElement(&result, &noGetter, nullptr, 0, false, false); }),
              "Unable to get property");
    // An unbound property takes the self of the access.
    g_call = PropertyCall{};
    EXPECT_TRUE(Array_AccessElement(&result, &unbound, self, ARRAY_NO_INDEX, false, false));
    EXPECT_EQ(g_call.self, self);
    // The handler is called even without an index and then gets the marker itself, widened to 64
    // bits.
    EXPECT_EQ(g_call.index, static_cast<int64_t>(ARRAY_NO_INDEX));
}

// ---- Release by the collector ----------------------------------------------------------------

TEST_F(ArrayTest, MainThreadReleaseDropsEveryElementReference) {
    RValue s = Text("element");
    RValue inner = NumberArray({1}, 0);
    RefDynamicArrayOfRValue* array = Array_Create();
    ASSERT_TRUE(Array_Grow(array, 2));
    Value_Copy(&array->elements[0], &s);
    Value_Copy(&array->elements[1], &inner);
    EXPECT_EQ(s.str->count, 2);
    EXPECT_EQ(inner.arr->count, 2);
    // Kept in a local, because the array's memory is gone once Release returns.
    const int32_t index = array->tableIndex;
    ASSERT_GE(index, 0);
    EXPECT_EQ(GCObjectTable_Get(index), array);
    array->Release(false);  // leaves the table, frees its elements and itself
    EXPECT_EQ(GCObjectTable_Get(index), nullptr);
    EXPECT_EQ(s.str->count, 1);
    EXPECT_EQ(inner.arr->count, 1);
    Value_Destroy(&s);
    Value_Destroy(&inner);
}

TEST_F(ArrayTest, CollectorThreadReleaseHandsCountedElementsToTheMainThread) {
    RValue s = Text("deferred");
    RefDynamicArrayOfRValue* array = Array_Create();
    ASSERT_TRUE(Array_Grow(array, 3));
    Value_Copy(&array->elements[0], &s);
    Value_InitReal(&array->elements[2], 5);
    // The record is freed by hand below, outside Release, so the table must give it up first or it
    // would keep a pointer to freed memory.
    GCObjectTable_Remove(array);
    GCFreeBatch batch;
    // Counts belong to the main thread, so this call leaves them alone. It moves counted elements
    // to batch.deferred and the record to batch.arrays. Of the three elements only the string is
    // counted; the two numbers need no release.
    array->ThreadFree(false, &batch);
    EXPECT_EQ(s.str->count, 2);  // not released on the collector thread
    ASSERT_EQ(batch.deferred.size(), 1u);
    EXPECT_EQ(batch.deferred[0].value.str, s.str);
    ASSERT_EQ(batch.arrays.size(), 1u);
    EXPECT_EQ(batch.arrays[0], static_cast<QBObjectBase*>(array));
    // The order works because the deferred entry carries its own copy of the string pointer and no
    // longer needs the array.
    Object_Delete(array);                  // what the thread does one batch later
    Value_Free(&batch.deferred[0].value);  // what the main thread does
    EXPECT_EQ(s.str->count, 1);
    Value_Destroy(&s);
}

// ---- Arrays under the collector ------------------------------------------------------------

class ArrayCollect : public gctest::GcTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks the thread that frees: with true the collector thread is started, with
    // false the main thread does the work. The outcome has to be the same for both.
    void SetUp() override {
        gctest::GcTest::SetUp();
        GC_SetThreadedFreeingWanted(GetParam());
        if (GetParam()) GC_StartThread();
        savedOwner_ = Array_GetCurrentOwner();
    }
    void TearDown() override {
        Array_SetCurrentOwner(savedOwner_);
        gctest::GcTest::TearDown();
    }
    ArrayOwner savedOwner_ = 0;
};

// An old struct gets young arrays through the write paths of compiled code and the
// interpreter: the barriers they run keep the arrays, and what their elements hold, alive
// through young collections; once unreachable, arrays and elements are freed.
TEST_P(ArrayCollect, ElementsLiveExactlyAsLongAsTheirArray) {
    using gctest::Tracker;
    gctest::EngineList roots;
    // The holder is created in generation 4 and everything after it in generation 0. A young
    // collection does not look through old objects by itself, so the new arrays survive only if
    // the write paths tell the collector about them.
    GC_SetCreationGeneration(4);
    auto* holder = new gctest::TrackedObject(501);
    GC_SetCreationGeneration(0);
    roots.Add(holder);
    RValue text = Text("element text");
    // Points at the member's slot inside the holder, so what is written through it becomes part of
    // the old object.
    RValue* list = holder->GetOwnVarRef(Variable_GetSlotId("list"));

    GCRoot_Push(holder);  // compiled code: the holder of the member write
    Array_SetCurrentOwner(kCaller);
    RValue leaf = gctest::ObjectValue(new gctest::TrackedObject(502));
    // Index 3 turns the member into an array of four elements, the last of which holds object 502.
    Value_Assign(Array_MakeWritable(list, 3), &leaf);
    RValue result = Undefined();
    ASSERT_TRUE(Array_AccessElement(&result, list, holder, 1, true, true));  // list[1] becomes an array
    RValue* inner = static_cast<RValue*>(result.ptr);
    RValue deep = gctest::ObjectValue(new gctest::TrackedObject(503));
    Array_SetElement(inner, &deep, holder, 2);
    Array_SetElement(inner, &text, holder, 0);
    GCRoot_Pop(1);
    // One reference is the test's, the other the inner array's element.
    EXPECT_EQ(text.str->count, 2);

    // Collected twice, so the objects also have to last as survivors of an earlier round.
    gctest::CollectNow(0);
    gctest::CollectNow(0);
    EXPECT_TRUE(Tracker::IsAlive(502));
    EXPECT_TRUE(Tracker::IsAlive(503));
    ASSERT_EQ(Value_Kind(list), VALUE_ARRAY);
    EXPECT_EQ(TextOf(list->arr->elements[1].arr->elements[0]), "element text");

    holder->AddReal("list", 0.0, 0);  // the arrays become unreachable
    gctest::CollectNow(4);
    EXPECT_FALSE(Tracker::IsAlive(502));
    EXPECT_FALSE(Tracker::IsAlive(503));
    // The holder is still listed in roots, so the full collection takes what it dropped and not
    // the holder itself.
    EXPECT_TRUE(Tracker::IsAlive(501));
    EXPECT_EQ(text.str->count, 1);  // released once, by whichever thread freed the array
    Value_Destroy(&text);
}

// Runs the suite once for each way of freeing.
INSTANTIATE_TEST_SUITE_P(Freeing, ArrayCollect, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names where the default would number
                             // them 0 and 1.
                             return info.param ? "CollectorThread" : "MainThread";
                         });

}  // namespace

}  // namespace array_test
