// Variable access through stack values (an instance or struct named on the stack, a
// container with a key), deletes, the in comparison and nested array writes.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/js_object.h"
#include "code/struct.h"
#include "code/variable_access.h"
#include "function/function_event.h"
#include "vm_test_support.h"

namespace vm_data_targets_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;
using vmtest::RunText;

// The programs name these by position: push.s 0 is "x", push.s 1 is "y" and push.s 2 is "missing",
// which no test adds to the struct. Reordering them changes what the programs mean.
const char* const kStrings[] = {"x", "y", "missing"};

class VMDataTargetsTest : public vmtest::VMTest {
protected:
    // The base set-up runs first, then the strings and the struct are put in place. The member x
    // starts at 1 with all three flags set, and later tests rely on both the number and the flags.
    void SetUp() override {
        VMTest::SetUp();
        VM_SetStrings(kStrings);
        holder = Struct_CreateObject();
        holder->AddReal("x", 1.0, VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    }
    // args[0] holds the struct, args[1] an array [[10, 20]].
    std::vector<RValue> Arguments() {
        std::vector<RValue> args(2);
        args[0].obj = holder;
        args[0].flags = 0;
        args[0].kind = VALUE_OBJECT;
        Array_CreateInValue(&args[1]);
        // Each array is grown before a pointer to one of its elements is taken, so that the
        // element exists when it is filled.
        Array_Grow(args[1].arr, 1);
        RValue* inner = Array_GetElementPtr(args[1].arr, 0);
        Array_CreateInValue(inner);
        Array_Grow(inner->arr, 2);
        Value_InitReal(Array_GetElementPtr(inner->arr, 0), 10);
        Value_InitReal(Array_GetElementPtr(inner->arr, 1), 20);
        return args;
    }
    // Every test that calls Arguments() hands the list back here once its last check on the arrays
    // is done, because the values are plain structs that the vector does not release by itself.
    static void Release(std::vector<RValue>* args) {
        for (RValue& v : *args) Value_Destroy(&v);
    }
    // Made once for each test and put in args[0] by every Arguments() call. The arrays are built
    // anew each time but the struct is the same one, so a member stored by one program is still
    // there for the next.
    QBObjectBase* holder = nullptr;
};

TEST_F(VMDataTargetsTest, StackValueNamesTheStructToReadAndWrite) {
    auto code = MakeCode(R"(
            push.d 4
            conv.d.v
            push.v argslot:0
            pop.v.v stacktop:100020     # holder.member = 4 (the struct is on top, the value below)
            push.v argslot:0
            push.v stacktop:100020
            ret.v
    )",
                         "vm_stacktop", 2);
    std::vector<RValue> args = Arguments();
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 4.0);
    RValue member{};
    // The program has already read the member back through the stack; asking the struct directly
    // shows that the store reached the object itself.
    ASSERT_TRUE(Object_GetVar(holder, 100020, ARRAY_NO_INDEX, &member));
    EXPECT_EQ(member.real, 4.0);
    Release(&args);
}

TEST_F(VMDataTargetsTest, UnresolvableStackValues) {
    Outcome undefinedTarget;
    // No arguments are passed, so argslot:0 is undefined. That value and the unset one below are
    // separate cases, and both must end in the same error text.
    RunText("push.v argslot:0\npush.v stacktop:100020\nret.v\n", &undefinedTarget);
    EXPECT_NE(undefinedTarget.error.find("cannot be resolved."), std::string::npos) << undefinedTarget.error;
    Outcome unsetTarget;
    RunText("push.v unset:0\npush.v stacktop:100020\nret.v\n", &unsetTarget);
    EXPECT_NE(unsetTarget.error.find("cannot be resolved."), std::string::npos) << unsetTarget.error;
    // With bad references ignored the read gives undefined and the store is dropped.
    DebugEvent_SetBadRefsFatal(false);
    Outcome ignored;
    // The store through the unset value is dropped and the run goes on to the read, which gives
    // undefined. If the store still counted as fatal, the error would not be empty.
    RunText("push.d 1\nconv.d.v\npush.v unset:0\npop.v.v stacktop:100020\npush.v unset:0\npush.v "
            "stacktop:100020\nret.v\n",
            &ignored);
    // Put back before the last case, which expects an error again.
    DebugEvent_SetBadRefsFatal(true);
    EXPECT_EQ(ignored.error, "");
    EXPECT_EQ(Value_Kind(&ignored.value), VALUE_UNDEFINED);
    // A stack value of a kind that names nothing.
    Outcome wrongEntry;
    RunText("push.v stacktop:100020\nret.v\n", &wrongEntry);
    EXPECT_NE(wrongEntry.error, "");
}

TEST_F(VMDataTargetsTest, ContainerAndKeyReachArrayElementsAndMembers) {
    // The key lies under the container on the stack, and for a store the value lies under both.
    // The same container operand takes a number as an array index and a string as a member name,
    // so the program uses it on the inner array and on the struct in turn.
    auto code = MakeCode(R"(
            push.d 30
            conv.d.v
            push.d 1
            conv.d.v              # key 1
            push.v argslot:1
            push.i 0
            pushaf                # container: the inner array
            pop.v.v container:0   # inner[1] = 30
            push.d 5
            conv.d.v
            push.s 1
            conv.s.v              # key "y"
            push.v argslot:0
            pop.v.v container:0   # holder.y = 5
            push.s 0
            conv.s.v
            push.v argslot:0
            push.v container:0    # holder.x
            push.s 1
            conv.s.v
            push.v argslot:0
            push.v container:0    # holder.y
            add.v.v
            push.d 1
            conv.d.v
            push.v argslot:1
            push.i 0
            pushaf
            push.v container:0    # inner[1]
            add.v.v
            ret.v
    )",
                         "vm_container", 2);
    std::vector<RValue> args = Arguments();
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    // The sum is holder.x + holder.y + inner[1], that is 1 + 5 + 30. Had the array store been
    // lost, inner[1] would still be 20 and the sum 26.
    EXPECT_EQ(out.Real(), 36.0);
    Release(&args);

    // Reading from and storing into an undefined container are checked apart, since each is a
    // different instruction; both must report the reference as unresolved.
    Outcome undefinedContainer;
    RunText("push.d 0\nconv.d.v\npush.v argslot:0\npush.v container:0\nret.v\n", &undefinedContainer);
    EXPECT_NE(undefinedContainer.error.find("cannot be resolved."), std::string::npos) << undefinedContainer.error;
    Outcome storeIntoUndefined;
    RunText("push.d 1\nconv.d.v\npush.d 0\nconv.d.v\npush.v argslot:0\npop.v.v container:0\nexit.e\n",
            &storeIntoUndefined);
    EXPECT_NE(storeIntoUndefined.error.find("cannot be resolved."), std::string::npos) << storeIntoUndefined.error;
}

TEST_F(VMDataTargetsTest, Deletes) {
    // A member deleted through a container leaves the struct.
    auto member = MakeCode("push.s 0\nconv.s.v\npush.v argslot:0\npop.v.~ container:0\nexit.e\n", "vm_delete", 2);
    std::vector<RValue> args = Arguments();
    Outcome deleted;
    RunCode(member.get(), &deleted, &args);
    EXPECT_EQ(deleted.error, "");
    // Looks the name up on the struct instead of reading it, so a member that was merely set to
    // undefined would not pass for a deleted one.
    EXPECT_FALSE(JS_HasProperty(holder, "x"));
    Release(&args);

    // A local answers whether it was undefined; a value of type none stores undefined.
    struct Case {
        const char* program;
        double expected;
    };
    // In the first program local 2 is set to undefined before the delete, which answers 1. In the
    // second it holds 5 and the answer is 0. The third deletes an argument slot in a run given no
    // arguments, and the answer is 0 as well.
    const Case cases[] = {
        {"pop.v.u local:2\npop.v.~ local:2\nconv.b.v\nret.v\n", 1.0},
        {"push.d 5\nconv.d.v\npop.v.v local:2\npop.v.~ local:2\nconv.b.v\nret.v\n", 0.0},
        {"pop.v.~ argslot:0\nconv.b.v\nret.v\n", 0.0},
    };
    for (const Case& c : cases) {
        Outcome out;
        RunText(c.program, &out);
        EXPECT_EQ(out.error, "") << c.program;
        // The kind is checked as well as the number, because a real 1 or 0 would satisfy the next
        // line just the same.
        EXPECT_EQ(Value_Kind(&out.value), VALUE_BOOL) << c.program;
        EXPECT_EQ(out.Real(), c.expected) << c.program;
    }

    Outcome unsetContainer;
    // An unset container has its own error text for a delete, not the "cannot be resolved." of a
    // read or a store.
    RunText("push.s 0\nconv.s.v\npush.v unset:0\npop.v.~ container:0\nexit.e\n", &unsetContainer);
    EXPECT_NE(unsetContainer.error.find("Cannot find variable to delete"), std::string::npos)
        << unsetContainer.error;
}

TEST_F(VMDataTargetsTest, InComparesMemberNames) {
    // One argument list serves all the cases, as these programs only look at the struct and change
    // nothing in it.
    std::vector<RValue> args = Arguments();
    struct Case {
        const char* program;
        const char* error;  // empty: the result is expected
        double expected;
    };
    // The name is pushed first and the object second, and set.v.v 11 is the in comparison. "x" is
    // a member and gives 1, "missing" is not and gives 0. The other three fail with a text that
    // tells which side was wrong: a number on the right, an unset name on the left, or an unset
    // object on the right.
    const Case cases[] = {
        {"push.s 0\nconv.s.v\npush.v argslot:0\nset.v.v 11\nconv.b.v\nret.v\n", "", 1.0},
        {"push.s 2\nconv.s.v\npush.v argslot:0\nset.v.v 11\nconv.b.v\nret.v\n", "", 0.0},
        {"push.s 0\nconv.s.v\npush.d 3\nconv.d.v\nset.v.v 11\nconv.b.v\nret.v\n",
         "right-hand side of in operator must be an object", 0.0},
        {"push.v unset:0\npush.v argslot:0\nset.v.v 11\nconv.b.v\nret.v\n", "could not find variable before 'in'",
         0.0},
        {"push.s 0\nconv.s.v\npush.v unset:0\nset.v.v 11\nconv.b.v\nret.v\n", "could not find variable after 'in'",
         0.0},
    };
    for (const Case& c : cases) {
        auto code = MakeCode(c.program, "vm_in", 2);
        Outcome out;
        RunCode(code.get(), &out, &args);
        if (c.error[0] != '\0') {
            EXPECT_NE(out.error.find(c.error), std::string::npos) << c.program << " gave " << out.error;
            // A failed run has no result worth comparing, so only its error text is checked.
            continue;
        }
        EXPECT_EQ(out.error, "") << c.program;
        EXPECT_EQ(out.Real(), c.expected) << c.program;
    }
    Release(&args);
}

// Records the current array reference while a program runs.
RefDynamicArrayOfRValue* g_seenReference = nullptr;
void SeeReference(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The reference has to be read from inside the run, because it is null again once the run has
    // ended, as the test checks.
    g_seenReference = VM_GetCurrentArrayReference();
    Value_SetUndefined(result);
}

TEST_F(VMDataTargetsTest, NestedArrayWritesStoreIntoTheReachedArray) {
    Function_Add("vm_see_reference", SeeReference, 0);
    int32_t see = -1;
    ASSERT_TRUE(Function_Find("vm_see_reference", &see));
    // The text is put together at run time because call.i needs the number that the registration
    // gave the function. The order in the first half matters: savearef comes before popaf, which
    // clears the reference, and restorearef comes before the call that looks at it. The second
    // half writes past the end of the outer array, going from length 1 to index 3.
    const std::string program = R"(
            push.d 7
            conv.d.v
            push.v argslot:1
            push.i 0
            pushac                # the inner array [10, 20]
            savearef
            push.i 1
            popaf                 # inner[1] = 7; the reference is cleared
            restorearef
            call.i )" + std::to_string(see) +
                                R"( 0
            popz.v
            push.d 9
            conv.d.v
            push.v argslot:1
            push.i 3
            pushac                # element 3 is made: the outer array grows to 4
            push.i 0
            popaf                 # outer[3][0] = 9
            exit.e
    )";
    auto code = MakeCode(program, "vm_nested", 2);
    std::vector<RValue> args = Arguments();
    // Points at the inner array itself and not at the element that holds it, so it can still be
    // compared after the program has grown the outer array.
    RefDynamicArrayOfRValue* inner = Array_GetElementPtr(args[1].arr, 0)->arr;
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(g_seenReference, inner);  // restored after popaf cleared it
    EXPECT_EQ(Array_GetElementPtr(inner, 1)->real, 7.0);
    // The write to index 3 must leave a length of exactly 4. The check stops the test here if it
    // fails, since element 3 is read next.
    ASSERT_EQ(Array_GetLength(args[1].arr), 4);
    const RValue* made = Array_GetElementPtr(args[1].arr, 3);
    // The new element must have been made an array by pushac; its arr is only used after this
    // check.
    ASSERT_EQ(Value_Kind(made), VALUE_ARRAY);
    EXPECT_EQ(Array_GetElementPtr(made->arr, 0)->real, 9.0);
    EXPECT_EQ(VM_GetCurrentArrayReference(), nullptr);  // forgotten with the run

    struct Case {
        const char* program;
        const char* error;
    };
    // (The outer array has 4 elements now.)
    const Case errors[] = {
        {"push.d 1\nconv.d.v\npush.i 0\npushac\nexit.e\n", "variable is not an array"},
        {"push.v argslot:1\npush.i -1\npushac\nexit.e\n", "Variable Index [-1] out of range [4]"},
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.i 0\npopaf\nexit.e\n", "Array setup incorrect"},
        {"push.d 1\nconv.d.v\npush.v argslot:1\npush.i -2\npopaf\nexit.e\n", "Variable Index [-2] out of range [4]"},
    };
    // These runs share the list the first program changed, which is why the range errors name a
    // length of 4 and not the 1 that Arguments() makes. Building a fresh list for each case would
    // change the expected texts.
    for (const Case& c : errors) {
        auto bad = MakeCode(c.program, "vm_nested_bad", 2);
        Outcome failed;
        RunCode(bad.get(), &failed, &args);
        EXPECT_NE(failed.error.find(c.error), std::string::npos) << c.program << " gave " << failed.error;
    }
    Release(&args);
}

}  // namespace

namespace {

// A push with the array-write bit always pops an index, makes the variable an array (and
// the element it names one) and pushes that element array for the pushac or popaf that
// follows; it never leaves a cell address on the stack.
TEST_F(VMDataTargetsTest, PushForAnArrayWritePreparesTheElement) {
    struct Case {
        const char* program;
        double expected;
        const char* error;
    };
    // Each write pushes the value, the first index, the variable with the w mark and the last
    // index, then popaf stores. In the first case the marked push takes index 2 and leaves the
    // array local0[2], popaf puts 5 at its index 1, and the second line of the program reads
    // local0[2][1] back. With a struct on the stack, the struct goes below the index. The last two
    // cases must fail: a negative index, and a container operand, which this kind of push does not
    // take.
    const Case cases[] = {
        // local0[2][1] = 5 on a local never assigned: local 0 becomes [_, _, [_, 5]].
        {"push.d 5\nconv.d.v\npush.i 2\npush.v local:0w\npush.i 1\npopaf\n"
         "push.i 2\npush.v local:0[]\npush.i 1\npushaf\nret.v\n",
         5, ""},
        // The same with the index bit clear (the form with an explicit index).
        {"push.d 6\nconv.d.v\npush.i 0\npush.v local:1[]w\npush.i 0\npopaf\n"
         "push.i 0\npush.v local:1[]\npush.i 0\npushaf\nret.v\n",
         6, ""},
        // An element that is an array already is written into: args[1][0] is [10, 20],
        // so the write to args[1][0][1] keeps 10 beside it.
        {"push.d 7\nconv.d.v\npush.i 0\npush.v argslot:1w\npush.i 1\npopaf\n"
         "push.i 0\npush.v argslot:1[]\npush.i 0\npushaf\nret.v\n",
         10, ""},
        // A variable holding a number becomes an array.
        {"push.d 3\nconv.d.v\npop.v.v local:2\npush.d 9\nconv.d.v\npush.i 0\npush.v local:2w\npush.i 0\npopaf\n"
         "push.i 0\npush.v local:2[]\npush.i 0\npushaf\nret.v\n",
         9, ""},
        // Through a struct on the stack: holder.member[1][0] = 8.
        {"push.d 8\nconv.d.v\npush.v argslot:0\npush.i 1\npush.v stacktop:100021w\npush.i 0\npopaf\n"
         "push.v argslot:0\npush.i 1\npush.v stacktop:100021[]\npush.i 0\npushaf\nret.v\n",
         8, ""},
        {"push.i -1\npush.v local:0w\nret.v\n", 0, "Variable Index [-1] out of range"},
        {"push.i 0\nconv.i.v\npush.v argslot:1\npush.i 0\npush.v container:0w\nret.v\n", 0,
         "Push :: Execution Error - Variable Get -10"},
    };
    for (const Case& c : cases) {
        auto code = MakeCode(c.program, "vm_array_write", 2);
        // Built anew for each case, so that the third one finds [10, 20] untouched: it writes 7 at
        // index 1 and reads index 0, where 10 must remain.
        std::vector<RValue> args = Arguments();
        Outcome out;
        RunCode(code.get(), &out, &args);
        if (c.error[0] != '\0') {
            // Only part of the message is given in the table, so it is searched for and not
            // compared whole.
            EXPECT_NE(out.error.find(c.error), std::string::npos) << c.program << " gave " << out.error;
        } else {
            EXPECT_EQ(out.error, "") << c.program;
            EXPECT_EQ(out.Real(), c.expected) << c.program;
        }
        Release(&args);
    }
}

TEST_F(VMDataTargetsTest, ArrayWriteSetsTheElementOfTheCallersArray) {
    // The program returns nothing and reads nothing back. The checks look at the caller's own list
    // afterwards, so a write that went into a copy of the array would be noticed.
    auto code = MakeCode("push.d 7\nconv.d.v\npush.i 0\npush.v argslot:1w\npush.i 1\npopaf\nexit.e\n",
                         "vm_array_write_arg", 2);
    std::vector<RValue> args = Arguments();
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    const RValue* inner = Array_GetElementPtr(args[1].arr, 0);
    ASSERT_EQ(Value_Kind(inner), VALUE_ARRAY);
    // The length stays 2: writing index 1 replaces the 20 and neither grows the array nor starts a
    // new one, and the 10 at index 0 is kept.
    ASSERT_EQ(Array_GetLength(inner->arr), 2);
    EXPECT_EQ(Array_GetElementPtr(inner->arr, 0)->real, 10.0);
    EXPECT_EQ(Array_GetElementPtr(inner->arr, 1)->real, 7.0);
    Release(&args);
}

// The array-write bit of a store clears the configurable bit of the value it stores; a
// plain store keeps the value's flags as read.
TEST_F(VMDataTargetsTest, AStoreWithTheArrayWriteBitStoresTheValueNotConfigurable) {
    // Both stores take the same source, holder.x, which SetUp gave all three flags. The two halves
    // differ only in the target member and in the w mark, so a difference in the stored flags can
    // come only from the mark.
    auto code = MakeCode(R"(
            push.s 0
            conv.s.v
            push.v argslot:0
            push.v container:0          # holder.x with its flags
            push.v argslot:0
            pop.v.v stacktop:100020w    # holder.member = holder.x, not configurable
            push.s 0
            conv.s.v
            push.v argslot:0
            push.v container:0
            push.v argslot:0
            pop.v.v stacktop:100021     # holder.other = holder.x
            exit.e
    )",
                         "vm_store_flag", 2);
    std::vector<RValue> args = Arguments();
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    RValue marked{}, plain{};
    ASSERT_TRUE(Object_GetVar(holder, 100020, ARRAY_NO_INDEX, &marked));
    ASSERT_TRUE(Object_GetVar(holder, 100021, ARRAY_NO_INDEX, &plain));
    // The mark touches the flags alone; the number stored is still the 1 of holder.x.
    EXPECT_EQ(marked.real, 1.0);
    EXPECT_EQ(marked.flags & VALUE_FLAG_CONFIGURABLE, 0u);
    EXPECT_NE(plain.flags & VALUE_FLAG_CONFIGURABLE, 0u);
    // With the configurable bit put back, the two sets of flags must be equal, which shows that
    // the marked store cleared that one bit and left the enumerable and writable bits as they
    // were.
    EXPECT_EQ(marked.flags | VALUE_FLAG_CONFIGURABLE, plain.flags);
    Release(&args);
}

}  // namespace

}  // namespace vm_data_targets_test
