// The handler a dispatch finds: the last one found is remembered, so every change that can
// alter which handler an object index and event find must be seen by the next dispatch.
// Each case dispatches, changes the objects, and dispatches again; the handler that runs
// must be the one a fresh lookup in the object table gives.
#include <functional>
#include <memory>
#include <vector>

#include "object/event_dispatch.h"
#include "object/object_edit.h"
#include "object/object_event.h"
#include "run/room_world_support.h"

namespace event_handler_lookup_test {

namespace {

using worldtest::MakeInstance;
using worldtest::MakeObject;
using worldtest::On;

// The bodies note their own number, so a case can tell which handler ran.
std::vector<int> g_ran;

template <int N>
RValue* Body(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_ran.push_back(N);
    return result;
}

CompiledFunctionEntry g_bodies[] = {
    {"qvl_Object_lookup_0", Body<0>, nullptr},
    {"qvl_Object_lookup_1", Body<1>, nullptr},
    {"qvl_Object_lookup_2", Body<2>, nullptr},
};

void LookupGameInit(CompiledCodeInfo* info) {
    info->codeCount = 3;
    info->functions = g_bodies;
}

// The body number a fresh lookup finds for (type, subtype) of objectIndex, or -1.
int FreshLookup(int32_t objectIndex, int32_t type, int32_t subtype) {
    const CObjectKW* object = Object_FindRecord(objectIndex);
    const CEvent* handler = object != nullptr ? object->GetEvent(type, subtype) : nullptr;
    return handler != nullptr ? static_cast<int>(handler->code->index) : -1;
}

// The body number that runs when instance is dispatched (type, subtype), or -1.
int Dispatched(CInstance* instance, int32_t type, int32_t subtype) {
    g_ran.clear();
    Instance_PerformEvent(instance, instance, type, subtype);
    EXPECT_LE(g_ran.size(), 1u);
    return g_ran.empty() ? -1 : g_ran.back();
}

class HandlerLookupTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override { OpenWorld(LookupGameInit); }
};

TEST_F(HandlerLookupTest, EveryChangeOfTheObjectsIsSeenByTheNextDispatch) {
    struct Case {
        const char* what;
        // Makes what the change needs, dispatching instance once more afterwards so that
        // the change itself is the only thing the next dispatch has to see.
        std::function<void(CInstance* instance)> change;
        int before;  // the body that runs before the change (-1 none)
        int after;   // and after it
    };
    // Object 0 is dispatched; object 1 serves as a parent.
    const Case cases[] = {
        {"an own handler added to an object that had none",
         [](CInstance*) { On(Object_FindRecord(0), EVENT_TYPE_DRAW, 0, 1); }, -1, 1},
        {"an own handler replaced", [](CInstance*) { On(Object_FindRecord(0), EVENT_TYPE_DRAW, 0, 2); }, 0,
         2},
        {"the handler cleared", [](CInstance*) { Object_EventClear(0, EVENT_TYPE_DRAW, 0); }, 0, -1},
        {"a parent with the handler given",
         [](CInstance* instance) {
             On(MakeObject(1), EVENT_TYPE_DRAW, 0, 2);
             EXPECT_EQ(Dispatched(instance, EVENT_TYPE_DRAW, 0), -1);
             Object_SetParent(0, 1);
         },
         -1, 2},
        {"the object deleted", [](CInstance*) { Object_Delete(0); }, 0, -1},
        {"the record replaced by one with another handler",
         [](CInstance* instance) {
             auto record = std::make_unique<CObjectKW>(0);
             On(record.get(), EVENT_TYPE_DRAW, 0, 1);
             EXPECT_EQ(Dispatched(instance, EVENT_TYPE_DRAW, 0), 0);
             Object_InsertRecord(std::move(record));
         },
         0, 1},
        {"a record filled before it is put where there was none",
         [](CInstance* instance) {
             Object_Delete(0);
             auto record = std::make_unique<CObjectKW>(0);
             On(record.get(), EVENT_TYPE_DRAW, 0, 2);
             EXPECT_EQ(Dispatched(instance, EVENT_TYPE_DRAW, 0), -1);
             Object_InsertRecord(std::move(record));
         },
         0, 2},
        {"the table emptied (another game)", [](CInstance*) { Object_ResetTable(); }, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object_ResetTable();
        CObjectKW* object = MakeObject(0);
        if (c.before >= 0) On(object, EVENT_TYPE_DRAW, 0, c.before);
        CInstance* instance = MakeInstance(0);
        EXPECT_EQ(Dispatched(instance, EVENT_TYPE_DRAW, 0), c.before);
        EXPECT_EQ(Dispatched(instance, EVENT_TYPE_DRAW, 0), c.before) << "the remembered handler";
        c.change(instance);
        EXPECT_EQ(FreshLookup(0, EVENT_TYPE_DRAW, 0), c.after);
        EXPECT_EQ(Dispatched(instance, EVENT_TYPE_DRAW, 0), c.after);
    }
}

TEST_F(HandlerLookupTest, AnotherObjectOrEventInBetweenFindsItsOwnHandler) {
    CObjectKW* a = MakeObject(0);
    CObjectKW* b = MakeObject(1);
    On(a, EVENT_TYPE_DRAW, 0, 0);
    On(a, EVENT_TYPE_DRAW, 64, 1);
    On(b, EVENT_TYPE_DRAW, 0, 2);
    CInstance* ia = MakeInstance(0);
    CInstance* ib = MakeInstance(1);
    // Runs of one object broken by the other object, another subtype and another type.
    const struct {
        CInstance* instance;
        int32_t type;
        int32_t subtype;
        int ran;
    } steps[] = {
        {ia, EVENT_TYPE_DRAW, 0, 0},  {ia, EVENT_TYPE_DRAW, 0, 0},  {ib, EVENT_TYPE_DRAW, 0, 2},
        {ia, EVENT_TYPE_DRAW, 0, 0},  {ia, EVENT_TYPE_DRAW, 64, 1}, {ia, EVENT_TYPE_DRAW, 0, 0},
        {ia, EVENT_TYPE_STEP, 0, -1}, {ia, EVENT_TYPE_DRAW, 0, 0},  {ib, EVENT_TYPE_DRAW, 64, -1},
        {ib, EVENT_TYPE_DRAW, 0, 2},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(Dispatched(s.instance, s.type, s.subtype), s.ran);
        EXPECT_EQ(FreshLookup(s.instance->objectIndex, s.type, s.subtype), s.ran);
    }
}

// Several answers are remembered at once (a creation's Pre-Create and Create between its
// creator's events): a change must be seen by each of them, not only by the last one looked
// up, whichever order they are asked in afterwards.
TEST_F(HandlerLookupTest, EveryRememberedAnswerSeesAChange) {
    struct Key {
        int32_t object;
        int32_t type;
        int32_t subtype;
    };
    const Key keys[] = {{0, EVENT_TYPE_PRE_CREATE, 0}, {0, EVENT_TYPE_CREATE, 0}, {0, EVENT_TYPE_DRAW, 0},
                        {1, EVENT_TYPE_STEP, 2},       {1, EVENT_TYPE_STEP, 0},   {0, EVENT_TYPE_DRAW, 64},
                        {0, EVENT_TYPE_STEP, 2}};
    CObjectKW* a = MakeObject(0);
    CObjectKW* b = MakeObject(1);
    On(a, EVENT_TYPE_CREATE, 0, 0);
    On(a, EVENT_TYPE_DRAW, 0, 1);
    On(b, EVENT_TYPE_STEP, 2, 2);
    CInstance* instances[] = {MakeInstance(0), MakeInstance(1)};
    auto dispatchAll = [&](const char* when) {
        for (const Key& k : keys) {
            EXPECT_EQ(Dispatched(instances[k.object], k.type, k.subtype),
                      FreshLookup(k.object, k.type, k.subtype))
                << when << ": object " << k.object << " event " << k.type << "/" << k.subtype;
        }
    };
    dispatchAll("first");
    EXPECT_EQ(Dispatched(instances[0], EVENT_TYPE_STEP, 2), -1) << "no handler of its own yet";
    dispatchAll("remembered");
    On(a, EVENT_TYPE_PRE_CREATE, 0, 2);  // the first key, asked first
    dispatchAll("a handler added");
    Object_EventClear(0, EVENT_TYPE_DRAW, 0);  // a key in the middle
    dispatchAll("a handler cleared");
    On(b, EVENT_TYPE_STEP, 0, 1);
    Object_SetParent(0, 1);  // object 0 now inherits object 1's Step handlers
    dispatchAll("a parent given");
    EXPECT_EQ(Dispatched(instances[0], EVENT_TYPE_STEP, 2), 2) << "the parent's handler";
}

}  // namespace

}  // namespace event_handler_lookup_test
