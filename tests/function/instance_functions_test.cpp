// The instance built-ins through their handlers: creation (events, results, argument
// checks), destroy, exists, find, number, nearest and furthest, id lookup, copy, change,
// the position sweeps, and activation and deactivation one by one, by object, all and by
// region, over a running room whose objects log their events.
#include "function/function_instance.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "code/code.h"
#include "code/object_table.h"
#include "collision_scene.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_commands.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_event.h"
#include "room/layer.h"

namespace instance_functions_test {

namespace {

using scenetest::CallId;
using scenetest::CallInto;
using scenetest::CallReal;
using scenetest::ErrorOf;
using scenetest::Num;
using scenetest::RefId;
using scenetest::Result;

// What a handler saw: the instance, the event type and the object that defines the handler.
struct Ran {
    int32_t id;
    int32_t type;
    int32_t objectIndex;
    // Makes whole logs comparable with EXPECT_EQ. Vector equality covers length and order too, so
    // an extra, missing or swapped event fails the test, not only a wrong field.
    bool operator==(const Ran&) const = default;
};
// One log for the whole file, appended to by LogBody. SetUp empties it, but nothing does so within
// a test, so a test that wants only the events of a later step must clear it first or the earlier
// entries are still in front.
std::vector<Ran> g_Ran;
// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Ran. Without it a failed comparison would print raw bytes instead of the three fields.
void PrintTo(const Ran& r, std::ostream* os) {
    *os << "{id " << r.id << ", type " << r.type << ", object " << r.objectIndex << "}";
}

// Takes the type and object from the global CurrentEvent, because the arguments say nothing about
// which event is running. The cast of self is unchecked: this body is bound only to object events,
// where self is an instance.
RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Ran.push_back(Ran{static_cast<CInstance*>(self)->id, CurrentEvent.type, CurrentEvent.objectIndex});
    return result;
}
// The one body behind every event in these tests. SetUp loads each event with 0 and reports a
// codeCount of 1, so a second entry here would need that count raised as well.
CompiledFunctionEntry g_Table[] = {{"qvl_Object_instb_log", LogBody, nullptr}};

// Objects: 0 a parent, 1 its child, 2 unrelated, each logging Pre-Create, Create, Destroy
// and Clean Up. 50 names no object.
constexpr int32_t kParent = 0, kChild = 1, kOther = 2, kMissing = 50;
constexpr int32_t kFirstNewId = 200001;  // ids the runner hands out; placed ones start at 100001

// Fixture that adds objects with logging events to the scene. Placed instances come from At and
// run no events, so whatever is in g_Ran was caused by the built-in under test. Most of what it
// sets up is global to the program, which is why TearDown undoes it piece by piece.
class InstanceFunctionsTest : public scenetest::SceneTest {
protected:
    // The order matters: the scene comes first, then the compiled code, then the objects whose
    // events refer to that code, and last the inheritance and event lists, which are worked out
    // from the finished objects.
    void SetUp() override {
        SceneTest::SetUp();
        CompiledCode_SetGame([](CompiledCodeInfo* info) {
            // Only a pointer to g_Table is stored, which is fine because the table has static
            // storage and outlives the callback and the loaded code.
            info->codeCount = 1;
            info->functions = g_Table;
        });
        ASSERT_NE(CompiledCode_Load(), nullptr);
        EventDispatch_ResetForTest();
        RoomChangeCode = -1;
        // The counter is shared by the whole program. It is saved here and put back in TearDown,
        // so tests elsewhere don't get ids that depend on whether this fixture ran.
        savedIdCounter_ = InstanceIdCounter;
        // Set one below the first id wanted, since the next instance made gets the counter's value
        // plus one: 200000 here gives 200001. That lets tests name a new id exactly and keeps new
        // ids apart from placed ones.
        Instance_SetIdCounter(kFirstNewId - 1);
        g_Ran.clear();
        sprite_ = scenetest::MakeBoxSprite(8, 8);
        // The parent has to come first in this list, because making the child looks up the
        // parent's record with Object_FindRecord.
        for (int32_t index : {kParent, kChild, kOther}) {
            CObjectKW* object =
                insttest::MakeObject(index, index == kChild ? Object_FindRecord(kParent) : nullptr);
            object->spriteIndex = sprite_->index;
            // Every object gets its own four events, the child included. The object index in the
            // log is therefore that of the instance's own object, which lets a test tell a
            // parent's handler from a child's.
            for (int32_t type :
                 {EVENT_TYPE_CREATE, EVENT_TYPE_DESTROY, EVENT_TYPE_CLEAN_UP, EVENT_TYPE_PRE_CREATE}) {
                auto event = std::make_unique<CEvent>(index);
                event->Load(0);
                // Ownership of the event goes to the object here, so event must not be used after
                // this line.
                object->AddOwnEvent(type, 0, std::move(event));
            }
        }
        Object_ResolveInheritance();
        // Must follow the loop and the inheritance step. An event added to an object after this
        // point would not be in the lists built here.
        Object_BuildEventLists();
    }
    // Frees the event lists while the scene still exists, and shuts the code down only after the
    // scene is gone, so no object outlives what its events run. The callback is cleared last, so
    // that a later load doesn't pick up this table.
    void TearDown() override {
        Instance_SetIdCounter(savedIdCounter_);
        EventLists_Free();
        EventDispatch_ResetForTest();
        RoomChangeCode = -1;
        SceneTest::TearDown();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
    }

    // A placed instance of object at (x, y) with the 8x8 box sprite; no event runs.
    CInstance* At(int32_t object, float x, float y) {
        CInstance* in = Place(object, x, y, sprite_->index);
        // The tests by position and region depend on an up-to-date box. With the 8x8 sprite it
        // spans the position to the position plus 7, so an instance at 10 covers 10 to 17.
        in->ComputeBoundingBox();
        return in;
    }
    // Deactivates the instance and lets the room move it, as the end of a phase does.
    static void Deactivated(CInstance* in) {
        in->Deactivate();
        // Deactivate sets the flag, and this call then moves the instance from the room's active
        // list to its deactivated one. Tests that count or select instances need both halves.
        UpdateActiveLists();
    }
    // Reads the flag, which changes at once. It says nothing about which list the instance is in;
    // that follows at the next UpdateActiveLists.
    static bool IsDeactivated(const CInstance* in) {
        return (in->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    }
    static bool IsDeleted(const CInstance* in) { return (in->instanceFlags & INSTANCE_FLAG_DELETED) != 0; }
    // For calls made for their effect: the result is dropped. A test that needs the returned id or
    // number uses CallInto, CallReal or CallId instead.
    static void Do(BuiltinHandler handler, QBObjectBase* self, std::vector<RValue> args) {
        Result r;
        CallInto(r, handler, self, std::move(args));
    }

    // Shared by all three objects and every instance from At. A test that wants an instance
    // without a sprite changes that instance's spriteIndex and leaves this one alone.
    CSprite* sprite_ = nullptr;
    int32_t savedIdCounter_ = 0;
};

// ---- Creation --------------------------------------------------------------------------------

TEST_F(InstanceFunctionsTest, CreateDepthRunsPreCreateAndCreateOnceAndReturnsAReference) {
    Result r;
    // The arguments are x, y, depth and object. The fraction in 10.5 would show a position cut to
    // a whole number, and the negative depth a lost sign.
    CallInto(r, F_InstanceCreateDepth, nullptr, {Num(10.5), Num(20), Num(-7), Num(kChild)});
    const int32_t id = RefId(r.v);
    ASSERT_EQ(id, kFirstNewId);
    CInstance* made = Instance_FindById(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 10.5f);
    EXPECT_EQ(made->y, 20.0f);
    EXPECT_EQ(made->depth, -7.0f);
    EXPECT_NE(made->instanceFlags & INSTANCE_FLAG_CREATED, 0u);
    // The child inherits its parent's handlers; each event runs once.
    const std::vector<Ran> expected = {{id, EVENT_TYPE_PRE_CREATE, kChild}, {id, EVENT_TYPE_CREATE, kChild}};
    // Pre-Create has to come before Create, and both must carry the id that was returned.
    EXPECT_EQ(g_Ran, expected);
}

TEST_F(InstanceFunctionsTest, CreateDepthChecksItsObjectAndStructBeforeMakingAnything) {
    // Compared again after both failing calls. An instance made before the argument check and then
    // abandoned would raise this count even though the error text is right.
    const int32_t before = g_CurrentRoom->activeList.count;
    EXPECT_EQ(ErrorOf([] {
                  Result r;
                  CallInto(r, F_InstanceCreateDepth, nullptr, {Num(0), Num(0), Num(0), Num(kMissing)});
              }),
              "Creating instance for non-existing object: 50");
    // The message counts arguments from one: the fifth is Num(3), at index 4 of the list. The
    // object is valid here, so only the struct check can raise the error.
    EXPECT_EQ(ErrorOf([] {
                  Result r;
                  CallInto(r, F_InstanceCreateDepth, nullptr, {Num(0), Num(0), Num(0), Num(kOther), Num(3)});
              }),
              "argument 5 needs to be a struct");
    EXPECT_EQ(g_CurrentRoom->activeList.count, before);
    EXPECT_TRUE(g_Ran.empty());

    // A struct's variables are in the instance.
    QBObjectBase* values = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    values->AddReal("hp", 5.0, 0);
    // Built by hand from a zeroed value. Both the pointer and the kind are needed, since the
    // handler tells a struct from a number by the kind.
    RValue structArg{};
    structArg.obj = values;
    structArg.kind = VALUE_OBJECT;
    Result r;
    CallInto(r, F_InstanceCreateDepth, nullptr, {Num(0), Num(0), Num(0), Num(kOther), structArg});
    CInstance* made = Instance_FindById(RefId(r.v));
    ASSERT_NE(made, nullptr);
    RValue* hp = made->FindVarRefByName("hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->real, 5.0);

    // Without a room the reference holds -1.
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    Result none;
    CallInto(none, F_InstanceCreateDepth, nullptr, {Num(0), Num(0), Num(0), Num(kOther)});
    // The room goes back before the check below, so TearDown finds it whether or not that check
    // passes.
    g_CurrentRoom = room;
    EXPECT_EQ(RefId(none.v), -1);
}

TEST_F(InstanceFunctionsTest, CreateLayerByNameOrIdTakesTheLayersDepth) {
    CLayer* layer = Layer_Create(g_CurrentRoom, 300, "Instances");
    ASSERT_NE(layer, nullptr);
    LocalValue name;
    Value_InitString(&name.value, "instances");  // names match without regard to case
    // One pass names the layer by string and one by its numeric id. Both must give the same depth
    // and layer, and the trace shows the kind of the value that failed.
    for (const RValue& which : {name.value, Num(layer->id)}) {
        SCOPED_TRACE(Value_Kind(&which));
        Result r;
        CallInto(r, F_InstanceCreateLayer, nullptr, {Num(4), Num(5), which, Num(kOther)});
        CInstance* made = Instance_FindById(RefId(r.v));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->depth, 300.0f);
        EXPECT_EQ(made->layerId, layer->id);
    }
    EXPECT_EQ(g_Ran.size(), 4u) << "Pre-Create and Create for each";

    g_Ran.clear();
    LocalValue missing;
    Value_InitString(&missing.value, "nowhere");
    EXPECT_EQ(ErrorOf([&] {
                  Result r;
                  CallInto(r, F_InstanceCreateLayer, nullptr, {Num(0), Num(0), missing.value, Num(kOther)});
              }),
              "instance_create_layer :: specified layer \"nowhere\" does not exist");
    Result byMissingId;
    // Unlike an unknown name, which raises an error, an unknown id comes back as a reference
    // holding -4, and the empty log afterwards shows that neither call ran an event.
    CallInto(byMissingId, F_InstanceCreateLayer, nullptr, {Num(0), Num(0), Num(987654), Num(kOther)});
    EXPECT_EQ(RefId(byMissingId.v), -4) << "a missing layer id makes nothing, without an error";
    EXPECT_TRUE(g_Ran.empty());
}

// ---- Destroy ------------------------------------------------------------------------------------

TEST_F(InstanceFunctionsTest, DestroyWithoutArgumentsDestroysSelfWithItsDestroyEvent) {
    CInstance* me = At(kOther, 0, 0);
    // Same object and same place as me, so it would go too if the call without arguments picked
    // its target by object or by position instead of by self.
    CInstance* bystander = At(kOther, 0, 0);
    Do(F_InstanceDestroy, me, {});
    // Destroying only marks the instance at this point. It is still allocated, so the test can
    // read it and hand it to the built-in a second time.
    EXPECT_TRUE(IsDeleted(me));
    EXPECT_FALSE(IsDeleted(bystander));
    const std::vector<Ran> expected = {{me->id, EVENT_TYPE_DESTROY, kOther},
                                       {me->id, EVENT_TYPE_CLEAN_UP, kOther}};
    EXPECT_EQ(g_Ran, expected);
    Do(F_InstanceDestroy, me, {});
    EXPECT_EQ(g_Ran, expected) << "a second destroy runs nothing";
}

TEST_F(InstanceFunctionsTest, DestroyTargetsAndTheRunFlag) {
    CInstance* parent = At(kParent, 0, 0);
    CInstance* child = At(kChild, 0, 0);
    CInstance* asleep = At(kChild, 0, 0);
    CInstance* other = At(kOther, 0, 0);
    // Has to be on the deactivated list before the destroy call, as this is what keeps it alive:
    // it is the same object as child, which is destroyed.
    Deactivated(asleep);

    // An object destroys its descendants' instances too, but not deactivated ones.
    Do(F_InstanceDestroy, nullptr, {Num(kParent)});
    // Target 0 covers objects 0 and 1, because 1 has 0 as its parent; object 2 is unrelated and
    // keeps its instance.
    EXPECT_TRUE(IsDeleted(parent));
    EXPECT_TRUE(IsDeleted(child));
    EXPECT_FALSE(IsDeleted(asleep));
    EXPECT_FALSE(IsDeleted(other));

    // Without the Destroy event only Clean Up runs; an id selects one instance.
    g_Ran.clear();
    // The second argument is the run flag. With 0 the Destroy handler is left out, but Clean Up
    // still runs, so an object can rely on it for freeing what it holds.
    Do(F_InstanceDestroy, nullptr, {Num(other->id), Num(0)});
    EXPECT_TRUE(IsDeleted(other));
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{other->id, EVENT_TYPE_CLEAN_UP, kOther}}));

    // The compiled-code entry converts its arguments itself and defaults like the built-in.
    CInstance* me = At(kOther, 0, 0);
    CInstance* target = At(kOther, 0, 0);
    g_Ran.clear();
    RValue args[2] = {Num(0), Num(0)};
    // Replaces the first argument by one of integer kind, while the second stays a real. The entry
    // point thus has to convert both kinds.
    Value_InitInt(&args[0], target->id);
    Instance_DestroyFromArgs(me, nullptr, 2, args);
    EXPECT_TRUE(IsDeleted(target));
    EXPECT_FALSE(IsDeleted(me));
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{target->id, EVENT_TYPE_CLEAN_UP, kOther}}));
    // With a count of 0 the argument pointer is null and must not be read. The target defaults to
    // self.
    Instance_DestroyFromArgs(me, nullptr, 0, nullptr);
    EXPECT_TRUE(IsDeleted(me));
}

// ---- Exists, number, find -----------------------------------------------------------------------

TEST_F(InstanceFunctionsTest, ExistsAndNumberOverEveryKindOfTarget) {
    CInstance* me = At(kParent, 0, 0);
    CInstance* child = At(kChild, 0, 0);
    CInstance* asleep = At(kOther, 0, 0);
    Deactivated(asleep);
    // Expected answers for each way to name a target. Three instances are placed and one of them
    // is deactivated, so -3 counts 2, and object 0 also counts 2 through its child.
    const struct {
        double target;
        double exists, number;
    } cases[] = {
        {-1, 1, 1},
        {-2, 0, 0},  // no other
        {-3, 1, 2},  // the active list
        {-4, 0, 0},
        {kParent, 1, 2},  // the child counts
        {kChild, 1, 1},
        {kOther, 0, 0},  // only a deactivated instance
        {kMissing, 0, 0},
        {static_cast<double>(child->id), 1, 1},
        {static_cast<double>(asleep->id), 0, 0},
        {999999, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(CallReal(F_InstanceExists, me, {c.target}), c.exists);
        EXPECT_EQ(CallReal(F_InstanceNumber, me, {c.target}), c.number);
        // The direct function must agree with the built-in for every row. The targets are all
        // whole numbers, so the cast loses nothing.
        EXPECT_EQ(Instance_Exists(me, nullptr, static_cast<int32_t>(c.target)), c.exists == 1);
    }
    // Undefined and arrays give 0 without being read as numbers.
    Result r;
    CallInto(r, F_InstanceExists, me, {scenetest::Undefined()});
    EXPECT_EQ(r.v.real, 0.0);
    // Only the kind is filled in; there is no array behind it. The handler has to decide from the
    // kind and must not look at the contents.
    RValue array{};
    array.kind = VALUE_ARRAY;
    Result r2;
    CallInto(r2, F_InstanceExists, me, {array});
    EXPECT_EQ(Value_Kind(&r2.v), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(r2.v.real, 0.0);
    // Other present; self deleted.
    EXPECT_EQ(CallReal(F_InstanceNumber, me, {-2}, child), 1.0);
    EXPECT_TRUE(Instance_Exists(me, child, -2));
    // Sets the flag directly to get a deleted self without running events. The me pointer is still
    // valid, so the answer has to come from the flag and not from self being non-null.
    me->instanceFlags |= INSTANCE_FLAG_DELETED;
    EXPECT_EQ(CallReal(F_InstanceExists, me, {-1}), 0.0);
    EXPECT_EQ(CallReal(F_InstanceNumber, me, {-1}), 0.0);
    EXPECT_FALSE(Instance_Exists(me, child, -1));
}

// An instance id is answered from the id map, as the selection of that one instance would
// be: a live instance by number and by reference, one destroyed this step (still in the map
// until the step ends), one gone from the map, and its id once used again by another; the
// numbers just below the first instance id still name objects.
TEST_F(InstanceFunctionsTest, ExistsOfAnInstanceIdFollowsTheInstanceItNames) {
    CInstance* me = At(kParent, 0, 0);
    CInstance* live = At(kChild, 0, 0);
    CInstance* destroyed = At(kChild, 0, 0);
    CInstance* gone = At(kOther, 0, 0);
    // Checks the result's kind on every call as well, so an answer of the right value but of
    // another kind, such as a boolean, is caught.
    const auto exists = [me](RValue target) {
        Result r;
        CallInto(r, F_InstanceExists, me, {target});
        EXPECT_EQ(Value_Kind(&r.v), static_cast<uint32_t>(VALUE_NUMBER));
        return r.v.real;
    };
    // Builds a reference by hand: a fixed pattern in the upper 32 bits and the id in the lower 32.
    // Id 100002, which is 0x186A2, becomes 0x7FF80000000186A2. The cast to unsigned keeps a
    // negative id from spreading into the upper half.
    const auto ref = [](int32_t id) {
        RValue v{};
        v.i64 = static_cast<int64_t>(0x7FF8000000000000ull | static_cast<uint32_t>(id));
        v.kind = VALUE_REF;
        return v;
    };
    // Flagged but left in the id map, which is the state of an instance destroyed earlier in the
    // same step. Finding it in the map is therefore not enough to say it exists.
    destroyed->instanceFlags |= INSTANCE_FLAG_DELETED;
    const int32_t goneId = gone->id;
    ASSERT_TRUE(Instance_Unregister(gone));
    for (CInstance* i : {live, destroyed}) {
        const double expected = i == live ? 1.0 : 0.0;
        EXPECT_EQ(exists(Num(i->id)), expected) << i->id;
        EXPECT_EQ(exists(ref(i->id)), expected) << i->id;
        EXPECT_EQ(Instance_Exists(me, nullptr, i->id), expected == 1.0) << i->id;
    }
    EXPECT_EQ(exists(Num(goneId)), 0.0);
    EXPECT_EQ(exists(ref(goneId)), 0.0);
    // The id taken by another instance now names that one.
    const int32_t reusedFrom = live->id;
    live->id = goneId;
    Instance_Unregister(live);
    Instance_Register(live);
    EXPECT_EQ(exists(Num(goneId)), 1.0);
    // The number live used to have must stop answering once live carries another id.
    EXPECT_EQ(exists(Num(reusedFrom)), 0.0);
    Instance_Unregister(live);
    live->id = reusedFrom;
    Instance_Register(live);
    // Both instances are registered under their own ids again, so the map and the id fields agree
    // for the last checks and when the scene is torn down.
    Instance_Register(gone);
    // 99999 is an object index (none here).
    EXPECT_EQ(exists(Num(99999)), 0.0);
    // Object 1 still has a present instance, live. The destroyed one is of the same object but
    // does not count.
    EXPECT_EQ(exists(Num(kChild)), 1.0);
}

TEST_F(InstanceFunctionsTest, FindWalksPresentInstancesInOrder) {
    CInstance* a = At(kParent, 0, 0);
    CInstance* gone = At(kChild, 0, 0);
    CInstance* b = At(kChild, 0, 0);
    // Sits between the two others in placement order, so the index of b shows whether deleted
    // instances take up a position.
    gone->instanceFlags |= INSTANCE_FLAG_DELETED;
    EXPECT_EQ(CallId(F_InstanceFind, nullptr, {kParent, 0}), a->id);
    EXPECT_EQ(CallId(F_InstanceFind, nullptr, {kParent, 1}), b->id) << "the deleted one is skipped";
    const double count = CallReal(F_InstanceNumber, nullptr, {kParent});
    EXPECT_EQ(count, 2.0);
    // The count doubles as the first index past the end: with two present, 0 and 1 are valid and 2
    // gives -4. A loop from 0 to the count minus one therefore sees each instance once.
    EXPECT_EQ(CallId(F_InstanceFind, nullptr, {kParent, count}), -4);
    EXPECT_EQ(CallId(F_InstanceFind, nullptr, {kParent, -1}), -4);
    EXPECT_EQ(CallId(F_InstanceFind, a, {-1, 0}), a->id);
    EXPECT_EQ(CallId(F_InstanceFind, nullptr, {kMissing, 0}), -4);
}

TEST_F(InstanceFunctionsTest, NearestAndFurthestKeepTheFirstOfEqualDistances) {
    CInstance* left = At(kParent, -10, 0);
    CInstance* right = At(kChild, 10, 0);
    CInstance* far = At(kOther, 100, 0);
    EXPECT_EQ(CallId(F_InstanceNearest, nullptr, {0, 0, kParent}), left->id);
    // From x = 0 both left and right are 10 away. Furthest returns the same instance as nearest,
    // so each replaces its candidate only for a strictly better distance.
    EXPECT_EQ(CallId(F_InstanceFurthest, nullptr, {0, 0, kParent}), left->id);
    // From x = 9 the distances are 19 and 1, so the child wins although it was placed later. It
    // also shows that a parent target includes children here.
    EXPECT_EQ(CallId(F_InstanceNearest, nullptr, {9, 0, kParent}), right->id);
    EXPECT_EQ(CallId(F_InstanceFurthest, nullptr, {0, 0, -3}), far->id);
    EXPECT_EQ(CallId(F_InstanceNearest, nullptr, {100, 0, -3}), far->id);
    // Ids, self and other, missing objects and empty selections give noone.
    for (double target : {static_cast<double>(left->id), -1.0, -2.0, -4.0, double{kMissing}}) {
        SCOPED_TRACE(target);
        // An other is passed in, so -2 gives noone because the target is not supported and not
        // because there is no other to find.
        EXPECT_EQ(CallId(F_InstanceNearest, left, {0, 0, target}, right), -4);
        EXPECT_EQ(CallId(F_InstanceFurthest, left, {0, 0, target}, right), -4);
    }
}

TEST_F(InstanceFunctionsTest, IdGetReadsTheActiveListWhateverTheFlags) {
    CInstance* a = At(kOther, 0, 0);
    CInstance* b = At(kOther, 0, 0);
    // Position 1 still returns this one. A caller walking the active list by index can meet
    // deleted instances, unlike with F_InstanceFind, which skips them.
    b->instanceFlags |= INSTANCE_FLAG_DELETED;
    const struct {
        double n, id;
    } cases[] = {{0, static_cast<double>(a->id)}, {1, static_cast<double>(b->id)}, {2, -4}, {-1, -4}};
    // Indexes 0 and 1 are valid with two instances; 2 is just past the end and -1 just before the
    // start, and both give -4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Result r;
        CallInto(r, F_InstanceIdGet, nullptr, {Num(c.n)});
        EXPECT_EQ(Value_Kind(&r.v), static_cast<uint32_t>(VALUE_NUMBER)) << "a real, not a reference";
        EXPECT_EQ(r.v.real, c.id);
    }
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    EXPECT_EQ(CallReal(F_InstanceIdGet, nullptr, {0}), -4.0);
    g_CurrentRoom = room;
}

// ---- Copy and change ---------------------------------------------------------------------------

TEST_F(InstanceFunctionsTest, CopyTakesSelfsStateUnderANewId) {
    CInstance* me = At(kChild, 30, 40);
    me->AddReal("hp", 9.0, 0);
    me->SetSpeed(3.0f);
    // Set by hand because At runs no events, while an instance made through the built-ins carries
    // this flag.
    me->instanceFlags |= INSTANCE_FLAG_CREATED;

    Result quiet;
    CallInto(quiet, F_InstanceCopy, me, {Num(0)});
    CInstance* copy = Instance_FindById(RefId(quiet.v));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, me);
    // The first id from the counter set in SetUp. The copy must not keep self's id, or both would
    // compete for one place in the id map.
    EXPECT_EQ(copy->id, kFirstNewId);
    EXPECT_EQ(copy->objectIndex, kChild);
    EXPECT_EQ(copy->x, 30.0f);
    EXPECT_EQ(copy->speed, 3.0f);
    RValue* hp = copy->FindVarRefByName("hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->real, 9.0);
    EXPECT_TRUE(g_Ran.empty()) << "no Create without run";
    EXPECT_EQ(CallReal(F_InstanceNumber, nullptr, {kChild}), 2.0);
    // No UpdateActiveLists call has been made, so the copy has to be put on the active list by the
    // built-in itself.
    EXPECT_TRUE(g_CurrentRoom->activeList.Holds(copy));
    EXPECT_EQ(Instance_FindById(me->id), me) << "self keeps its id";

    Result loud;
    CallInto(loud, F_InstanceCopy, me, {Num(1)});
    const int32_t id = RefId(loud.v);
    // The quiet copy logged nothing, so the log holds just the two events of this second copy,
    // under its own id and not under that of me.
    EXPECT_EQ(g_Ran,
              (std::vector<Ran>{{id, EVENT_TYPE_PRE_CREATE, kChild}, {id, EVENT_TYPE_CREATE, kChild}}));

    // Nothing to copy from, or nowhere to put it.
    QBObjectBase* aStruct = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    // A struct can be self without being an instance. The handler has to test for that before
    // treating self as one, and it answers with a plain -1.
    EXPECT_EQ(CallReal(F_InstanceCopy, aStruct, {1}), -1.0);
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    EXPECT_EQ(CallReal(F_InstanceCopy, me, {1}), -1.0);
    g_CurrentRoom = room;
}

TEST_F(InstanceFunctionsTest, ChangeRunsTheEventsAskedFor) {
    CInstance* me = At(kParent, 0, 0);
    // The run flag is on here, so the empty log comes from the object being the same and not from
    // events being switched off.
    Do(F_InstanceChange, me, {Num(kParent), Num(1)});
    EXPECT_TRUE(g_Ran.empty()) << "changing into its own object runs nothing";
    Do(F_InstanceChange, me, {Num(kChild), Num(0)});
    EXPECT_EQ(me->objectIndex, kChild);
    EXPECT_TRUE(g_Ran.empty());
    Do(F_InstanceChange, me, {Num(kOther), Num(1)});
    const int32_t id = me->id;
    // The same id appears in all four entries: the instance is kept and only its object changes.
    // The first two name the old object, so they run with the old object's handlers.
    const std::vector<Ran> expected = {{id, EVENT_TYPE_DESTROY, kChild},
                                       {id, EVENT_TYPE_CLEAN_UP, kChild},
                                       {id, EVENT_TYPE_PRE_CREATE, kOther},
                                       {id, EVENT_TYPE_CREATE, kOther}};
    EXPECT_EQ(g_Ran, expected) << "the old object's Destroy, then the new object's Create";
    EXPECT_EQ(ErrorOf([&] {
                  Do(F_InstanceChange, me, {Num(kMissing), Num(1)});
              }),
              "Asking to change into non-existing object: 50");
}

TEST_F(InstanceFunctionsTest, PositionBuiltinsActOnInstancesAtThePoint) {
    CInstance* hit = At(kParent, 0, 0);
    CInstance* miss = At(kParent, 50, 50);
    // The box of hit covers 0 to 7 and contains (4, 4); that of miss starts at 50. The last
    // argument is the run flag, and with 0 nothing is logged, so the log at the end holds only the
    // destroy.
    Do(F_PositionChange, nullptr, {Num(4), Num(4), Num(kOther), Num(0)});
    EXPECT_EQ(hit->objectIndex, kOther);
    EXPECT_EQ(miss->objectIndex, kParent);
    Do(F_PositionDestroy, nullptr, {Num(52), Num(52)});
    EXPECT_TRUE(IsDeleted(miss));
    EXPECT_FALSE(IsDeleted(hit));
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{miss->id, EVENT_TYPE_DESTROY, kParent},
                                       {miss->id, EVENT_TYPE_CLEAN_UP, kParent}}));
}

// ---- Activation ---------------------------------------------------------------------------------

TEST_F(InstanceFunctionsTest, DeactivateAndActivateByObjectIdAndAll) {
    CInstance* me = At(kOther, 0, 0);
    CInstance* parent = At(kParent, 0, 0);
    CInstance* child = At(kChild, 0, 0);
    Do(F_InstanceDeactivateObject, me, {Num(kParent)});
    EXPECT_TRUE(IsDeactivated(parent) && IsDeactivated(child));
    EXPECT_FALSE(IsDeactivated(me));
    // The flags were already set above. The lists are brought up to date so that the count of 0 is
    // taken in the state after a finished phase.
    UpdateActiveLists();
    EXPECT_EQ(CallReal(F_InstanceNumber, me, {kParent}), 0.0);

    // An id picks that one instance, even though it is deactivated and thus not in the active list
    // at this point.
    Do(F_InstanceActivateObject, me, {Num(child->id)});
    EXPECT_FALSE(IsDeactivated(child));
    EXPECT_TRUE(IsDeactivated(parent));
    UpdateActiveLists();
    Do(F_InstanceActivateObject, me, {Num(kChild)});
    EXPECT_TRUE(IsDeactivated(parent)) << "a child object does not select its parent";
    Do(F_InstanceActivateObject, me, {Num(kParent)});
    EXPECT_FALSE(IsDeactivated(parent));
    UpdateActiveLists();

    // All but me, then all back.
    Do(F_InstanceDeactivateAll, me, {Num(1)});
    EXPECT_FALSE(IsDeactivated(me));
    EXPECT_TRUE(IsDeactivated(parent) && IsDeactivated(child));
    UpdateActiveLists();
    // The two are parent and child; me was spared because the argument was 1.
    EXPECT_EQ(g_CurrentRoom->deactivatedList.count, 2);
    // A deleted instance stays where it is.
    child->instanceFlags |= INSTANCE_FLAG_DELETED;
    Do(F_InstanceActivateAll, me, {});
    EXPECT_FALSE(IsDeactivated(parent));
    EXPECT_TRUE(IsDeactivated(child));
    UpdateActiveLists();
    EXPECT_TRUE(g_CurrentRoom->activeList.Holds(parent));

    // With 0 as the argument self is deactivated too, and it must still be able to bring itself
    // back through the direct calls that follow.
    Do(F_InstanceDeactivateAll, me, {Num(0)});
    EXPECT_TRUE(IsDeactivated(me));
    // No UpdateActiveLists call comes between deactivating and this, so activation must also work
    // on instances that are flagged but not yet moved.
    Instance_ActivateObject(me, nullptr, -1);
    EXPECT_FALSE(IsDeactivated(me));
    Instance_ActivateObject(me, nullptr, -3);
    EXPECT_FALSE(IsDeactivated(parent));
}

TEST_F(InstanceFunctionsTest, DeactivateAllSeesInstancesCreatedAfterTheListWasBuilt) {
    CInstance* me = At(kOther, 0, 0);
    // This first call has the list built with one entry. Without it the test would prove nothing,
    // since the list would only be built after the second instance exists.
    EXPECT_EQ(Instance_GetActiveList().size(), 1u);
    Result r;
    CallInto(r, F_InstanceCreateDepth, me, {Num(0), Num(0), Num(0), Num(kOther)});
    CInstance* made = Instance_FindById(RefId(r.v));
    ASSERT_NE(made, nullptr);
    // The list must have grown to two by now. If it were out of date, the call below would miss
    // the new instance and leave it active.
    EXPECT_EQ(Instance_GetActiveList().size(), 2u);
    Do(F_InstanceDeactivateAll, me, {Num(1)});
    EXPECT_TRUE(IsDeactivated(made));
}

TEST_F(InstanceFunctionsTest, RegionsTestBoxesOrPositions) {
    // Region [0, 100] x [0, 100]. Boxes are 8x8 from the instance's position.
    CInstance* me = At(kOther, 50, 50);
    CInstance* inside = At(kOther, 10, 10);
    CInstance* straddling = At(kOther, -4, 50);  // box -4..3: overlaps, so not outside
    CInstance* outside = At(kOther, 200, 200);
    // After the region come two switches: the fifth argument chooses the inside (1) or the outside
    // (0) of the region, and the sixth spares self when it is 1.
    Do(F_InstanceDeactivateRegion, me, {Num(0), Num(0), Num(100), Num(100), Num(1), Num(1)});
    EXPECT_TRUE(IsDeactivated(inside));
    EXPECT_TRUE(IsDeactivated(straddling));
    EXPECT_FALSE(IsDeactivated(outside));
    EXPECT_FALSE(IsDeactivated(me)) << "not me keeps self active though it is inside";
    UpdateActiveLists();

    // Activate the outside part only: nothing deactivated lies outside.
    Do(F_InstanceActivateRegion, me, {Num(0), Num(0), Num(100), Num(100), Num(0)});
    // The box of straddling covers -4 to 3 and so overlaps the region from 0 on. It counts as
    // inside although its position is at -4.
    EXPECT_TRUE(IsDeactivated(inside) && IsDeactivated(straddling));
    // Activation by region without a sprite tests the position: straddling's position is
    // outside once its sprite is gone.
    straddling->spriteIndex = -1;
    Do(F_InstanceActivateRegion, me, {Num(0), Num(0), Num(100), Num(100), Num(0)});
    // Without a sprite only the point (-4, 50) is tested, and -4 is left of 0. The same call that
    // passed it over a moment ago now activates it.
    EXPECT_FALSE(IsDeactivated(straddling));
    EXPECT_TRUE(IsDeactivated(inside));
    Do(F_InstanceActivateRegion, me, {Num(0), Num(0), Num(100), Num(100), Num(1)});
    EXPECT_FALSE(IsDeactivated(inside));
    UpdateActiveLists();

    // Deactivating what lies outside [0, 20] x [0, 20]: self too without not me.
    Do(F_InstanceDeactivateRegion, me, {Num(0), Num(0), Num(20), Num(20), Num(0), Num(0)});
    // Both lie outside the smaller region, outside at 200 and me at 50. The box of inside covers
    // 10 to 17, within 0 to 20, so it stays active.
    EXPECT_TRUE(IsDeactivated(outside) && IsDeactivated(me));
    EXPECT_FALSE(IsDeactivated(inside));
}

}  // namespace

}  // namespace instance_functions_test
