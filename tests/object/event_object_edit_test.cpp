// Changing an object's parent and clearing handlers at run time: inherited handlers and
// the per-event lists follow, refused parents leave everything as it was, and the
// ancestors' instance lists stay true.
#include <string>
#include <vector>

#include "event_test_support.h"
#include "object/instance_iterator.h"
#include "object/object_edit.h"

namespace event_object_edit_test {

namespace {

using namespace evtest;

std::string RaisedBy(void (*f)(int32_t, int32_t), int32_t a, int32_t b) {
    try {
        f(a, b);
    } catch (const QBQVLException& e) {
        return e.message();
    }
    return "";
}

int32_t CountOf(int32_t target) {
    int32_t n = 0;
    InstanceIterator it;
    it.Begin(target, nullptr, nullptr, false);
    for (; it.Current() != nullptr; it.Next()) ++n;
    return n;
}

TEST_F(DispatchTest, ANewParentsHandlersReachTheChildsInstancesInTheNextPass) {
    CObjectKW* parent = MakeObject(0);
    CObjectKW* child = MakeObject(1);
    On(parent, EVENT_TYPE_STEP, 0, kLog);
    Link();
    CInstance* c = MakeInstance(1);
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    EXPECT_TRUE(g_Seen.empty());

    Object_SetParent(1, 0);
    EXPECT_EQ(child->parentIndex, 0);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(parent->children.Find(1), child);
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].id, c->id);
    EXPECT_EQ(g_Seen[0].objectIndex, 0);
    // The parent's selection now holds the child's instance.
    EXPECT_EQ(CountOf(0), 1);

    // Dropping the parent: the handler and the instance leave with it.
    Object_SetParent(1, -1);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->parentIndex, -1);
    EXPECT_EQ(parent->children.Find(1), nullptr);
    EXPECT_EQ(child->GetEvent(EVENT_TYPE_STEP, 0), nullptr);
    EXPECT_EQ(CountOf(0), 0);
    EXPECT_FALSE(parent->recursiveInstances.Contains(c));
    g_Seen.clear();
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    EXPECT_TRUE(g_Seen.empty());
}

TEST_F(DispatchTest, RefusedParentsLeaveTheParentAndItsInheritedHandlers) {
    CObjectKW* grand = MakeObject(0);
    CObjectKW* middle = MakeObject(1, 0);
    MakeObject(2, 1);
    On(grand, EVENT_TYPE_DRAW, 0, kLog);
    Link();
    CEvent* inherited = middle->GetEvent(EVENT_TYPE_DRAW, 0);
    ASSERT_NE(inherited, nullptr);

    struct Case {
        int32_t parent;
        const char* message;
    };
    const Case cases[] = {{2, "Creating a cycle in the parent relation."},
                          {50, "Setting a non-existing parent."}};
    for (const Case& c : cases) {
        EXPECT_NE(RaisedBy(Object_SetParent, 1, c.parent).find(c.message), std::string::npos) << c.parent;
        EXPECT_EQ(middle->parentIndex, 0);
        EXPECT_EQ(middle->parent, grand);
        EXPECT_EQ(middle->GetEvent(EVENT_TYPE_DRAW, 0), inherited);
        EXPECT_EQ(EventLists_Count(EVENT_TYPE_DRAW, 0), 3);
    }
    // An object made its own parent, or one without record: nothing happens.
    Object_SetParent(1, 1);
    Object_SetParent(40, 0);
    EXPECT_EQ(middle->parent, grand);
}

TEST_F(DispatchTest, AnInstanceOutlivesAParentChangeWithoutLeavingAStaleEntry) {
    MakeObject(0);
    MakeObject(1);
    MakeObject(2, 0);
    Link();
    CInstance* c = MakeInstance(2);
    Object_SetParent(2, 1);
    // Removing the instance walks the new chain only; the old parent must not keep it.
    c->object->RemoveInstance(c);
    EXPECT_EQ(CountOf(0), 0);
    EXPECT_EQ(CountOf(1), 0);
    c->object->AddInstance(c);
    EXPECT_EQ(CountOf(1), 1);
}

TEST_F(DispatchTest, ClearingAHandlerTakesTheObjectOutOfThatList) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 1, kLog);
    Link();
    EXPECT_EQ(EventLists_Count(EVENT_TYPE_STEP, 1), 1);
    EXPECT_FALSE(Object_EventClear(0, EVENT_TYPE_STEP, 2));
    EXPECT_FALSE(Object_EventClear(9, EVENT_TYPE_STEP, 1));
    EXPECT_TRUE(Object_EventClear(0, EVENT_TYPE_STEP, 1));
    EXPECT_EQ(EventLists_Count(EVENT_TYPE_STEP, 1), 0);
    EXPECT_FALSE(o->HasEvent(EVENT_TYPE_STEP, 1));
}

}  // namespace

}  // namespace event_object_edit_test
