// The warning about persistent instances that hold references to instances a save leaves out.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "multiplayer/rollback_reference_check.h"
#include "rollback_state_support.h"

namespace rollback_reference_check_test {

namespace {

using namespace rbtest;

using RollbackReferenceCheckTest = RollbackStateTest;

// Slot ids with names of their own, so the warnings can name them.
int32_t Id(const char* name) {
    return Variable_GetSlotId(name);
}

size_t Warnings(const std::string& text, const char* variable) {
    const std::string needle = std::string("Warning! Object referenced in variable '") + variable + "'";
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

std::string Check() {
    Console_BeginCapture();
    Rollback_CheckReferences();
    return Console_EndCapture();
}

TEST_F(RollbackReferenceCheckTest, ReferencesLeftBehindAreNamed) {
    CInstance* keeper = Managed();
    keeper->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    CInstance* here = Managed();
    CInstance* elsewhere = room_->CreateInstance(0, 0, 0);  // not managed: a save leaves it out
    SetRef(keeper, Id("foe"), elsewhere->id);
    SetRef(keeper, Id("ally"), here->id);
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Grow(array, 3);
    for (int i = 0; i < 3; ++i) {
        RValue* e = Array_GetElementPtr(array, i);
        e->i64 = static_cast<int64_t>(elsewhere->id) | 0x7FF8000000000000ll;
        e->kind = VALUE_REF;
    }
    RValue arrayValue{};
    arrayValue.arr = array;
    arrayValue.kind = VALUE_ARRAY;
    Value_Assign(Var(keeper, Id("foes")), &arrayValue);
    const std::string text = Check();
    EXPECT_EQ(Warnings(text, "foe"), 1u) << text;
    EXPECT_EQ(Warnings(text, "ally"), 0u);
    EXPECT_EQ(Warnings(text, "foes"), 3u);
}

TEST_F(RollbackReferenceCheckTest, SharedStructsAreWalkedOnceAndOthersNotChecked) {
    CInstance* elsewhere = room_->CreateInstance(0, 0, 0);
    QBObjectBase* shared = Struct_CreateObject();
    SetRef(shared, Id("target"), elsewhere->id);
    for (int i = 0; i < 2; ++i) {
        CInstance* keeper = Managed();
        keeper->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
        SetObject(keeper, Id("shared"), shared);
    }
    CInstance* plain = Managed();  // not persistent: never checked
    SetRef(plain, Id("plain_ref"), elsewhere->id);
    SetObject(plain, Id("shared"), elsewhere);  // an instance held as an object is not a reference
    const std::string text = Check();
    EXPECT_EQ(Warnings(text, "target"), 1u) << text;
    EXPECT_EQ(Warnings(text, "plain_ref"), 0u);
}

}  // namespace

}  // namespace rollback_reference_check_test
