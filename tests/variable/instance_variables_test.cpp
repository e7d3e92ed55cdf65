// The instance group of the built-in variables, reached as compiled code reaches them: a
// member access by slot id on an instance (Object_GetVar, Object_SetVar) with the id the
// name map gives. Registration order and read-only entries, single-precision fields,
// motion and position side effects, alarms and their index fallback, the three flag
// rules, id as an instance reference, sprite and image variables, path and time-line
// state made only on write, layers, and what a setter does with a value it cannot read.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "code/array.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "object/instance_test_support.h"
#include "room/layer.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "variable/builtin_variable.h"

namespace instance_variables_test {

namespace {

using insttest::MakeSprite;

// Builds a real by value. Reals are never released in these tests, while each value made with
// Value_InitString is paired with Value_Destroy.
RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

// Tests share process-wide state: the built-in table, the error flags, the layer pool, the current
// room and the depth queue. SetUp brings the parts handled here to a known start and TearDown
// undoes them in reverse, so a test may change them freely without affecting the next one.
class InstanceVariables : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Error_ResetStateForTest();
        // The name map must be filled before any call to Id(), since every access in the tests
        // starts from an id looked up by name.
        Variable_BuiltIn_Init();
        LayerPool_ResetAll();
    }
    void TearDown() override {
        // The global is cleared before its room is destroyed, so nothing that runs during
        // destruction or later can follow it to a freed room.
        g_CurrentRoom = nullptr;
        // The room goes before the layer pool is reset and before the base class takes down the
        // instances, so a room that still has layers is destroyed while both exist.
        room_.reset();
        LayerPool_ResetAll();
        Variable_FreeBuiltins();
        Error_ResetStateForTest();
        InstanceTest::TearDown();
    }

    // A registered instance at (10, 20).
    static CInstance* New(int32_t id = 100001) {
        // The fourth argument is the object index. With -1 the instance has no object, which is
        // what the later checks on object_index expect. Loops that call New() repeatedly register
        // several instances under the same default id, so the tests work through the returned
        // pointer and do not look instances up by id.
        auto* instance = new CInstance(10.0f, 20.0f, id, -1, false);
        Instance_Register(instance);
        return instance;
    }
    static int32_t Id(const char* name) {
        // A name missing from the map gives a negative id. EXPECT is used because the fatal ASSERT
        // macros only compile in functions returning void, so the test goes on with the bad id
        // after the failure is logged.
        const int32_t id = Variable_FindBuiltinId(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The variable read by member access (must produce a value).
    static RValue Get(QBObjectBase* self, const char* name, int32_t index = ARRAY_NO_INDEX) {
        // Goes through Object_GetVar, the member access path, rather than calling the getter
        // directly. Tests that need a null or struct self use Variable_GetBuiltin instead, because
        // this helper treats a read that gives nothing as a failure.
        RValue out{};
        Value_InitUnset(&out);
        EXPECT_TRUE(Object_GetVar(self, Id(name), index, &out)) << name;
        return out;
    }
    static double GetReal(QBObjectBase* self, const char* name, int32_t index = ARRAY_NO_INDEX) {
        // The kind is checked before the payload is used, so an undefined or reference result is
        // reported by name and not only as a wrong number.
        RValue out = Get(self, name, index);
        EXPECT_EQ(out.kind, VALUE_NUMBER) << name;
        return out.real;
    }
    // Hands back the setter's result instead of checking it, so each caller decides whether
    // success is expected. Errors raised by the setter pass through as exceptions.
    static bool Set(QBObjectBase* self, const char* name, double d, int32_t index = ARRAY_NO_INDEX) {
        const RValue value = Number(d);
        return Object_SetVar(self, Id(name), index, &value);
    }
    // The current room, with layers.
    CRoom* UseRoom() {
        // The fixture keeps ownership and the caller gets a plain pointer, valid until TearDown or
        // the next call, which destroys the previous room.
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        return room_.get();
    }

    std::unique_ptr<CRoom> room_;
};

TEST_F(InstanceVariables, TheGroupRegistersInOrderBeforeTheGlobalsWithItsReadOnlyEntries) {
    // A sample of the order, each later than the one before.
    const char* order[] = {"x",          "y",          "direction",     "speed",        "id",
                           "alarm",      "depth",      "bbox_bottom",   "sprite_index", "image_index",
                           "mask_index", "path_index", "timeline_loop", "layer",        "drawn_by_sequence"};
    // Together with the start value -1 below, this pins the group to the very beginning of the id
    // space: x has id 0, and 0 > -1 lets the first pass of the loop succeed.
    EXPECT_EQ(Variable_FindBuiltinId("x"), 0);
    int32_t previous = -1;
    for (const char* name : order) {
        const int32_t id = Id(name);
        // Only the relative order is checked, so names outside the sample may sit between two of
        // these. Adding a built-in is harmless here as long as it does not swap sampled ones.
        EXPECT_GT(id, previous) << name;
        EXPECT_TRUE(Variable_IsInstanceBuiltin(id)) << name;
        previous = id;
    }
    // After the loop previous holds the id of the last sampled name, so that array must keep
    // ending with drawn_by_sequence. The first global id following directly proves that nothing
    // else is registered between the two groups.
    EXPECT_EQ(Variable_GetFirstGlobalId(), previous + 1) << "drawn_by_sequence is the group's last";

    const char* readOnly[] = {"in_collision_tree", "object_index",  "id",
                              "managed",           "bbox_left",     "bbox_right",
                              "bbox_top",          "bbox_bottom",   "image_number",
                              "sprite_width",      "sprite_height", "sprite_xoffset",
                              "sprite_yoffset",    "path_index",    "in_sequence",
                              "sequence_instance"};
    for (const char* name : readOnly) {
        const BuiltinVariable* entry = Variable_GetBuiltinEntry(Id(name));
        // ASSERT stops the test here, because the next line dereferences the entry.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_FALSE(entry->canSet) << name;
    }
    const char* writable[] = {"x",
                              "alarm",
                              "solid",
                              "image_blend",
                              "path_position",
                              "timeline_index",
                              "layer",
                              "drawn_by_sequence",
                              "image_single",
                              "mask_index"};
    // These cover different kinds of setter: a plain field, an indexed one, a flag, a colour, the
    // lazily made path and time-line state, and a layer move.
    for (const char* name : writable) EXPECT_TRUE(Variable_GetBuiltinEntry(Id(name))->canSet) << name;

    // The display device's multisample mask sits before the frame delta, read-only.
    EXPECT_LT(Id("phy_col_normal_y"), Id("display_aa"));
    // Exact neighbours, unlike the looser order checks: inserting a name between these two would
    // shift delta_time and fail here.
    EXPECT_EQ(Id("delta_time"), Id("display_aa") + 1);
    EXPECT_FALSE(Variable_GetBuiltinEntry(Id("display_aa"))->canSet);
    // The game-wide names sit around the physics group.
    EXPECT_LT(Id("timeline_loop"), Id("async_load"));
    // This line and the next fix a run of three consecutive ids: async_load, event_data,
    // phy_rotation.
    EXPECT_EQ(Id("event_data"), Id("async_load") + 1);
    EXPECT_EQ(Id("phy_rotation"), Id("event_data") + 1);
    EXPECT_FALSE(Variable_GetBuiltinEntry(Id("event_data"))->canSet);
    EXPECT_LT(Id("phy_col_normal_y"), Id("delta_time"));
    // layer belongs to the instance group, so game-wide names such as webgl_enabled lie inside the
    // group's id range even though they do not describe an instance.
    EXPECT_LT(Id("webgl_enabled"), Id("layer"));
}

TEST_F(InstanceVariables, ReadOnlyWritesRaiseAndChangeNothing) {
    CInstance* a = New();
    // The edge is written straight into the field and then marked current by clearing the stale
    // bit, so 7 stands as a valid box value that a wrongly accepted write would replace.
    a->bbox.left = 7.0f;
    a->instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
    try {
        Set(a, "bbox_left", 3.0);
        // Reached only when the write above did not throw. Without it, a setter that silently
        // accepted the value would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const QBQVLException& e) {
        // Only a part of the message is compared, which leaves room for other text around it. The
        // name of the variable must appear in it.
        EXPECT_NE(std::string(e.what()).find("unable to set built in variable bbox_left"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(a->bbox.left, 7.0f);
    RValue value = Number(5.0);
    // One level below member access the same kind of refusal is a plain false: the exception above
    // comes from the Object_SetVar path, and here no throw is expected.
    EXPECT_FALSE(Variable_SetBuiltin(a, Id("object_index"), ARRAY_NO_INDEX, &value));
    EXPECT_EQ(a->objectIndex, -1);
}

TEST_F(InstanceVariables, SinglePrecisionFieldsReadBackTheNarrowedValue) {
    const double narrowed = static_cast<double>(0.1f);
    // Guards the premise of the test: 0.1 has no exact float form, so the narrowed value differs
    // from the double 0.1. The exact comparison below then fails for a field kept in double
    // precision.
    ASSERT_EQ(narrowed, 0.10000000149011612);
    const char* names[] = {"x",
                           "y",
                           "xprevious",
                           "yprevious",
                           "xstart",
                           "ystart",
                           "friction",
                           "gravity",
                           "gravity_direction",
                           "depth",
                           "image_index",
                           "image_speed",
                           "image_xscale",
                           "image_yscale",
                           "image_angle",
                           "image_alpha",
                           "path_speed",
                           "path_scale",
                           "path_orientation",
                           "path_position",
                           "timeline_position",
                           "timeline_speed"};
    for (const char* name : names) {
        // A fresh instance for each name keeps side effects of one write, such as those of the
        // path and time-line names, from reaching the next check.
        CInstance* a = New();
        ASSERT_TRUE(Set(a, name, 0.1)) << name;
        // Exact equality is intended. A getter that rounded, or a setter that stored the double,
        // would both be caught.
        EXPECT_EQ(GetReal(a, name), narrowed) << name;
    }
}

TEST_F(InstanceVariables, PositionMarksTheBoxStaleOnlyWhenItMoves) {
    // The rectangle is left 1, top 2, right 5, bottom 6 within the sprite, with the origin at 0,
    // 0. Each expected edge below is the instance position plus one of these offsets.
    CSprite* sprite = MakeSprite(8, 8, SpriteRect{1, 2, 5, 6}, 0, 0);
    (void)sprite;
    CInstance* a = New();
    // The sprite is named by index 0, so it must be the first one made in this test.
    ASSERT_TRUE(Set(a, "sprite_index", 0));
    // x is 10 and the rectangle starts at 1, hence 11. The read itself recomputes the box and
    // clears the stale bit, which the next line confirms.
    EXPECT_EQ(GetReal(a, "bbox_left"), 11.0);  // recomputed: stale after the sprite change
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);

    // Writing the value already held must leave the bit clear. This only means something because
    // the bbox read above cleared it first.
    ASSERT_TRUE(Set(a, "x", 10.0));  // its current x
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u) << "an unchanged position moves nothing";
    ASSERT_TRUE(Set(a, "y", 30.0));
    EXPECT_NE(a->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    EXPECT_EQ(a->x, 10.0f);
    // 30 + 2 = 32. Reading the box again clears the stale bit before the next move.
    EXPECT_EQ(GetReal(a, "bbox_top"), 32.0);
    ASSERT_TRUE(Set(a, "x", 100.0));
    // The x setter moves the instance as a whole, so the y written earlier has to survive it.
    EXPECT_EQ(a->y, 30.0f);
    EXPECT_EQ(GetReal(a, "bbox_left"), 101.0);
    // 30 + 6 + 1 = 37. The extra 1 takes the edge past the last covered row.
    EXPECT_EQ(GetReal(a, "bbox_bottom"), 37.0);  // the box includes its last pixel row

    // Fields without side effects leave the box alone.
    ASSERT_TRUE(Set(a, "xprevious", 3.0));
    ASSERT_TRUE(Set(a, "friction", 0.5));
    // Relies on the two box reads above having cleared the bit. Without them it would still be set
    // from the move to x 100.
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    EXPECT_EQ(a->xprevious, 3.0f);
}

// Speed with direction and hspeed with vspeed are two forms of the same motion, so a write to
// either form must update the other.
TEST_F(InstanceVariables, MotionVariablesKeepEachOtherInStep) {
    CInstance* a = New();
    // The speed comes first, because with speed 0 every direction would give zero components and
    // the cases below would show nothing.
    ASSERT_TRUE(Set(a, "speed", 4.0));
    struct Case {
        double set, direction, hspeed, vspeed;
    };
    // Directions are brought into the range from 0 up to 360: -90 becomes 270 and 720 becomes 0.
    // The y axis points down, so 90 moves up with vspeed -4 and 270 moves down with vspeed 4.
    const Case cases[] = {{-90.0, 270.0, 0.0, 4.0}, {720.0, 0.0, 4.0, 0.0}, {90.0, 90.0, 0.0, -4.0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(a, "direction", c.set));
        EXPECT_EQ(GetReal(a, "direction"), c.direction) << c.set;
        // The comparison is exact, so the component at right angles to the motion has to be a true
        // zero and not the tiny remainder a floating-point cosine of 270 degrees usually leaves.
        EXPECT_EQ(GetReal(a, "hspeed"), c.hspeed) << c.set;
        EXPECT_EQ(GetReal(a, "vspeed"), c.vspeed) << c.set;
    }
    // The last case left hspeed 0 and vspeed -4. These two writes turn that into (3, 0), and speed
    // and direction must follow from the components.
    ASSERT_TRUE(Set(a, "hspeed", 3.0));
    ASSERT_TRUE(Set(a, "vspeed", 0.0));
    EXPECT_EQ(GetReal(a, "speed"), 3.0);
    EXPECT_EQ(GetReal(a, "direction"), 0.0);
    // With components (3, 4) the speed is 5. The angle below the x axis is about 53.1301 degrees,
    // so the direction is 360 - 53.1301 = 306.8699, compared with a tolerance.
    ASSERT_TRUE(Set(a, "vspeed", 4.0));
    EXPECT_EQ(GetReal(a, "speed"), 5.0);
    EXPECT_NEAR(GetReal(a, "direction"), 306.8699, 1e-3);
}

TEST_F(InstanceVariables, AlarmsTruncateAndFallBackToAlarmZeroOutsideTheRange) {
    CInstance* a = New();
    struct Case {
        int32_t index;
        double value;
        int32_t alarm;     // the alarm written
        int32_t expected;  // its value
    };
    // Values are cut toward zero: 2.9 gives 2 and -2.9 gives -2. Index 11 is the last alarm, while
    // 12, -1 and the no-index marker all land on alarm 0 instead of failing.
    const Case cases[] = {
        {3, 2.9, 3, 2},  {3, -2.9, 3, -2}, {11, 7.0, 11, 7},
        {12, 5.0, 0, 5}, {-1, 6.0, 0, 6},  {ARRAY_NO_INDEX, 8.0, 0, 8},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(a, "alarm", c.value, c.index));
        EXPECT_EQ(a->alarms[c.alarm], c.expected) << "index " << c.index;
        // Reads through the alarm that should have been written, not through the index used for
        // the write, so the two fallbacks are checked separately.
        EXPECT_EQ(GetReal(a, "alarm", c.alarm), c.expected);
    }
    a->alarms[0] = 42;
    EXPECT_EQ(GetReal(a, "alarm", 12), 42.0) << "reads outside the range read alarm 0";
    // Index 5 appears in none of the cases above, so this still shows the value the instance was
    // constructed with.
    EXPECT_EQ(GetReal(a, "alarm", 5), -1.0) << "an alarm never set is off";
}

TEST_F(InstanceVariables, FlagVariablesFollowTheirRules) {
    struct Case {
        const char* name;
        uint32_t flag;
        double value;
        bool set;
    };
    // The values sit around the rounding edges. Under rule S, 0.5 rounds to 0 and clears, 1.5
    // rounds to 2 and sets, and -0.6 rounds to -1 and sets. Under rule R, -1 clears although it is
    // not zero, and 0.6 rounds to 1 and sets.
    const Case cases[] = {
        // Rule S: narrowed, rounded half to even, any non-zero integer sets.
        {"visible", INSTANCE_FLAG_VISIBLE, 0.4, false},
        {"visible", INSTANCE_FLAG_VISIBLE, -1.0, true},
        {"visible", INSTANCE_FLAG_VISIBLE, 0.5, false},
        {"visible", INSTANCE_FLAG_VISIBLE, 1.5, true},
        {"persistent", INSTANCE_FLAG_PERSISTENT, -0.6, true},
        {"persistent", INSTANCE_FLAG_PERSISTENT, 0.0, false},
        {"solid", INSTANCE_FLAG_SOLID, 2.0, true},
        {"solid", INSTANCE_FLAG_SOLID, -0.4, false},
        // Rule R: rounded, 1 or more sets.
        {"timeline_loop", INSTANCE_FLAG_TIMELINE_LOOPS, -1.0, false},
        {"timeline_loop", INSTANCE_FLAG_TIMELINE_LOOPS, 0.6, true},
        {"timeline_running", INSTANCE_FLAG_TIMELINE_RUNNING, 0.5, false},
        {"timeline_running", INSTANCE_FLAG_TIMELINE_RUNNING, 1.5, true},
    };
    for (const Case& c : cases) {
        // Each value is tried with the flag clear and with it set. A setter that left the flag
        // alone, or one that could only turn it on, would fail for one of the two starts.
        for (const bool before : {false, true}) {
            CInstance* a = New();
            if (before)
                a->instanceFlags |= c.flag;
            else
                a->instanceFlags &= ~c.flag;
            ASSERT_TRUE(Set(a, c.name, c.value));
            EXPECT_EQ((a->instanceFlags & c.flag) != 0, c.set) << c.name << " = " << c.value;
            EXPECT_EQ(GetReal(a, c.name), c.set ? 1.0 : 0.0) << c.name;
        }
    }
    // Setting solid also marks the box stale for the collision tree.
    CInstance* b = New();
    // The stale bit is cleared by hand so that finding it set afterwards can only come from the
    // write to solid.
    b->instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
    ASSERT_TRUE(Set(b, "solid", 1.0));
    EXPECT_NE(b->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);

    // Read-only flags read their bits.
    b->instanceFlags |= INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_OWNED_B;
    // The bits are put into known states directly, since these three variables have no setter that
    // could do it.
    b->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    EXPECT_EQ(GetReal(b, "managed"), 1.0);
    // in_sequence follows the OWNED_B flag bit. The owner pointer is left alone here; it is
    // sequence_instance that reads it.
    EXPECT_EQ(GetReal(b, "in_sequence"), 1.0);
    EXPECT_EQ(GetReal(b, "in_collision_tree"), 0.0);
}

TEST_F(InstanceVariables, DepthQueuesTheInstanceOnceAndOnlyWhenItChanges) {
    CInstance* a = New();
    // Set on the field directly, so the starting depth is known and the instance has not been
    // queued by getting it.
    a->depth = 10.0f;
    ASSERT_TRUE(Set(a, "depth", 10.0));
    EXPECT_FALSE(DepthChangeList.Contains(a));
    ASSERT_TRUE(Set(a, "depth", -5.0));
    // Repeats the depth just written, while the next line changes it again. Two real changes and
    // one repeat must still leave a single entry for the instance.
    ASSERT_TRUE(Set(a, "depth", -5.0));
    ASSERT_TRUE(Set(a, "depth", -6.0));
    EXPECT_EQ(DepthChangeList.Count(), 1);
    // The new depth is readable at once, while the instance is still waiting in the queue.
    EXPECT_EQ(GetReal(a, "depth"), -6.0);
}

TEST_F(InstanceVariables, IdIsAnInstanceReferenceAndMinusOneForAStruct) {
    // An id other than the helper's default, so the expected bits below clearly come from this
    // instance.
    CInstance* a = New(100005);
    RValue id = Get(a, "id");
    EXPECT_EQ(id.kind, VALUE_REF);
    // The payload holds a fixed tag in its high bits and the instance id in its low 32 bits, so
    // the comparison is made on the whole 64-bit pattern and not on a number.
    EXPECT_EQ(static_cast<uint64_t>(id.i64), 0x7FF8000000000000u | 100005u);
    EXPECT_EQ(GetReal(a, "object_index"), -1.0);

    // A negative id keeps the tag: the id fills the low 32 bits only.
    CInstance* internal = New(-7);
    RValue internalId{};
    ASSERT_TRUE(Variable_GetBuiltin(internal, Id("id"), ARRAY_NO_INDEX, &internalId));
    // -7 as 32 bits is 0xFFFFFFF9. If it were widened with its sign, the high half would fill with
    // ones and the tag would be lost, so the id has to pass through an unsigned 32-bit value
    // first.
    EXPECT_EQ(static_cast<uint64_t>(internalId.i64), 0x7FF80000FFFFFFF9u);

    // A struct as self (the getter is called directly: member access on a struct reads
    // its own members).
    QBObjectBase* plain = Struct_CreateObject();
    // The getter takes a CInstance pointer, but the object behind it is a struct. It must find out
    // what kind of object it has before touching any instance field.
    auto* asSelf = reinterpret_cast<CInstance*>(plain);
    RValue out{};
    ASSERT_TRUE(Variable_GetBuiltin(asSelf, Id("id"), ARRAY_NO_INDEX, &out));
    // A struct gives a plain number here, not a reference, so callers cannot rely on the kind
    // being VALUE_REF without knowing what self is.
    EXPECT_EQ(out.kind, VALUE_NUMBER);
    EXPECT_EQ(out.real, -1.0);
}

TEST_F(InstanceVariables, WithoutAnInstanceAsSelfNothingIsReadOrWritten) {
    QBObjectBase* plain = Struct_CreateObject();
    auto* asSelf = reinterpret_cast<CInstance*>(plain);
    // The null pointer and the struct must be treated alike. The names below cover a plain field,
    // an indexed one, a flag, the box, sprite data, path state and the layer.
    for (CInstance* self : {static_cast<CInstance*>(nullptr), asSelf}) {
        for (const char* name : {"x", "alarm", "solid", "bbox_left", "sprite_width", "path_speed", "layer"}) {
            RValue out{};
            EXPECT_FALSE(Variable_GetBuiltin(self, Id(name), ARRAY_NO_INDEX, &out)) << name;
            // A refused read leaves the output unset, so a caller that overlooks the false result
            // does not find a plausible number in it.
            EXPECT_EQ(out.kind, VALUE_UNSET) << name;
            // A readable number, so the refusal cannot be blamed on the value.
            RValue value = Number(1.0);
            EXPECT_FALSE(Variable_SetBuiltin(self, Id(name), 0, &value)) << name;
        }
        // image_index is the exception among the names tried here: without an instance its read
        // succeeds and gives 0.
        RValue image{};
        ASSERT_TRUE(Variable_GetBuiltin(self, Id("image_index"), ARRAY_NO_INDEX, &image));
        EXPECT_EQ(image.kind, VALUE_NUMBER);
        EXPECT_EQ(image.real, 0.0);
    }
}

TEST_F(InstanceVariables, SettersConvertTheirValueAndStoreNothingWhenItHasNoNumber) {
    CInstance* a = New();
    RValue text{};
    Value_InitString(&text, "3.5");
    // Text holding a number is converted, and 3.5 is exact in single precision, so the field can
    // be compared directly.
    ASSERT_TRUE(Object_SetVar(a, Id("x"), ARRAY_NO_INDEX, &text));
    EXPECT_EQ(a->x, 3.5f);
    Value_Destroy(&text);

    RValue word{};
    Value_InitString(&word, "abc");
    // The conversion raises before anything is stored, which is why x still holds 3.5 from the
    // write above.
    EXPECT_THROW(Object_SetVar(a, Id("x"), ARRAY_NO_INDEX, &word), QBQVLException);
    EXPECT_EQ(a->x, 3.5f);
    Value_Destroy(&word);

    // With errors trapped the setter reports failure and leaves the field as it was,
    // rather than storing the conversion's neutral 0.
    Error_SetTrapped(true);
    Error_SetRaised(false);
    for (const char* name : {"x", "alarm", "depth", "visible", "image_blend", "sprite_index", "layer",
                             "drawn_by_sequence", "timeline_index"}) {
        // Reset for every name. Otherwise the raise from the previous setter would satisfy the
        // check below even if this setter raised nothing.
        Error_SetRaised(false);
        RValue arrayValue{};  // an array has no number
        // The pointer is null, so the value has to be refused on its kind alone, without looking
        // into the array.
        arrayValue.kind = VALUE_ARRAY;
        arrayValue.arr = nullptr;
        EXPECT_FALSE(Variable_SetBuiltin(a, Id(name), 0, &arrayValue)) << name;
        EXPECT_TRUE(Error_WasRaised()) << name;
    }
    EXPECT_EQ(a->x, 3.5f);
    // -1 is the off state from construction. Had the neutral 0 been stored, the alarm would read 0
    // here, and the other fields below would differ from their starting values in the same way.
    EXPECT_EQ(a->alarms[0], -1);
    EXPECT_EQ(a->imageBlend, 0xFFFFFFu);
    EXPECT_EQ(a->spriteIndex, -1);
    // The failed write to timeline_index must not have created the record either: the value is
    // converted before the state is made.
    EXPECT_EQ(a->pathTimeLine, nullptr);
    // A raise before the setter stays noted.
    Error_SetRaised(true);
    ASSERT_TRUE(Set(a, "x", 4.0));
    EXPECT_TRUE(Error_WasRaised());
    // Back to throwing errors, matching the mode in which the test began.
    Error_SetTrapped(false);
}

TEST_F(InstanceVariables, ImageVariables) {
    // Width 10, height 20, origin (3, 4): the unscaled numbers behind the sizes and offsets
    // expected below.
    CSprite* sprite = MakeSprite(10, 20, SpriteRect{0, 0, 9, 19}, 3, 4);
    sprite->frameCount = 5;
    CInstance* a = New();
    for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "image_number"})
        EXPECT_EQ(GetReal(a, name), 0.0) << name << " without a sprite";
    // Truncation matters here: rounding 0.7 would ask for sprite 1, which this test never makes.
    ASSERT_TRUE(Set(a, "sprite_index", 0.7));  // truncated by the integer conversion
    EXPECT_EQ(GetReal(a, "sprite_index"), 0.0);
    ASSERT_TRUE(Set(a, "image_xscale", 1.5));
    ASSERT_TRUE(Set(a, "image_yscale", -2.0));
    // Sizes and origin offsets are scaled and keep their sign: 10 * 1.5 = 15, 20 * -2 = -40, 3 *
    // 1.5 = 4.5 and 4 * -2 = -8.
    EXPECT_EQ(GetReal(a, "sprite_width"), 15.0);
    EXPECT_EQ(GetReal(a, "sprite_height"), -40.0);
    EXPECT_EQ(GetReal(a, "sprite_xoffset"), 4.5);
    EXPECT_EQ(GetReal(a, "sprite_yoffset"), -8.0);
    EXPECT_EQ(GetReal(a, "image_number"), 5.0);
    // Scales other than 1 are enough to lose the plain-draw mark.
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW, 0u);

    // image_blend: unsigned, negative numbers wrap; white with plain scales is plain again.
    ASSERT_TRUE(Set(a, "image_xscale", 1.0));
    ASSERT_TRUE(Set(a, "image_yscale", 1.0));
    ASSERT_TRUE(Set(a, "image_blend", -1.0));
    // -1 wraps to 0xFFFFFFFF, which is 4294967295. That is not the white 0xFFFFFF, so the
    // plain-draw mark stays off although both scales are 1 again.
    EXPECT_EQ(GetReal(a, "image_blend"), 4294967295.0);
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW, 0u);
    ASSERT_TRUE(Set(a, "image_blend", 0xFFFFFF));
    // Only now do the scales and the blend both have their plain values, and the setter has to
    // notice that and turn the mark back on.
    EXPECT_NE(a->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW, 0u);

    // image_single: a still image, or -1 while the animation runs.
    ASSERT_TRUE(Set(a, "image_index", 2.0));
    // Writing -1 starts the animation at speed 1 and leaves the current image alone, so
    // image_index remains 2.
    ASSERT_TRUE(Set(a, "image_single", -1.0));
    EXPECT_EQ(a->imageSpeed, 1.0f);
    EXPECT_EQ(a->imageIndex, 2.0f);
    EXPECT_EQ(GetReal(a, "image_single"), -1.0);
    // Any other number tried here stops the animation and selects that image, so one write changes
    // both imageSpeed and imageIndex.
    ASSERT_TRUE(Set(a, "image_single", 3.0));
    EXPECT_EQ(a->imageSpeed, 0.0f);
    EXPECT_EQ(GetReal(a, "image_single"), 3.0);
    EXPECT_EQ(GetReal(a, "image_index"), 3.0);

    // mask_index: narrowed, then rounded half to even.
    for (const auto& [set, mask] : {std::pair{2.5, 2}, std::pair{3.5, 4}, std::pair{-1.0, -1}}) {
        ASSERT_TRUE(Set(a, "mask_index", set));
        EXPECT_EQ(GetReal(a, "mask_index"), mask) << set;
    }
}

// Reads without a record answer with fixed defaults. Some of them differ from the values a new
// record starts with, so the first write to one variable can change what others read.
TEST_F(InstanceVariables, PathAndTimeLineStateIsMadeOnlyByAWrite) {
    CInstance* a = New();
    struct Read {
        const char* name;
        double value;
    };
    const Read defaults[] = {{"path_index", -1},    {"path_position", 0},   {"path_speed", 0},
                             {"path_endaction", 0}, {"timeline_index", -1}, {"timeline_position", -1},
                             {"timeline_speed", -1}};
    // Every default is read before the pointer is checked, so a getter that created the record
    // would be caught below.
    for (const Read& r : defaults) EXPECT_EQ(GetReal(a, r.name), r.value) << r.name;
    EXPECT_EQ(a->pathTimeLine, nullptr) << "reading made the record";

    ASSERT_TRUE(Set(a, "path_speed", 2.0));
    ASSERT_NE(a->pathTimeLine, nullptr);
    // Compare with the defaults above: once path_speed has made the record, timeline_speed reads 1
    // instead of -1 and timeline_position reads 0 instead of -1. The two index variables still
    // read -1.
    const Read made[] = {{"path_speed", 2},
                         {"path_index", -1},
                         {"timeline_index", -1},
                         {"timeline_speed", 1},
                         {"timeline_position", 0}};
    for (const Read& r : made) EXPECT_EQ(GetReal(a, r.name), r.value) << r.name;

    const Read writes[] = {{"path_position", 1.5},  {"path_positionprevious", -0.5}, {"path_endaction", 2.5},
                           {"timeline_index", 3.5}, {"path_orientation", 90},        {"path_scale", 0.5}};
    // Matches writes entry by entry, so the two arrays must be changed together. Positions are
    // limited to 0 and 1 (1.5 gives 1, -0.5 gives 0), the whole-number fields round half to even
    // (2.5 gives 2, 3.5 gives 4), and the last two are stored as given.
    const double stored[] = {1.0, 0.0, 2.0, 4.0, 90.0, 0.5};
    for (size_t i = 0; i < std::size(writes); ++i) {
        ASSERT_TRUE(Set(a, writes[i].name, writes[i].value));
        EXPECT_EQ(GetReal(a, writes[i].name), stored[i]) << writes[i].name;
    }
}

TEST_F(InstanceVariables, LayerReadsAndMovesTheInstanceBetweenLayers) {
    // The room must exist before the layers, which are created in it.
    CRoom* room = UseRoom();
    CLayer* named = Layer_Create(room, 50, "Named");
    CLayer* byDepth = Layer_CreateDepthLayer(room, 0);
    CInstance* a = New();
    EXPECT_EQ(GetReal(a, "layer"), -1.0) << "on no layer";
    Layer_AddInstanceToLayer(room, byDepth, a);
    // Shows that the instance really is on a layer, so the -1 read on the next line comes from the
    // kind of layer and not from being on none.
    ASSERT_NE(a->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(GetReal(a, "layer"), -1.0) << "a layer made for a depth";

    ASSERT_TRUE(Set(a, "layer", named->id));
    EXPECT_EQ(GetReal(a, "layer"), named->id);
    // The instance takes over the depth of the layer it moves to, 50 here.
    EXPECT_EQ(a->depth, 50.0f);
    EXPECT_EQ(named->elements.count, 1);
    EXPECT_EQ(Layer_GetFromID(room, byDepth->id), nullptr) << "the emptied depth layer is gone";

    // An id no layer has: off every layer, the id kept.
    ASSERT_TRUE(Set(a, "layer", 9999.7));
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    // 9999.7 is truncated to 9999. The field keeps the requested id, but the variable reads -1
    // because the on-layer flag is clear, so layerId alone does not tell whether the instance is
    // on a layer.
    EXPECT_EQ(a->layerId, 9999);
    EXPECT_EQ(named->elements.count, 0);
    EXPECT_EQ(GetReal(a, "layer"), -1.0);
}

TEST_F(InstanceVariables, SequenceVariables) {
    CInstance* a = New();
    // Without an owner the variable reads undefined, not a number such as -1.
    EXPECT_EQ(Get(a, "sequence_instance").kind, VALUE_UNDEFINED);
    QBObjectBase* owner = Struct_CreateObject();
    a->owner = owner;
    RValue seq = Get(a, "sequence_instance");
    EXPECT_EQ(seq.kind, VALUE_OBJECT);
    // The result refers to the owner itself and not to a copy.
    EXPECT_EQ(seq.obj, owner);
    // The struct was lent to the field only for this check, so the field is emptied before
    // teardown reaches the instance.
    a->owner = nullptr;

    EXPECT_EQ(GetReal(a, "drawn_by_sequence"), 1.0) << "set at construction";
    RValue no{};
    Value_InitBool(&no, false);
    ASSERT_TRUE(Object_SetVar(a, Id("drawn_by_sequence"), ARRAY_NO_INDEX, &no));
    // The variable has no bit of its own name: it reads and writes INSTANCE_FLAG_CONSTRUCTED,
    // which starts set.
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_CONSTRUCTED, 0u);
    ASSERT_TRUE(Set(a, "drawn_by_sequence", 0.6));
    EXPECT_EQ(GetReal(a, "drawn_by_sequence"), 1.0);
}

}  // namespace

}  // namespace instance_variables_test
