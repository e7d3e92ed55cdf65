// The instance command back-ends against a running room: creation at a depth and on a
// layer (Pre-Create, initial values, Create), instance_change with and without events,
// destroying once, the position sweeps, and the target queries nearest, furthest, number
// and find over parents, children, ids and instances waiting in the pending lists.
#include "object/instance_commands.h"

#include <string>
#include <vector>

#include "code/console.h"
#include "code/member_names.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/variable_access.h"
#include "event_test_support.h"
#include "object/collision_shape.h"
#include "room/layer.h"
#include "room/room.h"

namespace instance_commands_test {

namespace {

using evtest::MakeInstance;
using evtest::MakeObject;
using worldtest::On;

// What a handler saw: the instance, the event and the object that defines the handler.
struct Ran {
    int32_t id;
    int32_t type;
    int32_t objectIndex;
    bool operator==(const Ran&) const = default;
};
// Shared log that each handler body appends to, in the order the events ran. Tests clear it
// between stages, so that each comparison covers only the calls made since the last clear.
std::vector<Ran> g_Ran;
// A value of -1.0 means the Create body has not run, or that it found no numeric "hp" on the
// instance.
double g_HpAtCreate = -1.0;  // the instance's "hp" as its Create event found it

// Each enumerator is the index of its body in g_Table, so the two must keep the same order.
// kBodyCount must stay last, because it sizes the table and is reported as the code count.
enum Body : int32_t { kLog = 0, kLogHp, kDestroyAgain, kBodyCount };

// The cast is unchecked. It holds here because the events in these tests are run on instances,
// never on plain structs.
CInstance* Self(QBObjectBase* self) {
    return static_cast<CInstance*>(self);
}
// Takes the event from the global CurrentEvent, so a body has to call this before it does anything
// that could start another event. The objectIndex recorded is that of the object defining the
// handler, which can differ from the instance's own object when a handler is inherited.
void Note(QBObjectBase* self) {
    g_Ran.push_back(Ran{Self(self)->id, CurrentEvent.type, CurrentEvent.objectIndex});
}
RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Note(self);
    return result;
}
RValue* LogHpBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Note(self);
    RValue* hp = self->FindVarRefByName("hp");
    // The null check comes first, then the kind check, so the real field is read only from a cell
    // that holds a number.
    g_HpAtCreate = hp != nullptr && Value_Kind(hp) == VALUE_NUMBER ? hp->real : -1.0;
    return result;
}
// A Destroy event that destroys its own instance again.
RValue* DestroyAgainBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Note(self);
    // This nested call asks for the Destroy event while that event is still running. It ends only
    // because Instance_DestroyWithEvents runs the event once per instance; otherwise the body
    // would recurse without end.
    Instance_DestroyWithEvents(Self(self), true);
    return result;
}

CompiledFunctionEntry g_Table[kBodyCount] = {
    {"qvl_Object_cmd_log", LogBody, nullptr},
    {"qvl_Object_cmd_log_hp", LogHpBody, nullptr},
    {"qvl_Object_cmd_destroy_again", DestroyAgainBody, nullptr},
};

// Objects: 0 a parent, 1 its child, 2 unrelated; each logs Create, Destroy, Clean Up and
// Pre-Create. Instances get an 8x8 box from their object's sprite.
constexpr int32_t kParent = 0, kChild = 1, kOther = 2, kMissing = 50;

// Gives every test an open room, the three linked objects and an empty log. The state used here is
// largely global, so SetUp resets it and TearDown clears the hooks and lists a test may have
// filled.
class InstanceCommandsTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld([](CompiledCodeInfo* info) {
            info->codeCount = kBodyCount;
            info->functions = g_Table;
        });
        // Tests compare this global counter with exact totals, so it has to start from zero.
        g_InstanceDeletedCount = 0;
        g_Ran.clear();
        g_HpAtCreate = -1.0;
        // The box edges are inclusive: 0 to 7 is eight pixels. With the origin at 0, 0 an instance
        // at (4, 4) covers 4 to 11 on both axes.
        CSprite* sprite = insttest::MakeSprite(8, 8, SpriteRect{0, 0, 7, 7}, 0, 0);
        for (int32_t index : {kParent, kChild, kOther}) {
            // Only kChild gets a parent; -1 stands for none. The child also gets its own four
            // handlers in the loop below, so its events are logged under kChild and not under
            // kParent.
            CObjectKW* object = MakeObject(index, index == kChild ? kParent : -1);
            object->spriteIndex = sprite->index;
            for (int32_t type :
                 {EVENT_TYPE_CREATE, EVENT_TYPE_DESTROY, EVENT_TYPE_CLEAN_UP, EVENT_TYPE_PRE_CREATE})
                On(object, type, 0, kLog);
        }
        // Linking comes after the parents and handlers are set. A test that swaps a handler
        // afterwards calls it again.
        evtest::Link();
    }
    void TearDown() override {
        // One test installs a destroyer through InstanceCommands_Install. Resetting the hook keeps
        // it from staying in force for the tests that follow.
        Layer_SetInstanceDestroyer(nullptr);
        Run_ClearPendingLists();
        ActivationChangeList.Clear();
        g_InstanceDeletedCount = 0;
        RoomWorldTest::TearDown();
    }

    // An instance of object at (x, y) in the room (no event runs).
    static CInstance* At(int32_t object, float x, float y) {
        // The box is computed after the position is set, since the position sweeps test a point
        // against it. In the other order an instance would be placed correctly but keep the box of
        // its earlier position.
        CInstance* instance = MakeInstance(object);
        instance->SetPosition(x, y);
        instance->ComputeBoundingBox(false);
        return instance;
    }
    // The message of the script error fn raises, "" when it raises none.
    template <class Fn>
    static std::string ErrorOf(Fn fn) {
        // Only script errors are turned into text. Any other exception passes through and fails
        // the test.
        try {
            fn();
        } catch (const QBQVLException& e) {
            return e.message();
        }
        return "";
    }
};

// ---- Creation ---------------------------------------------------------------------------

TEST_F(InstanceCommandsTest, CreateAtDepthRunsPreCreateThenCreateOnceAndMarksTheInstanceCreated) {
    CInstance* made = Instance_CreateDepth(kChild, 12, 34, -7, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 12.0f);
    EXPECT_EQ(made->y, 34.0f);
    EXPECT_EQ(made->depth, -7.0f);
    EXPECT_EQ(made->objectIndex, kChild);
    EXPECT_NE(made->instanceFlags & INSTANCE_FLAG_CREATED, 0u);
    EXPECT_EQ(made->instanceFlags & INSTANCE_FLAGS_OWNED, 0u) << "no owner, no owner marks";
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{made->id, EVENT_TYPE_PRE_CREATE, kChild},
                                       {made->id, EVENT_TYPE_CREATE, kChild}}));
    // A new instance goes to the end of the room's active list, which is what makes "earlier" and
    // "later" in the query tests follow creation order.
    EXPECT_EQ(room_->activeList.last, made);
    EXPECT_EQ(Instance_Number(kParent), 1) << "a child's new instance counts for its parent";
}

TEST_F(InstanceCommandsTest, AnOwnerMarksTheInstanceAsMadeForASequenceTrack) {
    QBObjectBase* owner = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    CInstance* made = Instance_CreateDepth(kOther, 0, 0, 0, owner, nullptr);
    ASSERT_NE(made, nullptr);
    // Compared with the whole mask and not just with zero, so every owner bit has to be set.
    EXPECT_EQ(made->instanceFlags & INSTANCE_FLAGS_OWNED, INSTANCE_FLAGS_OWNED);
    EXPECT_EQ(made->owner, owner);
}

TEST_F(InstanceCommandsTest, CreationFailures) {
    const int32_t layerId = Layer_Create(room_.get(), 100, "Instances")->id;
    // A missing object raises before anything is made.
    EXPECT_EQ(ErrorOf([] { Instance_CreateDepth(kMissing, 0, 0, 0, nullptr, nullptr); }),
              "Creating instance for non-existing object: 50");
    EXPECT_EQ(ErrorOf([&] { Instance_CreateLayer(kMissing, 0, 0, layerId, nullptr, nullptr); }),
              "Creating instance for non-existing object: 50");
    // A missing layer name raises, naming the layer.
    EXPECT_EQ(ErrorOf([] { Instance_CreateLayerByName(kOther, 0, 0, "Nowhere", nullptr, nullptr); }),
              "instance_create_layer :: specified layer \"Nowhere\" does not exist");
    // A missing layer id only tells the debug console.
    Console_BeginCapture();
    // The id is offset from that of the only layer this test creates, so it matches none. The call
    // is not wrapped in ErrorOf: a raised error would fail the test, while the message has to show
    // up between the two capture calls.
    EXPECT_EQ(Instance_CreateLayer(kOther, 0, 0, layerId + 99, nullptr, nullptr), nullptr);
    EXPECT_NE(Console_EndCapture().find("Specified layer does not exist"), std::string::npos);
    // With errors trapped the raise returns and the result is still no instance.
    Error_SetTrapped(true);
    EXPECT_EQ(Instance_CreateDepth(kMissing, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);
    // Covers all the refused creations above at once: none of them may leave an instance behind in
    // the room.
    EXPECT_EQ(room_->activeList.count, 0);
    EXPECT_TRUE(g_Ran.empty()) << "no event ran for a refused creation";
    // Without a room nothing is made and nothing is raised.
    g_CurrentRoom = nullptr;
    // Called without ErrorOf, so an error raised here would escape and fail the test. The layer
    // name used next does exist in room_, which shows that it is the null current room that stops
    // the creation.
    EXPECT_EQ(Instance_CreateDepth(kOther, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(Instance_CreateLayerByName(kOther, 0, 0, "Instances", nullptr, nullptr), nullptr);
}

TEST_F(InstanceCommandsTest, CreateOnALayerByIdOrByNameWithoutRegardToCase) {
    CLayer* layer = Layer_Create(room_.get(), 250, "Instances");
    CInstance* byId = Instance_CreateLayer(kOther, 1, 2, layer->id, nullptr, nullptr);
    CInstance* byName = Instance_CreateLayerByName(kOther, 3, 4, "iNSTANCES", nullptr, nullptr);
    for (CInstance* made : {byId, byName}) {
        ASSERT_NE(made, nullptr);
        // No depth is passed to either call; 250 can only come from the layer.
        EXPECT_EQ(made->depth, 250.0f);
        EXPECT_EQ(made->layerId, layer->id);
        EXPECT_NE(made->instanceFlags & INSTANCE_FLAG_CREATED, 0u);
    }
    EXPECT_EQ(g_Ran.size(), 4u) << "Pre-Create and Create for each";
}

TEST_F(InstanceCommandsTest, InitialValuesArriveBeforeCreateAndStructMethodsAreRebound) {
    // Puts the body that reads "hp" in place of the plain logging one for Create, then links again
    // so that the change takes effect.
    On(Object_FindRecord(kOther), EVENT_TYPE_CREATE, 0, kLogHp);
    evtest::Link();
    QBObjectBase* values = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    values->AddReal("hp", 5.0, 0);
    RValue method{};
    Value_InitUnset(&method);
    // The method is never called, so its body is empty. What matters is that it is bound to the
    // struct it will be stored in, the case in which creation rebinds it to the new instance.
    Method_Create(
        &method, [](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, values);
    values->AddValue("m", &method, 0);
    // Gives up only the local value. The struct's member must still hold the method afterwards, as
    // the last binding check relies on it.
    Value_Destroy(&method);

    // The same struct is used for two creations in a row. If the first one rebound the struct's
    // own method instead of a separate one, the checks on the three bindings below could not all
    // hold.
    CInstance* a = Instance_CreateDepth(kOther, 0, 0, 0, nullptr, values);
    EXPECT_EQ(g_HpAtCreate, 5.0) << "the struct's values are in place when Create runs";
    CInstance* b = Instance_CreateDepth(kOther, 0, 0, 0, nullptr, values);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // The bound self of the method held in a member, or null.
    auto boundSelfOf = [](QBObjectBase* holder) -> QBObjectBase* {
        // A missing member, a value that is not an object and an object that is not a script
        // reference all give null, so the comparisons below fail plainly instead of reading
        // through a wrong type.
        RValue* cell = holder->FindVarRefByName("m");
        if (cell == nullptr || Value_Kind(cell) != VALUE_OBJECT || !Object_IsScriptRef(cell->obj))
            return nullptr;
        return static_cast<CScriptRef*>(cell->obj)->boundSelf.obj;
    };
    EXPECT_EQ(boundSelfOf(a), a);
    EXPECT_EQ(boundSelfOf(b), b);
    EXPECT_EQ(boundSelfOf(values), values) << "the struct's own method keeps its binding";
    RValue* hp = b->FindVarRefByName("hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->real, 5.0);
}

// ---- Change and destroy -----------------------------------------------------------------

TEST_F(InstanceCommandsTest, ChangeRunsTheOldObjectsEndAndTheNewObjectsStartOnlyWhenAsked) {
    // One row is one Instance_Change call on a fresh kParent instance. The events are listed in
    // the order they must run; an empty list means that none may run.
    struct Case {
        const char* name;
        int32_t into;
        bool perform;
        bool alreadyDestroyed;
        std::vector<std::pair<int32_t, int32_t>> events;  // (type, defining object)
    };
    // The old object's pair must come before the new object's pair. Changing into the same object
    // runs nothing even when events are asked for, and an instance already marked destroyed skips
    // only the old object's pair.
    const Case cases[] = {
        {"with events",
         kOther,
         true,
         false,
         {{EVENT_TYPE_DESTROY, kParent},
          {EVENT_TYPE_CLEAN_UP, kParent},
          {EVENT_TYPE_PRE_CREATE, kOther},
          {EVENT_TYPE_CREATE, kOther}}},
        {"without events", kOther, false, false, {}},
        {"into its own object", kParent, true, false, {}},
        {"after its Destroy ran",
         kOther,
         true,
         true,
         {{EVENT_TYPE_PRE_CREATE, kOther}, {EVENT_TYPE_CREATE, kOther}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* instance = At(kParent, 0, 0);
        // Sets the mark by hand, so the instance looks as if its Destroy event had run without any
        // handler being called.
        if (c.alreadyDestroyed) instance->instanceFlags |= INSTANCE_FLAG_DESTROYED;
        g_Ran.clear();
        Instance_Change(instance, c.into, c.perform);
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (const Ran& r : g_Ran) {
            EXPECT_EQ(r.id, instance->id);
            seen.emplace_back(r.type, r.objectIndex);
        }
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(instance->objectIndex, c.into);
    }
}

TEST_F(InstanceCommandsTest, ChangeRefusesAMissingObjectAndASelfThatIsNoInstance) {
    CInstance* instance = At(kParent, 0, 0);
    EXPECT_EQ(ErrorOf([&] { Instance_Change(instance, kMissing, true); }),
              "Asking to change into non-existing object: 50");
    QBObjectBase* structSelf = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    // A plain struct shares the base type with instances, so the call compiles; the refusal has to
    // happen at run time.
    EXPECT_EQ(ErrorOf([&] { Instance_Change(structSelf, kOther, true); }), "not an instance");
    // The point lies inside the instance's box of 0 to 7, so the sweep would reach it. Its object
    // index staying at kParent shows that the missing object is refused before any change is made.
    EXPECT_EQ(ErrorOf([&] { Position_Change(0, 0, kMissing, true); }),
              "Asking to change into non-existing object: 50");
    EXPECT_EQ(instance->objectIndex, kParent);
    EXPECT_TRUE(g_Ran.empty());
}

TEST_F(InstanceCommandsTest, DestroyRunsDestroyAndCleanUpOnceEvenWhenDestroyDestroysAgain) {
    On(Object_FindRecord(kOther), EVENT_TYPE_DESTROY, 0, kDestroyAgain);
    evtest::Link();
    CInstance* instance = At(kOther, 0, 0);
    // Cleared first, so that finding it true later can only be the work of the destroy calls.
    CachedActiveListStale = false;
    Instance_DestroyWithEvents(instance, true);
    Instance_DestroyWithEvents(instance, true);
    // Three calls reach this instance: the first one, the nested one from its Destroy body and the
    // repeat. Together they leave one Destroy, one Clean Up and a deleted count of 1.
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{instance->id, EVENT_TYPE_DESTROY, kOther},
                                       {instance->id, EVENT_TYPE_CLEAN_UP, kOther}}));
    EXPECT_EQ(instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROYED),
              INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROYED);
    EXPECT_EQ(g_InstanceDeletedCount, 1);
    EXPECT_TRUE(CachedActiveListStale);
    EXPECT_EQ(room_->activeList.first, instance) << "it stays listed until the room removes it";

    // Without the Destroy event only Clean Up runs, and still only once.
    CInstance* quiet = At(kParent, 0, 0);
    g_Ran.clear();
    Instance_DestroyWithEvents(quiet, false);
    // Asking for the Destroy event now comes too late: the instance was already deleted by the
    // quiet call, so neither event runs. The count goes from 1 to 2, once for this instance.
    Instance_DestroyWithEvents(quiet, true);
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{quiet->id, EVENT_TYPE_CLEAN_UP, kParent}}));
    EXPECT_EQ(g_InstanceDeletedCount, 2);

    EXPECT_EQ(ErrorOf([] { Instance_DestroyWithEvents(nullptr, true); }), "not an instance");
}

TEST_F(InstanceCommandsTest, PositionSweepsActOnTheInstancesWhoseShapeHoldsThePoint) {
    CInstance* a = At(kParent, 0, 0);  // box 0..7
    CInstance* b = At(kChild, 4, 4);   // box 4..11
    CInstance* far = At(kParent, 20, 20);
    // The point (5, 5) is inside 0 to 7 and inside 4 to 11, but outside the third box, which
    // starts at 20.
    Position_Change(5, 5, kOther, true);
    EXPECT_EQ(a->objectIndex, kOther);
    EXPECT_EQ(b->objectIndex, kOther);
    EXPECT_EQ(far->objectIndex, kParent);
    EXPECT_EQ(g_Ran.size(), 8u) << "four events for each of the two";

    g_Ran.clear();
    // The point (6, 6) is again in both boxes. Each instance finishes Destroy and Clean Up before
    // the next one starts, and the log names kOther because the sweep above changed both objects.
    Position_Destroy(6, 6);
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{a->id, EVENT_TYPE_DESTROY, kOther},
                                       {a->id, EVENT_TYPE_CLEAN_UP, kOther},
                                       {b->id, EVENT_TYPE_DESTROY, kOther},
                                       {b->id, EVENT_TYPE_CLEAN_UP, kOther}}));
    EXPECT_EQ(far->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
    g_Ran.clear();
    Position_Destroy(6, 6);
    EXPECT_TRUE(g_Ran.empty()) << "destroyed instances are not destroyed again";
}

TEST_F(InstanceCommandsTest, TheInstalledLayerDestroyerRunsTheDestroyEvent) {
    // Connects layer destruction to the instance commands, so that Layer_Destroy runs events for
    // the instances on the layer. TearDown takes the hook out again.
    InstanceCommands_Install();
    CLayer* layer = Layer_Create(room_.get(), 10, "Doomed");
    CInstance* made = Instance_CreateLayer(kOther, 0, 0, layer->id, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // Drops the Pre-Create and Create entries of the creation, leaving only what destroying the
    // layer causes.
    g_Ran.clear();
    Layer_Destroy(room_.get(), layer->id);
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{made->id, EVENT_TYPE_DESTROY, kOther},
                                       {made->id, EVENT_TYPE_CLEAN_UP, kOther}}));
    EXPECT_NE(made->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
}

// ---- Queries ----------------------------------------------------------------------------

TEST_F(InstanceCommandsTest, NearestAndFurthestOverTargets) {
    CInstance* p = At(kParent, 10, 0);  // distance 10 from the origin
    CInstance* c = At(kChild, 0, 10);   // the same distance, later in every list
    CInstance* o = At(kOther, 30, 0);
    CInstance* gone = At(kOther, 1, 0);
    // At distance 1 this one would beat p as the nearest to the origin, so the first case already
    // fails if deleted instances are considered.
    gone->instanceFlags |= INSTANCE_FLAG_DELETED;
    struct Case {
        const char* name;
        bool nearest;
        float x, y;
        int32_t target;
        CInstance* expected;
    };
    // Target -3 means all instances and -4 means none. From (0, 9) the child is 1 away and the
    // parent about 13.5. From (30, 0) o is at distance 0, so the furthest search has to accept a
    // zero distance; the deleted instance, 29 away, would win if it were not skipped.
    const Case cases[] = {
        {"nearest of all: a tie goes to the earlier", true, 0, 0, -3, p},
        {"nearest of a parent covers its child", true, 0, 9, kParent, c},
        {"nearest of the child only", true, 10, 0, kChild, c},
        {"furthest of all", false, 0, 0, -3, o},
        {"furthest tie goes to the earlier", false, 0, 0, kParent, p},
        {"furthest of one standing on the point", false, 30, 0, kOther, o},
        {"deleted instances are skipped", true, 1, 0, kOther, o},
        {"an instance id gives none", true, 0, 0, p->id, nullptr},
        {"noone gives none", true, 0, 0, -4, nullptr},
        {"an object without a record gives none", false, 0, 0, kMissing, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.nearest ? Instance_Nearest(k.x, k.y, k.target) : Instance_Furthest(k.x, k.y, k.target),
                  k.expected);
    }
    g_CurrentRoom = nullptr;
    EXPECT_EQ(Instance_Nearest(0, 0, -3), nullptr);
}

TEST_F(InstanceCommandsTest, NumberCountsChildrenAndPendingInstancesOnce) {
    CInstance* p = At(kParent, 0, 0);
    At(kChild, 0, 0);
    CInstance* o = At(kOther, 0, 0);
    CInstance* gone = At(kOther, 0, 0);
    // Waiting to be destroyed is enough to leave the counts: kOther has two instances here but
    // must report 1, and asking for this one by id gives 0.
    gone->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    struct Case {
        int32_t target;
        int32_t expected;
    };
    auto check = [](const char* when, std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(Instance_Number(c.target), c.expected) << when << ", target " << c.target;
    };
    // The three counted are p, the child and o. kParent reports 2 because its child's instance is
    // included.
    check(
        "at first",
        {{-3, 3}, {kParent, 2}, {kChild, 1}, {kOther, 1}, {p->id, 1}, {gone->id, 0}, {kMissing, 0}, {-4, 0}});

    // Changed into the child this step: counted once, through the object-change list, and
    // still once after the lists follow.
    Instance_Change(o, kChild, false);
    // The total stays 3 while o moves: kOther drops from 1 to 0, kChild rises from 1 to 2, and
    // kParent rises from 2 to 3 because the child counts for it.
    check("after the change", {{-3, 3}, {kParent, 3}, {kChild, 2}, {kOther, 0}});
    // Brings the object lists up to date with the change. The same numbers are expected on both
    // sides of this call, so an instance found in a list and in the pending changes must not be
    // counted twice.
    UpdateActiveLists();
    check("after the lists follow", {{-3, 3}, {kParent, 3}, {kChild, 2}, {kOther, 0}});

    // Deactivated: out of every count; activated again this step while still held in the
    // deactivated list: counted through the activation-change list.
    p->Deactivate();
    UpdateActiveLists();
    check("deactivated", {{-3, 2}, {kParent, 2}, {p->id, 0}});
    // No list update follows, so p is active by its flags but not yet back in its object's lists
    // when the next check runs.
    p->Activate();
    check("activated this step", {{kParent, 3}, {p->id, 1}});

    g_CurrentRoom = nullptr;
    EXPECT_EQ(Instance_Number(-3), 0);
}

TEST_F(InstanceCommandsTest, FindCountsPresentInstancesInIteratorOrder) {
    CInstance* p = At(kParent, 0, 0);
    CInstance* skipped = At(kChild, 0, 0);
    // Created between p and c on purpose: c must be at index 1, so a deleted instance takes up no
    // index.
    skipped->instanceFlags |= INSTANCE_FLAG_DELETED;
    CInstance* c = At(kChild, 0, 0);
    EXPECT_EQ(Instance_Find(nullptr, nullptr, kParent, 0), p);
    EXPECT_EQ(Instance_Find(nullptr, nullptr, kParent, 1), c);
    // The count is 2 and the valid indexes are 0 and 1, which makes the count itself the first
    // index out of range. Find and Number therefore have to agree on which instances they include.
    EXPECT_EQ(Instance_Find(nullptr, nullptr, kParent, Instance_Number(kParent)), nullptr);
    EXPECT_EQ(Instance_Find(nullptr, nullptr, kParent, -1), nullptr);
    // The first argument is self and the second is other, so -1 selects c and -2 selects p.
    EXPECT_EQ(Instance_Find(c, p, -1, 0), c) << "self";
    EXPECT_EQ(Instance_Find(c, p, -2, 0), p) << "other";
    EXPECT_EQ(Instance_Find(nullptr, nullptr, -5, 0), nullptr) << "the global struct is no instance";
}

TEST(StdoutPrintf, FormatsToStandardOutput) {
    testing::internal::CaptureStdout();
    Stdout_Printf("read %s %d\n", "underflow", 7);
    // Standard output may be buffered, so the text is flushed before the capture is read;
    // otherwise it could still be in the buffer and missing from the result.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read underflow 7\n");
}

}  // namespace

}  // namespace instance_commands_test
