// The physics variables of the instance group: their place and read-only entries in the
// registration order, the checks every setter makes (room, world, body) and their errors,
// the body's type, sleep state and dampings, the unit conversions of positions, velocities
// and speeds, non-finite writes, and the contact variables' index rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../object/instance_test_support.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_state.h"
#include "variable/builtin_variable.h"

namespace physics_variables_test {

namespace {

using insttest::MakeObject;
using insttest::MakeSprite;

// Compared as part of the raised message, so the wording here has to match the setter's text
// character for character.
constexpr const char* kNoWorld = "Can not set any physics properties as physics has not been in this room.";
// Contains the object's name, so it only matches while SetUp names the object o_crate.
constexpr const char* kNoBody =
    "Can not set the physics property for object \"o_crate\", as physics have not been enabled for this "
    "object.";

// Variables read from the body.
constexpr const char* kSimulatedReads[] = {"phy_rotation",
                                           "phy_angular_velocity",
                                           "phy_bullet",
                                           "phy_fixed_rotation",
                                           "phy_active",
                                           "phy_mass",
                                           "phy_inertia",
                                           "phy_position_x",
                                           "phy_position_y",
                                           "phy_com_x",
                                           "phy_com_y",
                                           "phy_linear_velocity_x",
                                           "phy_linear_velocity_y",
                                           "phy_speed_x",
                                           "phy_speed_y",
                                           "phy_speed",
                                           "phy_position_xprevious",
                                           "phy_position_yprevious"};
// Setters that look only at the body.
constexpr const char* kBodySetters[] = {"phy_rotation",       "phy_angular_velocity", "phy_angular_damping",
                                        "phy_linear_damping", "phy_bullet",           "phy_fixed_rotation",
                                        "phy_active"};
// Setters that look at the room and its world first.
constexpr const char* kRoomSetters[] = {"phy_position_x",        "phy_position_y", "phy_linear_velocity_x",
                                        "phy_linear_velocity_y", "phy_speed_x",    "phy_speed_y"};
// These take an index that selects a contact point, so their tests pass one explicitly.
constexpr const char* kContacts[] = {"phy_collision_x", "phy_collision_y", "phy_col_normal_x",
                                     "phy_col_normal_y"};

// One sprite and one object are shared by all instances of a test. Tests adjust the object first
// and then create an instance, because the body is built from the object's settings at that
// moment.
class PhysicsVariables : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Error_ResetStateForTest();
        // Without it the expected messages could not be caught as exceptions, which SetError and
        // GetError depend on.
        Error_SetVariableNamesLoaded(true);  // raised errors throw
        Variable_BuiltIn_Init();
        sprite_ = MakeSprite(16, 16, {0, 0, 15, 15}, 0, 0);
        object_ = MakeObject(0);
        object_->SetName("o_crate");
        object_->spriteIndex = sprite_->index;
        // The count must agree with the list below: four corners of a 16 by 16 square, the same
        // size as the sprite.
        object_->physicsPointCount = 4;
        object_->physicsPoints = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
        object_->shape = 1;
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_.reset();  // the world goes while its instances still exist
        Variable_FreeBuiltins();
        Error_ResetStateForTest();
        InstanceTest::TearDown();
    }

    // The current room, with a world of 0.1 metres per pixel when withWorld.
    void UseRoom(bool withWorld) {
        // Replacing the room also destroys the previous room's world, so bodies made there must
        // not be used after a second call.
        room_ = std::make_unique<CRoom>();
        if (withWorld) room_->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 60);
        g_CurrentRoom = room_.get();
    }
    // An instance of the object; with a body in the room's world when the object uses
    // physics and the room has one.
    CInstance* New() {
        // count_ gives every instance its own id. The position (30, 40) corresponds to (3, 4)
        // metres at a scale of 0.1.
        auto* instance = new CInstance(30.0f, 40.0f, 100001 + count_++, 0, true);
        Instance_Register(instance);
        instance->spriteIndex = sprite_->index;
        // With no room there is nowhere to put a body, so the call is skipped and physicsBody
        // stays null.
        if (room_ != nullptr) instance->CreatePhysicsBody(room_.get());
        return instance;
    }
    // An instance with a body (the room gets a world).
    CInstance* NewWithBody() {
        // Stays switched on for the rest of the test, so later calls to New() also get bodies when
        // the room has a world.
        object_->physicsEnabled = true;
        // An existing world is kept. Tests that call this in a loop thereby put all their
        // instances into the same world, and earlier bodies stay valid.
        if (room_ == nullptr || room_->physicsWorld == nullptr) UseRoom(true);
        CInstance* instance = New();
        EXPECT_NE(instance->physicsBody, nullptr);
        return instance;
    }

    static int32_t Id(const char* name) {
        const int32_t id = Variable_FindBuiltinId(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    static RValue Get(CInstance* self, const char* name, int32_t index = ARRAY_NO_INDEX) {
        RValue out{};
        EXPECT_TRUE(Variable_GetBuiltin(self, Id(name), index, &out)) << name;
        return out;
    }
    static bool Set(CInstance* self, const char* name, double d) {
        RValue value{};
        Value_InitReal(&value, d);
        // Calls the setter layer directly and not member access, so a refused write shows as
        // false, while an error raised by the setter passes through as an exception.
        return Variable_SetBuiltin(self, Id(name), ARRAY_NO_INDEX, &value);
    }
    // The message of the error a write raises ("" when none).
    static std::string SetError(CInstance* self, const char* name, double d) {
        try {
            // The result is dropped, so an empty message only says that nothing was thrown. Tests
            // that also care about success call Set separately.
            Set(self, name, d);
        } catch (const QBQVLException& e) {
            return e.what();
        }
        return "";
    }
    static std::string GetError(CInstance* self, const char* name, int32_t index) {
        try {
            RValue out{};
            Variable_GetBuiltin(self, Id(name), index, &out);
        } catch (const QBQVLException& e) {
            return e.what();
        }
        return "";
    }
    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // Plain pointers to objects made by the shared test support; the room below is the only thing
    // this fixture owns.
    CSprite* sprite_ = nullptr;
    CObjectKW* object_ = nullptr;
    std::unique_ptr<CRoom> room_;
    int32_t count_ = 0;
};

TEST_F(PhysicsVariables, RegisterInOrderBetweenTheTimeLineAndTheLayerWithTheirReadOnlyEntries) {
    const char* order[] = {"timeline_loop",
                           "phy_rotation",
                           "phy_position_x",
                           "phy_position_y",
                           "phy_angular_velocity",
                           "phy_linear_velocity_x",
                           "phy_linear_velocity_y",
                           "phy_speed_x",
                           "phy_speed_y",
                           "phy_angular_damping",
                           "phy_linear_damping",
                           "phy_bullet",
                           "phy_fixed_rotation",
                           "phy_active",
                           "phy_mass",
                           "phy_inertia",
                           "phy_com_x",
                           "phy_com_y",
                           "phy_speed",
                           "phy_dynamic",
                           "phy_kinematic",
                           "phy_sleeping",
                           "phy_position_xprevious",
                           "phy_position_yprevious",
                           "phy_collision_points",
                           "phy_collision_x",
                           "phy_collision_y",
                           "phy_col_normal_x",
                           "phy_col_normal_y",
                           "layer"};
    // The physics names take consecutive ids; the group's neighbours come before and after.
    const size_t last = std::size(order) - 1;
    // order[1] is the first physics name, and the array's first and last entries are only
    // neighbours. The id expected for position i is therefore first + (i - 1).
    const int32_t first = Id(order[1]);
    EXPECT_LT(Id(order[0]), first);
    // The last physics name is at position last - 1 and so has id first + last - 2. layer must
    // come later, but not necessarily right after it.
    EXPECT_GT(Id(order[last]), first + static_cast<int32_t>(last - 2));
    for (size_t i = 1; i < last; ++i) {
        const int32_t id = Id(order[i]);
        EXPECT_EQ(id, first + static_cast<int32_t>(i - 1)) << order[i];
        EXPECT_TRUE(Variable_IsInstanceBuiltin(id)) << order[i];
        // Held as a string so that the searches below compare characters. Comparing two const char
        // pointers would compare addresses.
        const std::string name = order[i];
        const bool writable =
            std::find(std::begin(kBodySetters), std::end(kBodySetters), name) != std::end(kBodySetters) ||
            std::find(std::begin(kRoomSetters), std::end(kRoomSetters), name) != std::end(kRoomSetters);
        // The two setter lists are the full set of writable physics names: a name in neither must
        // be read-only, so a new setter has to be added to one of them.
        EXPECT_EQ(Variable_GetBuiltinEntry(id)->canSet, writable) << order[i];
    }
}

TEST_F(PhysicsVariables, AnInstanceWithoutABodyReadsUndefinedAndItsWritesNameTheObject) {
    // A room with a world lets the room setters pass their first two checks, so that the missing
    // body is what they report.
    UseRoom(true);
    CInstance* a = New();  // the object does not use physics
    ASSERT_EQ(a->physicsBody, nullptr);
    std::vector<std::string> reads(std::begin(kSimulatedReads), std::end(kSimulatedReads));
    // These also read undefined without a body. They are kept apart from the list above, which
    // covers only a part of the body reads.
    for (const char* name :
         {"phy_angular_damping", "phy_linear_damping", "phy_dynamic", "phy_kinematic", "phy_sleeping"})
        reads.emplace_back(name);
    for (const std::string& name : reads) EXPECT_EQ(Get(a, name.c_str()).kind, VALUE_UNDEFINED) << name;

    for (const char* name : kBodySetters) EXPECT_TRUE(Contains(SetError(a, name, 10.0), kNoBody)) << name;
    for (const char* name : kRoomSetters) EXPECT_TRUE(Contains(SetError(a, name, 10.0), kNoBody)) << name;
}

TEST_F(PhysicsVariables, TheRoomSettersCheckTheRoomAndItsWorldBeforeTheBody) {
    // No room: the room setters do nothing and succeed; the body setters still need a body.
    CInstance* a = New();
    for (const char* name : kRoomSetters) {
        EXPECT_EQ(SetError(a, name, 10.0), "") << name;
        // Doing nothing counts as success here: true is returned, and the line before shows that
        // no error was raised.
        EXPECT_TRUE(Set(a, name, 10.0)) << name;
    }
    EXPECT_TRUE(Contains(SetError(a, "phy_rotation", 10.0), kNoBody));

    // A room without a world: its error comes first; the rotation setter does not look at
    // the room, so it names the object.
    UseRoom(false);
    for (const char* name : kRoomSetters) {
        const std::string error = SetError(a, name, 10.0);
        EXPECT_TRUE(Contains(error, kNoWorld)) << name << ": " << error;
    }
    EXPECT_TRUE(Contains(SetError(a, "phy_rotation", 10.0), kNoBody));

    // With errors trapped a failed setter gives false and notes the raise.
    Error_SetTrapped(true);
    // One setter that fails at the missing world and two that fail at the missing body, so both
    // error paths are covered in trapped mode.
    for (const char* name : {"phy_position_x", "phy_rotation", "phy_linear_damping"}) {
        Error_SetRaised(false);
        EXPECT_FALSE(Set(a, name, 10.0)) << name;
        EXPECT_TRUE(Error_WasRaised()) << name;
    }
    Error_SetTrapped(false);
}

// The flags are read back from the body, and each row pairs the object's settings with the three
// answers expected.
TEST_F(PhysicsVariables, TheBodysTypeAndSleepStateFollowItsDensityAndFlags) {
    struct Case {
        float density;
        bool kinematic;
        bool awake;
        double dynamic, isKinematic, sleeping;
    };
    const Case cases[] = {
        {1.0f, false, true, 1, 0, 0},   // density makes it dynamic
        {1.0f, true, false, 1, 0, 1},   // density wins over the kinematic flag
        {0.0f, true, true, 0, 1, 0},    // no density: kinematic when asked
        {0.0f, false, false, 0, 0, 1},  // else static
    };
    for (const Case& c : cases) {
        // The settings go on the object before the instance is made, since the body takes its type
        // and sleep state from them when it is created.
        object_->density = c.density;
        object_->kinematic = c.kinematic;
        object_->awake = c.awake;
        CInstance* a = NewWithBody();
        ASSERT_NE(a->physicsBody, nullptr);
        EXPECT_EQ(Get(a, "phy_dynamic").real, c.dynamic) << c.density << c.kinematic;
        EXPECT_EQ(Get(a, "phy_kinematic").real, c.isKinematic) << c.density << c.kinematic;
        // Sleeping is the opposite of the object's awake setting in every row, whatever the body's
        // type.
        EXPECT_EQ(Get(a, "phy_sleeping").real, c.sleeping) << c.awake;
    }
}

TEST_F(PhysicsVariables, DampingsReadAndWriteTheBodyInSinglePrecision) {
    object_->linearDamping = 0.25f;
    object_->angularDamping = 0.5f;
    CInstance* a = NewWithBody();
    // 0.25 and 0.5 are exact in single precision, so no tolerance is needed.
    EXPECT_EQ(Get(a, "phy_linear_damping").real, 0.25);
    EXPECT_EQ(Get(a, "phy_angular_damping").real, 0.5);

    EXPECT_TRUE(Set(a, "phy_linear_damping", 0.1));
    EXPECT_TRUE(Set(a, "phy_angular_damping", 3.0));
    // Asks the physics library directly, which proves that the write reached the body and not just
    // a copy on the instance.
    EXPECT_EQ(a->physicsBody->body->GetLinearDamping(), 0.1f);
    EXPECT_EQ(Get(a, "phy_linear_damping").real, static_cast<double>(0.1f));
    EXPECT_EQ(Get(a, "phy_angular_damping").real, 3.0);
    // The object's own setting is not touched: only this body changes.
    EXPECT_EQ(object_->linearDamping, 0.25f);

    // A value with no number changes nothing.
    RValue word{};
    Value_InitString(&word, "abc");
    // The conversion raises before the body is touched, so the damping from the write above is
    // still there on the next line.
    EXPECT_THROW(Variable_SetBuiltin(a, Id("phy_linear_damping"), ARRAY_NO_INDEX, &word), QBQVLException);
    EXPECT_EQ(a->physicsBody->body->GetLinearDamping(), 0.1f);
    Value_Destroy(&word);
}

TEST_F(PhysicsVariables, PositionsVelocitiesAndSpeedsConvertWithTheScaleAndGameSpeed) {
    // Density makes the body dynamic. Box2D ignores velocity writes to static bodies, so without
    // it the velocity checks would read zero.
    object_->density = 1.0f;
    CInstance* a = NewWithBody();
    // Speeds are per game step while velocities are per second, and the room's speed of 60 steps
    // per second links the two.
    room_->speed = 60;
    b2Body* body = a->physicsBody->body;
    body->SetTransform(b2Vec2(3.0f, 4.0f), 0.0f);
    // Metres are divided by the scale to give pixels: 3 / 0.1 = 30. Writing goes the other way: 50
    // * 0.1 = 5.
    EXPECT_FLOAT_EQ(Get(a, "phy_position_x").real, 30.0);
    EXPECT_FLOAT_EQ(Get(a, "phy_position_y").real, 40.0);
    EXPECT_TRUE(Set(a, "phy_position_x", 50.0));
    EXPECT_FLOAT_EQ(body->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 4.0f) << "the other coordinate is kept";

    // 6 metres per second is 6 / 0.1 = 60 pixels per second, and 60 / 60 = 1 pixel per step. With
    // no vertical part, phy_speed equals the horizontal speed.
    body->SetLinearVelocity(b2Vec2(6.0f, 0.0f));
    EXPECT_FLOAT_EQ(Get(a, "phy_linear_velocity_x").real, 60.0);
    EXPECT_FLOAT_EQ(Get(a, "phy_speed_x").real, 1.0);
    EXPECT_FLOAT_EQ(Get(a, "phy_speed").real, 1.0);
    EXPECT_TRUE(Set(a, "phy_speed_y", 2.0));
    // 2 * 60 * 0.1 = 12 metres per second.
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 12.0f) << "2 pixels per step at 60 steps and 0.1 m per pixel";

    EXPECT_TRUE(Set(a, "phy_rotation", 90.0));
    // The variable is in degrees and the body in radians, so 90 becomes half of pi.
    EXPECT_FLOAT_EQ(body->GetAngle(), 3.1415927f / 2.0f);
    EXPECT_FLOAT_EQ(Get(a, "phy_rotation").real, 90.0);
    EXPECT_TRUE(Set(a, "phy_angular_velocity", 180.0));
    EXPECT_FLOAT_EQ(Get(a, "phy_angular_velocity").real, 180.0);
    EXPECT_GT(Get(a, "phy_mass").real, 0.0);
    // Inertia is passed on as the library gives it, whereas the centre of mass below is converted
    // from metres to pixels.
    EXPECT_FLOAT_EQ(Get(a, "phy_inertia").real, body->GetInertia());
    EXPECT_FLOAT_EQ(Get(a, "phy_com_x").real, body->GetWorldCenter().x / 0.1f);

    // Rule H: more than 0.5 is true.
    EXPECT_TRUE(Set(a, "phy_active", 0.5));
    EXPECT_EQ(Get(a, "phy_active").real, 0.0);
    EXPECT_TRUE(Set(a, "phy_bullet", 1.0));
    EXPECT_TRUE(body->IsBullet());
    EXPECT_TRUE(Set(a, "phy_fixed_rotation", 0.6));
    EXPECT_TRUE(body->IsFixedRotation());

    // The position before the latest step.
    Set(a, "phy_active", 1.0);
    // The position before the step is 1 / 0.1 = 10 and 2 / 0.1 = 20 pixels. The body still has
    // velocity from the writes above, so a getter returning the position after the step would give
    // something else.
    body->SetTransform(b2Vec2(1.0f, 2.0f), 0.0f);
    PhysicsWorldUpdate(room_->physicsWorld.get(), 60, false);
    EXPECT_FLOAT_EQ(Get(a, "phy_position_xprevious").real, 10.0);
    EXPECT_FLOAT_EQ(Get(a, "phy_position_yprevious").real, 20.0);
}

TEST_F(PhysicsVariables, WritesOfNonFiniteNumbersLeaveTheBodyAlone) {
    // A dynamic body, so that an unchanged velocity below means the NaN was dropped and not that a
    // static body ignored it.
    object_->density = 1.0f;
    CInstance* a = NewWithBody();
    b2Body* body = a->physicsBody->body;
    const b2Vec2 at = body->GetPosition();
    // The writes return true: a non-finite number is a readable value, so it raises no error and
    // is simply not applied.
    for (const char* name : {"phy_position_x", "phy_rotation", "phy_linear_velocity_x", "phy_angular_damping"})
        EXPECT_TRUE(Set(a, name, std::nan(""))) << name;
    EXPECT_EQ(body->GetPosition(), at);
    EXPECT_EQ(body->GetAngle(), 0.0f);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    // Negative damping is treated the same way: the call succeeds and the damping stays at 0.
    EXPECT_TRUE(Set(a, "phy_linear_damping", -1.0));
    EXPECT_EQ(body->GetLinearDamping(), 0.0f) << "the library takes no negative damping";
}

TEST_F(PhysicsVariables, ContactsNeedARoomAndAWorldAndRefuseANegativeIndex) {
    CInstance* a = New();
    // No room: undefined, before the index is looked at.
    for (const char* name : kContacts) {
        // Even -1 raises nothing here, because the room is checked before the index.
        EXPECT_EQ(GetError(a, name, -1), "") << name;
        EXPECT_EQ(Get(a, name, -1).kind, VALUE_UNDEFINED) << name;
    }
    EXPECT_EQ(Get(a, "phy_collision_points").kind, VALUE_UNDEFINED);

    // A room without a world: a negative index (the no-index marker too) is an error, any
    // other reads undefined.
    UseRoom(false);
    for (const char* name : kContacts) {
        const std::string error = GetError(a, name, -1);
        // The message must carry both the variable's name and the index as given.
        EXPECT_TRUE(Contains(error, std::string("Invalid index passed to ") + name + " -1")) << error;
        // The no-index marker is the smallest 32-bit integer, so it counts as negative. Reading a
        // contact variable without an index is therefore an error once there is a room.
        EXPECT_TRUE(Contains(GetError(a, name, ARRAY_NO_INDEX), "-2147483648")) << name;
        EXPECT_EQ(Get(a, name, 0).kind, VALUE_UNDEFINED) << name;
    }
    EXPECT_EQ(Get(a, "phy_collision_points").kind, VALUE_UNDEFINED);

    // With errors trapped the getter gives false.
    Error_SetTrapped(true);
    Error_SetRaised(false);
    RValue out{};
    // In trapped mode the refused index shows as a false result plus the raised flag, the same
    // contract the setters follow.
    EXPECT_FALSE(Variable_GetBuiltin(a, Id("phy_col_normal_y"), -3, &out));
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);

    // A world, outside a collision event: no points concern self.
    UseRoom(true);
    // With a world the count is a real 0, where the earlier stages of this test gave undefined.
    EXPECT_EQ(Get(a, "phy_collision_points").real, 0.0);
    for (const char* name : kContacts) {
        EXPECT_TRUE(Contains(GetError(a, name, -1), "Invalid index passed to")) << name;
        // Index 0 with no contact points reads undefined: an index past the available points is
        // not an error, only a negative one is.
        EXPECT_EQ(Get(a, name, 0).kind, VALUE_UNDEFINED) << name;
    }
}

TEST_F(PhysicsVariables, SelfThatIsNotAnInstanceGetsNothing) {
    // Room and world are both present, so a refusal can only come from the missing self.
    UseRoom(true);
    RValue out{};
    for (const char* name : {"phy_rotation", "phy_dynamic", "phy_collision_points", "phy_collision_x"})
        EXPECT_FALSE(Variable_GetBuiltin(nullptr, Id(name), 0, &out)) << name;
    // Covers body setters and a room setter. They return false without raising, since an exception
    // from Set would end the test.
    for (const char* name : {"phy_rotation", "phy_position_x", "phy_linear_damping"})
        EXPECT_FALSE(Set(nullptr, name, 1.0)) << name;
}

}  // namespace

}  // namespace physics_variables_test
