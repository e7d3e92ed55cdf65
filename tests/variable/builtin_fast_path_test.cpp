// The direct reads and writes of the instance group's hot variables (x, y, the motion
// fields, image_alpha, image_blend, image_xscale, image_yscale, image_angle and depth) against
// the table's own getters and setters: for every
// such variable and a table of values (the awkward ones included) both paths leave twin
// instances bit for bit alike, with the same box, dirty-list, plain-draw and skeleton
// behaviour; values of other kinds, selves that are not instances and a table not filled by
// the standard registrars keep to the table. Compiled code's member access, which takes an
// instance's built-in variables straight to the table, ends as the general access does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/array.h"
#include "code/compiled_support.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "multiplayer/rollback_protection.h"
#include "object/instance_test_support.h"
#include "run/pending_lists.h"
#include "variable/builtin_variable.h"
#include "variable/instance_variables_internal.h"

namespace builtin_fast_path_test {

namespace {

using insttest::MakeObject;

// Everything a write of a hot variable may change, as bits (NaN payloads and signed zeros
// compared exactly).
struct InstanceDigest {
    uint32_t fields[BUILTIN_FAST_ID_COUNT];
    uint32_t alpha;
    uint32_t blend;
    uint32_t xscale;
    uint32_t yscale;
    uint32_t angle;
    uint32_t depth;
    uint32_t imageIndex;
    int32_t spriteIndex;
    uint32_t flags;
    bool inDirtyList;
    bool inDepthList;

    bool operator==(const InstanceDigest&) const = default;
};

InstanceDigest Digest(CInstance* instance) {
    InstanceDigest d{};
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id)
        d.fields[id] = std::bit_cast<uint32_t>(instance->*Variable_FastField(id));
    d.alpha = std::bit_cast<uint32_t>(instance->imageAlpha);
    d.blend = instance->imageBlend;
    d.xscale = std::bit_cast<uint32_t>(instance->imageXScale);
    d.yscale = std::bit_cast<uint32_t>(instance->imageYScale);
    d.angle = std::bit_cast<uint32_t>(instance->imageAngle);
    d.depth = std::bit_cast<uint32_t>(instance->depth);
    d.imageIndex = std::bit_cast<uint32_t>(instance->imageIndex);
    d.spriteIndex = instance->spriteIndex;
    d.flags = instance->instanceFlags;
    d.inDirtyList = instance->inDirtyList;
    d.inDepthList = DepthChangeList.Contains(instance);
    return d;
}

std::string Describe(const InstanceDigest& d) {
    std::string text;
    for (uint32_t bits : d.fields) text += std::to_string(std::bit_cast<float>(bits)) + " ";
    text += "alpha " + std::to_string(std::bit_cast<float>(d.alpha)) + " blend " + std::to_string(d.blend) +
            " xscale " + std::to_string(std::bit_cast<float>(d.xscale)) + " yscale " +
            std::to_string(std::bit_cast<float>(d.yscale)) + " angle " +
            std::to_string(std::bit_cast<float>(d.angle)) + " depth " +
            std::to_string(std::bit_cast<float>(d.depth)) + " image " +
            std::to_string(std::bit_cast<float>(d.imageIndex)) + " sprite " + std::to_string(d.spriteIndex);
    return text + " flags " + std::to_string(d.flags) + (d.inDirtyList ? " dirty" : "") +
           (d.inDepthList ? " depth-list" : "");
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Numbers every hot variable is written with: angles around the wraps, values that snap,
// beyond the float range, not-a-number, signed zero and a denormal.
const double kNumbers[] = {0.0,  -0.0, 1.0,      -90.0, 90.0, 270.0, 360.0,  720.0, -720.0, 45.0,
                           0.1,  1e-5, 3.000001, 1e30,  1e39, -1e39, kInf,   -kInf, kNaN,   1e-40,
                           10.0, 20.0, 3.0,      -3.0,  1e10, 180.0, 359.99, 4e9,   -4e9};

// Numbers for the tint and fade besides those: white and other colours, fractions that
// truncate, the 32-bit wrap, and values far past it.
const double kColourNumbers[] = {16777215.0, 16777214.9, 255.5, 0.75, 4294967295.0, 4294967296.0,
                                 4294967301.5, 1.8446744073709552e19, 9.3e18, -1.0, -0.5, -4294967296.0};

// A getter of no standard rule.
bool CustomGetterForTest(CInstance*, int32_t, RValue* out) {
    Value_InitReal(out, 0.25);
    return true;
}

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
        DepthChangeList.Clear();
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

// The image variables' and depth's ids depend on the group's order: the table finds them as
// it fills.
TEST_F(BuiltinFastPath, TheImageTintAndFadeAreHotWhileTheyHaveTheGroupsAccessors) {
    const int32_t alpha = Variable_FindBuiltinId("image_alpha");
    const int32_t blend = Variable_FindBuiltinId("image_blend");
    ASSERT_GE(alpha, BUILTIN_FAST_ID_COUNT);
    EXPECT_EQ(g_BuiltinVariables.imageAlphaId, alpha);
    EXPECT_EQ(g_BuiltinVariables.imageBlendId, blend);
    const int32_t xscale = Variable_FindBuiltinId("image_xscale");
    EXPECT_EQ(g_BuiltinVariables.imageXScaleId, xscale);
    EXPECT_EQ(Variable_FindBuiltinId("image_yscale"), xscale + 1);
    EXPECT_EQ(Variable_FindBuiltinId("image_angle"), xscale + 2);
    EXPECT_EQ(g_BuiltinVariables.depthId, Variable_FindBuiltinId("depth"));
    CInstance* instance = Twin(100001, false);
    RValue out{};
    RValue negative{};
    Value_InitReal(&negative, -1.0);
    // An id that names nothing is no hot variable, however the table stands.
    EXPECT_FALSE(Variable_GetHot(instance, -1, &out));
    EXPECT_FALSE(Variable_SetHot(instance, -1, &negative));
    Variable_FreeBuiltins();
    EXPECT_EQ(g_BuiltinVariables.imageAlphaId, -1);
    EXPECT_EQ(g_BuiltinVariables.imageXScaleId, -1);
    EXPECT_EQ(g_BuiltinVariables.depthId, -1);
    EXPECT_FALSE(Variable_GetHot(instance, -1, &out));
    // The name alone is not enough: another getter keeps the table's path.
    ASSERT_TRUE(Variable_AddBuiltin("image_alpha", CustomGetterForTest, nullptr));
    Variable_BuiltIn_RegisterGlobals();
    EXPECT_EQ(g_BuiltinVariables.imageAlphaId, -1);
    EXPECT_FALSE(Variable_GetHot(instance, 0, &out));
    Variable_BuiltIn_Init();
    EXPECT_EQ(g_BuiltinVariables.imageAlphaId, alpha);
}

// The scale and angle are hot only as a run of three with the group's accessors: a table
// where image_yscale has another getter, or where the three do not follow one another,
// leaves all three (and a depth of another getter) to the table.
TEST_F(BuiltinFastPath, TheScaleAngleRunAndDepthAreHotOnlyAsTheGroupRegistersThem) {
    CInstance* instance = Twin(100001, false);
    RValue out{};
    // The three with their own accessors, but another variable between the first two.
    Variable_FreeBuiltins();
    ASSERT_TRUE(Variable_AddBuiltin("image_xscale", InstVar_GetFloat<&CInstance::imageXScale>,
                                    InstVar_SetThrough<&CInstance::SetImageXScale>));
    ASSERT_TRUE(Variable_AddBuiltin("between", CustomGetterForTest, nullptr));
    ASSERT_TRUE(Variable_AddBuiltin("image_yscale", InstVar_GetFloat<&CInstance::imageYScale>,
                                    InstVar_SetThrough<&CInstance::SetImageYScale>));
    ASSERT_TRUE(Variable_AddBuiltin("image_angle", InstVar_GetFloat<&CInstance::imageAngle>,
                                    InstVar_SetThrough<&CInstance::SetImageAngle>));
    ASSERT_TRUE(Variable_AddBuiltin("depth", CustomGetterForTest, nullptr));
    Variable_BuiltIn_RegisterGlobals();
    EXPECT_EQ(g_BuiltinVariables.imageXScaleId, -1);
    EXPECT_EQ(g_BuiltinVariables.depthId, -1);
    for (int32_t id = 0; id < 5; ++id) EXPECT_FALSE(Variable_GetHot(instance, id, &out)) << id;
    // In a row, but the middle one read another way.
    Variable_FreeBuiltins();
    ASSERT_TRUE(Variable_AddBuiltin("image_xscale", InstVar_GetFloat<&CInstance::imageXScale>,
                                    InstVar_SetThrough<&CInstance::SetImageXScale>));
    ASSERT_TRUE(Variable_AddBuiltin("image_yscale", CustomGetterForTest,
                                    InstVar_SetThrough<&CInstance::SetImageYScale>));
    ASSERT_TRUE(Variable_AddBuiltin("image_angle", InstVar_GetFloat<&CInstance::imageAngle>,
                                    InstVar_SetThrough<&CInstance::SetImageAngle>));
    ASSERT_TRUE(Variable_AddBuiltin("depth", InstVar_GetFloat<&CInstance::depth>,
                                    InstVar_SetThrough<&CInstance::SetDepth>));
    Variable_BuiltIn_RegisterGlobals();
    EXPECT_EQ(g_BuiltinVariables.imageXScaleId, -1);
    EXPECT_EQ(g_BuiltinVariables.depthId, 3) << "depth keeps its own accessors";
    for (int32_t id = 0; id < 3; ++id) EXPECT_FALSE(Variable_GetHot(instance, id, &out)) << id;
    Variable_BuiltIn_Init();
    EXPECT_GE(g_BuiltinVariables.imageXScaleId, 0);
    EXPECT_GE(g_BuiltinVariables.depthId, 0);
}

TEST_F(BuiltinFastPath, ImageWritesAndReadsAreTheGettersAndSetters) {
    int32_t nextId = 100001;
    for (const char* name : {"image_alpha", "image_blend", "image_xscale", "image_yscale", "image_angle",
                             "depth", "image_index"}) {
        const int32_t id = Variable_FindBuiltinId(name);
        const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
        ASSERT_NE(entry, nullptr);
        std::vector<double> numbers(std::begin(kNumbers), std::end(kNumbers));
        numbers.insert(numbers.end(), std::begin(kColourNumbers), std::end(kColourNumbers));
        for (double d : numbers) {
            CInstance* viaTable = Twin(nextId++, false);
            CInstance* direct = Twin(nextId++, false);
            // From the plain draw (white, opaque, unscaled, unturned) and from a tinted,
            // faded, scaled, turned start; depth from 0, or from where the write takes it.
            for (CInstance* i : {viaTable, direct}) {
                i->SetImageAlpha(d == 1.0 ? 0.5f : 1.0f);
                i->SetImageBlend(d == 16777215.0 ? 0x123456 : 0xFFFFFF);
                i->SetImageXScale(d == 1.0 ? 2.0f : 1.0f);
                i->SetImageYScale(d == 1.0 ? -1.0f : 1.0f);
                i->SetImageAngle(d == 0.0 ? 90.0f : 0.0f);
                i->depth = d == 0.0 ? 0.0f : -25.0f;
                i->imageIndex = d == 0.0 ? 2.0f : 0.0f;
            }
            DepthChangeList.Clear();
            RValue value{};
            Value_InitReal(&value, d);
            ASSERT_TRUE(entry->setter(viaTable, ARRAY_NO_INDEX, &value));
            ASSERT_TRUE(Variable_SetBuiltin(direct, id, ARRAY_NO_INDEX, &value));
            EXPECT_EQ(Digest(viaTable), Digest(direct)) << name << " := " << d << "\n  table  "
                                                        << Describe(Digest(viaTable)) << "\n  direct "
                                                        << Describe(Digest(direct));
            RValue read{};
            RValue readDirect{};
            Value_InitUnset(&read);
            ASSERT_TRUE(entry->getter(direct, ARRAY_NO_INDEX, &read));
            ASSERT_TRUE(Variable_GetBuiltin(direct, id, ARRAY_NO_INDEX, &readDirect));
            EXPECT_EQ(readDirect.kind, read.kind) << name << " after " << d;
            EXPECT_EQ(readDirect.i64, read.i64) << name << " after " << d;
        }
    }
}

// sprite_index is read directly (its writes take the table), and image_index through the
// instance's rescale: after the sprite's frame count changes, both reads give the rescaled
// frame, and leave the instance alike.
TEST_F(BuiltinFastPath, SpriteAndFrameReadsAreTheGetters) {
    const int32_t spriteId = Variable_FindBuiltinId("sprite_index");
    const int32_t imageId = Variable_FindBuiltinId("image_index");
    EXPECT_EQ(g_BuiltinVariables.spriteIndexId, spriteId);
    EXPECT_EQ(g_BuiltinVariables.imageIndexId, imageId);
    const int32_t animated = Sprite_AddEmpty();
    Sprite_Get(animated)->frameCount = 4;
    int32_t nextId = 100001;
    for (int32_t sprite : {-1, 0, animated, 99999}) {
        for (float frame : {0.0f, 1.5f, 3.0f, -2.0f}) {
            CInstance* viaTable = Twin(nextId++, false);
            CInstance* direct = Twin(nextId++, false);
            for (CInstance* i : {viaTable, direct}) {
                i->spriteIndex = sprite;
                i->imageIndex = frame;
                (void)i->GetImageIndex();  // the frame count it has seen
            }
            if (sprite == animated) Sprite_Get(animated)->frameCount = 8;
            for (int32_t id : {spriteId, imageId}) {
                RValue viaGetter{};
                RValue viaHot{};
                Value_InitUnset(&viaGetter);
                ASSERT_TRUE(Variable_GetBuiltinEntry(id)->getter(viaTable, ARRAY_NO_INDEX, &viaGetter));
                ASSERT_TRUE(Variable_GetBuiltin(direct, id, ARRAY_NO_INDEX, &viaHot));
                EXPECT_EQ(viaHot.kind, viaGetter.kind) << id << " sprite " << sprite << " frame " << frame;
                EXPECT_EQ(viaHot.i64, viaGetter.i64) << id << " sprite " << sprite << " frame " << frame;
            }
            EXPECT_EQ(Digest(viaTable), Digest(direct)) << Describe(Digest(direct));
            Sprite_Get(animated)->frameCount = 4;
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

// Compiled code's member access against the general one, on twin instances: every hot
// variable, built-ins the table serves (sprite_index, image_index, image_speed, whose setters
// compiled code calls directly), a read-only one, values of other kinds and a global
// built-in's id (a member on an instance) end alike, reads and errors included, whether the
// read's result held nothing, a flagged number or a string; under rollback protection a
// refused write is refused by both.
TEST_F(BuiltinFastPath, CompiledMemberAccessOfBuiltinsEndsAsTheGeneralAccess) {
    struct Form {
        const char* name;
        void (*get)(QBObjectBase*, int32_t, RValue*);
        void (*set)(QBObjectBase*, int32_t, const RValue*);
    };
    const Form forms[] = {
        {"compiled", [](QBObjectBase* o, int32_t id, RValue* out) { Member_Get(o, SlotRef{nullptr, id}, *out); },
         [](QBObjectBase* o, int32_t id, const RValue* v) { Member_Set(o, SlotRef{nullptr, id}, *v); }},
        {"general",
         [](QBObjectBase* o, int32_t id, RValue* out) {
             if (!Object_GetVar(o, id, ARRAY_NO_INDEX, out)) Variable_ReportUnableToGet(o, id, ARRAY_NO_INDEX);
         },
         [](QBObjectBase* o, int32_t id, const RValue* v) { Object_SetVar(o, id, ARRAY_NO_INDEX, v); }},
    };
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < BUILTIN_FAST_ID_COUNT; ++id) ids.push_back(id);
    for (const char* name :
         {"image_alpha", "image_blend", "image_xscale", "image_yscale", "image_angle", "depth",
          "sprite_index", "image_index", "image_speed", "image_number", "undefined"})
        ids.push_back(Variable_FindBuiltinId(name));
    RValue values[6]{};
    Value_InitReal(&values[0], 2.5);
    Value_InitReal(&values[1], -7.0);
    Value_InitReal(&values[2], kNaN);
    Value_InitBool(&values[3], true);
    Value_InitInt64(&values[4], 400);
    Value_InitString(&values[5], "twelve");
    std::vector<std::string> seen[2];
    for (int f = 0; f < 2; ++f) {
        CInstance* instance = Twin(100001 + f, false);
        for (int32_t id : ids) {
            for (const RValue& value : values) {
                std::string line = std::to_string(id) + " := " + std::to_string(value.kind) + ": ";
                line += errortest::ErrorOf([&] { forms[f].set(instance, id, &value); });
                // Each read lands in a value that held nothing, a number carrying attribute
                // bits (which the read clears) or a string (which the read releases).
                for (int prior = 0; prior < 3; ++prior) {
                    RValue read{};
                    Value_InitUnset(&read);
                    if (prior == 1) {
                        Value_InitReal(&read, 9.0);
                        read.flags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_WRITABLE;
                    } else if (prior == 2) {
                        Value_InitString(&read, "before");
                    }
                    line += " / " + errortest::ErrorOf([&] { forms[f].get(instance, id, &read); }) + " -> " +
                            std::to_string(read.kind) + "/" + std::to_string(read.flags) + "/" +
                            (Value_Kind(&read) == VALUE_STRING ? std::string(read.str->text)
                                                               : std::to_string(read.i64));
                    Value_Free(&read);
                }
                line += " | " + Describe(Digest(instance));
                seen[f].push_back(line);
            }
        }
        // A managed instance in a read-only phase refuses the write of a hot variable.
        object_->SetName("obj_managed");
        object_->flags |= OBJECT_DEF_MANAGED;
        Rollback_SetProtection(true);
        {
            const RollbackReadOnlyScope readOnly;
            seen[f].push_back(errortest::ErrorOf([&] { forms[f].set(instance, BUILTIN_ID_X, &values[0]); }));
        }
        Rollback_SetProtection(false);
        object_->flags &= ~static_cast<uint32_t>(OBJECT_DEF_MANAGED);
        seen[f].push_back(Describe(Digest(instance)));
    }
    Value_Free(&values[5]);
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); ++i) EXPECT_EQ(seen[0][i], seen[1][i]);
    EXPECT_NE(seen[0][seen[0].size() - 2].find("read-only"), std::string::npos) << seen[0][seen[0].size() - 2];
}

}  // namespace

}  // namespace builtin_fast_path_test
