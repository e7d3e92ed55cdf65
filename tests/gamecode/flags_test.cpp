// Event and persistent flags: defaults taken at the call (ACT read each time), growth with
// zeros, a failed read answering -1 with exactly one error line, destroy-if-equal.
#include "game_files_support.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_event.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"

namespace flags_test {

namespace {

using gametest::GameFilesTest;

class FlagsTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);  // the tables of a new game
        (void)LogLines();
    }
    static void SetAct(double act) {
        Local v;
        Value_SetInt64(&v.v, static_cast<int64_t>(act));
        SetGlobal("ACT", v.v);
    }
    static int ErrorLines() {
        int n = 0;
        for (const std::string& line : LogLines()) n += IsError(line) ? 1 : 0;
        return n;
    }
    static double EventFlag(int act, int index) {
        Local flags;
        GetGlobal("flags_events", flags);
        return Value_AsReal(&flags.v.arr->elements[act].arr->elements[index]);
    }
};

TEST_F(FlagsTest, DefaultsFollowActAtTheCall) {
    Local out, undefined, seven(7.0);
    SetAct(2);
    Call(qvl_Script_flag_set, out);  // false at [ACT][0]
    Local flags;
    GetGlobal("flags_events", flags);
    EXPECT_EQ(Value_Kind(&flags.v.arr->elements[2].arr->elements[0]), VALUE_BOOL);
    Value_SetUndefined(&undefined.v);
    Call(qvl_Script_flag_set, out, undefined, 5.0, seven);  // undefined act = ACT
    SetAct(3);
    Call(qvl_Script_flag_get, out, undefined, 5.0);
    EXPECT_EQ(out.Real(), -1);  // act 3 never set
    SetAct(2);
    Call(qvl_Script_flag_get, out, undefined, 5.0);
    EXPECT_EQ(out.Real(), 7);
    Call(qvl_Script_flag_get, out);
    EXPECT_FALSE(out.Truthy());
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(FlagsTest, SettingPastTheEndGrowsWithZeros) {
    Local out, ten;
    CallBuiltin("array_create", ten, 10.0, -1.0);
    Local flags;
    GetGlobal("flags_events", flags);
    Element_Set(flags, 2, ten);
    SetGlobal("flags_events", flags.v);
    Call(qvl_Script_flag_set, out, 2.0, 40.0, true);
    GetGlobal("flags_events", flags);
    EXPECT_EQ(flags.v.arr->elements[2].arr->length, 41);
    EXPECT_EQ(EventFlag(2, 10), 0);
    EXPECT_EQ(EventFlag(2, 39), 0);
    EXPECT_EQ(EventFlag(2, 9), -1);
    // Persistent flags grow the same way.
    Call(qvl_Script_flag_persistent_set, out, 70.0, 3.0);
    Call(qvl_Script_flag_persistent_get, out, 70.0);
    EXPECT_EQ(out.Real(), 3);
    Call(qvl_Script_flag_persistent_get, out, 65.0);
    EXPECT_EQ(out.Real(), 0);
}

TEST_F(FlagsTest, FailedReadsAnswerMinusOneWithOneErrorLine) {
    const struct { double act, index; } kCases[] = {{0, 256}, {12, 0}, {0, -1}, {-1, 0}};
    Local out;
    for (const auto& c : kCases) {
        Call(qvl_Script_flag_get, out, c.act, c.index);
        EXPECT_EQ(out.Real(), -1) << c.act << "," << c.index;
        EXPECT_EQ(ErrorLines(), 1) << c.act << "," << c.index;
    }
    Local text("ten");
    Call(qvl_Script_flag_get, out, 0.0, text);  // no number
    EXPECT_EQ(out.Real(), -1);
    EXPECT_EQ(ErrorLines(), 1);
    Call(qvl_Script_flag_persistent_get, out, 64.0);
    EXPECT_EQ(out.Real(), -1);
    EXPECT_EQ(ErrorLines(), 1);
    Local empty;
    CallBuiltin("array_create", empty, 0.0);
    SetGlobal("flags_persistent", empty.v);
    Call(qvl_Script_flag_persistent_get, out);
    EXPECT_EQ(out.Real(), -1);
    EXPECT_EQ(ErrorLines(), 1);
    // The table is as it was and a negative index is refused by the setter.
    EXPECT_EQ(EventFlag(0, 255), -1);
    EXPECT_THROW(Call(qvl_Script_flag_set, out, 0.0, -1.0, true), QBQVLException);
}

TEST_F(FlagsTest, DestroyInstanceWhenTheFlagEquals) {
    // The chest's Destroy event writes one log line (the game's log_write as its code), so
    // the lines count the Destroy events.
    CObjectKW* object = insttest::MakeObject(0);
    int32_t count = 0, logWrite = -1;
    const CompiledFunctionEntry* table = Game_GetFunctionTable(&count);
    for (int32_t i = 0; i < count; ++i)
        if (std::string(table[i].name) == "qvl_Script_log_write") logWrite = i;
    auto handler = std::make_unique<CEvent>(0);
    handler->Load(logWrite);
    object->AddOwnEvent(EVENT_TYPE_DESTROY, 0, std::move(handler));
    Object_ResolveInheritance();
    Object_BuildEventLists();
    auto room = std::make_unique<CRoom>();
    g_CurrentRoom = room.get();
    auto* chest = new CInstance(0.0f, 0.0f, 100001, 0, true);
    Instance_Register(chest);
    room->AddInstance(chest);
    Local out, exists;
    Call(qvl_Script_flag_set, out, 1.0, 4.0, false);
    qvl_Script_flag_destroy_instance(
        chest, chest, &out.v, 3, compiled_detail::ArgPack<double, double, bool>(1.0, 4.0, true).Pointers());
    EXPECT_FALSE(out.Truthy());
    CallBuiltin("instance_exists", exists, 100001.0);
    EXPECT_TRUE(exists.Truthy());
    Call(qvl_Script_flag_set, out, 1.0, 4.0, 1.0);  // a stored 1 equals a passed true
    qvl_Script_flag_destroy_instance(
        chest, chest, &out.v, 3, compiled_detail::ArgPack<double, double, bool>(1.0, 4.0, true).Pointers());
    EXPECT_TRUE(out.Truthy());
    EXPECT_EQ(LogLines().size(), 1u);  // one Destroy event
    CallBuiltin("instance_exists", exists, 100001.0);
    EXPECT_FALSE(exists.Truthy());
    // Outside the table the error reaches the caller.
    EXPECT_THROW(Call(qvl_Script_flag_destroy_instance, out, 0.0, 300.0, true), QBQVLException);
    g_CurrentRoom = nullptr;
}

}  // namespace

}  // namespace flags_test
