// The object and room asset built-ins over objects and rooms added at run time: flags,
// the parent chain with its cycle check, views and cameras, and placed instances.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../header_test_support.h"
#include "../script_error_support.h"
#include "builtin_call_support.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_table.h"

namespace object_room_functions_test {

namespace {

using builtintest::Num;
using builtintest::Result;
using builtintest::Str;
using errortest::ErrorOf;

// The caller owns the returned value and must destroy it or pass it on to Reals.
RValue Take(const char* name, std::vector<double> in) {
    std::vector<RValue> args;
    for (double d : in) args.push_back(Num(d));
    return builtintest::Call(name, std::move(args));
}

// For calls that yield a number, and for setters whose result is ignored. The fallback -99999 is
// unlike any expected value, so a result of the wrong kind cannot pass for the 0 or -1 many checks
// look for.
double R(const char* name, std::vector<double> in) {
    RValue v = Take(name, std::move(in));
    const double real = Value_Kind(&v) == VALUE_NUMBER ? v.real : -99999.0;
    Value_Destroy(&v);
    return real;
}

// Takes over the value by moving it into a Result, which leaves the caller nothing to destroy.
std::vector<double> Reals(RValue v) {
    Result r;
    Value_MoveInto(&r.value, &v);
    return r.Reals();
}

// Each test starts with empty object and room tables and freshly registered built-ins, as these
// are called by name.
class ObjectRoomFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHeader_UseRuntime(true);
        Function_Clear();
        Resource_Register();
        Object_InitTable();
        Room_ResetTable();
    }
    void TearDown() override {
        Room_FreeAll();
        Object_FreeTable();
        // The object table is set up again after being freed, leaving later tests an initialised
        // table.
        Object_InitTable();
        Function_Clear();
        Header_Reset();
    }
};

TEST_F(ObjectRoomFunctionsTest, FlagsAndIndicesOfAnObject) {
    const double obj = R("object_add", {});
    RValue name = Take("object_get_name", {obj});
    EXPECT_EQ(std::string(name.str->text), "__QBInternalObject__" + std::to_string(static_cast<int>(obj)));
    Value_Destroy(&name);
    EXPECT_EQ(R("object_get_visible", {obj}), 1);
    R("object_set_solid", {obj, 1});
    R("object_set_visible", {obj, 0});
    R("object_set_persistent", {obj, 1});
    R("object_set_sprite", {obj, 4});
    R("object_set_mask", {obj, 5});
    // Solid and persistent are on and visible is off, so of the low three bits only the middle
    // one, 0x2, is clear.
    EXPECT_EQ(Object_FindRecord(static_cast<int32_t>(obj))->flags & 0x7u, 0x5u);
    const std::vector<std::pair<const char*, double>> reads = {
        {"object_get_solid", 1}, {"object_get_visible", 0}, {"object_get_persistent", 1},
        {"object_get_sprite", 4}, {"object_get_mask", 5},    {"object_get_parent", -1}};
    for (const auto& [builtin, value] : reads) {
        EXPECT_EQ(R(builtin, {obj}), value) << builtin;
        // The flag getters answer 0 for a missing object and the index getters -1. The expected
        // answer is picked by looking for the flag's name inside the built-in's name.
        const double missing = std::string(builtin).find("solid") != std::string::npos ||
                                       std::string(builtin).find("visible") != std::string::npos ||
                                       std::string(builtin).find("persistent") != std::string::npos
                                   ? 0
                                   : -1;
        EXPECT_EQ(R(builtin, {obj + 50}), missing) << builtin << " of a missing object";
    }
    EXPECT_EQ(ErrorOf([&] { R("object_delete", {obj + 50}); }), "Trying to delete non-existing object.");
    EXPECT_EQ(R("object_delete", {obj}), 1);
    EXPECT_EQ(R("object_exists", {obj}), 0);
}

TEST_F(ObjectRoomFunctionsTest, ParentsFormAChainWithoutCycles) {
    const double a = R("object_add", {});
    const double b = R("object_add", {});
    const double c = R("object_add", {});
    // Builds the chain c to b to a, so a is an ancestor of c only through b.
    R("object_set_parent", {b, a});
    R("object_set_parent", {c, b});
    EXPECT_EQ(R("object_is_ancestor", {c, a}), 1);
    EXPECT_EQ(R("object_is_ancestor", {a, c}), 0);
    EXPECT_EQ(R("object_is_ancestor", {c, c}), 0);
    // Putting a under c would close the loop a, c, b, a. The check has to follow the whole chain,
    // as c is not a direct child of a.
    EXPECT_EQ(ErrorOf([&] { R("object_set_parent", {a, c}); }), "Creating a cycle in the parent relation.");
    EXPECT_EQ(R("object_get_parent", {a}), -1) << "the parent stays as it was";
    EXPECT_EQ(ErrorOf([&] { R("object_set_parent", {a, 99}); }), "Setting a non-existing parent.");
    // A negative index clears the parent and reads back as -1, while an unknown positive one such
    // as 99 raises an error.
    R("object_set_parent", {c, -5});
    EXPECT_EQ(R("object_get_parent", {c}), -1);
}

TEST_F(ObjectRoomFunctionsTest, ViewsCamerasAndPlacedInstancesOfARoom) {
    const double room = R("room_add", {});
    ASSERT_TRUE(Room_Exists(static_cast<int32_t>(room)));
    R("room_set_viewport", {room, 2, 1, 10, 20, 300, 200});
    EXPECT_EQ(Reals(Take("room_get_viewport", {room, 2})), (std::vector<double>{1, 10, 20, 300, 200}));
    // These values lie just outside the valid views 0 to 7 and give five zeros instead of an
    // error.
    for (double view : {8.0, -1.0})
        EXPECT_EQ(Reals(Take("room_get_viewport", {room, view})), (std::vector<double>{0, 0, 0, 0, 0})) << view;
    EXPECT_EQ(Reals(Take("room_get_viewport", {room + 9, 0})), (std::vector<double>{0, 0, 0, 0, 0}));
    R("room_set_camera", {room, 3, 17});
    EXPECT_EQ(R("room_get_camera", {room, 3}), 17);
    EXPECT_EQ(R("room_get_camera", {room, 8}), -1);
    EXPECT_EQ(R("room_get_camera", {room + 9, 0}), -1);

    R("room_set_width", {room, 999});
    R("room_set_background_colour", {room, 0x123456, 0});
    // Points at the live record, so the later checks see each change without another lookup.
    const CRoom* stored = Room_Find(static_cast<int32_t>(room));
    EXPECT_EQ(stored->width, 999);
    EXPECT_EQ(stored->colour, 0x123456u);
    // The colour is stored even though the last argument turns its display off.
    EXPECT_FALSE(stored->showColour);

    RValue placed = Take("room_instance_add", {room, 12.7, -3.2, 0});
    EXPECT_EQ(Value_Kind(&placed), VALUE_REF);
    // The list can be null, so this must hold before back() is used.
    ASSERT_NE(stored->storedInstances, nullptr);
    const int32_t id = stored->storedInstances->back().id;
    EXPECT_GT(id, 0);
    // The reference carries the instance id in its low 32 bits under a fixed high pattern. The
    // cast to uint32_t keeps a sign from spreading into that pattern.
    EXPECT_EQ(static_cast<uint64_t>(placed.i64), 0x7FF8000000000000ull | static_cast<uint32_t>(id));
    EXPECT_EQ(stored->storedInstances->back().x, 12);
    // The fraction is cut towards zero: -3.2 becomes -3, where rounding down would give -4.
    EXPECT_EQ(stored->storedInstances->back().y, -3);
    RValue missing = Take("room_instance_add", {room + 9, 0, 0, 0});
    EXPECT_EQ(static_cast<uint64_t>(missing.i64), ~0ull) << "every bit set for a missing room";
    R("room_instance_clear", {room});
    // Clearing may drop the list or just empty it; both are accepted.
    EXPECT_TRUE(stored->storedInstances == nullptr || stored->storedInstances->empty());

    EXPECT_EQ(R("room_duplicate", {room + 9}), -1);
    EXPECT_EQ(ErrorOf([&] { R("room_assign", {room, room + 9}); }), "Error assigning a room.");
}

}  // namespace

}  // namespace object_room_functions_test
