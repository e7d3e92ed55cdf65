// The direct reads and writes of the instance group's hot variables (x, y and the motion
// fields) against the table's own getters and setters: for every such variable and a table
// of values (the awkward ones included) both paths leave twin instances bit for bit alike,
// with the same box, dirty-list and skeleton behaviour; values of other kinds, selves that
// are not instances and a table not filled by the standard registrars keep to the table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "object/instance_test_support.h"
#include "variable/builtin_variable.h"

namespace builtin_fast_path_test {

namespace {

using insttest::MakeObject;

// Everything a write of a hot variable may change, as bits (NaN payloads and signed zeros
// compared exactly).
struct InstanceDigest {
    uint32_t fields[BUILTIN_FAST_ID_COUNT];
    uint32_t flags;
    bool inDirtyList;

    bool operator==(const InstanceDigest&) const = default;
};

InstanceDigest Digest(CInstance* instance) {
    InstanceDigest d{};
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id)
        d.fields[id] = std::bit_cast<uint32_t>(instance->*Variable_FastField(id));
    d.flags = instance->instanceFlags;
    d.inDirtyList = instance->inDirtyList;
    return d;
}

std::string Describe(const InstanceDigest& d) {
    std::string text;
    for (uint32_t bits : d.fields) text += std::to_string(std::bit_cast<float>(bits)) + " ";
    return text + "flags " + std::to_string(d.flags) + (d.inDirtyList ? " dirty" : "");
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Numbers every hot variable is written with: angles around the wraps, values that snap,
// beyond the float range, not-a-number, signed zero and a denormal.
const double kNumbers[] = {0.0,  -0.0, 1.0,      -90.0, 90.0, 270.0, 360.0,  720.0, -720.0, 45.0,
                           0.1,  1e-5, 3.000001, 1e30,  1e39, -1e39, kInf,   -kInf, kNaN,   1e-40,
                           10.0, 20.0, 3.0,      -3.0,  1e10, 180.0, 359.99, 4e9,   -4e9};

class BuiltinFastPath : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Error_ResetStateForTest();
        Variable_BuiltIn_Init();
        object_ = MakeObject(0);
        skeleton_ = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(skeleton_);
        sprite->width = 8;
        sprite->height = 8;
        sprite->frameCount = 1;
        sprite->kind = SPRITE_KIND_SKELETON;
    }
    void TearDown() override {
        Variable_FreeBuiltins();
        Error_ResetStateForTest();
        InstanceTest::TearDown();
    }

    // An instance in motion at (10, 20), solid (so moves queue it on the dirty list) and,
    // when asked, drawn by a skeleton sprite.
    CInstance* Twin(int32_t id, bool skeleton) {
        auto* instance = new CInstance(10.0f, 20.0f, id, 0, false);
        Instance_Register(instance);
        instance->SetSpeed(3.0f);
        instance->SetDirection(45.0f);
        instance->xprevious = 9.0f;
        instance->friction = 0.5f;
        instance->instanceFlags |= INSTANCE_FLAG_SOLID;
        instance->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_BBOX_STALE);
        if (skeleton) instance->spriteIndex = skeleton_;
        // Off the dirty list the set-up put it on, so a write's own queuing shows.
        instance->RemoveFromCollisionTree();
        return instance;
    }

    CObjectKW* object_ = nullptr;
    int32_t skeleton_ = -1;
};

TEST_F(BuiltinFastPath, TheHotIdsAreTheGroupsFirstVariables) {
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id) {
        EXPECT_EQ(Variable_FindBuiltinId(g_BuiltinFastNames[id]), id) << g_BuiltinFastNames[id];
        EXPECT_TRUE(Variable_IsFastId(id));
    }
    EXPECT_FALSE(Variable_IsFastId(BUILTIN_FAST_ID_COUNT));
    EXPECT_FALSE(Variable_IsFastId(-1));
}

TEST_F(BuiltinFastPath, WritesLeaveTheInstanceAsTheSetterDoes) {
    int32_t nextId = 100001;
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id) {
        const BuiltinSetter setter = Variable_GetBuiltinEntry(id)->setter;
        ASSERT_NE(setter, nullptr);
        for (bool skeleton : {false, true}) {
            for (double d : kNumbers) {
                CInstance* viaTable = Twin(nextId++, skeleton);
                CInstance* direct = Twin(nextId++, skeleton);
                ASSERT_EQ(Digest(viaTable), Digest(direct));
                RValue value{};
                Value_InitReal(&value, d);
                ASSERT_TRUE(setter(viaTable, ARRAY_NO_INDEX, &value));
                ASSERT_TRUE(Variable_SetBuiltin(direct, id, ARRAY_NO_INDEX, &value));
                EXPECT_EQ(Digest(viaTable), Digest(direct))
                    << g_BuiltinFastNames[id] << " := " << d << (skeleton ? " (skeleton)" : "")
                    << "\n  table  " << Describe(Digest(viaTable)) << "\n  direct "
                    << Describe(Digest(direct));
            }
        }
    }
}

TEST_F(BuiltinFastPath, PositionWritesMarkTheBoxOnlyWhenTheInstanceMoves) {
    // The cases the direct write handles itself: a move, and no move (skeletons aside).
    const struct {
        int32_t id;
        double value;
        bool skeleton;
        bool stale;
    } cases[] = {
        {BUILTIN_ID_X, 10.0, false, false}, {BUILTIN_ID_X, 11.0, false, true},
        {BUILTIN_ID_Y, 20.0, false, false}, {BUILTIN_ID_Y, -20.0, false, true},
        {BUILTIN_ID_X, 10.0, true, true},   {BUILTIN_ID_Y, kNaN, false, true},
    };
    int32_t nextId = 100001;
    for (const auto& c : cases) {
        CInstance* instance = Twin(nextId++, c.skeleton);
        RValue value{};
        Value_InitReal(&value, c.value);
        ASSERT_TRUE(Variable_SetBuiltin(instance, c.id, ARRAY_NO_INDEX, &value));
        EXPECT_EQ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0, c.stale)
            << g_BuiltinFastNames[c.id] << " := " << c.value;
        EXPECT_EQ(instance->inDirtyList, c.stale) << g_BuiltinFastNames[c.id] << " := " << c.value;
    }
}

TEST_F(BuiltinFastPath, ReadsGiveTheGettersValue) {
    CInstance* instance = Twin(100001, false);
    instance->SetHSpeed(-0.0f);
    instance->gravity = std::numeric_limits<float>::quiet_NaN();
    instance->ystart = std::numeric_limits<float>::denorm_min();
    instance->x = 0.1f;
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id) {
        RValue viaTable{};
        RValue direct{};
        Value_InitUnset(&viaTable);
        ASSERT_TRUE(Variable_GetBuiltinEntry(id)->getter(instance, ARRAY_NO_INDEX, &viaTable));
        ASSERT_TRUE(Variable_GetBuiltin(instance, id, ARRAY_NO_INDEX, &direct));
        EXPECT_EQ(direct.kind, viaTable.kind) << g_BuiltinFastNames[id];
        EXPECT_EQ(direct.i64, viaTable.i64) << g_BuiltinFastNames[id];
    }
    RValue x{};
    ASSERT_TRUE(Variable_GetBuiltin(instance, BUILTIN_ID_X, ARRAY_NO_INDEX, &x));
    EXPECT_EQ(x.real, 0.10000000149011612);
}

TEST_F(BuiltinFastPath, OtherKindsAndSelvesTakeTheTable) {
    CInstance* viaTable = Twin(100001, false);
    CInstance* direct = Twin(100002, false);
    // A bool and a 64-bit integer are converted by the setter, as through the table.
    RValue values[2]{};
    Value_InitBool(&values[0], true);
    Value_InitInt64(&values[1], 400);
    for (const RValue& v : values) {
        RValue value = v;
        ASSERT_TRUE(Variable_GetBuiltinEntry(BUILTIN_ID_DIRECTION)->setter(viaTable, ARRAY_NO_INDEX, &value));
        ASSERT_TRUE(Variable_SetBuiltin(direct, BUILTIN_ID_DIRECTION, ARRAY_NO_INDEX, &value));
        EXPECT_EQ(Digest(viaTable), Digest(direct)) << Describe(Digest(direct));
    }
    EXPECT_EQ(direct->direction, 40.0f);

    // A string without a number: the setter's conversion error, nothing written.
    RValue text{};
    Value_InitString(&text, "twelve");
    const InstanceDigest before = Digest(direct);
    EXPECT_THROW(Variable_SetBuiltin(direct, BUILTIN_ID_SPEED, ARRAY_NO_INDEX, &text), QBQVLException);
    EXPECT_EQ(Digest(direct), before);
    Value_Free(&text);

    // A struct (or no self at all) is not an instance: nothing read, nothing written.
    RValue structValue{};
    Struct_Create(&structValue);
    auto* notInstance = reinterpret_cast<CInstance*>(structValue.obj);
    for (CInstance* self : {notInstance, static_cast<CInstance*>(nullptr)}) {
        RValue out{};
        EXPECT_FALSE(Variable_GetBuiltin(self, BUILTIN_ID_X, ARRAY_NO_INDEX, &out));
        EXPECT_EQ(out.kind, VALUE_UNSET);
        RValue five{};
        Value_InitReal(&five, 5.0);
        EXPECT_FALSE(Variable_SetBuiltin(self, BUILTIN_ID_X, ARRAY_NO_INDEX, &five));
    }
    Value_Free(&structValue);
}

// A getter that says it ran.
int g_customReads = 0;
bool CustomGetter(CInstance*, int32_t, RValue* out) {
    ++g_customReads;
    Value_InitReal(out, 77.0);
    return true;
}

TEST_F(BuiltinFastPath, ATableFilledAnotherWayHasNoDirectPath) {
    CInstance* instance = Twin(100001, false);
    Variable_FreeBuiltins();
    ASSERT_TRUE(Variable_AddBuiltin("x", CustomGetter, nullptr));
    EXPECT_FALSE(Variable_IsFastId(BUILTIN_ID_X));
    g_customReads = 0;
    RValue out{};
    ASSERT_TRUE(Variable_GetBuiltin(instance, BUILTIN_ID_X, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.real, 77.0);
    EXPECT_EQ(g_customReads, 1);
    RValue value{};
    Value_InitReal(&value, 1.0);
    EXPECT_FALSE(Variable_SetBuiltin(instance, BUILTIN_ID_X, ARRAY_NO_INDEX, &value))
        << "x is read-only here";
    EXPECT_EQ(instance->x, 10.0f);

    // Registered again, the direct path comes back.
    Variable_BuiltIn_Init();
    EXPECT_TRUE(Variable_IsFastId(BUILTIN_ID_X));
}

}  // namespace

}  // namespace builtin_fast_path_test
